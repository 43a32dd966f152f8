// Opens the definitions of the installed sample installation and builds a pipe from them.
#include "definitions/flumo_def.h"
#include "items/flumo_component.h"

#include <exception>
#include <iostream>

int main()
{
    try {
        flumo_def definitions(SAMPLE_INSTALLATION);
        const flumo_component pipe = definitions.get_component_prototype("PIPE");
        std::cout << "definitions " << definitions.get_version() << ": " << pipe.get_type_name() << " with "
                  << pipe.get_number_of_connnect_points() << " connection points\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}

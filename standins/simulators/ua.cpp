// Stand-in for the installation's parameter-script simulator "ua.exe": one variation, the case's steady
// state, written to the output file as steady.exe writes it; the case file is only read.
#include "standin_simulation.h"

int main(int argc, char** argv)
{
    const std::string case_path = standin::start("UA", argc, argv);
    return standin::run_steady_state("UA", case_path, false);
}

// Reading the simulators' output file into the items. The output is not read yet: opening a case with an
// output file loads no indices and no messages, and reloading the output only lets go of what was loaded.
#include "model/flumo_model.h"

void flumo_model::reload_component_indices() {}

void flumo_model::reload_output()
{
    clear_output_cache();
}

void flumo_model::load_steady_messages() {}

void flumo_model::load_unsteady_messages() {}

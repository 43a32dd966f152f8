// Physical components on disk: "H_COMPONENTS" with the common and operational value cells of
// "H_COM_SPEC_VAL" and "H_OPE_SPEC_VAL". The records are not stored yet: until they are, opening reads no
// physical component and saving writes none, and the cells already in a case file stay as they are.
#include "model/flumo_model.h"

void flumo_model::read_physical_comp() {}

void flumo_model::read_phys_component_input() {}

bool flumo_model::save_new_phys_comp()
{
    return false;
}

void flumo_model::save_phys_comp_input() {}

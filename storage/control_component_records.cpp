// Control components on disk: "C_COMPONENTS", one record cell with its value cell per component. The
// records are not stored yet: until they are, opening reads no control component and saving writes none.
#include "model/flumo_model.h"

void flumo_model::read_control_comp() {}

void flumo_model::read_ctrl_component_input() {}

void flumo_model::save_new_ctrl_comp(flumo_component&) {}

void flumo_model::save_ctrl_comp_input(flumo_component&) {}

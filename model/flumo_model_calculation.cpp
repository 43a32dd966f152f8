// The calculated specifications of physical components, which the component-calculation library computes.
// The library is not bound yet: until it is, a save recalculates nothing and keeps the stored values.
#include "model/flumo_model.h"

void flumo_model::re_calculate_hcs() {}

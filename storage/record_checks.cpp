// What every record of a save must satisfy before the save writes anything (texts that fit their
// elements, point counts, owners of drawn lines), so that a refused save reports the problem without
// having touched the file. The records are not stored yet, so there is nothing to check.
#include "model/flumo_model.h"

void flumo_model::check_records_writable() {}

// Signal lines on disk: "SIGNAL_LINES", one record cell per line. The records are not stored yet: until
// they are, opening reads no signal line and saving writes none.
#include "model/flumo_model.h"

void flumo_model::read_signal_lines() {}

void flumo_model::save_new_sig_line(flumo_sig_line&) {}

void flumo_model::save_sig_line_input(flumo_sig_line&) {}

// The diagram on disk: drawn lines in "LINES" and text boxes in "DIAGRAM". The diagram is not stored yet:
// until it is, opening reads none of it and saving leaves those groups as they are.
#include "model/flumo_model.h"

void flumo_model::load_lines_diagram_information() {}

void flumo_model::load_diagram_text_boxes() {}

void flumo_model::save_lines_diagram_information() {}

void flumo_model::save_diagram_text_boxes() {}

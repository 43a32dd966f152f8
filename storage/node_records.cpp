// Nodes on disk: "H_NODES", one record cell with its value cell per node. The records are not stored yet:
// until they are, opening reads no node and saving writes none.
#include "model/flumo_model.h"

void flumo_model::read_nodes() {}

void flumo_model::read_phys_node_input() {}

bool flumo_model::save_new_node()
{
    return false;
}

void flumo_model::save_node_input(flumo_node&) {}

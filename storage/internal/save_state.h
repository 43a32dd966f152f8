// What a save changes in the model besides the case file, kept so that a save that fails can put the model
// back as it was while the file's changes are discarded: a retry then finds both exactly as before.
#pragma once

#include "model/flumo_model.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

// Anything a record writer changes in memory while it saves belongs here: cell numbers, new flags, column
// keys and the tables' modified flags, which a save clears.
struct flumo_save_state {
    struct table_state {
        flumo_table* table;                                     // of a global variable; null for an item's
        flumo_item* item;                                       // the item of the table property, or null
        std::size_t position;                                   // the property's place in the item's map
        bool modified;                                          // the table's modified flag
        std::vector<std::pair<std::string, std::string>> keys; // column description -> key
    };
    struct item_state {
        flumo_item* item;                // into one of the model's item maps
        bool is_new;                     // has no cell yet
        int group_index;                 // record cell of the item
        int com_index;                   // common value cell of a physical component
        int oper_index;                  // operational value cell of a physical component
        int comp_num;                    // component number; components only
        std::vector<table_state> tables; // the item's table properties the save may write
    };

    int key_counter = 0;
    std::array<std::vector<int>, 4> deleted_keys; // nodes, control, physical, signal lines
    std::vector<item_state> items;                // every item a save writes
    std::vector<table_state> global_tables;       // tables of the global variables
};

// Keeping and restoring what a save changes in memory, for the save that fails part-way.
#include "storage/internal/save_state.h"

#include "items/flumo_item_walk.h"
#include "storage/internal/value_cells.h"

#include <algorithm>

namespace {

flumo_save_state::table_state capture_table(const flumo_table& table, bool modified, flumo_table* global,
                                            flumo_item* item, std::size_t position)
{
    flumo_save_state::table_state state{global, item, position, modified, {}};
    for (const std::string& description : table.get_descriptions())
        state.keys.emplace_back(description, table.get_key(description));
    return state;
}

// A table property not built yet holds its type's table, which the save may build and change: its keys and
// flag are kept like those of a built one. The record writers save every table property of an item they
// write that has anything to write or release (see flumo_storage::stored_tables).
void capture_tables(flumo_item& item, flumo_storage::stored_tables& stored,
                    std::vector<flumo_save_state::table_state>& tables)
{
    const auto capture = [&](flumo_slot_ref property) {
        if (property.has_table() && !stored.nothing_to_save(property))
            tables.push_back(capture_table(property.get_table(), property.table_modified(), nullptr, &item,
                                           property.position_in_map()));
    };
    flumo_property_map& map = item.property_slots();
    if (map.follows_layout()) {
        // Then the properties with a table are those of the layout's table slots: a walk over every slot
        // that may be stored would ask each of the others for a table it does not have.
        for (const std::size_t slot : map.get_layout()->tables())
            capture(map.slot_at(slot));
        return;
    }
    flumo_storage::for_each_storable(item, capture);
}

void restore_table(const flumo_save_state::table_state& state)
{
    flumo_table* table = state.table;
    if (table == nullptr) {
        const flumo_slot_ref property = state.item->property_slots().slot_at(state.position);
        // Never built: it still holds its keys; only its flag may have been taken over.
        if (!property.is_built()) {
            property.restore_table_modified(state.modified);
            return;
        }
        table = &property.property().get_table();
    }
    for (const auto& [description, key] : state.keys)
        table->set_key(description, key);
    table->set_modified(state.modified);
}

} // namespace

flumo_save_state flumo_model::capture_save_state()
{
    flumo_save_state state;
    state.key_counter = key_counter;
    state.deleted_keys = {deleted_node_keys, deleted_ctrl_keys, deleted_phys_keys, deleted_sig_line_keys};
    flumo_storage::stored_tables stored;
    const auto capture_item = [&state, &stored](flumo_item& item, int comp_num) {
        flumo_save_state::item_state entry{&item,
                                     item.is_new(),
                                     item.get_group_index(),
                                     item.get_com_index(),
                                     item.get_oper_index(),
                                     comp_num,
                                     {}};
        capture_tables(item, stored, entry.tables);
        state.items.push_back(std::move(entry));
    };
    // The journal names every item a save writes.
    const changed_items items = items_to_look_at();
    for (const auto* list : {&items.physical, &items.control})
        flumo_for_each_fetched(*list, [&](flumo_component& each) { capture_item(each, each.get_comp_num()); });
    flumo_for_each_fetched(items.nodes, [&](flumo_node& node) { capture_item(node, 0); });
    for (flumo_sig_line* line : items.signal_lines)
        capture_item(*line, 0);
    for (auto& [name, property] : global_variables)
        if (property.has_table()) {
            flumo_table& table = property.get_table();
            state.global_tables.push_back(capture_table(table, table.is_modified(), &table, nullptr, 0));
        }
    return state;
}

void flumo_model::restore_save_state(const flumo_save_state& state)
{
    key_counter = state.key_counter;
    deleted_node_keys = state.deleted_keys[0];
    deleted_ctrl_keys = state.deleted_keys[1];
    deleted_phys_keys = state.deleted_keys[2];
    deleted_sig_line_keys = state.deleted_keys[3];
    for (const flumo_save_state::item_state& entry : state.items) {
        entry.item->set_new(entry.is_new);
        entry.item->set_group_index(entry.group_index);
        entry.item->set_com_index(entry.com_index);
        entry.item->set_oper_index(entry.oper_index);
        if (auto* component = dynamic_cast<flumo_component*>(entry.item))
            component->set_comp_num(entry.comp_num);
        for (const flumo_save_state::table_state& table : entry.tables)
            restore_table(table);
    }
    for (const flumo_save_state::table_state& table : state.global_tables)
        restore_table(table);
    // The table cells the save drew or released are gone with the file's changes: read the index again
    // from the file at the next use.
    table_loaded = {false, false, false};
    table_cell_count = {0, 0, 0};
    table_index.clear();
}

// The value-cell encoding shared by nodes, physical components and control components: which property
// takes which slot, what the status letters mean, and how one property is read from and stored into its
// slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "items/flumo_component.h"
#include "items/flumo_item.h"
#include "items/flumo_node.h"
#include "items/flumo_sig_line.h"
#include "items/flumo_property.h"
#include "items/flumo_property_map.h"
#include "storage/internal/cell_io.h"

namespace flumo_storage {

// 'C', 'I' and 'R' properties hold one number; every other letter makes the property a table.
bool is_value_letter(char letter);

// The property's slot, or the slot of one of its table's columns, refused with std::runtime_error naming
// the item and the property when a value cell has no room for it.
int value_slot(const flumo_item& item, const flumo_slot_ref& property);
int column_slot(const flumo_item& item, const flumo_slot_ref& property, const std::string& column);

// Reads a value property from its slot: given exactly when the status is "H", and then the slot's number,
// refused as the property's own setter refuses what it cannot hold; otherwise the value stays and only the
// given flag is cleared. The property ends unmodified and reports nothing: the reader calls note_read of
// the item's property map once, before it reads the item's values.
void read_value(const flumo_slot_ref& property, const value_cell& cell, int slot);

// Whether a save stores the property into its item's value cell: an input property of the item's kind. A
// save writes an item whole, every such property from what it holds, whatever its modified flags say.
bool is_stored(const flumo_slot_ref& property, flumo_property_types kind);

// Calls visit(flumo_slot_ref) for every property of the item that a save may store (an input property or a
// table property), in the order of the item's map, and possibly for others. A slot that no property object
// was built for is what its type's layout says: one the layout lists neither among its inputs nor among its
// tables is skipped without a look at its property; where the map follows its layout (see
// flumo_property_map::follows_layout), only the slots of those two lists are visited.
template <typename Visit>
void for_each_storable(flumo_item& item, Visit&& visit)
{
    flumo_property_map& map = item.property_slots();
    const flumo_type_layout* layout = map.get_layout();
    if (layout == nullptr) {
        map.for_each_slot(visit);
        return;
    }
    const std::vector<std::size_t>& inputs = layout->inputs();
    const std::vector<std::size_t>& tables = layout->tables();
    auto input = inputs.begin();
    auto table = tables.begin();
    if (map.follows_layout()) {
        // Then the input properties and those with a table are the ones of the layout's lists, and the
        // others need no look: the two lists are merged in slot order.
        while (input != inputs.end() || table != tables.end()) {
            std::size_t slot = 0;
            if (table == tables.end() || (input != inputs.end() && *input < *table))
                slot = *input++;
            else if (input == inputs.end() || *table < *input)
                slot = *table++;
            else {
                slot = *input++;
                ++table;
            }
            visit(map.slot_at(slot));
        }
        return;
    }
    map.for_each_slot([&](flumo_slot_ref property) {
        // Within the layout's slots, a place in the map is the slot; the entries outside it come after.
        const std::size_t slot = property.position_in_map();
        if (slot < layout->size() && !property.is_built()) {
            while (input != inputs.end() && *input < slot)
                ++input;
            while (table != tables.end() && *table < slot)
                ++table;
            if ((input == inputs.end() || *input != slot) && (table == tables.end() || *table != slot))
                return;
        }
        visit(property);
    });
}

// Calls visit(flumo_slot_ref) for every property of the item that a save stores into its value cell (those
// of for_each_storable for which is_stored holds), in the same order.
template <typename Visit>
void for_each_stored(flumo_item& item, flumo_property_types kind, Visit&& visit)
{
    for_each_storable(item, [&](flumo_slot_ref property) {
        if (is_stored(property, kind))
            visit(property);
    });
}

// Stores a value property: status "-" first, then the number and "H" when the value is given; a choice
// also stores its chosen text, when given or, with choice_text_always, in any case.
void store_value(const flumo_slot_ref& property, value_cell& cell, int slot, bool choice_text_always);

// The status, text and shown mark of one stored table column.
void store_column(value_cell& cell, int slot, const std::string& key);

// Sensors: a control component of the sensor class, the first signal line at its input channel 1 with the
// component that line starts at (nulls when none), and whether a property is its "Quantity" choice.
bool is_sensor(const flumo_component& component);
std::pair<flumo_sig_line*, flumo_component*> measuring_line(const flumo_component& sensor);
bool is_sensor_quantity(const flumo_component& component, const flumo_slot_ref& property);
// The text a sensor's "Quantity" choice stores: the short name of the quantity it measures at the
// component its line starts at or at its node, or the chosen text when it measures nothing. A measured
// item without that quantity is refused by its property lookup.
std::string measured_quantity(flumo_component& sensor, const flumo_slot_ref& quantity);

// What reading or writing an item's value cell does with each slot of its type's layout, found once per
// layout rather than asked of every item's properties: a slot of another kind is passed by, a value property
// is read from or stored into its slot of the cell its specification code names, and anything else (a table,
// a slot outside the cell) is left to the reader's or writer's own look at the property.
class value_read_plan {
public:
    struct step {
        enum : std::uint8_t { pass, value, other } what = other;
        char spec_code = ' '; // of a value property
        int slot = 0;          // of a value property, inside the cell
        flumo_property::scalar_rule rule; // what a value property's number is checked against
    };
    // The steps of the layout's slots, by slot, for reading the input properties of that kind (one kind per
    // plan); null without a layout. A step speaks for a slot while no property object is built for it. The
    // plan holds the layouts it was asked about, so that none it knows goes and leaves its address to another.
    const std::vector<step>* of(const std::shared_ptr<const flumo_type_layout>& layout, flumo_property_types kind);

private:
    struct planned {
        std::shared_ptr<const flumo_type_layout> layout;
        std::vector<step> steps;
    };
    const flumo_type_layout* last_layout = nullptr;
    const std::vector<step>* last_steps = nullptr;
    std::unordered_map<const flumo_type_layout*, planned> plans;
};

// Reads an input property as its step of the plan says, where a step speaks for it: passed by, or a value
// read (see read_value) from the cell that cell_of(specification code) gives, or left unmodified where that
// is null (a value no cell of the reader holds). False when the reader must look at the property itself.
template <typename CellOf>
bool read_as_planned(const std::vector<value_read_plan::step>* steps, const flumo_slot_ref& property, CellOf&& cell_of)
{
    const std::size_t at = property.position_in_map();
    if (steps == nullptr || at >= steps->size() || property.is_built())
        return false;
    const value_read_plan::step& step = (*steps)[at];
    if (step.what == value_read_plan::step::other)
        return false;
    if (step.what == value_read_plan::step::value) {
        const value_cell* cell = cell_of(step.spec_code);
        if (cell == nullptr) {
            property.set_modified(false);
            return true;
        }
        // A number the step's rule takes is stored without asking the prototype again; any other is left
        // to read_value, which refuses it as before.
        const bool given = cell->given(step.slot);
        const float number = cell->numbers[static_cast<std::size_t>(step.slot)];
        if (step.rule.only_minimum && (!given || step.rule.accepts(number)))
            property.read_checked_scalar(given, number);
        else
            read_value(property, *cell, step.slot);
    }
    return true;
}

// Whether a column key names no data in the file: "Unrefrnc", empty, beginning with a NUL, or "No".
bool names_no_data(std::string_view key);

// The columns of a table property as a case file stores them in its item's value cell.
struct table_shape {
    struct column {
        std::string description;
        char spec_code; // of the column: which value cell holds its key (physical components)
        int index;      // the column's slot
        std::string key; // the key the table holds
    };
    std::vector<column> columns;
};

// The slot of a column of the shape, refused as column_slot refuses it when a value cell has no room.
int column_slot(const flumo_item& item, const flumo_slot_ref& property, const table_shape::column& column);

// The columns of a table as a shape.
void shape_into(table_shape& shape, const flumo_table& table);

// The table properties of the items a save writes, as it stores them. A property not built holds its type's
// table: its columns are taken once for every item of the type, and while it holds no data and its keys name
// no cells, the save has nothing to write or release for it.
class stored_tables {
public:
    // The columns of the property's table as it stands.
    const table_shape& shape(const flumo_slot_ref& property);
    // Whether saving the property's table would write and change nothing: it is still its type's, not marked
    // modified, without data and without keys of cells.
    bool nothing_to_save(const flumo_slot_ref& property);

private:
    struct of_type {
        table_shape shape;
        bool names_cells = false; // some column's key names cells
    };
    const of_type& type_table(const flumo_slot_ref& property);

    // By the type's table, which the layouts the items hold keep in place while the save runs.
    std::unordered_map<const flumo_table*, of_type> type_tables;
    table_shape built; // of the built property asked last
};

// The layouts that items of a type share when a table reads alike in each of them (no data, the same keys),
// made once per reading, so that such a table costs an item no property of its own.
class layout_variants {
public:
    // The columns of the property's table; for a property not built, kept for every item of its layout.
    const table_shape& shape_of(const flumo_item& item, const flumo_slot_ref& property);
    // When the property was not built and none of the keys (one per column of shape_of, in column order)
    // names data: the item takes the layout whose prototype of the property holds these keys (unless the
    // prototype holds them already), and the answer is true. Otherwise false: the caller reads the table
    // into the property.
    bool take_keys(flumo_item& item, const flumo_slot_ref& property, const std::vector<std::string_view>& keys);

private:
    struct slot_key {
        const flumo_type_layout* layout;
        const std::string* description; // the layout's text: one per slot
        bool operator==(const slot_key&) const = default;
    };
    struct slot_hash {
        std::size_t operator()(const slot_key& k) const
        {
            return std::hash<const void*>()(k.layout) * 31 + std::hash<const void*>()(k.description);
        }
    };
    std::unordered_map<slot_key, table_shape, slot_hash> shapes;                     // of unbuilt slots
    table_shape built_shape;                                                          // of the last built one
    struct variant {
        std::vector<std::string> keys;
        std::shared_ptr<const flumo_type_layout> layout;
    };
    std::unordered_map<slot_key, std::vector<variant>, slot_hash> made; // by layout and slot
    // The layout of every key of shapes (made and last name none other, as take_keys asks shape_of first),
    // held until the reading ends: an item that takes a variant may let go of the last hold on its layout,
    // and a layout made later at the same address would then find what was noted for the one that went.
    std::vector<std::shared_ptr<const flumo_type_layout>> held;
    // What take_keys came to last, where it took the keys: the variant taken (null: the layout as it was)
    // for that slot and keys.
    struct verdict {
        slot_key slot{nullptr, nullptr};
        std::vector<std::string> keys;
        std::shared_ptr<const flumo_type_layout> taken;
    } last;
};

} // namespace flumo_storage

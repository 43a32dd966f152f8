// Item value cells: slots, status letters, and reading and storing one property.
#include "storage/internal/value_cells.h"

#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;

namespace flumo_storage {

namespace {

// Returns the slot unchanged when it lies from 0 to value_slots - 1. Any other slot, such as -1,
// throws a runtime_error that names `what`, the item and the slot, so no caller indexes outside
// the cell's arrays.
int checked(const flumo_item& item, const std::string& what, int slot)
{
    if (slot < 0 || slot >= layout::value_slots)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::slot_outside_cell), what,
                                             item.shown_name(), slot, layout::value_slots));
    return slot;
}

} // namespace

// Only the input-field letters 'C', 'I' and 'R' count as values; value_read_plan::of plans a value
// step only for prototypes that carry one of them.
bool is_value_letter(char letter)
{
    return letter == 'C' || letter == 'I' || letter == 'R';
}

// The slot is the property's own index. An index outside the cell goes on to checked, which throws
// with the property's description.
int value_slot(const flumo_item& item, const flumo_slot_ref& property)
{
    // Tested here first: every value read and written asks, and a slot outside the cell is rare.
    const int slot = property.get_index();
    if (slot >= 0 && slot < layout::value_slots)
        return slot;
    return checked(item, property.description(), slot);
}

// The slot of one table column is the table's index for that column. A refusal names the property
// and the column joined by a space, for example "Curve x".
int column_slot(const flumo_item& item, const flumo_slot_ref& property, const std::string& column)
{
    return checked(item, property.description() + " " + column, property.get_table().get_index(column));
}

void read_value(const flumo_slot_ref& property, const value_cell& cell, int slot)
{
    // The slot is not checked here, so callers pass one that value_slot or column_slot has already
    // accepted.
    property.read_scalar(cell.given(slot), cell.numbers[static_cast<std::size_t>(slot)]);
}

bool is_stored(const flumo_slot_ref& property, flumo_property_types kind)
{
    return property.type_property().get_property_type() == kind;
}

// The status is cleared first, and the number is written only when the value is given. An ungiven
// slot keeps its old number but reads as not given. A choice field ('C') also stores its selected
// text when given, or always if the caller asks for it.
void store_value(const flumo_slot_ref& property, value_cell& cell, int slot, bool choice_text_always)
{
    // A value taken back to "not given" must read back so: the slot's old status must not survive.
    cell.set_status(slot, layout::not_given_status);
    const bool given = property.get_spec_status();
    if (given) {
        cell.numbers[static_cast<std::size_t>(slot)] = property.get_scalar_float();
        cell.set_status(slot, layout::given_status);
    }
    if (property.get_property_spec_inp_fld() == 'C' && (given || choice_text_always))
        cell.set_text(slot, property.get_selected_item());
}

// Marks the slot as holding a table key: the text is the key, the status is given and the slot is
// shown.
void store_column(value_cell& cell, int slot, const std::string& key)
{
    cell.set_text(slot, key);
    cell.set_status(slot, layout::given_status);
    cell.visible[static_cast<std::size_t>(slot)] = layout::shown_slot;
}

bool is_sensor(const flumo_component& component)
{
    // A component counts as a sensor when either its class sort key or its class name equals
    // sensor_class.
    return component.get_class_sort_key() == layout::sensor_class || component.get_class_name() == layout::sensor_class;
}

// Returns the first signal line connected as input at point 1, together with the component at that
// line's output end. Both are null when no line is connected there.
std::pair<flumo_sig_line*, flumo_component*> measuring_line(const flumo_component& sensor)
{
    if (!sensor.is_sigline_connected(1, true))
        return {nullptr, nullptr};
    flumo_sig_line* line = sensor.get_connected_sigline(1, true).front();
    return {line, line->get_output_component()};
}

bool is_sensor_quantity(const flumo_component& component, const flumo_slot_ref& property)
{
    return is_sensor(component) && property.description() == layout::quantity_property;
}

// Turns the chosen quantity into the short quantity name of the measured property. It looks first
// at the measuring line's output component, trying the chosen name and then that name with " 1"
// added, for example "Pressure" and then "Pressure 1". Failing that, it looks at the node at point
// 1. With neither connected, the chosen text is returned as it stands.
std::string measured_quantity(flumo_component& sensor, const flumo_slot_ref& quantity)
{
    const std::string chosen = quantity.get_selected_item();
    if (chosen.empty())
        return chosen; // the choice of none (position 0) names no measured property
    const auto short_name = [&](flumo_item& measured, const std::string& name) {
        // The measured item must hold the property; otherwise the error names the sensor, the
        // choice and the measured item.
        if (!measured.contains_property(name))
            throw std::runtime_error(fmt::format(fmt::runtime(msg::quantity_not_given), quantity.description(),
                                                 sensor.shown_name(), chosen,
                                                 measured.shown_name()));
        return measured.get_property(name).get_short_quant_name();
    };
    if (auto [line, measured] = measuring_line(sensor); measured != nullptr)
        return short_name(*measured, measured->contains_property(chosen) ? chosen : chosen + " 1");
    if (sensor.is_node_connected(1))
        return short_name(sensor.get_connected_node(1), chosen);
    return chosen;
}

// Builds one step per slot of a layout. Slots of another property type pass. Value letters whose
// index lies inside the cell get a value step with their spec code, index and check rule. Any
// other slot keeps a default-made step.
const std::vector<value_read_plan::step>* value_read_plan::of(const std::shared_ptr<const flumo_type_layout>& layout,
                                                              flumo_property_types kind)
{
    if (layout == nullptr)
        return nullptr;
    // Consecutive calls for one layout return the last plan without a map lookup.
    if (layout.get() == last_layout)
        return last_steps;
    auto found = plans.find(layout.get());
    if (found == plans.end()) {
        std::vector<step> made(layout->size());
        for (std::size_t slot = 0; slot < made.size(); ++slot) {
            const flumo_property& rules = layout->prototype(slot);
            step& taken = made[slot];
            if (rules.get_property_type() != kind) {
                taken.what = step::pass;
            } else if (is_value_letter(rules.get_property_spec_inp_fld()) && rules.get_index() >= 0 &&
                       rules.get_index() < layout::value_slots) {
                taken = {step::value, rules.get_property_spec_code(), rules.get_index(), rules.scalar_check_rule()};
            }
        }
        // Plans are kept per layout address, so each layout is planned once.
        found = plans.emplace(layout.get(), planned{layout, std::move(made)}).first;
    }
    last_layout = layout.get();
    last_steps = &found->second.steps;
    return last_steps;
}

bool names_no_data(std::string_view key)
{
    // A key names no data when it is the unreferenced key, empty, starts with a NUL, or is the
    // no-column key.
    return key == flumo_unreferenced_key || key.empty() || key.front() == '\0' || key == layout::no_column_key;
}

int column_slot(const flumo_item& item, const flumo_slot_ref& property, const table_shape::column& column)
{
    // A slot inside the cell is taken as it stands, without the text a refusal names.
    if (column.index >= 0 && column.index < layout::value_slots)
        return column.index;
    // Outside the cell, it falls back to looking the column up by description, which throws.
    return column_slot(item, property, column.description);
}

// Rebuilds the column list in the table's description order, with each column's spec code, index
// and key.
void shape_into(table_shape& shape, const flumo_table& table)
{
    shape.columns.clear();
    for (const std::string& description : table.get_descriptions())
        shape.columns.push_back(
            {description, table.get_spec_code(description), table.get_index(description), table.get_key(description)});
}

// Kept per table address. The first call records the shape and whether any column names stored
// cells; later calls return that entry unchanged.
const stored_tables::of_type& stored_tables::type_table(const flumo_slot_ref& property)
{
    const flumo_table& table = property.get_table();
    const auto [found, added] = type_tables.try_emplace(&table);
    if (added) {
        shape_into(found->second.shape, table);
        found->second.names_cells = std::any_of(found->second.shape.columns.begin(), found->second.shape.columns.end(),
                                                [](const table_shape::column& column) { return !names_no_data(column.key); });
    }
    return found->second;
}

const table_shape& stored_tables::shape(const flumo_slot_ref& property)
{
    // A built property's shape is rebuilt into the shared `built` on every call, so the reference
    // returned holds only until the next such call.
    if (!property.is_built())
        return type_table(property).shape;
    shape_into(built, property.get_table());
    return built;
}

bool stored_tables::nothing_to_save(const flumo_slot_ref& property)
{
    // True only for an unbuilt, unmodified property whose table holds no data and whose type's
    // table names no cells.
    return !property.is_built() && !property.table_modified() && !property.table_has_data() &&
           !type_table(property).names_cells;
}

const table_shape& layout_variants::shape_of(const flumo_item& item, const flumo_slot_ref& property)
{
    if (property.is_built()) {
        shape_into(built_shape, property.get_table());
        return built_shape;
    }
    // Unbuilt shapes are cached per layout and description address; each new entry also pushes the
    // item's slot layout onto held.
    const slot_key key{item.property_slots().get_layout(), &property.description()};
    auto found = shapes.find(key);
    if (found == shapes.end()) {
        held.push_back(item.property_slots().layout_of_slots());
        found = shapes.emplace(key, table_shape{}).first;
        shape_into(found->second, property.get_table());
    }
    return found->second;
}

// Handles an unbuilt, unmodified table whose keys all name no data. It returns true when the keys
// match the type's shape, repeat the last item's keys, or a layout variant carrying them was
// taken. Otherwise it returns false, and the item is left as it was.
bool layout_variants::take_keys(flumo_item& item, const flumo_slot_ref& property,
                                const std::vector<std::string_view>& keys)
{
    if (property.is_built() || property.table_modified())
        return false;
    flumo_property_map& map = item.property_slots();
    // The tables of a type's items mostly read alike: the same slot with the same keys as the item before
    // comes to what that item came to.
    const slot_key here{map.get_layout(), &property.description()};
    if (last.slot.layout != nullptr && last.slot == here &&
        std::equal(last.keys.begin(), last.keys.end(), keys.begin(), keys.end())) {
        if (last.taken != nullptr)
            map.take_layout_variant(last.taken);
        return true;
    }
    for (std::string_view key : keys)
        if (!names_no_data(key))
            return false;
    const auto remember = [&](const std::shared_ptr<const flumo_type_layout>& taken) {
        last.slot = here;
        last.keys.assign(keys.begin(), keys.end());
        last.taken = taken;
    };
    const table_shape& shape = shape_of(item, property);
    bool same = true;
    // Compares the keys position by position, so keys must hold an entry for every column; for
    // example "" against "No" differs.
    for (std::size_t i = 0; i < shape.columns.size(); ++i)
        same = same && shape.columns[i].key == keys[i];
    if (same) {
        // Remembering null lets the next identical call return true without taking any variant.
        if (here.layout != nullptr)
            remember(nullptr);
        return true;
    }
    // Without a layout, no variant can be made.
    if (here.layout == nullptr)
        return false;
    std::vector<variant>& made_here = made[here];
    auto found = std::find_if(made_here.begin(), made_here.end(), [&keys](const variant& v) {
        return std::equal(v.keys.begin(), v.keys.end(), keys.begin(), keys.end());
    });
    // The slot is looked up by its description only to make a variant: the tables of a type's items
    // mostly read alike and take one made before.
    if (found == made_here.end()) {
        std::size_t slot = 0;
        if (!map.find_slot(property.description(), slot) || slot >= map.get_layout()->size())
            return false;
        // A copy of the slot's prototype gets the new keys; its texts stay in the variant for
        // comparison with later keys.
        flumo_property prototype = map.get_layout()->prototype(slot);
        flumo_table& keyed = prototype.get_table();
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < shape.columns.size(); ++i) {
            texts.emplace_back(keys[i]);
            keyed.set_key(shape.columns[i].description, texts.back());
        }
        made_here.push_back({std::move(texts), map.get_layout()->with_prototype(slot, prototype)});
        found = made_here.end() - 1;
    }
    // Remembered before it is taken, so the next item with the same slot and keys takes this
    // layout through the shortcut above.
    remember(found->layout);
    map.take_layout_variant(found->layout);
    return true;
}

} // namespace flumo_storage

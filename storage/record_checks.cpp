// What every record of a save must satisfy before the save writes anything: texts that fit their elements,
// slots that fit a value cell, tables whose two columns are equally long, sensors whose quantity exists,
// drawn lines with an owner and at most ten points. A refused save names the first problem and leaves the
// file untouched; the record writers would otherwise stop half-way on the same problem.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "items/flumo_item_walk.h"
#include "storage/internal/line_owners.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"
#include "storage/internal/value_cells.h"

#include <fmt/format.h>

#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;
using namespace flumo_storage;

namespace {

// Texts against the widths they are written with; an element written at its own width is asked once. The
// subject that a refusal names is a text, or a function that makes it: made only for a text that does not
// fit, since nearly every text of a save does.
class text_checks {
public:
    explicit text_checks(const zunto_file& file) : file(file) {}

    template <typename Subject>
    void check(const Subject& subject, const std::string& text, const char* element, int width)
    {
        const int limit = width > 0 ? width : own_width(element);
        if (text.size() <= static_cast<std::size_t>(limit))
            return;
        std::string named;
        if constexpr (std::is_invocable_v<const Subject&>)
            named = subject();
        else
            named = subject;
        throw std::length_error(
            fmt::format(fmt::runtime(msg::text_too_wide), shown_with_nuls(named), shown_with_nuls(text), limit));
    }

private:
    int own_width(const char* element)
    {
        const auto found = widths.find(element);
        if (found != widths.end())
            return found->second;
        return widths.emplace(element, file.get_element_size(element)).first->second;
    }

    const zunto_file& file;
    std::unordered_map<std::string_view, int> widths; // by element name, a text of the layout
};

void check_record_texts(text_checks& texts, const flumo_item& item, const std::string& keywords)
{
    texts.check([&item] { return "Name of " + item.get_complete_name_spec(); }, item.get_name(), layout::name_element,
                layout::own_width);
    texts.check([&item] { return "Keywords of " + item.get_complete_name_spec(); }, keywords,
                layout::keywords_element, layout::keywords_width);
}

void check_table(text_checks& texts, const flumo_item& item, const flumo_slot_ref& property)
{
    const flumo_table& table = property.get_table();
    const std::string owner = property.description() + " of " + item.get_complete_name_spec();
    const bool own_slots = property.description() != flumo_action_table_name;
    for (const std::string& column : table.get_descriptions()) {
        if (own_slots)
            column_slot(item, property, column);
        const char letter = table.get_table_type(column);
        if (letter == 'T') {
            texts.check("Column of " + owner, column, layout::table_descr_element, layout::own_width);
            texts.check("Unit of " + owner, table.get_unit(column), layout::table_units_element, layout::table_unit_width);
            const std::vector<std::string> related = table.get_related_prop(column);
            if (table.get_col_num(column) == 1 && !related.empty() && table.has_description(related.front())) {
                const std::size_t x = table.get_float_column(related.front()).size();
                const std::size_t y = table.get_float_column(column).size();
                if (x != y)
                    throw std::runtime_error(fmt::format(fmt::runtime(msg::unequal_columns), property.description(),
                                                         item.shown_name(), related.front(), x, column, y));
            }
        } else {
            texts.check("Column of " + owner, column, layout::column_descr_element, layout::column_descr_width);
        }
        if (letter == 'S')
            for (const std::string& text : table.get_string_column(column))
                texts.check("Text in " + column + " of " + owner, text, layout::column_texts_element,
                            layout::column_text_width);
    }
}

// Per layout, what check_values checked of its prototypes: the slots whose type (slot, table columns, the
// texts of every choice) was checked, and whether each slot the save stores was.
struct checked_layout {
    std::vector<bool> slots;
    bool whole = false;
};
using checked_layouts = std::unordered_map<const flumo_type_layout*, checked_layout>;

// The properties a save stores into the item's value cell, as the record writers choose them. A property not
// built is its type's prototype as far as these checks go: once the type of a slot was checked for one item
// of the layout, that slot is passed by for the others, and once every slot was, an item of the layout needs
// only its built properties checked.
void check_values(text_checks& texts, flumo_item& item, flumo_property_types kind, bool sensor, checked_layouts& checked)
{
    flumo_property_map& map = item.property_slots();
    const flumo_type_layout* type = map.get_layout();
    checked_layout* of_layout = nullptr;
    if (type != nullptr) {
        of_layout = &checked[type];
        of_layout->slots.resize(type->size());
    }
    const auto check = [&](flumo_slot_ref property) {
        const std::string& description = property.description();
        // What a sensor measures depends on what it stands on: asked of each sensor.
        const bool measured = sensor && is_sensor_quantity(static_cast<flumo_component&>(item), property);
        const std::size_t slot = property.position_in_map();
        const bool in_layout = of_layout != nullptr && slot < of_layout->slots.size() && !measured;
        const bool type_checked = in_layout && of_layout->slots[slot];
        if (type_checked && !property.is_built())
            return;
        if (in_layout)
            of_layout->slots[slot] = true; // its type is checked below
        if (!is_value_letter(property.get_property_spec_inp_fld())) {
            // "Action table" has no slot: its key stands in the component's record.
            if (description != flumo_action_table_name)
                value_slot(item, property);
            check_table(texts, item, property);
            return;
        }
        value_slot(item, property);
        if (property.get_property_spec_inp_fld() != 'C')
            return;
        const auto subject = [&] { return description + " of " + item.get_complete_name_spec(); };
        if (measured && property.get_spec_status()) {
            texts.check(subject, measured_quantity(static_cast<flumo_component&>(item), property),
                        layout::control_values.texts, layout::value_text_width);
            return;
        }
        if (in_layout && !type_checked)
            for (const std::string& choice : type->prototype(slot).get_list())
                texts.check(subject, choice, layout::physical_values.texts, layout::value_text_width);
        if (!in_layout || property.is_built())
            texts.check(subject, property.get_selected_item(), layout::physical_values.texts, layout::value_text_width);
    };
    if (of_layout != nullptr && of_layout->whole && map.follows_layout()) {
        // Then its properties are the layout's, of the layout's kinds.
        map.for_each_slot_flagged(flumo_slot_block::built, [&](std::size_t slot) {
            const flumo_slot_ref property = map.slot_at(slot);
            if (is_stored(property, kind))
                check(property);
        });
        return;
    }
    for_each_stored(item, kind, check);
    if (of_layout != nullptr && !sensor && map.follows_layout())
        of_layout->whole = true;
}

} // namespace

void flumo_model::check_records_writable()
{
    text_checks texts(case_file);
    checked_layouts checked_types;
    // The journal names every item that may differ from its cells, which a save writes whole.
    const changed_items items = items_to_look_at();
    flumo_for_each_fetched(items.physical, [&](flumo_component& component) {
        check_record_texts(texts, component, keywords2_list(component.get_keywords()));
        check_values(texts, component, flumo_property_types::his, false, checked_types);
    });
    flumo_for_each_fetched(items.nodes, [&](flumo_node& node) {
        check_record_texts(texts, node, keywords2_list(node.get_keywords()));
        check_values(texts, node, flumo_property_types::nis, false, checked_types);
    });
    for (flumo_component* each : items.control) {
        flumo_component& component = *each;
        check_record_texts(texts, component, keywords2_list(component.get_keywords()));
        if (component.is_new())
            for (int channel = 1; channel <= component.get_num_output_channels(); ++channel)
                texts.check("Output channel type of " + component.get_complete_name_spec(),
                            component.get_output_channel_type(channel), layout::output_types_element,
                            layout::channel_type_width);
        check_values(texts, component, flumo_property_types::cis, true, checked_types);
    }
    for (flumo_sig_line* each : items.signal_lines) {
        flumo_sig_line& line = *each;
        check_record_texts(texts, line, keywords2_list(line.get_keywords()));
        texts.check("Signal type of " + line.get_complete_name_spec(), line.get_signal_line_type(),
                    layout::signal_type_element, layout::signal_type_width);
    }

    const auto owners = flumo_storage::drawn_line_owners(nodes, node_names, sig_lines, diagram_lines);
    for (const auto& [key, line] : diagram_lines) {
        if (!owners.count(key))
            throw std::runtime_error(std::string(msg::line_without_owner_start) + line.key +
                                     std::string(msg::line_without_owner_end));
        if (line.x_values.size() > layout::line_points || line.y_values.size() > layout::line_points)
            throw std::runtime_error(std::string(msg::too_many_points));
        texts.check("Key of line " + line.key, line.key, layout::line_key_element, layout::own_width);
        texts.check("From key of line " + line.key, line.from_key, layout::from_key_element, layout::own_width);
        texts.check("To key of line " + line.key, line.to_key, layout::to_key_element, layout::own_width);
    }
    for (const auto& [key, box] : text_boxes) {
        texts.check("Text of a text box", box.text.text, layout::text_element, layout::own_width);
        texts.check("Font of a text box", box.text.font, layout::font_element, layout::own_width);
    }
}

// Item keys drawn from the model's key counter, the existence tests, the modification state and the two
// questions about the definitions file and the case file.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

// Checks the range before building the key, so a negative number or one above
// layout::max_key_number throws a runtime_error naming the number and no key is made; within range
// the text comes from flumo_item::letter_key.
std::string flumo_make_key(char letter, long long number)
{
    // Eight characters hold a letter and seven digits; a longer key would be cut or refused when saved.
    if (number < 0 || number > layout::max_key_number)
        throw std::runtime_error(fmt::format(fmt::runtime(msg::key_number_too_large), number));
    return flumo_item::letter_key(letter, number);
}

// Tries the numbers after the counter one by one until the key is absent from keys, with a linear
// search per try. With counter 4 and the key for 5 already listed, 5 is skipped, 6 is returned and
// counter becomes 6. The counter is written only after success, so a throw leaves it unchanged.
std::string flumo_model::get_unique_key(const std::vector<std::string>& keys, char letter, int& counter)
{
    std::string key;
    long long number = counter;
    do {
        key = flumo_make_key(letter, ++number);
    } while (std::find(keys.begin(), keys.end(), key) != keys.end());
    counter = static_cast<int>(number); // flumo_make_key refused every number above 9999999
    return key;
}

namespace {

// The number a text ends in, without its leading zeros; -1 when it ends in no digit, and the largest
// number when it has more digits than a number holds. Equal texts end in equal numbers.
long long final_number(std::string_view text)
{
    // Walks back over the trailing digits, then skips zeros while more than one digit remains, so
    // "N0042" gives 42, "N000" gives 0 and "ABC" gives -1.
    std::size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    if (start == text.size())
        return -1;
    while (start + 1 < text.size() && text[start] == '0')
        ++start;
    // Eighteen digits stay below the largest long long, so the sum below cannot overflow; any
    // longer run saturates instead.
    if (text.size() - start > 18)
        return std::numeric_limits<long long>::max();
    long long number = 0;
    for (std::size_t i = start; i < text.size(); ++i)
        number = number * 10 + (text[i] - '0');
    return number;
}

// Raises the ceiling to the number the text ends in, while the ceilings are counted.
void raise_ceiling(long long& ceiling, bool counted, std::string_view text)
{
    // Before the first count the ceilings are not kept up; count_numbers_in_use rebuilds them from
    // the maps and indexes when they are first needed.
    if (counted)
        ceiling = std::max(ceiling, final_number(text));
}

// False means no counted number reaches this one, so the text is surely free; a text ending in no
// digit always counts as possibly taken. With ceiling 42, "C43" gives false and "C7" or "C" gives
// true.
bool may_be_taken(std::string_view text, long long ceiling)
{
    const long long number = final_number(text);
    return number < 0 || number <= ceiling;
}

} // namespace

// Rebuilds both ceilings from scratch, the keys from the physical, control and node maps and the
// names from all four name indexes; setting numbers_counted hands later upkeep to hold_item and
// file_name.
void flumo_model::count_numbers_in_use()
{
    // Starting at -1, an empty model leaves every numbered text, even one ending in 0, above the
    // ceiling.
    key_ceiling = -1;
    name_ceiling = -1;
    for (const auto* map : {&phys_components, &ctrl_components})
        for (const auto& entry : *map)
            key_ceiling = std::max(key_ceiling, final_number(entry.first));
    for (const auto& entry : nodes)
        key_ceiling = std::max(key_ceiling, final_number(entry.first));
    const auto count_names = [this](const auto& index) {
        for (const auto& entry : index)
            name_ceiling = std::max(name_ceiling, final_number(entry.first));
    };
    count_names(phys_comp_names);
    count_names(ctrl_comp_names);
    count_names(node_names);
    count_names(sig_line_names);
    numbers_counted = true;
}

// Marks the item as held in the journal under the key, then raises the key ceiling so keys handed
// out later need no rescan.
void flumo_model::hold_item(flumo_item& item, const std::string& key)
{
    item.mark_held_by(journal, key);
    raise_ceiling(key_ceiling, numbers_counted, key);
}

// Physical components use their own index; any other item type goes to the control index.
flumo_name_index<flumo_component>& flumo_model::names_of(const flumo_component& component)
{
    return component.get_item_type() == flumo_type::physical ? phys_comp_names : ctrl_comp_names;
}

namespace {

template <typename Item>
void file_name(flumo_name_index<Item>& index, Item& item, long long& ceiling, bool counted)
{
    std::string complete_name = item.get_complete_name_spec();
    raise_ceiling(ceiling, counted, complete_name);
    index.file(std::move(complete_name), &item);
}

template <typename Item>
void refile_name(flumo_name_index<Item>& index, Item& item, std::string name, long long& ceiling, bool counted)
{
    // The old complete name is read before set_name, since release needs the old one and file_name
    // then files the new one.
    const std::string old_complete = item.get_complete_name_spec();
    item.set_name(std::move(name));
    index.release(old_complete, &item);
    file_name(index, item, ceiling, counted);
}

} // namespace

void flumo_model::index_name(flumo_component& component)
{
    file_name(names_of(component), component, name_ceiling, numbers_counted);
}

void flumo_model::index_name(flumo_node& node) { file_name(node_names, node, name_ceiling, numbers_counted); }

void flumo_model::index_name(flumo_sig_line& line) { file_name(sig_line_names, line, name_ceiling, numbers_counted); }

void flumo_model::give_name(flumo_component& component, std::string name)
{
    refile_name(names_of(component), component, std::move(name), name_ceiling, numbers_counted);
}

void flumo_model::give_name(flumo_node& node, std::string name)
{
    refile_name(node_names, node, std::move(name), name_ceiling, numbers_counted);
}

void flumo_model::give_name(flumo_sig_line& line, std::string name)
{
    refile_name(sig_line_names, line, std::move(name), name_ceiling, numbers_counted);
}

// Empty names pass; any other name starting or ending with a space or NUL throws invalid_argument,
// and the message shows the name through shown_with_nuls.
void flumo_model::refuse_padded_name(const std::string& name)
{
    const auto padding = [](char c) { return c == ' ' || c == '\0'; };
    if (name.empty() || (!padding(name.front()) && !padding(name.back())))
        return;
    throw std::invalid_argument(fmt::format(fmt::runtime(msg::name_padded), shown_with_nuls(name)));
}

void flumo_model::fetch_name_slot(const flumo_component& component) const
{
    phys_comp_names.fetch_slot(component.get_complete_name_spec());
}

void flumo_model::fetch_name_slot(const flumo_node& node) const { node_names.fetch_slot(node.get_complete_name_spec()); }

// Only the first question counts the numbers in use; after that each answer is a single comparison
// with the kept ceiling.
bool flumo_model::item_key_may_be_taken(std::string_view key)
{
    if (!numbers_counted)
        count_numbers_in_use();
    return may_be_taken(key, key_ceiling);
}

bool flumo_model::indexed_name_may_be_taken(std::string_view complete_name)
{
    if (!numbers_counted)
        count_numbers_in_use();
    return may_be_taken(complete_name, name_ceiling);
}

// Gives the position of the first equal key, or -1 when none matches.
int flumo_model::get_key_index_array(const std::vector<std::string>& keys, std::string_view key)
{
    const auto found = std::find(keys.begin(), keys.end(), key);
    return found == keys.end() ? -1 : static_cast<int>(found - keys.begin());
}

std::vector<int> flumo_model::get_key_indices_array(const std::vector<std::string>& keys, std::string_view key)
{
    std::vector<int> positions;
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key)
            positions.push_back(static_cast<int>(i));
    return positions;
}

// Looks only in the name index, so it answers for the name the node was filed under.
bool flumo_model::node_exists(const std::string& complete_name) const
{
    return node_names.count(complete_name) != 0;
}

bool flumo_model::node_exists(const flumo_node& node) const
{
    return nodes.count(node.get_key_as_string()) != 0;
}

bool flumo_model::sig_line_exists(const std::string& complete_name) const
{
    return sig_line_names.count(complete_name) != 0;
}

bool flumo_model::sig_line_exists(const flumo_sig_line& line) const
{
    return sig_lines.count(line.get_key_as_string()) != 0;
}

bool flumo_model::glob_var_modified() const
{
    return std::any_of(global_variables.begin(), global_variables.end(),
                       [](const auto& entry) { return entry.second.is_modified(); });
}

// Builds a byte string that is equal for two states only when they store the same content. A table
// gives, for each column, its key, a newline, the raw float bytes and a newline. An unspecified
// variable gives '-', a string scalar gives 'S' and the text, and any other variable gives 'V' and
// the float's bytes. Bytes are compared, not values, so 0.0 and -0.0 differ.
std::string flumo_model::stored_form(const flumo_property& variable)
{
    std::string form;
    const auto add_floats = [&form](const std::vector<float>& values) {
        form.append(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
    };
    if (variable.has_table()) {
        const flumo_table& table = variable.get_table();
        for (const std::string& column : table.get_descriptions()) {
            form.append(table.get_key(column)).push_back('\n');
            add_floats(table.get_float_column(column));
            form.push_back('\n');
        }
    } else if (!variable.get_spec_status()) {
        form.push_back('-');
    } else if (variable.get_property_spec_inp_fld() == 'S') {
        form.push_back('S');
        form.append(variable.get_scalar_str());
    } else {
        form.push_back('V');
        add_floats({variable.get_scalar_float()});
    }
    return form;
}

// A set flag answers at once; otherwise the variable is compared with the form kept by
// remember_stored_general_items, and a name not kept then counts as changed.
bool flumo_model::global_changed(const std::string& name, const flumo_property& variable) const
{
    if (variable.is_modified())
        return true;
    const auto stored = stored_globals.find(name);
    return stored == stored_globals.end() || stored->second != stored_form(variable);
}

// Counts as changed when any global variable's flag is set or the view mask, unit group or units
// differ from those remembered.
bool flumo_model::general_items_changed() const
{
    return glob_var_modified() || get_view_mask() != stored_view_mask || unit_group != stored_unit_group ||
           current_units != stored_units;
}

void flumo_model::remember_stored_general_items()
{
    stored_view_mask = get_view_mask();
    stored_unit_group = unit_group;
    stored_units = current_units;
    // Cleared first so that a global variable removed since the last snapshot leaves no stale form
    // behind.
    stored_globals.clear();
    for (const auto& [name, variable] : global_variables)
        stored_globals.emplace(name, stored_form(variable));
}

std::string flumo_model::get_def_version() const
{
    return definitions->get_version();
}

int flumo_model::get_element_size_def(const std::string& element) const
{
    return definitions->get_element_size(element);
}

// Puts the same question as get_element_size_def to the case file instead of the definitions.
int flumo_model::get_element_size_hxi(const std::string& element) const
{
    return case_file.get_element_size(element);
}

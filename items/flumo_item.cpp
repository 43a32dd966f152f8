// The item base: construction, key and names, stored texts, keywords, flags, messages and lookups.
#include "items/flumo_item.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include <fmt/format.h>

#include "container/flumo_helper_functions.h"
#include "container/internal/text_utilities.h"
#include "items/flumo_item_limits.h"
#include "items/flumo_object_tag.h"
#include "items/internal/item_messages.h"

namespace msg = flumo_item_messages;

namespace {

// Room for a key text: its letter and the digits of any number, zero-padded to seven.
constexpr std::size_t key_text_room = 32;

// The letter that starts the keys of a kind of item.
char key_letter(flumo_type item_type)
{
    switch (item_type) {
    case flumo_type::physical: return 'H';
    case flumo_type::control: return 'C';
    case flumo_type::node: return 'N';
    case flumo_type::signal_line: return 'S';
    }
    return 'X';
}

// Writes the letter and the number, zero-padded to seven digits, into text (key_text_room bytes); its
// length. Made by hand: a key is made for every item added or read, and a formatting call costs more than
// the item's other texts.
std::size_t letter_key_into(char* text, char letter, long long number)
{
    // A key of a case has seven digits or fewer: its digits are written in place, from the last.
    constexpr long long seven_digits = 9'999'999;
    if (number >= 0 && number <= seven_digits) {
        text[0] = letter;
        auto rest = static_cast<std::uint32_t>(number);
        for (std::size_t at = 7; at >= 1; --at) {
            text[at] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        return 8;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    const auto count = static_cast<std::size_t>(end - digits);
    std::size_t length = 0;
    text[length++] = letter;
    for (std::size_t pad = count; pad < 7; ++pad)
        text[length++] = '0';
    std::copy_n(digits, count, text + length);
    return length + count;
}

constexpr std::string_view item_object_name = "FlumoItem Object";

// Refuses a text wider than the slot the case file keeps for it, so that a save never cuts it: the message,
// followed by the text when it names it. The message is made only for a refusal: the setters run for every
// item an opening reads.
void check_length(const std::string& text, std::size_t limit, const char* message, bool names_text = false)
{
    if (text.size() > limit)
        throw std::length_error(names_text ? message + shown_with_nuls(text) : std::string(message));
}

flumo_shared_record<flumo_type_texts> type_texts_of(std::string class_sort_key, std::string name_prefix,
                                                    std::string default_mask, std::string convert2component,
                                                    std::string type_name)
{
    flumo_type_texts texts;
    texts.class_sort_key = std::move(class_sort_key);
    texts.name_prefix = std::move(name_prefix);
    texts.default_mask = std::move(default_mask);
    texts.convert2component = std::move(convert2component);
    texts.type_name = std::move(type_name);
    return flumo_shared_record<flumo_type_texts>::make(std::move(texts));
}

} // namespace

const std::string flumo_item::_object_name{item_object_name};

flumo_item::flumo_item(int key, std::string class_name, std::string class_sort_key, std::string name_prefix,
                       std::string name, flumo_type kind, std::string type_name)
    : item_type(kind),
      name(std::move(name)),
      key(key),
      type(type_texts_of(std::move(class_sort_key), std::move(name_prefix), "", "", std::move(type_name)))
{
    store_class_name(std::move(class_name));
}

flumo_item::flumo_item(std::string class_sort_key, std::string name_prefix, flumo_type kind,
                       std::string default_mask, std::string convert2component, std::string type_name)
    : item_type(kind),
      key(flumo_no_key),
      type(type_texts_of(std::move(class_sort_key), std::move(name_prefix), std::move(default_mask),
                         std::move(convert2component), std::move(type_name)))
{
}

flumo_item::~flumo_item() = default;

flumo_type flumo_item::get_item_type() const { return item_type; }

void flumo_item::set_name(std::string value)
{
    check_length(value, flumo_name_max_length, msg::name_too_long, true);
    name = std::move(value);
    mark_modified();
}

void flumo_item::set_class_name(std::string value)
{
    store_class_name(std::move(value));
    note_change();
}

void flumo_item::store_class_name(std::string value)
{
    if (value.empty() || value == type->class_sort_key) {
        class_name_is = value.empty() ? class_name_kind::none : class_name_kind::sort_key;
        if (seldom.get() != nullptr)
            seldom.get()->class_name.clear();
        return;
    }
    seldom.make().class_name = std::move(value);
    class_name_is = class_name_kind::own;
}

void flumo_item::set_comp_key(int value)
{
    key = value;
    note_change();
}

int flumo_item::get_key() const { return key; }
int flumo_item::get_sequence_number() const { return sequence_number; }
int flumo_item::get_group_index() const { return group_index; }
int flumo_item::get_com_index() const { return com_index; }
int flumo_item::get_oper_index() const { return oper_index; }
bool flumo_item::is_disused() const { return disused; }

const std::string& flumo_item::note(std::string notes_part::*field) const
{
    static const std::string none;
    return notes.get() == nullptr ? none : notes.get()->*field;
}

void flumo_item::set_note(std::string notes_part::*field, std::string value)
{
    if (notes.get() != nullptr || !value.empty())
        notes_of().*field = std::move(value);
}

flumo_item::notes_part& flumo_item::notes_of() { return notes.make(); }

bool flumo_item::has_keyword(const std::string& keyword) const
{
    if (notes.get() == nullptr)
        return false;
    const std::vector<std::string>& keywords = notes.get()->keywords;
    return std::find(keywords.begin(), keywords.end(), keyword) != keywords.end();
}

void flumo_item::remove_keyword(const std::string& keyword)
{
    if (!has_keyword(keyword))
        throw std::invalid_argument(shown_name() + msg::has_no_keyword + shown_with_nuls(keyword));
    std::vector<std::string>& keywords = notes_of().keywords;
    keywords.erase(std::find(keywords.begin(), keywords.end(), keyword));
    mark_modified();
}

void flumo_item::clear_keywords()
{
    if (notes.get() != nullptr)
        notes.get()->keywords.clear();
    note_change();
}

bool flumo_item::is_modified() const
{
    // The properties report every flag they set to their map: while it has none, none is set. Only input
    // changes count: outputs and calculated values change with every run.
    return modified || properties.any_input_modified();
}

bool flumo_item::is_new() const { return is_new_item; }

bool flumo_item::is_action_table_used() const
{
    if (!has_action_table())
        throw std::runtime_error(msg::no_action_table);
    return use_action_table;
}

bool flumo_item::has_action_table() const
{
    return properties.contains(std::string(flumo_action_table_name));
}

void flumo_item::set_disused(bool value)
{
    disused = value;
    mark_modified();
    properties.set_outputs_disused(value);
}

void flumo_item::add_keyword(std::string keyword)
{
    // The case file keeps the keywords in one text, separated by blanks and each in double quotes when one
    // holds a blank or a NUL: an empty one would be lost in it, and the reading takes a double quote for the
    // beginning or end of a quoted keyword, so that a keyword holding one would come back changed.
    if (keyword.empty())
        throw std::invalid_argument(shown_name() + msg::empty_keyword);
    if (keyword.find('"') != std::string::npos)
        throw std::invalid_argument(shown_name() + msg::quote_in_keyword + shown_with_nuls(keyword));
    take_keyword(std::move(keyword));
}

void flumo_item::add_stored_keywords(const std::string& text)
{
    for (std::string& keyword : flumo_helper_functions::split_keywords(text))
        if (!keyword.empty())
            take_keyword(std::move(keyword));
}

void flumo_item::add_held_keywords(const std::vector<std::string>& keywords)
{
    for (const std::string& keyword : keywords)
        take_keyword(keyword);
}

void flumo_item::take_keyword(std::string keyword)
{
    notes_of().keywords.push_back(std::move(keyword));
    mark_modified();
}

void flumo_item::set_modified(bool value)
{
    if (value)
        mark_modified();
    else
        modified = false;
}

void flumo_item::reset_modified()
{
    properties.clear_modified();
    modified = false;
}

void flumo_item::set_new(bool value)
{
    is_new_item = value;
    note_change();
}

void flumo_item::set_use_action_table(bool value)
{
    if (!has_action_table())
        throw std::runtime_error(msg::no_action_table);
    use_action_table = value;
    mark_modified();
}

void flumo_item::set_comment(std::string value)
{
    check_length(value, flumo_comment_max_length, msg::comment_too_long, true);
    set_note(&notes_part::comment, std::move(value));
    mark_modified();
}

void flumo_item::set_user_name(std::string value)
{
    check_length(value, flumo_user_name_max_length, msg::user_name_too_long, true);
    set_note(&notes_part::user_name, std::move(value));
    mark_modified();
}

void flumo_item::set_date_mod(std::string value)
{
    check_length(value, flumo_date_mod_max_length, msg::date_mod_too_long);
    set_note(&notes_part::date_mod, std::move(value));
    mark_modified();
}

void flumo_item::set_model_name(std::string value)
{
    if (item_type != flumo_type::physical)
        throw std::runtime_error(msg::model_name_not_physical);
    check_length(value, flumo_model_name_max_length, msg::model_name_too_long);
    set_note(&notes_part::model_name, std::move(value));
    mark_modified();
}

void flumo_item::set_ref_id(std::string value)
{
    check_length(value, flumo_ref_id_max_length, msg::ref_id_too_long);
    set_note(&notes_part::ref_id, std::move(value));
    mark_modified();
}

// Only pipes have a material; the component class accepts it for them.
void flumo_item::set_material_name(std::string)
{
    throw std::runtime_error(shown_name() + msg::not_a_pipe);
}

void flumo_item::set_sequence_number(int value)
{
    sequence_number = value;
    mark_modified();
}

void flumo_item::set_group_index(int value)
{
    group_index = value;
    note_change();
}

void flumo_item::set_com_index(int value)
{
    com_index = value;
    note_change();
}

void flumo_item::set_oper_index(int value)
{
    oper_index = value;
    note_change();
}

void flumo_item::mark_held_by(flumo_change_journal& journal, const std::string& entry_key)
{
    // The key's text is made on the stack: a model holds every item it reads or adds this way.
    char text[key_text_room];
    const std::string_view own_key = key == flumo_no_key
                                         ? std::string_view(flumo_unreferenced_key)
                                         : std::string_view(text, letter_key_into(text, key_letter(item_type), key));
    if (entry_key == own_key)
        properties.journal_link().link(journal, item_type, key);
    else
        properties.journal_link().unlink();
}

std::string flumo_item::get_key_as_string() const { return key_text(item_type, key); }

std::string flumo_item::key_text(flumo_type item_type, int key)
{
    if (key == flumo_no_key)
        return std::string(flumo_unreferenced_key);
    return letter_key(key_letter(item_type), key);
}

std::string flumo_item::letter_key(char letter, long long number)
{
    char text[key_text_room];
    return std::string(text, letter_key_into(text, letter, number));
}

std::string flumo_item::get_name() const { return name; }
std::string flumo_item::get_name_prefix() const { return type->name_prefix; }
std::string flumo_item::get_complete_name_spec() const
{
    // Made in one piece: an opening asks it of every item it files by name.
    std::string complete;
    complete.reserve(type->name_prefix.size() + 1 + name.size());
    complete.append(type->name_prefix).append(1, ' ').append(name);
    return complete;
}

std::string flumo_item::shown_name() const { return shown_with_nuls(get_complete_name_spec()); }
std::string flumo_item::get_class_sort_key() const { return type->class_sort_key; }
std::string flumo_item::get_comp_type() const { return type->comp_type; }
std::string flumo_item::get_comment() const { return note(&notes_part::comment); }
std::string flumo_item::get_user_name() const { return note(&notes_part::user_name); }
std::string flumo_item::get_date_mod() const { return note(&notes_part::date_mod); }
std::string flumo_item::get_model_name() const { return note(&notes_part::model_name); }
std::string flumo_item::get_ref_id() const { return note(&notes_part::ref_id); }
std::string flumo_item::get_material_name() const { return note(&notes_part::material_name); }
std::vector<std::string> flumo_item::get_keywords() const
{
    return notes.get() == nullptr ? std::vector<std::string>() : notes.get()->keywords;
}
std::vector<float> flumo_item::get_position() const { return {position.begin(), position.end()}; }

void flumo_item::set_position(std::vector<float> value)
{
    // Readers of a position take its x and y without a test (midpoints, the case file's two floats).
    if (value.size() < 2)
        throw std::invalid_argument(msg::short_position);
    position.assign(value.data(), value.size());
    mark_modified();
}

void flumo_item::place_at(float x, float y)
{
    const float xy[] = {x, y};
    position.assign(xy, 2);
    mark_modified();
}

std::string flumo_item::get_class_name() const
{
    switch (class_name_is) {
    case class_name_kind::none: return {};
    case class_name_kind::sort_key: return type->class_sort_key;
    // An item moved from has given its seldom part away, and with it its own class name.
    case class_name_kind::own: return seldom.get() == nullptr ? std::string() : seldom.get()->class_name;
    }
    return {};
}

bool flumo_item::contains_property(const std::string& description) const
{
    return properties.contains(description);
}

flumo_slot_ref flumo_item::get_property_slot(const std::string& description) const
{
    const flumo_type_layout* layout = properties.get_layout();
    return get_property_slot(layout == nullptr ? flumo_type_layout::npos : layout->find(description), description);
}

flumo_slot_ref flumo_item::get_property_slot(std::size_t layout_slot, std::string_view description) const
{
    auto& map = const_cast<property_map&>(properties);
    std::size_t position = 0;
    if (!map.find_slot(layout_slot, description, position))
        throw std::invalid_argument(msg::property_missing + shown_with_nuls(description));
    const flumo_slot_ref property = map.slot_at(position);
    // A species quantity beyond the case's species count exists in the type but not in this case.
    if (number_of_species != nullptr && property.type_property().get_species_number() > *number_of_species)
        throw std::invalid_argument(fmt::format("Flumo case only has {} {} is not existing in this case",
                                                *number_of_species, shown_with_nuls(description)));
    return property;
}

const flumo_property& flumo_item::get_const_property(const std::string& description) const
{
    return get_property_slot(description).property();
}

flumo_property& flumo_item::get_property(const std::string& description)
{
    return const_cast<flumo_property&>(get_const_property(description));
}

const std::vector<flumo_message>& flumo_item::messages() const
{
    static const std::vector<flumo_message> none;
    return seldom.get() == nullptr ? none : seldom.get()->messages;
}

void flumo_item::add_message(std::string text, char type, float time)
{
    seldom.make().messages.push_back(flumo_message{std::move(text), type, time});
}

void flumo_item::clear_messages()
{
    if (seldom.get() != nullptr)
        seldom.get()->messages.clear();
}

std::vector<std::string> flumo_item::get_messages() const
{
    std::vector<std::string> texts;
    texts.reserve(messages().size());
    for (const auto& message : messages())
        texts.push_back(message.text);
    return texts;
}

std::vector<float> flumo_item::get_message_time() const
{
    std::vector<float> times;
    times.reserve(messages().size());
    for (const auto& message : messages())
        times.push_back(message.time);
    return times;
}

std::vector<char> flumo_item::get_message_type() const
{
    std::vector<char> types;
    types.reserve(messages().size());
    for (const auto& message : messages())
        types.push_back(message.type);
    return types;
}

std::vector<flumo_message> flumo_item::get_all_messages() const { return messages(); }

void flumo_item::add_data_from_template(std::unordered_map<std::string, flumo_prop_template> entries)
{
    for (auto& [description, entry] : entries)
        if (contains_property(description))
            get_property(description).set_value_from_template({description, entry});
}

std::string flumo_item::get_default_mask() const { return type->default_mask; }
void flumo_item::set_default_mask(std::string value) { set_type_text(&flumo_type_texts::default_mask, std::move(value)); }
void flumo_item::set_convert2component(std::string value)
{
    set_type_text(&flumo_type_texts::convert2component, std::move(value));
}
std::string flumo_item::get_type_name() const { return type->type_name; }
std::uint64_t flumo_item::flm_get_hash_item() const { return flumo_object_tag(item_object_name); }

int flumo_item::get_number_of_species() const
{
    if (number_of_species == nullptr)
        throw std::runtime_error(shown_name() + msg::no_species_count);
    return *number_of_species;
}

void flumo_item::set_number_of_species(const int* count) { number_of_species = count; }

void flumo_item::copy_input(const flumo_item& other)
{
    // A field of the item's own, which no property reports: the item is marked as set_use_action_table marks it.
    if (other.has_action_table() && use_action_table != other.is_action_table_used()) {
        use_action_table = other.is_action_table_used();
        mark_modified();
    }
    // A table's values are given when its table holds data: tables carry no input status of their own.
    const_cast<property_map&>(other.properties).for_each_slot([this](flumo_slot_ref source) {
        const bool given = source.get_spec_status() || (source.has_table() && source.get_table().has_data());
        if (given && contains_property(source.description()))
            get_property(source.description()).copy_data(source.property());
    });
}

int flumo_item::get_number_of_outputs() const
{
    int count = 0;
    const_cast<property_map&>(properties).for_each_slot([&count](flumo_slot_ref property) {
        count += property.has_series() ? 1 : 0;
    });
    return count;
}

void flumo_item::add_lines_info(std::string line_key) { notes_of().line_info.push_back(std::move(line_key)); }

std::vector<std::string> flumo_item::get_all_line_info() const
{
    return notes.get() == nullptr ? std::vector<std::string>() : notes.get()->line_info;
}

void flumo_item::remove_lines_info(const std::string& line_key)
{
    if (notes.get() != nullptr)
        std::erase(notes.get()->line_info, line_key);
}

flumo_property& flumo_item::operator[](const std::string& description) { return properties[description]; }
flumo_property& flumo_item::operator[](std::string&& description) { return properties[std::move(description)]; }

std::vector<flumo_property*> flumo_item::get_all_properties()
{
    std::vector<flumo_property*> all;
    all.reserve(properties.size());
    for (auto& [description, property] : properties)
        all.push_back(&property);
    return all;
}

std::string flumo_item::get_convert2component() const { return type->convert2component; }

void flumo_item::clear_output_pointers()
{
    // A property never built has no output pointers.
    properties.for_each_slot([](flumo_slot_ref property) {
        if (property.is_built())
            property.property().clear_output_pointers();
    });
}

void flumo_item::set_unit_factors(flumo_unit_factor_cache& cache, flumo_unit_table& unit_table,
                                  flumo_unit_selection& current_units)
{
    properties.set_unit_factors(cache.factors(properties.layout_of_slots(), unit_table, current_units), unit_table,
                                current_units);
}

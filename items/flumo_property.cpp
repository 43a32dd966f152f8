// Property construction, kinds, value rules, choices, unit factors and visibility.
#include "items/flumo_property.h"

#include <atomic>
#include <cmath>
#include <stdexcept>

#include <fmt/format.h>

#include "container/internal/text_utilities.h"
#include "items/flumo_object_tag.h"
#include "items/internal/item_messages.h"

namespace msg = flumo_item_messages;

namespace {

constexpr std::string_view property_object_name = "FlumoProperty Object";
constexpr std::uint64_t property_tag = flumo_object_tag(property_object_name);

// The bit of a 32-bit mask that a 1-based number stands for; number 0 wraps round to bit 31.
constexpr unsigned mask_bit(long long number)
{
    return static_cast<unsigned>(static_cast<unsigned long long>(number - 1) & 31u);
}

bool mask_has_bit(int mask, unsigned bit)
{
    return ((static_cast<unsigned>(mask) >> bit) & 1u) != 0;
}

} // namespace

const std::string flumo_property::_object_name{property_object_name};

const flumo_shared_record<flumo_property::fixed_part>& flumo_property::placeholder_part()
{
    static const flumo_shared_record<fixed_part> part = flumo_shared_record<fixed_part>::make();
    return part;
}

flumo_property::flumo_property() : fixed(placeholder_part()) {}

std::uint64_t flumo_property::flm_get_hash() const { return property_tag; }

flumo_property::flumo_property(int index, std::string description, char spec_code, char inp_fld,
                               std::string group_code, std::string unit_dim, flumo_property_types kind,
                               std::string short_quant_name, float default_value, float min_value,
                               float max_value, std::string list_dependency, int view_list_mask,
                               char input_type_code, int view_mask)
    : fixed(flumo_shared_record<fixed_part>::make(fixed_part{
          description, description, std::move(group_code), std::move(unit_dim), std::move(short_quant_name),
          std::move(list_dependency), {}, index, spec_code, inp_fld, input_type_code, default_value, min_value,
          max_value, view_list_mask, view_mask})),
      value(default_value),
      property_type(static_cast<std::uint8_t>(kind)),
      // A choice's default is a position, where 0 means nothing chosen; other defaults use -999 for none.
      spec_status(inp_fld == 'C' ? default_value != 0.0f : default_value != flumo_unset_value)
{
}

flumo_property::rare_holder& flumo_property::rare_holder::operator=(const rare_holder& other)
{
    if (this == &other)
        return *this;
    if (other.part == nullptr) {
        // Nothing rare in the other: an empty part reads the same, and a table this one had goes, as before.
        if (part != nullptr)
            *part = rare_part{};
    } else if (part != nullptr) {
        *part = *other.part; // keeps a table reporting where it did
    } else {
        part = std::make_unique<rare_part>(*other.part);
    }
    return *this;
}

flumo_property::table_holder::table_holder(const table_holder& other)
    : table(other.table == nullptr ? nullptr : std::make_unique<flumo_table>(*other.table))
{
}

flumo_property::table_holder& flumo_property::table_holder::operator=(const table_holder& other)
{
    if (this == &other)
        return *this;
    if (other.table == nullptr)
        table.reset();
    else if (table != nullptr)
        *table = *other.table; // keeps the table reporting where it did
    else
        table = std::make_unique<flumo_table>(*other.table);
    return *this;
}

flumo_table& flumo_property::table_of() const
{
    table_holder& holder = rare_of().table;
    if (holder.table == nullptr)
        holder.table = std::make_unique<flumo_table>(fixed->table_name);
    // A table made or replaced since the map took this property in reports where the property does.
    holder.table->edit.follow(edit);
    return *holder.table;
}

bool flumo_property::is_calculated() const
{
    return get_property_type() == flumo_property_types::hcs;
}

bool flumo_property::is_output() const
{
    return get_property_type() == flumo_property_types::glo_quant || get_property_type() == flumo_property_types::hos ||
           get_property_type() == flumo_property_types::cos || get_property_type() == flumo_property_types::nos;
}

bool flumo_property::has_series() const
{
    return is_output();
}

bool flumo_property::is_output_value() const
{
    return get_property_type() == flumo_property_types::hov || get_property_type() == flumo_property_types::cov ||
           get_property_type() == flumo_property_types::nov || get_property_type() == flumo_property_types::glov;
}

bool flumo_property::is_glo_quant() const
{
    return get_property_type() == flumo_property_types::glo_quant;
}

bool flumo_property::has_scalar() const
{
    if (has_table())
        return false;
    switch (get_property_type()) {
    case flumo_property_types::his:
    case flumo_property_types::hov:
    case flumo_property_types::cis:
    case flumo_property_types::cov:
    case flumo_property_types::nis:
    case flumo_property_types::nov:
    case flumo_property_types::glov:
    case flumo_property_types::mao:
        return true;
    default:
        return false;
    }
}

bool flumo_property::has_string() const
{
    return fixed->inp_fld == 'C';
}

bool flumo_property::is_modified() const
{
    const flumo_table* own_table = table_if_any();
    return modified || (own_table != nullptr && own_table->is_modified());
}

float flumo_property::get_scalar_float() const
{
    if (!spec_status)
        throw std::runtime_error(fixed->description + msg::no_input_yet);
    return value;
}

std::string flumo_property::get_scalar_str() const
{
    if (spec_status && fixed->inp_fld == 'S')
        return rare.part == nullptr ? std::string() : rare.part->string_value;
    // A choice answers with its text even when no value was given explicitly.
    if (!fixed->list.empty() && value > 0.0f)
        return get_selected_item();
    throw std::runtime_error(fixed->description + msg::no_input_yet);
}

std::string flumo_property::get_selected_item() const
{
    return selected_text(value);
}

std::string flumo_property::selected_text(float position) const
{
    // A position outside the list (the list was replaced after the value was stored) reads as no choice,
    // as get_list_item does for positions outside the list.
    const double entry = std::trunc(static_cast<double>(position) - 1.0);
    const auto& list = fixed->list;
    if (!(entry >= 0.0 && entry < static_cast<double>(list.size())))
        return "";
    return list[static_cast<std::size_t>(entry)];
}

std::string flumo_property::get_list_item(int position) const
{
    const auto& list = fixed->list;
    if (position < 1 || static_cast<std::size_t>(position) > list.size())
        return "";
    return list[static_cast<std::size_t>(position) - 1];
}

// A choice position runs from 0 (nothing chosen) to the number of texts; only a position past the list is
// refused. Below 0 there is no test: case reading stores the not-given value -999 into choices (and the
// minimum test of input kinds covers theirs), and the readers of a choice take any position outside the
// list, NaN included, as no choice.
void flumo_property::check_choice_position(float candidate) const
{
    if (fixed->inp_fld == 'C' && static_cast<double>(candidate) > static_cast<double>(fixed->list.size()))
        throw std::runtime_error(msg::above_dropdown);
}

void flumo_property::check_stored_integer(float candidate) const
{
    if (get_property_type() != flumo_property_types::glov)
        return;
    const double value = static_cast<double>(candidate);
    if (fixed->inp_fld == 'I' && !(std::trunc(value) == value && value >= -2147483648.0 && value <= 2147483647.0))
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::not_a_stored_integer), fixed->description, candidate));
    if (fixed->inp_fld == 'C' && !(std::trunc(value) == value && value >= 1.0))
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::not_a_stored_choice), fixed->description, fixed->list.size(), candidate));
}

void flumo_property::check_stored_number(float candidate) const
{
    // The case file keeps a table's column keys, or a text, where a number would stand.
    if (has_table())
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::no_number_in_table), fixed->description, candidate));
    if (get_property_type() == flumo_property_types::mao && candidate != 0.0f && candidate != 1.0f)
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::mode_not_a_bit), fixed->description, candidate));
}

namespace {
std::atomic<std::uint64_t> value_change_count{0};
} // namespace

std::uint64_t flumo_property::value_changes() { return value_change_count.load(std::memory_order_relaxed); }

void flumo_property::note_value_change() { value_change_count.fetch_add(1, std::memory_order_relaxed); }

void flumo_property::set_spec_status(bool value)
{
    spec_status = value;
    note_value_change();
    edit.note_change();
}

void flumo_property::check_scalar(float candidate) const
{
    // The default is accepted below the minimum: it is how a value is taken back to "not given".
    if (is_input() && candidate < fixed->min_value && candidate != fixed->default_value)
        throw std::runtime_error(fixed->description + msg::below_minimum_of);
    check_choice_position(candidate);
    check_stored_integer(candidate);
    check_stored_number(candidate);
}

flumo_property::scalar_rule flumo_property::scalar_check_rule() const
{
    // Each test of check_scalar but the first is ruled out here as it rules itself out there.
    scalar_rule rule;
    rule.only_minimum = fixed->inp_fld != 'C' && get_property_type() != flumo_property_types::glov && !has_table() &&
                        get_property_type() != flumo_property_types::mao;
    rule.minimum_applies = is_input();
    rule.minimum = fixed->min_value;
    rule.exempt = fixed->default_value;
    return rule;
}

void flumo_property::set_scalar(float candidate)
{
    check_scalar(candidate);
    value = candidate;
    spec_status = true;
    flag_modified();
    note_value_change();
}

void flumo_property::set_scalar_by_ref(const float& source)
{
    const float candidate = source;
    if (is_input() && candidate < fixed->min_value)
        throw std::runtime_error(msg::below_minimum);
    check_choice_position(candidate);
    check_stored_integer(candidate);
    check_stored_number(candidate);
    value = candidate;
    spec_status = true;
    flag_modified();
    note_value_change();
}

void flumo_property::set_scalar(std::string text)
{
    if (!is_input() && get_property_type() != flumo_property_types::glov)
        return;
    if (fixed->inp_fld == 'C') {
        const auto& list = fixed->list;
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i] == text) {
                value = static_cast<float>(i + 1);
                spec_status = true;
                flag_modified();
                note_value_change();
                return;
            }
        }
        // The value stays as it was: a failed store must not pick the first choice behind the caller's back.
        throw std::runtime_error("Value " + shown_with_nuls(text) + msg::not_in_dropdown);
    }
    if (fixed->inp_fld == 'S') {
        rare_of().string_value = std::move(text);
        spec_status = true;
        flag_modified();
        note_value_change();
    }
}

void flumo_property::set_modified(bool flag)
{
    modified = flag;
    if (flag)
        edit.note_flag(is_input());
    if (has_table())
        table_of().set_modified(flag);
}

void flumo_property::flag_modified()
{
    modified = true;
    edit.note_flag(is_input());
}

void flumo_property::set_property_spec_inp_fld(char letter)
{
    own_fixed().inp_fld = letter; // reports the change
    // With a table, a table flag set before counts for the item from now on.
    if (is_modified())
        edit.note_flag(true);
}

flumo_table& flumo_property::get_table()
{
    if (!has_table())
        throw std::runtime_error(fixed->description + msg::not_a_table);
    return table_of();
}

const flumo_table& flumo_property::get_table() const
{
    if (!has_table())
        throw std::runtime_error(fixed->description + msg::not_a_table);
    return table_of();
}

void flumo_property::settype()
{
    static const std::unordered_map<std::string, flumo_property_types> kinds{
        {"HIS", flumo_property_types::his},   {"HCS", flumo_property_types::hcs},
        {"HOS", flumo_property_types::hos},   {"HOV", flumo_property_types::hov},
        {"CIS", flumo_property_types::cis},   {"COS", flumo_property_types::cos},
        {"COV", flumo_property_types::cov},   {"NIS", flumo_property_types::nis},
        {"NOS", flumo_property_types::nos},   {"NOV", flumo_property_types::nov},
        {"GLOV", flumo_property_types::glov}, {"MAO", flumo_property_types::mao},
    };
    // Every other code names a global or node quantity or a control channel, whose output is a series.
    const auto found = kinds.find(fixed->hxo_postfix);
    property_type = static_cast<std::uint8_t>(found == kinds.end() ? flumo_property_types::glo_quant : found->second);
    // As an input kind now, a flag set before counts for the item.
    if (is_modified())
        edit.note_flag(is_input());
    edit.note_kind_change();
}

void flumo_property::set_unit_factor(flumo_unit_table& unit_table, flumo_unit_selection& current_units)
{
    unit_factor = unit_factor_of(fixed->unit_dim, unit_table, current_units);
}

float flumo_property::unit_factor_of(const std::string& unit_dim, flumo_unit_table& unit_table,
                                     flumo_unit_selection& current_units)
{
    const auto selected = current_units.find(unit_dim);
    if (selected == current_units.end())
        return 1.0f;
    // A unit the table lacks gives 0.0 and is left in the table, as the lookup inserts it.
    return unit_table[unit_dim][selected->second];
}

void flumo_property::set_related_property_pointer(flumo_property* property)
{
    related_property = property;
    if (has_table())
        table_of().set_related_property(property);
}

std::string flumo_property::get_related_property_name() const
{
    if (related_property == nullptr)
        throw std::runtime_error(fixed->description + msg::no_related_property);
    return related_property->fixed->description;
}

std::vector<int> flumo_property::get_view_list_numbers() const
{
    std::vector<int> numbers;
    for (unsigned bit = 0; bit < 32; ++bit)
        if (mask_has_bit(fixed->view_list_mask, bit))
            numbers.push_back(static_cast<int>(bit) + 1);
    return numbers;
}

std::vector<std::string> flumo_property::get_depended_items() const
{
    if (related_property == nullptr)
        throw std::runtime_error(fixed->description + msg::no_related_property);
    std::vector<std::string> shown;
    const auto& choices = related_property->fixed->list;
    for (std::size_t i = 0; i < choices.size(); ++i)
        if (mask_has_bit(fixed->view_list_mask, static_cast<unsigned>(i % 32)))
            shown.push_back(choices[i]);
    return shown;
}

bool flumo_property::is_visible() const
{
    if (related_property == nullptr)
        throw std::runtime_error(fixed->description + msg::no_related_property);
    const double choice = std::trunc(static_cast<double>(related_property->get_scalar_float()));
    // A choice that is no number at all, or beyond any position, selects no bit.
    if (!(choice > -1e15 && choice < 1e15))
        return false;
    return mask_has_bit(fixed->view_list_mask, mask_bit(static_cast<long long>(choice)));
}

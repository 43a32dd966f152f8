// Taking properties into a property map: its slots, the properties built from them on first access, the
// entries outside the layout, and the links to the map's edit mark and between its own properties.
#include "items/flumo_property_map.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "items/internal/item_messages.h"

namespace {

// What at() of a map reports for a description it lacks, as the standard maps do.
constexpr const char* missing_key = "_Map_base::at";

// The index of `link` within a block of `count` properties, the first at `first`, or -1 when it points at
// none of them. Only addresses are compared: a link may point anywhere.
std::ptrdiff_t index_in_block(const flumo_property* link, const flumo_property* first, std::size_t count)
{
    if (link == nullptr || first == nullptr || count == 0)
        return -1;
    const auto at = reinterpret_cast<std::uintptr_t>(link);
    const auto begin = reinterpret_cast<std::uintptr_t>(first);
    if (at < begin || at >= begin + count * sizeof(flumo_property) || (at - begin) % sizeof(flumo_property) != 0)
        return -1;
    return static_cast<std::ptrdiff_t>((at - begin) / sizeof(flumo_property));
}

} // namespace

// ---- the map ----

flumo_property_map::flumo_property_map(std::shared_ptr<const flumo_type_layout> layout_of_type)
    : layout(std::move(layout_of_type)),
      slots(layout->size(), layout->prototypes_begin()),
      slot_count(static_cast<std::uint32_t>(layout->size()))
{
    // A prototype may come with its flags set.
    for (std::size_t slot = 0; slot < slot_count; ++slot) {
        const flumo_property& property = prototype(slot);
        if (property.modified)
            mark.note_flag(property.is_input());
        else if (property.is_modified())
            mark.note_flag(true); // its table's flag
    }
}

flumo_property_map::flumo_property_map(const flumo_property_map& other)
    : layout(other.layout),
      slots(other.slots, other.slot_count),
      slot_count(other.slot_count),
      absent_count(other.absent_count),
      defaults(other.defaults),
      mark(other.mark)
{
    copy_from(other);
}

flumo_property_map::flumo_property_map(flumo_property_map&& other) noexcept
    : layout(std::move(other.layout)),
      slots(std::move(other.slots)),
      built(std::move(other.built)),
      slot_count(std::exchange(other.slot_count, 0)),
      absent_count(std::exchange(other.absent_count, 0)),
      extras(std::move(other.extras)),
      defaults(std::move(other.defaults)),
      mark(other.mark)
{
    // The properties keep their addresses, so their links between each other hold; their mark moved. The
    // map left behind holds other properties (none) than its stamp said.
    other.extras.clear();
    adopt_all();
    other.mark.note_kind_change();
}

flumo_property_map::flumo_property_map(const set_type& other) : flumo_property_map(flumo_type_layout::make(other)) {}

flumo_property_map::~flumo_property_map() { release(); }

flumo_property_map& flumo_property_map::operator=(const flumo_property_map& other)
{
    if (this != &other) {
        flumo_property_map copy(other);
        *this = std::move(copy);
        mark.flags = other.mark.flags;
        mark.input_flags = other.mark.input_flags;
    }
    return *this;
}

flumo_property_map& flumo_property_map::operator=(flumo_property_map&& other) noexcept
{
    if (this != &other) {
        release();
        layout = std::move(other.layout);
        slots = std::move(other.slots);
        built = std::move(other.built);
        slot_count = std::exchange(other.slot_count, 0);
        absent_count = std::exchange(other.absent_count, 0);
        extras = std::move(other.extras);
        defaults = std::move(other.defaults);
        other.extras.clear();
        mark.note_kind_change();
        mark.flags = other.mark.flags;
        mark.input_flags = other.mark.input_flags;
        adopt_all();
        other.mark.note_kind_change();
    }
    return *this;
}

flumo_property_map& flumo_property_map::operator=(const set_type& other)
{
    flumo_property_map made(other);
    *this = std::move(made);
    return *this;
}

void flumo_property_map::copy_from(const flumo_property_map& other)
{
    try {
        if (other.built != nullptr) {
            built = std::make_unique<flumo_property_entry*[]>(slot_count);
            for (std::size_t slot = 0; slot < slot_count; ++slot)
                if (other.built[slot] != nullptr)
                    built[slot] = new flumo_property_entry{layout->name(slot), other.built[slot]->second};
        }
        extras.reserve(other.extras.size());
        for (const auto& extra : other.extras)
            extras.push_back(std::make_unique<extra_entry>(extra->key, extra->entry.second));
    } catch (...) {
        release();
        throw;
    }
    // Links into the source's own properties join this map's properties in the same places.
    std::unordered_map<const flumo_property*, flumo_property*> own;
    if (other.built != nullptr)
        for (std::size_t slot = 0; slot < slot_count; ++slot)
            if (other.built[slot] != nullptr)
                own.emplace(&other.built[slot]->second, &built[slot]->second);
    for (std::size_t i = 0; i < extras.size(); ++i)
        own.emplace(&other.extras[i]->entry.second, &extras[i]->entry.second);
    const auto relinked = [&](const flumo_property* link) -> const flumo_property* {
        if (link == nullptr)
            return link;
        const auto found = own.find(link);
        return found == own.end() ? link : found->second;
    };
    if (!own.empty()) {
        for (std::size_t slot = 0; built != nullptr && slot < slot_count; ++slot)
            if (built[slot] != nullptr)
                built[slot]->second.relink(relinked);
        for (const auto& extra : extras)
            extra->entry.second.relink(relinked);
    }
    adopt_all();
}

void flumo_property_map::release() noexcept
{
    extras.clear();
    if (built != nullptr)
        for (std::size_t slot = slot_count; slot > 0; --slot)
            delete built[slot - 1];
    built.reset();
    slots = flumo_slot_block();
    slot_count = 0;
    absent_count = 0;
}

flumo_property_entry& flumo_property_map::build(std::size_t slot) const
{
    if (built != nullptr && built[slot] != nullptr)
        return *built[slot];
    if (built == nullptr)
        built = std::make_unique<flumo_property_entry*[]>(slot_count);
    auto* made = new flumo_property_entry{layout->name(slot), prototype(slot)};
    flumo_property& property = made->second;
    property.value = slots.value(slot);
    property.spec_status = slots.has(slot, flumo_slot_block::given);
    property.modified = slots.has(slot, flumo_slot_block::modified);
    if (defaults.unit_factors != nullptr)
        property.unit_factor = (*defaults.unit_factors)[slot];
    if (defaults.group_kind != flumo_property_types::not_available &&
        property.get_property_type() == defaults.group_kind)
        property.group_index = defaults.group_index;
    if (defaults.elements_set && property.is_glo_quant() && !property.is_con_point_quant())
        property.number_of_elements = static_cast<std::uint32_t>(defaults.elements);
    if (property.has_series())
        property.disused = defaults.outputs_disused;
    // Entered before its links are made, so that a link back to it finds it.
    built[slot] = made;
    slots.set(slot, flumo_slot_block::built, true);
    adopt(property);
    if (slots.has(slot, flumo_slot_block::table_modified))
        property.table_of().set_modified(true);
    relink_to_own(property);
    if (defaults.governing_links && layout->governing(slot) != flumo_type_layout::npos)
        property.set_related_property_pointer(&build(layout->governing(slot)).second);
    return *made;
}

void flumo_property_map::relink_to_own(flumo_property& property) const
{
    property.relink([this](const flumo_property* link) -> const flumo_property* {
        const std::ptrdiff_t slot = index_in_block(link, layout->prototypes_begin(), slot_count);
        return slot < 0 ? link : &build(static_cast<std::size_t>(slot)).second;
    });
}

bool flumo_property_map::find_slot(const std::string& description, std::size_t& position) const
{
    position = position_of(description);
    return position != end_position();
}

std::size_t flumo_property_map::position_of(const std::string& description) const
{
    return position_of(layout == nullptr ? flumo_type_layout::npos : layout->find(description), description);
}

std::size_t flumo_property_map::extra_position(std::string_view description) const
{
    for (std::size_t i = 0; i < extras.size(); ++i)
        if (extras[i]->key == description)
            return slot_count + i;
    return end_position();
}

bool flumo_property_map::built_follow_layout() const
{
    // Asked several times by every calculation and save of the item: the answer is kept until a change that
    // may give a property another kind or field letter, or the map other slots, reaches the mark
    // (note_kind_change); changes of values keep it. A look reads only the slots with the built flag (which
    // a slot holds exactly while a property stands for it); a property built since the last look is its
    // slot's prototype.
    using answer = flumo_edit_mark::layout_answer;
    if (mark.layout_look != answer::unknown)
        return mark.layout_look == answer::follows;
    const bool follows =
        flumo_for_each_flagged(slots.flag_data(), slot_count, flumo_slot_block::built, [this](std::size_t slot) {
            const flumo_property& property = built[slot]->second;
            const flumo_property& rules = prototype(slot);
            // What decides the purposes of a property (see flumo_calc_slots::serves) besides its description.
            return property.get_property_type() == rules.get_property_type() &&
                   property.get_property_spec_inp_fld() == rules.get_property_spec_inp_fld();
        });
    mark.layout_look = follows ? answer::follows : answer::departs;
    return follows;
}

flumo_property& flumo_property_map::at(const std::string& description)
{
    const std::size_t position = position_of(description);
    if (position == end_position())
        throw std::out_of_range(missing_key);
    return entry_at(position).second;
}

const flumo_property& flumo_property_map::at(const std::string& description) const
{
    const std::size_t position = position_of(description);
    if (position == end_position())
        throw std::out_of_range(missing_key);
    return entry_at(position).second;
}

flumo_property& flumo_property_map::operator[](const std::string& description)
{
    if (const std::size_t position = position_of(description); position != end_position())
        return entry_at(position).second;
    if (layout != nullptr) {
        // An erased slot comes back as the placeholder it was left as.
        if (const std::size_t slot = layout->find(description); slot != flumo_type_layout::npos) {
            slots.set(slot, flumo_slot_block::absent, false);
            --absent_count;
            mark.note_kind_change();
            return built_entry(slot).second;
        }
    }
    extras.push_back(std::make_unique<extra_entry>(description));
    flumo_property& added = extras.back()->entry.second;
    adopt(added);
    return added;
}

std::pair<flumo_property_map::iterator, bool>
flumo_property_map::insert(const std::pair<const std::string, flumo_property>& entry)
{
    if (const std::size_t position = position_of(entry.first); position != end_position())
        return {iterator(this, position), false};
    flumo_property& added = (*this)[entry.first];
    added = entry.second;
    adopt(added);
    // It may come with its flags set.
    mark.note_flag(true);
    return {find(entry.first), true};
}

flumo_property_map::size_type flumo_property_map::erase(const std::string& description)
{
    mark.note_kind_change();
    const std::size_t position = position_of(description);
    if (position == end_position())
        return 0;
    if (position >= slot_count) {
        extras.erase(extras.begin() + static_cast<std::ptrdiff_t>(position - slot_count));
        return 1;
    }
    // A slot stays, as a placeholder that no lookup finds; a reference handed out before stays valid.
    build(position).second = flumo_property();
    slots.set(position, flumo_slot_block::absent, true);
    ++absent_count;
    return 1;
}

void flumo_property_map::clear()
{
    release();
    layout.reset();
    defaults = flumo_slot_defaults();
    mark.note_kind_change();
}

void flumo_property_map::adopt(flumo_property& property) const
{
    property.edit.attach(&mark);
    if (flumo_table* table = property.table_if_any(); table != nullptr)
        table->edit.attach(&mark);
}

void flumo_property_map::adopt_all()
{
    if (built != nullptr)
        for (std::size_t slot = 0; slot < slot_count; ++slot)
            if (built[slot] != nullptr)
                adopt(built[slot]->second);
    for (const auto& extra : extras)
        adopt(extra->entry.second);
}

// ---- what every property of a kind or purpose takes at once ----

void flumo_property_map::set_group_index_of(flumo_property_types kind, int index)
{
    // The slots of another kind that took an index before keep it: their properties are built first.
    if (defaults.group_kind != flumo_property_types::not_available && defaults.group_kind != kind)
        for (std::size_t slot = 0; slot < slot_count; ++slot)
            if (!is_built(slot) && prototype(slot).get_property_type() == defaults.group_kind)
                build(slot);
    defaults.group_kind = kind;
    defaults.group_index = index;
    if (!holds_properties())
        return;
    for_each_slot([&](flumo_slot_ref ref) {
        if (ref.is_built() && ref.get_property_type() == kind)
            ref.property().set_group_index(index);
    });
}

void flumo_property_map::set_elements(int count)
{
    if (holds_properties()) {
        // Every calculation of a pipe sets its count: only the properties built are asked.
        for_each_built([count](flumo_property& property) {
            if (property.is_glo_quant() && !property.is_con_point_quant())
                property.set_number_of_elements(count);
        });
    }
    defaults.elements = count;
    defaults.elements_set = true;
}

void flumo_property_map::set_outputs_disused(bool value)
{
    if (holds_properties())
        for_each_slot([&](flumo_slot_ref ref) {
            if (ref.is_built() && ref.has_series())
                ref.property().set_disused(value);
        });
    defaults.outputs_disused = value;
}

void flumo_property_map::set_unit_factors(const std::shared_ptr<const std::vector<float>>& shared,
                                          flumo_unit_table& unit_table, flumo_unit_selection& current_units)
{
    if (holds_properties())
        for_each_slot([&](flumo_slot_ref ref) {
            if (ref.is_built())
                ref.property().set_unit_factor(unit_table, current_units);
        });
    defaults.unit_factors = shared;
}

void flumo_property_map::set_inputs_modified(flumo_property_types kind)
{
    bool noted = false;
    bool counts_for_item = false;
    for_each_input([&](flumo_slot_ref ref) {
        const flumo_property& rules = ref.type_property();
        if (rules.get_property_type() != kind)
            return;
        if (ref.is_built()) {
            ref.set_modified(true);
            return;
        }
        // What flumo_slot_ref::set_modified(true) stores; the report waits for the last slot.
        slots.set(ref.position, flumo_slot_block::modified, true);
        if (rules.has_table())
            slots.set(ref.position, flumo_slot_block::table_modified, true);
        noted = true;
        counts_for_item = true; // an input
    });
    if (noted)
        mark.note_flag(counts_for_item);
}

void flumo_property_map::clear_modified()
{
    if (!mark.flags)
        return; // no flag was reported: none is set
    slots.clear_modified(slot_count);
    if (holds_properties())
        for_each_built([](flumo_property& property) { property.set_modified(false); });
    mark.flags = mark.input_flags = false;
}

void flumo_property_map::note_read()
{
    mark.note_change();
    flumo_property::note_value_change();
}

bool flumo_property_map::any_input_modified() const
{
    if (!mark.input_flags)
        return false;
    // Only input changes count: outputs and calculated values change with every run. A save asks each
    // changed item twice and stops at the first flag it finds: a slot without a property answers from its
    // flag bits before its prototype is asked anything, as few of them hold a flag.
    const auto modified_at = [this](std::size_t position) {
        if (position >= slot_count || is_built(position)) {
            const flumo_property& property = entry_at(position).second;
            return (property.is_input() && property.is_modified()) ||
                   (property.has_table() && property.get_table().is_modified());
        }
        const bool value_flag = slots.has(position, flumo_slot_block::modified);
        const bool table_flag = slots.has(position, flumo_slot_block::table_modified);
        const flumo_property& rules = prototype(position);
        if (!value_flag && !table_flag && !rules.has_table())
            return false;
        // As flumo_slot_ref::is_modified and table_modified read an unbuilt slot.
        const bool table_modified = rules.has_table() && rules.get_table().is_modified();
        return (rules.is_input() && (value_flag || table_modified)) || table_modified ||
               (rules.has_table() && table_flag);
    };
    bool found = false;
    if (layout != nullptr && !layout->holds_modified_table()) {
        // No prototype's table counts as modified: a slot without a built property or a modified flag has
        // nothing to say, and eight flag bytes are passed over at once.
        constexpr auto flags = static_cast<std::uint8_t>(flumo_slot_block::built | flumo_slot_block::modified |
                                                         flumo_slot_block::table_modified);
        found = !flumo_for_each_flagged(slots.flag_data(), slot_count, flags, [&](std::size_t slot) {
            return is_absent(slot) || !modified_at(slot);
        });
        for (std::size_t position = slot_count; !found && position < end_position(); ++position)
            found = modified_at(position);
    } else {
        for (std::size_t position = 0; !found && position < end_position(); ++position)
            found = (position >= slot_count || !is_absent(position)) && modified_at(position);
    }
    if (!found)
        input_flags_checked();
    return found;
}

void flumo_property_map::take_layout_variant(std::shared_ptr<const flumo_type_layout> variant)
{
    if (variant == nullptr || layout == nullptr || variant->size() != layout->size())
        throw std::logic_error("flumo_property_map: a layout variant must have the slots of the layout");
    layout = std::move(variant);
    mark.note_kind_change();
}

// The slots of an item's properties: their block of values and flags, the reference through which the
// library's walks read and store a slot's value without building its property.
#include "items/flumo_property_slots.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "items/flumo_property_map.h"
#include "items/internal/item_messages.h"

// ---- the slot block ----

flumo_slot_block::flumo_slot_block(std::size_t count, const flumo_property* prototypes)
{
    if (count == 0)
        return;
    allocate(count);
    for (std::size_t slot = 0; slot < count; ++slot) {
        const flumo_property& prototype = prototypes[slot];
        values()[slot] = prototype.value;
        flag_bytes[slot] = static_cast<std::uint8_t>((prototype.spec_status ? given : 0) |
                                                     (prototype.modified ? modified : 0));
    }
}

flumo_slot_block::flumo_slot_block(const flumo_slot_block& other, std::size_t count)
{
    if (other.block == nullptr || count == 0)
        return;
    const std::size_t bytes = allocate(count);
    std::copy(other.block.get(), other.block.get() + bytes, block.get());
}

std::size_t flumo_slot_block::allocate(std::size_t count)
{
    const std::size_t bytes = count * (sizeof(float) + 1);
    // Both constructors write every byte: a cleared block would only be written over again, once per item
    // an opening makes.
    block = std::make_unique_for_overwrite<std::byte[]>(bytes);
    flag_bytes = reinterpret_cast<std::uint8_t*>(block.get() + count * sizeof(float));
    return bytes;
}

flumo_slot_block::flumo_slot_block(flumo_slot_block&& other) noexcept
    : block(std::move(other.block)), flag_bytes(std::exchange(other.flag_bytes, nullptr))
{
}

flumo_slot_block& flumo_slot_block::operator=(flumo_slot_block&& other) noexcept
{
    block = std::move(other.block);
    flag_bytes = std::exchange(other.flag_bytes, nullptr);
    return *this;
}

void flumo_slot_block::clear_modified(std::size_t count)
{
    // Through a pointer of its own: a byte written through the member might be the member itself, which the
    // loop would then read again for every slot instead of clearing many flag bytes at a time.
    std::uint8_t* const bytes = flag_bytes;
    for (std::size_t slot = 0; slot < count; ++slot)
        bytes[slot] = static_cast<std::uint8_t>(bytes[slot] & ~(modified | table_modified));
}

// ---- one slot ----

flumo_property& flumo_slot_ref::property() const { return map->entry_at(position).second; }

bool flumo_slot_ref::get_spec_status() const
{
    return is_built() ? property().get_spec_status() : map->slots.has(position, flumo_slot_block::given);
}

float flumo_slot_ref::get_scalar_float() const
{
    if (is_built())
        return property().get_scalar_float();
    if (!map->slots.has(position, flumo_slot_block::given))
        throw std::runtime_error(map->prototype(position).get_description() + flumo_item_messages::no_input_yet);
    return map->slots.value(position);
}

std::string flumo_slot_ref::get_selected_item() const
{
    return is_built() ? property().get_selected_item()
                      : map->prototype(position).selected_text(map->slots.value(position));
}

bool flumo_slot_ref::is_modified() const
{
    if (is_built())
        return property().is_modified();
    return map->slots.has(position, flumo_slot_block::modified) ||
           (map->prototype(position).has_table() && map->prototype(position).get_table().is_modified());
}

void flumo_slot_ref::set_scalar(float value) const
{
    if (is_built()) {
        property().set_scalar(value);
        return;
    }
    const flumo_property& rules = map->prototype(position);
    rules.check_scalar(value);
    map->slots.set_value(position, value);
    map->slots.set(position, flumo_slot_block::given, true);
    map->slots.set(position, flumo_slot_block::modified, true);
    map->mark.note_flag(rules.is_input());
    flumo_property::note_value_change();
}

void flumo_slot_ref::set_scalar_reporting_once(float value, bool& reported) const
{
    if (is_built()) {
        property().set_scalar(value);
        return;
    }
    const flumo_property& rules = map->prototype(position);
    rules.check_scalar(value);
    if (!reported) {
        map->mark.note_flag(rules.is_input());
        flumo_property::note_value_change();
        reported = true;
    } else if (rules.is_input()) {
        map->mark.input_flags = true;
    }
    map->slots.set_value(position, value);
    map->slots.set(position, flumo_slot_block::given, true);
    map->slots.set(position, flumo_slot_block::modified, true);
}

void flumo_slot_ref::set_spec_status(bool value) const
{
    if (is_built()) {
        property().set_spec_status(value);
        return;
    }
    map->slots.set(position, flumo_slot_block::given, value);
    flumo_property::note_value_change();
    map->mark.note_change();
}

void flumo_slot_ref::set_modified(bool value) const
{
    // A table's own flag is the table's; while the table is still the type's, the slot keeps it, and the
    // property takes it over when it is built. Only clearing a flag the type's table itself holds needs
    // the property's own table.
    const flumo_property& rules = type_property();
    if (is_built() || (rules.has_table() && !value && rules.get_table().is_modified())) {
        property().set_modified(value);
        return;
    }
    map->slots.set(position, flumo_slot_block::modified, value);
    if (rules.has_table())
        map->slots.set(position, flumo_slot_block::table_modified, value);
    if (value)
        map->mark.note_flag(rules.is_input() || rules.has_table());
}

void flumo_slot_ref::read_scalar(bool given, float value) const
{
    // A table's flags and a built property's own take the setters' way.
    if (is_built() || map->prototype(position).has_table()) {
        if (given) {
            set_scalar(value);
        } else {
            // Not given: with its type's value, as read_checked_scalar takes it (a property outside the
            // layout, which has no prototype, with the default it was made with).
            if (!is_built())
                map->slots.set_value(position, map->prototype(position).value);
            else if (position < map->slot_count)
                property().value = map->prototype(position).value;
            else
                property().value = property().fixed->default_value;
            set_spec_status(false);
        }
        set_modified(false);
        return;
    }
    if (given)
        map->prototype(position).check_scalar(value);
    read_checked_scalar(given, value);
}

const flumo_table& flumo_slot_ref::get_table() const { return type_property().get_table(); }

bool flumo_slot_ref::table_modified() const
{
    return get_table().is_modified() || (!is_built() && map->slots.has(position, flumo_slot_block::table_modified));
}

void flumo_slot_ref::restore_table_modified(bool value) const
{
    if (is_built())
        property().get_table().set_modified(value);
    else if (!get_table().is_modified())
        map->slots.set(position, flumo_slot_block::table_modified, value);
}

bool flumo_slot_ref::table_has_data() const
{
    return is_built() ? property().get_table().has_data() : map->layout->table_has_data(position);
}

std::size_t flumo_slot_ref::longest_table_column() const
{
    return is_built() ? property().get_table().get_max_column_size() : map->layout->longest_table_column(position);
}

bool flumo_slot_ref::has_choices() const { return !type_property().fixed->list.empty(); }

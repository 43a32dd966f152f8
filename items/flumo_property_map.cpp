// Taking properties into a property map: its block of slots, the entries outside the layout, and the
// links to the map's edit mark and between its own properties.
#include "items/flumo_property_map.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>


namespace {

// What at() of a map reports for a description it lacks, as the standard maps do.
constexpr const char* missing_key = "_Map_base::at";

// The index of `link` within a block of `count` properties `stride` bytes apart, the first at `first`, or
// -1 when it points at none of them. Only addresses are compared: a link may point anywhere.
std::ptrdiff_t index_in_block(const flumo_property* link, const flumo_property* first, std::size_t count,
                              std::size_t stride)
{
    if (link == nullptr || first == nullptr || count == 0)
        return -1;
    const auto at = reinterpret_cast<std::uintptr_t>(link);
    const auto begin = reinterpret_cast<std::uintptr_t>(first);
    if (at < begin || at >= begin + count * stride || (at - begin) % stride != 0)
        return -1;
    return static_cast<std::ptrdiff_t>((at - begin) / stride);
}

} // namespace

flumo_property_map::flumo_property_map(std::shared_ptr<const flumo_type_layout> layout_of_type)
    : layout(std::move(layout_of_type))
{
    const flumo_type_layout& source = *layout;
    build_slots([&source](std::size_t slot) -> const flumo_property& { return source.prototype(slot); });
    relink_slots(
        [&source](const flumo_property* link) {
            return index_in_block(link, source.prototypes_begin(), source.size(), sizeof(flumo_property));
        },
        nullptr);
    adopt_all();
    take_flags_of_properties();
}

flumo_property_map::flumo_property_map(const flumo_property_map& other) : layout(other.layout), mark(other.mark)
{
    copy_from(other);
}

flumo_property_map::flumo_property_map(flumo_property_map&& other) noexcept
    : layout(std::move(other.layout)),
      slots(std::exchange(other.slots, nullptr)),
      slot_count(std::exchange(other.slot_count, 0)),
      absent(std::move(other.absent)),
      absent_count(std::exchange(other.absent_count, 0)),
      extras(std::move(other.extras)),
      mark(other.mark)
{
    // The properties keep their addresses, so their links between each other hold; their mark moved. The
    // map left behind holds other properties (none) than its stamp said.
    other.absent.clear();
    other.extras.clear();
    adopt_all();
    other.mark.note_change();
}

flumo_property_map::flumo_property_map(const set_type& other)
    : flumo_property_map(flumo_type_layout::make(other))
{
}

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
        slots = std::exchange(other.slots, nullptr);
        slot_count = std::exchange(other.slot_count, 0);
        absent = std::move(other.absent);
        absent_count = std::exchange(other.absent_count, 0);
        extras = std::move(other.extras);
        other.absent.clear();
        other.extras.clear();
        mark.note_change();
        mark.flags = other.mark.flags;
        mark.input_flags = other.mark.input_flags;
        adopt_all();
        other.mark.note_change();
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
    build_slots([&other](std::size_t slot) -> const flumo_property& { return other.slots[slot].second; });
    absent = other.absent;
    absent_count = other.absent_count;
    try {
        extras.reserve(other.extras.size());
        for (const auto& extra : other.extras)
            extras.push_back(std::make_unique<extra_entry>(extra->key, extra->entry.second));
    } catch (...) {
        release();
        throw;
    }
    relink_slots(
        [&other](const flumo_property* link) {
            const flumo_property* first = other.slots == nullptr ? nullptr : &other.slots[0].second;
            return index_in_block(link, first, other.slot_count, sizeof(flumo_property_entry));
        },
        &other.extras);
    adopt_all();
}

template <typename SourceAt>
void flumo_property_map::build_slots(SourceAt&& source_at)
{
    const std::size_t count = layout == nullptr ? 0 : layout->size();
    if (count == 0)
        return;
    auto* block = static_cast<flumo_property_entry*>(::operator new(count * sizeof(flumo_property_entry)));
    std::size_t built = 0;
    try {
        for (; built < count; ++built)
            new (&block[built]) flumo_property_entry{layout->name(built), source_at(built)};
    } catch (...) {
        while (built > 0)
            block[--built].~flumo_property_entry();
        ::operator delete(block);
        throw;
    }
    slots = block;
    slot_count = count;
}

template <typename SlotOf>
void flumo_property_map::relink_slots(SlotOf&& slot_of, const std::vector<std::unique_ptr<extra_entry>>* source_extras)
{
    const auto relinked = [&](const flumo_property* link) -> const flumo_property* {
        if (link == nullptr)
            return link;
        if (const std::ptrdiff_t slot = slot_of(link); slot >= 0)
            return &slots[static_cast<std::size_t>(slot)].second;
        if (source_extras != nullptr)
            for (std::size_t i = 0; i < source_extras->size(); ++i)
                if (&(*source_extras)[i]->entry.second == link)
                    return &extras[i]->entry.second;
        return link;
    };
    for (flumo_property_entry& entry : *this)
        entry.second.relink(relinked);
}

void flumo_property_map::release() noexcept
{
    extras.clear();
    absent.clear();
    absent_count = 0;
    if (slots != nullptr) {
        for (std::size_t slot = slot_count; slot > 0; --slot)
            slots[slot - 1].~flumo_property_entry();
        ::operator delete(slots);
    }
    slots = nullptr;
    slot_count = 0;
}

std::size_t flumo_property_map::position_of(const std::string& description) const
{
    if (layout != nullptr) {
        const std::size_t slot = layout->find(description);
        if (slot != flumo_type_layout::npos)
            return is_absent(slot) ? end_position() : slot;
    }
    for (std::size_t i = 0; i < extras.size(); ++i)
        if (extras[i]->key == description)
            return slot_count + i;
    return end_position();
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
            absent[slot] = false;
            --absent_count;
            return slots[slot].second;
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
    mark.note_change();
    const std::size_t position = position_of(description);
    if (position == end_position())
        return 0;
    if (position >= slot_count) {
        extras.erase(extras.begin() + static_cast<std::ptrdiff_t>(position - slot_count));
        return 1;
    }
    // A slot stays in its block, as a placeholder that no lookup finds.
    slots[position].second = flumo_property();
    if (absent.empty())
        absent.assign(slot_count, false);
    absent[position] = true;
    ++absent_count;
    return 1;
}

void flumo_property_map::clear()
{
    release();
    layout.reset();
    mark.note_change();
}

void flumo_property_map::adopt(flumo_property& property)
{
    property.edit.attach(&mark);
    if (flumo_table* table = property.table_if_any(); table != nullptr)
        table->edit.attach(&mark);
}

void flumo_property_map::adopt_all()
{
    for (std::size_t slot = 0; slot < slot_count; ++slot)
        adopt(slots[slot].second);
    for (const auto& extra : extras)
        adopt(extra->entry.second);
}

void flumo_property_map::take_flags_of_properties()
{
    for (const auto& [description, property] : *this)
        if (property.modified)
            mark.note_flag(property.is_input());
        else if (property.is_modified())
            mark.note_flag(true); // its table's flag
}

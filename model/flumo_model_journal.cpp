// The change journal of the model: which items a save, its checks and the flag reset look at, and the
// model's modification state read from it.
#include "model/flumo_model.h"

#include "items/flumo_item_walk.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Each item once: the journal enters an item again after it left its map and came back.
template <typename Item>
void drop_repeats(std::vector<Item*>& items)
{
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
}

template <typename Map>
void list_all(Map& map, std::vector<typename Map::mapped_type*>& items)
{
    items.reserve(map.size());
    for (auto& entry : map)
        items.push_back(&entry.second);
}

} // namespace

flumo_item* flumo_model::journal_item(const flumo_change_journal::entry& entry)
{
    return const_cast<flumo_item*>(std::as_const(*this).journal_item(entry));
}

const flumo_item* flumo_model::journal_item(const flumo_change_journal::entry& entry) const
{
    const std::string key = flumo_item::key_text(entry.kind, entry.key);
    const auto find = [&key](const auto& map) -> const flumo_item* {
        const auto found = map.find(key);
        return found == map.end() ? nullptr : &found->second;
    };
    switch (entry.kind) {
    case flumo_type::physical: return find(phys_components);
    case flumo_type::control: return find(ctrl_components);
    case flumo_type::node: return find(nodes);
    case flumo_type::signal_line: return find(sig_lines);
    }
    return nullptr;
}

bool flumo_model::journal_is_complete() const
{
    return journal.is_complete(phys_components.size() + ctrl_components.size() + nodes.size() + sig_lines.size());
}

flumo_model::changed_items flumo_model::items_to_look_at()
{
    if (items_of_save)
        return *items_of_save;
    changed_items items;
    if (!journal_is_complete()) {
        items.every_item = true;
        list_all(phys_components, items.physical);
        list_all(ctrl_components, items.control);
        list_all(nodes, items.nodes);
        list_all(sig_lines, items.signal_lines);
        return items;
    }
    add_journal_items(items, 0);
    return items;
}

void flumo_model::add_journal_items(changed_items& items, std::size_t first)
{
    const std::vector<flumo_change_journal::entry>& entries = journal.entries();
    if (first >= entries.size())
        return; // nothing entered since: the lists stand as they are
    for (std::size_t i = first; i < entries.size(); ++i) {
        const flumo_change_journal::entry& entry = entries[i];
        flumo_item* item = journal_item(entry);
        if (item == nullptr)
            continue; // deleted, or entered under another key since
        switch (entry.kind) {
        case flumo_type::physical: items.physical.push_back(static_cast<flumo_component*>(item)); break;
        case flumo_type::control: items.control.push_back(static_cast<flumo_component*>(item)); break;
        case flumo_type::node: items.nodes.push_back(static_cast<flumo_node*>(item)); break;
        case flumo_type::signal_line: items.signal_lines.push_back(static_cast<flumo_sig_line*>(item)); break;
        }
    }
    drop_repeats(items.physical);
    drop_repeats(items.control);
    drop_repeats(items.nodes);
    drop_repeats(items.signal_lines);
    items.entries = entries.size();
}

void flumo_model::hold_sig_line(flumo_sig_line& line, const std::string& key)
{
    line.mark_held_by(journal, key);
}

flumo_model::kept_changes flumo_model::changes_to_keep()
{
    kept_changes kept;
    kept.every_item = !journal_is_complete();
    const auto keep = [&kept](flumo_type kind, const flumo_item& item) {
        kept.items.push_back({{kind, item.get_key()}, item.fields_modified()});
    };
    if (kept.every_item) {
        // Every item may have changed: the flags of their own fields are all that is known.
        for (const auto* map : {&phys_components, &ctrl_components})
            for (const auto& [key, component] : *map)
                if (component.fields_modified())
                    keep(component.get_item_type(), component);
        for (const auto& [key, node] : nodes)
            if (node.fields_modified())
                keep(flumo_type::node, node);
        for (const auto& [key, line] : sig_lines)
            if (line.fields_modified())
                keep(flumo_type::signal_line, line);
        return kept;
    }
    for (const flumo_change_journal::entry& entry : journal.entries())
        if (const flumo_item* item = journal_item(entry))
            kept.items.push_back({entry, item->fields_modified()});
    return kept;
}

void flumo_model::keep_changes(const kept_changes& kept)
{
    for (const auto& [entry, fields_modified] : kept.items) {
        flumo_item* item = journal_item(entry);
        if (item == nullptr)
            continue;
        item->property_slots().journal_link().note();
        if (fields_modified)
            item->set_modified(true);
    }
    if (kept.every_item)
        journal.lose_track();
}

bool flumo_model::is_modified() const
{
    if (modified)
        return true;
    // Every item whose flag is set stands in a complete journal.
    if (journal_is_complete())
        return std::any_of(journal.entries().begin(), journal.entries().end(), [this](const auto& entry) {
            const flumo_item* item = journal_item(entry);
            return item != nullptr && item->is_modified();
        });
    const auto any_modified = [](const auto& map) {
        return std::any_of(map.begin(), map.end(), [](const auto& entry) { return entry.second.is_modified(); });
    };
    return any_modified(phys_components) || any_modified(ctrl_components) || any_modified(nodes) ||
           any_modified(sig_lines);
}

template <typename Visit>
bool flumo_model::reset_modified_walking(Visit&& after_physical)
{
    modified = false;
    // A save hands over the items it found when it started; the journal may have entered more since (a
    // calculation of the save may change an input of a component it did not name): the reset takes those
    // too, which is what a fresh look at the journal would find.
    std::optional<changed_items> of_save = std::exchange(items_of_save, std::nullopt);
    const bool every_item = !journal_is_complete();
    if (every_item) {
        // Every item, as an opening has them: walked where they stand in memory, not gathered into lists
        // first, nor in their maps' order, which jumps to another place at every step. A look at every item
        // clears every link's period too (see flumo_change_journal::start_afresh).
        const auto reset_all = [](auto&& map, auto&& after, auto&& fetch_for_after) {
            // As flumo_for_each_fetched asks ahead: the object of the item after next, and the slots of the
            // next one (and what after() reads of it), whose object was asked for one item before.
            const auto end = map.end();
            auto it = map.begin();
            auto next = it == end ? end : std::next(it);
            auto after_next = next == end ? end : std::next(next);
            while (it != end) {
                if (after_next != end)
                    flumo_fetch_object(after_next->second);
                if (next != end) {
                    next->second.property_slots().fetch_ahead();
                    fetch_for_after(next->second);
                }
                auto& item = it->second;
                item.reset_modified();
                item.forget_journal_entry();
                after(item);
                it = next;
                next = after_next;
                if (after_next != end)
                    ++after_next;
            }
        };
        // The physical components last, so that what after_physical looks at has every flag clear.
        const auto nothing = [](const auto&) {};
        reset_all(ctrl_components.in_memory_order(), nothing, nothing);
        reset_all(nodes.in_memory_order(), nothing, nothing);
        reset_all(sig_lines, nothing, nothing); // a standard map: walked in its own order
        reset_all(phys_components.in_memory_order(), after_physical,
                  [](const flumo_component& next) { next.fetch_calc_check(); });
    } else {
        changed_items items;
        if (of_save && !of_save->every_item) {
            items = std::move(*of_save);
            if (items.entries < journal.entries().size())
                add_journal_items(items, items.entries);
        } else {
            items = items_to_look_at();
        }
        // The journal is complete here, so the lists are the journal's items, never every item.
        const auto reset = [](const auto& list) {
            flumo_for_each_fetched(list, [](flumo_item& item) { item.reset_modified(); });
        };
        reset(items.physical);
        reset(items.control);
        reset(items.nodes);
        reset(items.signal_lines);
    }
    journal.start_afresh();
    // The modes and options keep their flags: the view mask is written at every save anyway.
    for (auto& [name, property] : global_variables)
        property.set_modified(false);
    return every_item;
}

void flumo_model::reset_modified()
{
    reset_modified_walking([](const flumo_component&) {});
}

void flumo_model::note_changes_of_reading()
{
    for (const int key : std::exchange(changed_by_reading, {}))
        if (flumo_item* item = journal_item({flumo_type::physical, key}))
            item->property_slots().journal_link().note();
}

void flumo_model::reset_after_reading()
{
    calc_pending.clear();
    // The walk goes in memory order, but the components whose calculation is pending are noted in their
    // map's order, as the calculation may follow it: found in the walk, then put in order by a walk of the
    // map's index that reads none of the items.
    std::vector<const flumo_component*> pending;
    const bool every_item = reset_modified_walking([this, &pending](const flumo_component& component) {
        if (!calc_globals)
            return;
        note_calculation_read(component);
        if (calc_pending.size() > pending.size())
            pending.push_back(&component);
    });
    if (!every_item) {
        note_calculations_read();
        return;
    }
    if (pending.empty())
        return;
    calc_pending.clear();
    std::sort(pending.begin(), pending.end());
    for (const auto& entry : phys_components)
        if (std::binary_search(pending.begin(), pending.end(), &entry.second))
            calc_pending.push_back(entry.second.get_key());
}

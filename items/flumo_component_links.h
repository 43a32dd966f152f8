// The containers in which a component keeps its links: a node per hydraulic connection point, and the signal
// lines at each channel or point, each as a small vector sized for the few links a component has.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "items/flumo_inline_list.h"
#include "items/flumo_owned_record.h"

class flumo_node;
class flumo_sig_line;

// The node at each connection point, at most one per point. A component has two or three points: a list of
// pairs holds them in a few dozen bytes where a hash map held a bucket array and a node per point, and the
// two that most components have stand in the component itself. The links are walked newest point first,
// the order callers and scripts have always seen them in.
class flumo_node_links {
public:
    using entry = std::pair<int, flumo_node*>;
    using const_iterator = flumo_inline_list<entry, 2>::const_iterator;

    // The node at that point, or null.
    flumo_node* find(int point) const
    {
        const auto found = std::find_if(entries.begin(), entries.end(), [point](const entry& e) { return e.first == point; });
        return found == entries.end() ? nullptr : found->second;
    }
    bool contains(int point) const { return find(point) != nullptr; }
    // Links the node at the point; an occupied point keeps its node.
    void emplace(int point, flumo_node* node)
    {
        if (contains(point))
            return;
        entries.insert(entries.begin(), {point, node});
    }
    void erase(int point)
    {
        entries.erase_if([point](const entry& e) { return e.first == point; });
    }
    // Removes every link for which drop(point, node) holds; the count removed.
    template <typename Drop>
    std::size_t erase_if(Drop&& drop)
    {
        return entries.erase_if([&drop](const entry& e) { return drop(e.first, e.second); });
    }
    const_iterator begin() const { return entries.begin(); }
    const_iterator end() const { return entries.end(); }
    std::size_t size() const { return entries.size(); }

private:
    flumo_inline_list<entry, 2> entries; // newest point first
};

// The signal lines at each channel or point of one side of a component, several per channel possible: ordered
// by channel, the lines of one channel in the order they were linked. Most components have no line, so the
// list stays out of line until the first one.
class flumo_line_links {
public:
    using entry = std::pair<int, flumo_sig_line*>;
    using const_iterator = std::vector<entry>::const_iterator;

    void emplace(int point, flumo_sig_line* line)
    {
        std::vector<entry>& list = lines.make();
        list.insert(upper_bound(point), {point, line});
    }
    // The lines of that channel, as a range.
    std::pair<const_iterator, const_iterator> equal_range(int point) const
    {
        return {lower_bound(point), upper_bound(point)};
    }
    std::size_t count(int point) const
    {
        const auto [first, last] = equal_range(point);
        return static_cast<std::size_t>(last - first);
    }
    // Whether some line stands at that channel or beyond it.
    bool any_from(int point) const { return lower_bound(point) != end(); }
    void erase(int point)
    {
        if (std::vector<entry>* list = lines.get()) {
            const auto [first, last] = equal_range(point);
            list->erase(first, last);
        }
    }
    // Removes the first link to that line; whether there was one.
    template <typename Same>
    bool erase_first(Same&& same)
    {
        std::vector<entry>* list = lines.get();
        if (list == nullptr)
            return false;
        const auto found = std::find_if(list->begin(), list->end(), [&same](const entry& e) { return same(e.second); });
        if (found == list->end())
            return false;
        list->erase(found);
        return true;
    }
    bool empty() const { return begin() == end(); }
    const_iterator begin() const { return lines.get() == nullptr ? const_iterator() : lines.get()->begin(); }
    const_iterator end() const { return lines.get() == nullptr ? const_iterator() : lines.get()->end(); }

private:
    const_iterator lower_bound(int point) const
    {
        return std::lower_bound(begin(), end(), point, [](const entry& e, int p) { return e.first < p; });
    }
    const_iterator upper_bound(int point) const
    {
        return std::upper_bound(begin(), end(), point, [](int p, const entry& e) { return p < e.first; });
    }

    flumo_owned_record<std::vector<entry>> lines; // null until the first line
};

// Nodes on disk: "H_NODES", one record cell per node holding its texts, position and value cell. A node
// record names no component: the components name their nodes.
#include "model/flumo_model.h"

#include "container/flumo_helper_functions.h"
#include "definitions/flumo_def.h"
#include "items/flumo_item_walk.h"
#include "model/internal/model_layout.h"
#include "storage/internal/cell_io.h"
#include "storage/internal/key_index.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"
#include "storage/internal/value_cells.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;
using namespace flumo_storage;

namespace {

constexpr const char* records = layout::nodes_group;

// The elements a changed node writes into its record.
void write_record(run_writer& run, const flumo_node& node, const std::string& keywords)
{
    run.ints(layout::color_element, {0});
    run.floats(layout::node_position_element, position_of(node));
    run.text(layout::comment_element, layout::comment_width, node.get_comment());
    run.text(layout::date_element, layout::date_width, node.get_date_mod());
    run.ints(layout::disused_element, {node.is_disused() ? 1 : 0});
    run.text(layout::keywords_element, layout::keywords_width, keywords);
    run.text(layout::name_element, layout::own_width, node.get_name());
    run.ints(layout::rgb_color_element, {0});
    run.ints(layout::sequence_element, {node.get_sequence_number()});
    run.text(layout::user_name_element, layout::user_name_width, node.get_user_name());
}

// The record (with its keywords text) and every input value of a node in cell c; save_table stores a table
// that has anything to write or release first.
template <typename SaveTable>
void write_node(run_writer& run, value_cell_store& values, stored_tables& tables, int c, flumo_node& node,
                const std::string& keywords, const SaveTable& save_table)
{
    run.begin_cell(c);
    write_record(run, node, keywords);
    bool stored = false;
    value_cell cell;
    for_each_stored(node, flumo_property_types::nis, [&](flumo_slot_ref property) {
        if (!stored) {
            cell = values.read(c);
            stored = true;
        }
        if (is_value_letter(property.get_property_spec_inp_fld())) {
            store_value(property, cell, value_slot(node, property), true);
            return;
        }
        if (!tables.nothing_to_save(property))
            save_table(property);
        for (const table_shape::column& column : tables.shape(property).columns)
            store_column(cell, column_slot(node, property, column), column.key);
    });
    if (stored)
        values.write(c, cell);
}

} // namespace

void flumo_model::read_nodes()
{
    num_nodes = 0;
    const int n = cells_to_read(case_file, records);
    if (n <= 0)
        return;
    // The cells are taken in order: the record's elements are read a block of cells at a time.
    using texts = column_blocks<std::string_view>;
    texts class_names(case_file, records, layout::class_name_element, n, layout::key_width);
    texts names(case_file, records, layout::name_element, n, layout::own_width);
    texts keys(case_file, records, layout::node_key_element, n, layout::key_width);
    texts keywords(case_file, records, layout::keywords_element, n, layout::keywords_width);
    column_blocks<int> disused(case_file, records, layout::disused_element, n);
    column_blocks<float> positions(case_file, records, layout::node_position_element, n, 2);

    nodes.reserve(nodes.size() + static_cast<std::size_t>(n));
    node_names.reserve(node_names.size() + static_cast<std::size_t>(n));
    just_read.nodes.assign(static_cast<std::size_t>(n), {nullptr, 0});
    // The class of the cells before: the definitions are asked about a class once per run of its cells.
    std::string class_of_run;
    const flumo_node* prototype = nullptr;
    for (int i = 0; i < n; ++i) {
        const int c = i + 1;
        const std::string_view key = keys.at(c);
        if (is_exactly_free(key))
            continue;
        const int number = key_number(case_file, key, records, i + 1, flumo_model_layout::node_letter, "node");
        // A second cell of one key would merge two nodes into one, and the links of both into it; it is named
        // before anything is said of its class.
        const auto refuse_repeated = [&] {
            throw std::runtime_error(fmt::format(fmt::runtime(msg::repeated_key), i + 1, records, key));
        };
        if (const std::string_view class_name = class_names.at(c); prototype == nullptr || class_name != class_of_run) {
            if (nodes.count(std::string(key)))
                refuse_repeated();
            class_of_run = class_name;
            if (!definitions->is_node_class(class_of_run))
                throw std::runtime_error(
                    fmt::format(fmt::runtime(msg::type_of_other_kind), i + 1, records, class_of_run, "node"));
            prototype = &definitions->get_node_prototype(class_of_run);
        }
        const auto [entry, added] = nodes.try_emplace(std::string(key), *prototype);
        if (!added)
            refuse_repeated();
        flumo_node& node = entry->second;
        node.set_name(std::string(names.at(c)));
        fetch_name_slot(node); // filed below, once the node has its other fields
        node.set_comp_key(number);
        hold_item(node, entry->first);
        ++num_nodes;
        node.set_disused(disused.at(c) != 0);
        if (const std::string_view words = keywords.at(c); !words.empty())
            node.add_stored_keywords(std::string(words));
        node.place_at(positions.at(c, 0), positions.at(c, 1));
        node.set_new(false);
        node.set_group_index(i);
        index_name(node);
        just_read.nodes[static_cast<std::size_t>(i)] = {&node, number};
    }
}

void flumo_model::check_node_records_held() const
{
    if (const flumo_item* gone = item_without_record(case_file, records, layout::node_key_element, nodes))
        throw record_gone(*gone);
}

void flumo_model::read_phys_node_input()
{
    if (num_nodes <= 0)
        return;
    const int n = cells_to_read(case_file, records);
    // The nodes are read in cell order: the rest of their records a block of cells at a time.
    using texts = column_blocks<std::string_view>;
    texts comments(case_file, records, layout::comment_element, n, layout::comment_width);
    texts users(case_file, records, layout::user_name_element, n, layout::user_name_width);
    texts dates(case_file, records, layout::date_element, n, layout::date_width);
    column_blocks<int> sequences(case_file, records, layout::sequence_element, n);

    // In cell order, so that the value cells are read in blocks. The nodes the opening has just made are
    // at their cells already (the reading of the components takes them after this one).
    std::vector<std::pair<int, flumo_node*>> ordered;
    ordered.reserve(nodes.size());
    if (just_read.nodes.size() == static_cast<std::size_t>(n))
        for (std::size_t i = 0; i < just_read.nodes.size(); ++i)
            if (flumo_node* node = just_read.nodes[i].node)
                ordered.emplace_back(static_cast<int>(i), node);
    if (ordered.size() != nodes.size()) {
        // The cell of each key, a key of two cells at its later one. A node added since the last save has
        // no cell of its own (the cell of its key, if any, held a node deleted since): there is nothing of
        // it to read, and it keeps what it holds.
        ordered.clear();
        const text_column keys(case_file, records, layout::node_key_element, 1, n, layout::key_width);
        key_index<int> position(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i)
            position.add(keys[i], static_cast<int>(i));
        for (auto& [key, node] : nodes)
            if (const int* found = node.is_new() ? nullptr : position.find(node.get_key_as_string()))
                ordered.emplace_back(*found, &node);
        std::sort(ordered.begin(), ordered.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
    }

    value_cell_store values(case_file, records, layout::node_values);
    layout_variants variants;
    value_read_plan read_plan;
    for (const auto& [p, node] : ordered) {
        const int c = p + 1;
        read_note(*node, &flumo_item::set_comment, comments.at(c));
        read_note(*node, &flumo_item::set_date_mod, dates.at(c));
        node->set_sequence_number(sequences.at(c));
        read_note(*node, &flumo_item::set_user_name, users.at(c));
        // Texts are read only for the tables that take their column keys from them.
        const value_cell& cell = values.read_values(c);
        node->property_slots().set_group_index_of(flumo_property_types::nis, c);
        node->property_slots().note_read();
        const std::vector<value_read_plan::step>* steps =
            read_plan.of(node->property_slots().layout_of_slots(), flumo_property_types::nis);
        node->property_slots().for_each_input([&](flumo_slot_ref property) {
            if (read_as_planned(steps, property, [&cell](char) { return &cell; }))
                return;
            if (property.get_property_type() != flumo_property_types::nis)
                return;
            if (is_value_letter(property.get_property_spec_inp_fld())) {
                read_value(property, cell, value_slot(*node, property));
                return;
            }
            std::vector<std::string_view> keys;
            for (const table_shape::column& column : variants.shape_of(*node, property).columns)
                keys.push_back(values.with_texts(c).text(column_slot(*node, property, column)));
            if (variants.take_keys(*node, property, keys))
                return;
            flumo_table& table = property.property().get_table();
            std::size_t at = 0;
            for (const std::string& column : table.get_descriptions())
                table.set_key(column, std::string(keys[at++]));
            read_table(table);
        });
    }
}

bool flumo_model::save_new_node()
{
    std::vector<flumo_node*> added;
    for (flumo_node* node : items_to_look_at().nodes)
        if (node->is_new())
            added.push_back(node);
    if (added.empty()) {
        // One more than the cells, as the files of the package hold it; nothing reads it.
        case_file.set_int_attribute(records, layout::group_size_attribute, cell_count(case_file, records) + 1);
        return false;
    }
    cell_allocator cells(case_file, records, layout::node_key_element);
    {
        sort_by_key(added);
        struct type_fields {
            int count;                        // input specifications of the node type
            std::vector<std::string> letters; // their input-field letters, padded to the value slots
        };
        std::unordered_map<std::string, type_fields> types; // by class sort key, read once per save
        run_writer run(case_file, records);
        value_cell_store values(case_file, records, layout::node_values);
        stored_tables tables;
        for (flumo_node* node : added) {
            const int c = cells.take();
            node->set_group_index(c - 1);
            const std::string sort_key = node->get_class_sort_key();
            auto type = types.find(sort_key);
            if (type == types.end())
                type = types
                           .emplace(sort_key, type_fields{definitions->get_spec_counts(sort_key).at(0),
                                                          definitions->get_input_fields(sort_key)})
                           .first;
            run.begin_cell(c);
            run.text(layout::class_name_element, layout::key_width, sort_key);
            run.text(layout::node_key_element, layout::key_width, node->get_key_as_string());
            run.floats(layout::node_position_element, position_of(*node));
            run.ints(layout::valid_connect_element, {1});
            run.ints(layout::nis_count_element, {type->second.count});
            run.texts(layout::node_values.letters, layout::flag_width, type->second.letters);
            write_record(run, *node, keywords2_list(node->get_keywords()));

            // The cell may have held a deleted node: it starts empty and takes every input value now.
            value_cell cell;
            for_each_stored(*node, flumo_property_types::nis, [&](flumo_slot_ref property) {
                if (is_value_letter(property.get_property_spec_inp_fld())) {
                    store_value(property, cell, value_slot(*node, property), true);
                    return;
                }
                if (!tables.nothing_to_save(property))
                    save_table_of(property);
                for (const table_shape::column& column : tables.shape(property).columns)
                    store_column(cell, column_slot(*node, property, column), column.key);
            });
            values.write(c, cell);
            node->set_new(false);
        }
        run.flush();
        values.flush();
    }
    case_file.set_int_attribute(records, layout::group_size_attribute, cells.count() + 1);
    return true;
}

void flumo_model::save_node_input(flumo_node& node)
{
    run_writer run(case_file, records, 1);
    value_cell_store values(case_file, records, layout::node_values, 1);
    stored_tables tables;
    write_node(run, values, tables, node.get_group_index() + 1, node, keywords2_list(node.get_keywords()),
               [&](const flumo_slot_ref& property) { save_table_of(property); });
    run.flush();
    values.flush();
}

void flumo_model::save_nodes_input(std::vector<flumo_node*> changed)
{
    if (changed.empty())
        return;
    sort_by_cell(changed, [](const flumo_node& node) { return node.get_group_index(); });
    // A few changed nodes read their value cells one by one, not in blocks of cells they do not need.
    constexpr std::size_t few = 64;
    run_writer run(case_file, records);
    value_cell_store values(case_file, records, layout::node_values, changed.size() < few ? 1 : 256);
    stored_tables tables;
    flumo_for_each_fetched(changed, [&](flumo_node& node) {
        write_node(run, values, tables, node.get_group_index() + 1, node, keywords2_list(node.get_keywords()),
                   [&](const flumo_slot_ref& property) { save_table_of(property); });
    });
    run.flush();
    values.flush();
}

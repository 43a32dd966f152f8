// Physical components on disk: one record cell per component in "H_COMPONENTS", which names its operational
// value cell in "H_OPE_SPEC_VAL", which names its common value cell in "H_COM_SPEC_VAL". Elements are read
// for all cells at once and value cells in blocks; records and value cells are written in runs of
// consecutive cells.
#include "model/flumo_model.h"

#include "container/flumo_helper_functions.h"
#include "definitions/flumo_def.h"
#include "items/flumo_item_walk.h"
#include "items/internal/item_messages.h"
#include "model/flumo_component_dll.h"
#include "model/internal/model_layout.h"
#include "storage/internal/cell_io.h"
#include "storage/internal/key_index.h"
#include "storage/internal/storage_layout.h"
#include "storage/internal/storage_messages.h"
#include "storage/internal/value_cells.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace layout = flumo_storage_layout;
namespace msg = flumo_storage_messages;
using namespace flumo_storage;

namespace {

constexpr const char* records = layout::physical_group;
constexpr const char* common_cells = layout::common_values_group;
constexpr const char* oper_cells = layout::operational_values_group;

// Components ordered by their record cell, so that cells are read and written in runs.
std::vector<flumo_component*> by_cell(std::vector<flumo_component*> components)
{
    sort_by_cell(components, [](const flumo_component& component) { return component.get_comp_num(); });
    return components;
}

// Fewer components than this read their cells one by one.
constexpr std::size_t few_cells = 64;

// A pipe's element count from its calculated "Pipe element count", refused when no count can be that.
int calculated_element_count(const flumo_component& component, float value)
{
    const double count = std::trunc(static_cast<double>(value));
    if (!(count >= 0.0 && count <= flumo_max_pipe_elements))
        throw std::invalid_argument(fmt::format(fmt::runtime(flumo_item_messages::element_count_outside),
                                                component.shown_name(), value, flumo_max_pipe_elements));
    return static_cast<int>(count);
}

} // namespace

void flumo_model::read_physical_comp()
{
    // The opening has let the case held before go (its items parked), so the map starts empty.
    num_phys_comps = 0;
    const int n = cells_to_read(case_file, records);
    if (n <= 0)
        return;
    // The cells are taken in order: the record's elements are read a block of cells at a time.
    using texts = column_blocks<std::string_view>;
    texts class_names(case_file, records, layout::class_name_element, n, layout::key_width);
    texts sort_keys(case_file, records, layout::class_sort_key_element, n, layout::key_width);
    texts names(case_file, records, layout::name_element, n, layout::own_width);
    texts comp_types(case_file, records, layout::comp_type_element, n, layout::key_width);
    texts keys(case_file, records, layout::physical_key_element, n, layout::key_width);
    texts keywords(case_file, records, layout::keywords_element, n, layout::keywords_width);
    column_blocks<int> disused(case_file, records, layout::disused_element, n);
    column_blocks<int> elements(case_file, records, layout::elements_count_element, n);
    column_blocks<float> positions(case_file, records, layout::centre_position_element, n, 2);

    phys_components.reserve(static_cast<std::size_t>(n));
    phys_comp_names.reserve(static_cast<std::size_t>(n));
    just_read.physical.assign(static_cast<std::size_t>(n), nullptr);
    // The type of the cells before: cells of one type mostly follow each other, so the definitions are asked
    // about a type once per run of its cells.
    std::string type_of_run;
    const flumo_component* prototype = nullptr;
    bool with_composition = false;
    for (int k = 1; k <= n; ++k) {
        const std::string_view key = keys.at(k);
        if (holds_free(key))
            continue;
        const std::string_view sort_key = sort_keys.at(k);
        if (sort_key == layout::multi_species_tank && ++number_of_species > max_species)
            throw std::runtime_error(std::string(msg::too_many_species) + std::to_string(max_species));
        const int number = key_number(case_file, key, records, k, flumo_model_layout::physical_letter, "physical component");
        // A second cell of one key would give one component the type of one cell and the values of the other;
        // it is named before anything is said of its type.
        const auto refuse_repeated = [&] {
            throw std::runtime_error(fmt::format(fmt::runtime(msg::repeated_key), k, records, key));
        };
        if (prototype == nullptr || sort_key != type_of_run) {
            if (phys_components.count(std::string(key)))
                refuse_repeated();
            // A type the definitions hold as a control component or node would be built as one; an unknown
            // type is refused by the definitions themselves.
            type_of_run = sort_key;
            const std::string& type = type_of_run;
            if (!definitions->is_hydraulic_sort(type) &&
                (definitions->is_control_class(type) || definitions->is_node_class(type)))
                throw std::runtime_error(fmt::format(fmt::runtime(msg::type_of_other_kind), k, records, type,
                                                     "physical component"));
            prototype = &definitions->get_component_prototype(type);
            with_composition = prototype->contains_property(std::string(layout::composition_property));
        }
        const auto [entry, added] = phys_components.try_emplace(std::string(key), *prototype);
        if (!added)
            refuse_repeated();
        flumo_component& component = entry->second;
        component.set_physcomp_type(std::string(comp_types.at(k)));
        component.set_name(std::string(names.at(k)));
        fetch_name_slot(component); // filed below, once the component has its other fields
        component.set_num_elements(elements.at(k));
        component.set_comp_key(number);
        hold_item(component, entry->first);
        component.set_class_name(std::string(class_names.at(k)));
        component.set_group_index(k - 1);
        component.set_related_property_pointers();
        component.set_disused(disused.at(k) != 0);
        if (const std::string_view words = keywords.at(k); !words.empty())
            component.add_stored_keywords(std::string(words));
        component.place_at(positions.at(k, 0), positions.at(k, 1));
        component.set_comp_num(k);
        component.set_new(false);
        just_read.physical[static_cast<std::size_t>(k - 1)] = &component;
        ++num_phys_comps;
        index_name(component);
        if (with_composition)
            composition_rows += component.get_number_of_connnect_points() + component.get_num_elements() - 1;
    }
}

void flumo_model::check_phys_records_held() const
{
    if (const flumo_item* gone = item_without_record(case_file, records, layout::physical_key_element, phys_components))
        throw record_gone(*gone);
}

void flumo_model::read_phys_component_input()
{
    changed_by_reading.clear();
    if (num_phys_comps == 0)
        return;
    const int n = cells_to_read(case_file, records);
    // The components are read in cell order: the rest of their records a block of cells at a time.
    using texts = column_blocks<std::string_view>;
    texts oper_keys(case_file, records, layout::oper_key_element, n, layout::key_width);
    texts action_keys(case_file, records, layout::action_table_origin_element, n, layout::key_width);
    const auto use_action = read_ints(case_file, records, layout::use_action_table_element, 1, n);
    texts comments(case_file, records, layout::comment_element, n, layout::comment_width);
    texts users(case_file, records, layout::user_name_element, n, layout::user_name_width);
    texts dates(case_file, records, layout::date_element, n, layout::date_width);
    texts model_names(case_file, records, layout::model_name_element, n, layout::model_name_width);
    texts references(case_file, records, layout::reference_element, n, layout::reference_width);
    texts materials(case_file, records, layout::material_name_element, n, layout::material_name_width);
    const auto sequences = read_ints(case_file, records, layout::sequence_element, 1, n);
    const auto angles = read_floats(case_file, records, layout::angle_element, 1, n);
    const auto flips = read_ints(case_file, records, layout::flip_horizontal_element, 1, n);
    const auto elements = read_ints(case_file, records, layout::elements_count_element, 1, n);
    texts node_keys(case_file, records, layout::node_keys_element, n, layout::key_width, layout::node_key_slots);

    const int m = cells_to_read(case_file, common_cells);
    const text_column common_keys(case_file, common_cells, layout::comm_key_element, 1, m, layout::key_width);
    const text_column common_types(case_file, common_cells, layout::class_sort_key_element, 1, m, layout::key_width);
    const int p = cells_to_read(case_file, oper_cells);
    const text_column oper_common_keys(case_file, oper_cells, layout::comm_key_element, 1, p, layout::key_width);
    const text_column oper_own_keys(case_file, oper_cells, layout::oper_key_element, 1, p, layout::key_width);
    const text_column oper_types(case_file, oper_cells, layout::class_sort_key_element, 1, p, layout::key_width);
    // A value cell carries the type of the component it was made for: a record that names the cell of a
    // component of another type is a damaged link, which would give each component the other's values.
    // The component's type is asked once for both of its cells.
    const auto check_type = [this](const flumo_component& component, const std::string& own_type, const char* which,
                                   std::string_view key, const char* group, std::string_view type) {
        if (type != own_type)
            throw std::runtime_error(fmt::format(fmt::runtime(msg::value_cell_of_other_type),
                                                 component.shown_name(), which, key, group,
                                                 case_file.get_filename(), type, own_type));
    };

    // Made on the first value cell that does not stand at its component's cell number.
    std::optional<key_index<int>> oper_of;
    std::optional<key_index<int>> common_of;

    // Every stored component must have its record before any is changed (a reading again has made sure of
    // it); one added since the case was saved has none of its own and keeps what it holds. The components
    // are taken in cell order, so that cells are read in blocks. Those the opening has just made are at
    // their cells already.
    std::vector<std::pair<int, flumo_component*>> in_cells;
    in_cells.reserve(phys_components.size());
    if (const std::vector<flumo_component*> read = std::exchange(just_read.physical, {});
        read.size() == static_cast<std::size_t>(n)) {
        for (std::size_t i = 0; i < read.size(); ++i)
            if (read[i] != nullptr)
                in_cells.emplace_back(static_cast<int>(i) + 1, read[i]);
    }
    if (in_cells.size() != phys_components.size()) {
        // One walk of the map finds every record cell (each walk of its scattered entries costs more than the
        // look-ups). Each key names one cell, so no two components share one.
        in_cells.clear();
        const auto record_of =
            cell_lookup(text_column(case_file, records, layout::physical_key_element, 1, n, layout::key_width));
        for (auto& [key, component] : phys_components) {
            // The record of its key, if any, held a component deleted since the save.
            if (component.is_new())
                continue;
            const int* record = record_of.find(key);
            if (record == nullptr)
                throw record_gone(component);
            in_cells.emplace_back(*record + 1, &component);
        }
        std::sort(in_cells.begin(), in_cells.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [k, component] : in_cells)
            component->set_comp_num(k);
    }
    // Nodes deleted since the last save: the records still name them, but the components let go of them.
    std::unordered_set<std::string> deleted_nodes;
    for (int number : deleted_node_keys)
        deleted_nodes.insert(fmt::format("{}{:0>7}", flumo_model_layout::node_letter, number));
    key_index<flumo_node*> node_of(nodes.size());
    const std::vector<items_by_cell::node_read> nodes_read = std::exchange(just_read.nodes, {});
    // The nodes the opening has just made carry the key numbers their records held.
    const auto made = static_cast<std::size_t>(
        std::count_if(nodes_read.begin(), nodes_read.end(), [](const auto& read) { return read.node != nullptr; }));
    if (made > 0 && made == nodes.size()) {
        for (const items_by_cell::node_read& read : nodes_read) {
            if (read.node == nullptr)
                continue;
            node_of.add(flumo_item::letter_key(flumo_model_layout::node_letter, read.number), read.node);
        }
    } else {
        for (auto& [key, node] : nodes)
            node_of.add(key, &node);
    }

    // By sort key and description: the first table read without data, which later ones alike share.
    std::unordered_map<std::string, const flumo_table*> alike_tables;
    layout_variants variants;
    value_read_plan read_plan;
    std::vector<std::string_view> column_keys; // of one table's columns
    value_cell_store common_store(case_file, common_cells, layout::physical_values);
    value_cell_store oper_store(case_file, oper_cells, layout::physical_values);
    std::optional<std::vector<float>> globals; // of the component calculation, once a pipe needs them
    const std::string count_name(layout::element_count_property);
    for (const auto& [k, component] : in_cells) {
        component->set_number_of_species(&number_of_species);
        const auto i = static_cast<std::size_t>(k - 1);
        read_note(*component, &flumo_item::set_comment, comments.at(k));
        read_note(*component, &flumo_item::set_date_mod, dates.at(k));
        const bool pipe = component->is_pipe(); // the type text is compared once for both questions
        if (pipe)
            read_note(*component, &flumo_item::set_material_name, materials.at(k));
        read_note(*component, &flumo_item::set_model_name, model_names.at(k));
        read_note(*component, &flumo_item::set_ref_id, references.at(k));
        component->set_sequence_number(sequences[i]);
        read_note(*component, &flumo_item::set_user_name, users.at(k));
        component->set_angle(angles[i]);
        component->set_flipped(flips[i] != 0);

        // The value cells usually stand at the record's own cell number; otherwise their keys find them.
        const std::string_view oper_key = oper_keys.at(k);
        int o = std::min(p, k);
        if (o < 1 || oper_own_keys[static_cast<std::size_t>(o - 1)] != oper_key) {
            if (!oper_of)
                oper_of = cell_lookup(oper_own_keys);
            const int* found = oper_of->find(oper_key);
            if (found == nullptr)
                throw std::runtime_error(fmt::format(fmt::runtime(msg::value_cell_missing), component->shown_name(), "operational",
                                                     oper_key, oper_cells));
            o = *found + 1;
        }
        const std::string own_type = component->get_class_sort_key();
        check_type(*component, own_type, "operational", oper_key, oper_cells, oper_types[static_cast<std::size_t>(o - 1)]);
        component->set_oper_index(o);
        const std::string_view common_key = oper_common_keys[static_cast<std::size_t>(o - 1)];
        int c = std::min(m, o);
        if (c < 1 || common_keys[static_cast<std::size_t>(c - 1)] != common_key) {
            if (!common_of)
                common_of = cell_lookup(common_keys);
            const int* found = common_of->find(common_key);
            if (found == nullptr)
                throw std::runtime_error(
                    fmt::format(fmt::runtime(msg::value_cell_missing), component->shown_name(), "common",
                                                     common_key, common_cells));
            c = *found + 1;
        }
        check_type(*component, own_type, "common", common_key, common_cells, common_types[static_cast<std::size_t>(c - 1)]);
        component->set_com_index(c);
        // Texts are read only for the tables that take their column keys from them.
        const value_cell& common = common_store.read_values(c);
        const value_cell& oper = oper_store.read_values(o);

        const int points = component->get_number_of_connnect_points();
        for (int j = 1; j <= layout::node_key_slots; ++j) {
            const std::string_view node_key = node_keys.at(k, j - 1);
            if (node_key == flumo_unreferenced_key || node_key.empty())
                continue;
            flumo_node* const* node = node_of.find(node_key);
            // A node added since the save under the key of a deleted one is not the node the record names.
            if (node != nullptr && (*node)->is_new())
                node = nullptr;
            if (node == nullptr && deleted_nodes.count(std::string(node_key)))
                continue;
            if (node == nullptr)
                throw std::runtime_error(fmt::format(fmt::runtime(msg::node_not_in_case), component->shown_name(), j,
                                                     node_key));
            if (j > points)
                throw std::runtime_error(fmt::format(fmt::runtime(msg::point_beyond_component),
                                                     component->shown_name(), j, points));
            // Read again, a point the model has since connected elsewhere keeps its node; the file's node
            // then must not list the component.
            component->connect(**node, j);
            if (&component->get_connected_node(j) == *node)
                (*node)->connect(*component);
        }

        component->property_slots().set_group_index_of(flumo_property_types::his, k);
        component->property_slots().note_read();
        const std::vector<value_read_plan::step>* steps =
            read_plan.of(component->property_slots().layout_of_slots(), flumo_property_types::his);
        // A value of another specification code is held by neither cell.
        const auto cell_of = [&common, &oper](char spec_code) {
            return spec_code == 'C' ? &common : spec_code == 'O' ? &oper : nullptr;
        };
        component->property_slots().for_each_input([&](flumo_slot_ref property) {
            if (read_as_planned(steps, property, cell_of))
                return;
            if (property.get_property_type() != flumo_property_types::his)
                return;
            const char spec_code = property.get_property_spec_code();
            if (is_value_letter(property.get_property_spec_inp_fld())) {
                if (spec_code == 'C' || spec_code == 'O')
                    read_value(property, spec_code == 'C' ? common : oper, value_slot(*component, property));
                else
                    property.set_modified(false);
                return;
            }
            const std::string& description = property.description();
            const bool action_table = description == flumo_action_table_name;
            if (action_table)
                component->set_use_action_table(use_action[i] == 1);
            std::vector<std::string_view>& keys = column_keys;
            keys.clear();
            // The two cells with their texts, each asked for by the first column it holds.
            const value_cell* common_texts = nullptr;
            const value_cell* oper_texts = nullptr;
            for (const table_shape::column& column : variants.shape_of(*component, property).columns) {
                if (action_table) {
                    keys.push_back(action_keys.at(k));
                    continue;
                }
                const bool in_common = column.spec_code == 'C';
                const value_cell*& cell = in_common ? common_texts : oper_texts;
                if (cell == nullptr)
                    cell = in_common ? &common_store.with_texts(c) : &oper_store.with_texts(o);
                keys.push_back(cell->text(column_slot(*component, property, column)));
            }
            // A table that names no data in the file stays its type's, with the keys it read.
            if (variants.take_keys(*component, property, keys))
                return;
            flumo_table& table = property.property().get_table();
            bool keys_changed = false;
            std::size_t at = 0;
            for (const std::string& column : table.get_descriptions()) {
                // A key the column holds already leaves the table's columns shared with its type.
                const std::string_view key = keys[at++];
                if (table.get_key(column) != key) {
                    table.column_in_use(column)->key = key;
                    keys_changed = true;
                }
            }
            read_table(table);
            // Tables of one type read alike (no data, the same keys) share their columns.
            if (keys_changed && !table.has_data()) {
                const auto [alike, first] = alike_tables.try_emplace(component->get_class_sort_key() + '\n' + description, &table);
                if (!first)
                    table.share_equal_columns(*alike->second);
            }
        });

        if (pipe && !component->is_disused()) {
            // The global values are read once, for the first pipe: no calculation changes them. The library
            // is loaded before them, so that one that cannot be loaded is reported before a missing global
            // value, as one calculation reports it; each calculation loads it again should another thread
            // have loaded another directory's since.
            if (!globals) {
                flumo_component_dll::get_instance(flumobin);
                globals = get_globvar_hcs();
            }
            const flumo_component::stored_by_calc before = component->what_calc_may_change();
            flumo_component_dll::calc_hcs_in(flumobin, *component, *globals);
            // The count's slot is the type's: its description is not looked up for every pipe.
            const flumo_type_layout* shape = component->property_slots().get_layout();
            const std::size_t count_slot = shape == nullptr ? flumo_type_layout::npos : shape->calc().element_count;
            std::size_t count_position = 0;
            if (component->property_slots().find_slot(count_slot, count_name, count_position)) {
                int count = calculated_element_count(
                    *component, component->get_property_slot(count_slot, count_name).get_scalar_float());
                if (count == 0)
                    count = elements[i];
                component->set_num_elements(count);
            }
            if (component->calc_changed(before))
                changed_by_reading.push_back(component->get_key());
        }
    }
    calc_globals = globals;
}

bool flumo_model::save_new_phys_comp()
{
    std::vector<flumo_component*> added;
    for (flumo_component* component : items_to_look_at().physical)
        if (component->is_new())
            added.push_back(component);
    if (added.empty())
        return false;
    // Keys drawn later are larger: taking components in key order gives cells in the order they were added.
    sort_by_key(added);

    cell_allocator record_cells(case_file, records, layout::physical_key_element, layout::oper_key_element);
    cell_allocator oper_value_cells(case_file, oper_cells, layout::oper_key_element, layout::comm_key_element);
    cell_allocator common_value_cells(case_file, common_cells, layout::comm_key_element);
    std::unordered_map<std::string, std::vector<int>> spec_counts; // by class sort key, read once per save
    run_writer record_run(case_file, records);
    run_writer oper_run(case_file, oper_cells);
    run_writer common_run(case_file, common_cells);
    for (flumo_component* component : added) {
        const std::string sort_key = component->get_class_sort_key();
        const int k = record_cells.take();
        component->set_comp_num(k);
        component->set_group_index(k - 1);
        const std::string oper_key =
            get_unique_map_key(record_cells.in_use(), layout::oper_key_letter, key_counter);
        const int o = oper_value_cells.take();
        component->set_oper_index(o);
        const std::string common_key =
            get_unique_map_key(oper_value_cells.in_use(), layout::comm_key_letter, key_counter);
        const int c = common_value_cells.take();
        component->set_com_index(c);
        auto counts = spec_counts.find(sort_key);
        if (counts == spec_counts.end())
            counts = spec_counts.emplace(sort_key, definitions->get_spec_counts(sort_key)).first;
        const std::vector<int>& count = counts->second;

        std::vector<std::string> common_letters(layout::value_slots);
        std::vector<std::string> oper_letters(layout::value_slots);
        component->property_slots().for_each_slot([&](flumo_slot_ref property) {
            const flumo_property_types kind = property.get_property_type();
            if (kind != flumo_property_types::his && kind != flumo_property_types::cis &&
                kind != flumo_property_types::nis)
                return;
            const char spec_code = property.get_property_spec_code();
            if (spec_code != 'C' && spec_code != 'O')
                return;
            auto& letters = spec_code == 'C' ? common_letters : oper_letters;
            letters[static_cast<std::size_t>(value_slot(*component, property))] =
                std::string(1, property.get_property_spec_inp_fld());
            if (property.has_table())
                for (const std::string& column : property.get_table().get_descriptions())
                    letters[static_cast<std::size_t>(column_slot(*component, property, column))] =
                        std::string(1, property.get_table().get_table_type(column));
        });

        record_run.begin_cell(k);
        record_run.text(layout::physical_key_element, layout::key_width, component->get_key_as_string());
        record_run.text(layout::class_name_element, layout::key_width, sort_key);
        record_run.text(layout::class_sort_key_element, layout::key_width, sort_key);
        record_run.text(layout::comp_type_element, layout::key_width, component->get_physcomp_type());
        // A flip given before the first save is kept from the start.
        record_run.ints(layout::flip_horizontal_element, {component->get_is_flipped() ? 1 : 0});
        for (const char* element : {layout::flip_vertical_element, layout::dynamic_text_element,
                                    layout::input_ready_element, layout::valid_connect_element})
            record_run.ints(element, {0});
        record_run.text(layout::input_status_element, layout::flag_width, std::string(layout::physical_input_status));
        record_run.floats(layout::centre_position_element, position_of(*component));
        record_run.text(layout::oper_key_element, layout::key_width, oper_key);
        record_run.texts(layout::line_keys_element, layout::key_width,
                         std::vector<std::string>(layout::line_key_slots, std::string(flumo_unreferenced_key)));

        oper_run.begin_cell(o);
        oper_run.text(layout::oper_key_element, layout::key_width, oper_key);
        oper_run.text(layout::comm_key_element, layout::key_width, common_key);
        oper_run.text(layout::class_sort_key_element, layout::key_width, sort_key);
        oper_run.ints(layout::his_count_element, {count.at(1)});
        oper_run.ints(layout::hcs_count_element, {count.at(2)});
        oper_run.texts(layout::physical_values.letters, layout::flag_width, std::move(oper_letters));

        common_run.begin_cell(c);
        common_run.text(layout::comm_key_element, layout::key_width, common_key);
        common_run.text(layout::class_sort_key_element, layout::key_width, sort_key);
        common_run.ints(layout::his_count_element, {count.at(0)});
        common_run.texts(layout::physical_values.letters, layout::flag_width, std::move(common_letters));
    }
    record_run.flush();
    oper_run.flush();
    common_run.flush();
    for (const char* group : {records, common_cells, oper_cells})
        case_file.set_int_attribute(group, layout::group_size_attribute, num_phys_comps);
    return true;
}

void flumo_model::save_phys_comp_input()
{
    const int n = cell_count(case_file, records);
    if (n == 0)
        return;
    // Only a component the journal names can differ from what its cells hold; each is written whole.
    const std::vector<flumo_component*> components = by_cell(items_to_look_at().physical);
    // A few changed components read their value cells one by one, not in blocks of cells they do not need.
    const int block = components.size() < few_cells ? 1 : 256;
    value_cell_store common_store(case_file, common_cells, layout::physical_values, block);
    value_cell_store oper_store(case_file, oper_cells, layout::physical_values, block);
    run_writer record_run(case_file, records);
    stored_tables tables;
    value_read_plan plans; // which slots of a layout are values of which cell

    // The save calculated every component a moment ago (re_calculate_hcs) with the same global values, and
    // nothing since has changed an input: calculating again here, for every pipe and for each stored
    // profile, would only give the same results again.
    flumo_for_each_fetched(components, [&](flumo_component& each) {
        flumo_component* const component = &each;
        const int k = component->get_comp_num();
        const int o = component->get_oper_index();
        const int c = component->get_com_index();
        const bool new_cells = component->is_new();
        component->set_new(false);

        const bool with_action_table = component->has_action_table();
        record_run.begin_cell(k, with_action_table ? 1u : 0u);
        record_run.ints(layout::color_element, {0});
        record_run.text(layout::comment_element, layout::comment_width, component->get_comment());
        record_run.text(layout::date_element, layout::date_width, component->get_date_mod());
        record_run.ints(layout::disused_element, {component->is_disused() ? 1 : 0});
        record_run.text(layout::keywords_element, layout::keywords_width, keywords2_list(component->get_keywords()));
        record_run.floats(layout::centre_position_element, position_of(*component));
        record_run.text(layout::material_name_element, layout::material_name_width, component->get_material_name());
        record_run.text(layout::model_name_element, layout::model_name_width, component->get_model_name());
        record_run.ints(layout::elements_count_element, {component->get_num_elements()});
        record_run.text(layout::name_element, layout::own_width, component->get_name());
        record_run.text(layout::reference_element, layout::reference_width, component->get_ref_id());
        record_run.ints(layout::rgb_color_element, {0});
        record_run.floats(layout::angle_element, {component->get_angle()});
        record_run.ints(layout::sequence_element, {component->get_sequence_number()});
        if (with_action_table)
            record_run.ints(layout::use_action_table_element, {component->is_action_table_used() ? 1 : 0});
        record_run.text(layout::user_name_element, layout::user_name_width, component->get_user_name());
        std::vector<std::string> node_keys(layout::node_key_slots, std::string(flumo_unreferenced_key));
        const int points = std::min(component->get_number_of_connnect_points(), layout::node_key_slots);
        for (int j = 1; j <= points; ++j)
            if (component->is_node_connected(j))
                node_keys[static_cast<std::size_t>(j - 1)] = component->get_connected_node(j).get_key_as_string();
        record_run.texts(layout::node_keys_element, layout::key_width, std::move(node_keys));
        record_run.ints(layout::flip_horizontal_element, {component->get_is_flipped() ? 1 : 0});

        // The value cells: a cell made in this save starts empty. Each cell is changed where its store holds
        // it, not in a copy of its own.
        bool stored = false;
        value_cell* oper = nullptr;
        value_cell* common = nullptr;
        const auto buffers = [&]() {
            if (oper == nullptr) {
                oper = &oper_store.change(o, new_cells);
                common = &common_store.change(c, new_cells);
            }
        };
        const std::vector<value_read_plan::step>* steps =
            plans.of(component->property_slots().layout_of_slots(), flumo_property_types::his);
        for_each_storable(*component, [&](flumo_slot_ref property) {
            // A slot the plan speaks for is of another kind, or a value stored from its slot.
            const std::size_t at = property.position_in_map();
            const value_read_plan::step* step =
                steps != nullptr && !property.is_built() && at < steps->size() ? &(*steps)[at] : nullptr;
            if (step != nullptr && step->what == value_read_plan::step::pass)
                return;
            if (step != nullptr && step->what == value_read_plan::step::value &&
                (step->spec_code == 'O' || step->spec_code == 'C')) {
                buffers();
                stored = true;
                store_value(property, step->spec_code == 'O' ? *oper : *common, step->slot, true);
                return;
            }
            if (!is_stored(property, flumo_property_types::his))
                return;
            buffers();
            stored = true;
            const char spec_code = property.get_property_spec_code();
            const bool value = is_value_letter(property.get_property_spec_inp_fld());
            if (spec_code == 'O' || spec_code == 'C') {
                value_cell& own = spec_code == 'O' ? *oper : *common;
                const int slot = value_slot(*component, property);
                if (value) {
                    store_value(property, own, slot, true);
                    return;
                }
                own.set_status(slot, layout::not_given_status);
                if (!tables.nothing_to_save(property))
                    save_table_of(property);
                for (const table_shape::column& column : tables.shape(property).columns) {
                    const int column_at = column_slot(*component, property, column);
                    if (spec_code == 'C')
                        common->set_status(column_at, layout::not_given_status);
                    value_cell& holder = column.spec_code == 'O' ? *oper : *common;
                    store_column(holder, column_at, column.key);
                }
            } else if (property.description() == flumo_action_table_name) {
                if (!tables.nothing_to_save(property))
                    save_table_of(property);
                const std::string key = property.get_table().get_key(std::string(layout::action_table_time_column));
                write_texts(case_file, records, layout::action_table_origin_element, k, layout::key_width, {key});
                write_texts(case_file, records, layout::action_table_key_element, k, layout::key_width,
                            {component->is_action_table_used() ? key : std::string(flumo_unreferenced_key)});
            }
        });
        if (stored) {
            oper_store.write(o, *oper);
            common_store.write(c, *common);
        }
    });
    record_run.flush();
    oper_store.flush();
    common_store.flush();
}

// The model's construction, destruction and closing, its physical-component map access, the simple
// accessors and the free function that makes a new case.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "definitions/flumo_def.h"
#include "items/flumo_object_tag.h"
#include "items/internal/connection_messages.h"
#include "model/internal/case_paths.h"
#include "model/internal/model_layout.h"
#include "model/internal/model_messages.h"

#include <fmt/format.h>

#include <unistd.h>

#include <exception>
#include <iostream>
#include <stdexcept>

namespace layout = flumo_model_layout;
namespace msg = flumo_model_messages;

flumo_model::flumo_model(const std::string& case_path, const std::string& program_dir, bool upgrade)
    : flumo_model(case_opening::open_or_make, case_path, program_dir)
{
    (void)upgrade; // kept for callers; opening is the same either way
}

flumo_model::flumo_model(case_opening opening, const std::string& case_path, const std::string& program_dir)
    : unreferenced_key(flumo_unreferenced_key), object_name("FlumoModel Object"),
      hash(flumo_object_tag("FlumoModel Object"))
{
    // Both paths are refused whole before anything is read, made or deleted.
    refuse_nul_in_path(case_path, "case path");
    flumo_refuse_uncuttable_case_path(case_path);
    refuse_nul_in_path(program_dir, "program directory");
    // The directory is joined with the file name as given, so a directory without its separator fails here.
    if (!file_exists(program_dir + std::string(layout::definitions_file)))
        throw std::invalid_argument(fmt::format(fmt::runtime(msg::not_a_program_directory), program_dir));
    // An empty directory named the working directory in the test above; keep naming it, not the root.
    flumobin = program_dir.empty() ? std::string(".") : program_dir;
    if (flumobin.back() != layout::directory_separator)
        flumobin += layout::directory_separator;
    definitions = std::make_unique<flumo_def>(flumobin);
    try {
        // A fresh model holds no case to let go first; opening the container file fails for a missing one.
        if (opening == case_opening::existing_only)
            open_case(case_path);
        else
            initialize(case_path);
    } catch (...) {
        // The destructor does not run for a half-built model: release the files it opened.
        try {
            case_file.close();
        } catch (const std::exception&) {
        }
        try {
            output_file.close();
        } catch (const std::exception&) {
        }
        throw;
    }
}

flumo_model::~flumo_model()
{
    try {
        close();
    } catch (const std::exception& error) {
        // A destructor cannot throw; what the end of the background run reported (or an interrupt that cut
        // the stop short) is not dropped silently.
        std::cerr << "flumo_model: " << error.what() << '\n';
    } catch (...) {
    }
    for (zunto_file* file : {&case_file, &output_file}) {
        try {
            file->close();
        } catch (const std::exception&) {
        }
    }
    process.release();
}

void flumo_model::close()
{
    refuse_within_own_work(msg::close_within_work);
    let_case_go();
}

void flumo_model::let_case_go()
{
    // Whatever the end of a background run reports, or an interrupt of the wait for it, reaches the caller
    // after the files are closed; the first of them, should there be two.
    std::exception_ptr failure;
    const auto keep_failure = [&failure](const auto& step) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    if (forked_copy()) {
        // The background run, its result, the claim and the hold belong to the process that opened the case:
        // this copy forgets the run, and closes its copies of the descriptors below without unlocking
        // anything. The container files have nothing unflushed between calls, and closing them here touches
        // no lock of the other process, as record locks are each process's own.
        process.release();
        run_result_reported = true;
    } else if (is_simulation_running()) {
        // Without the refusal of a stop from within work of the model: an upgrade closes the case too.
        keep_failure([this] { stop_run(); });
        // A stop that could not even be asked for: the simulator goes anyway, so that no writer of the
        // case files stays behind.
        if (is_simulation_running())
            keep_failure([this] { end_background_run(); });
    } else {
        keep_failure([this] { report_background_result(); });
    }
    run_lock.release();
    run_lock.let_go();
    case_file.close();
    output_file.close();
    table_loaded = {false, false, false};
    table_index.clear();
    clear_output_cache();
    if (failure)
        std::rethrow_exception(failure);
}

void flumo_model::clear_output_cache()
{
    if (!output_cache.empty()) {
        for (auto* map : {&phys_components, &ctrl_components})
            for (auto& [key, component] : *map)
                component.clear_output_pointers();
        for (auto& [key, node] : nodes)
            node.clear_output_pointers();
        // Deleted items are no longer in the maps, but a script may still hold them and read their output.
        for (auto& parked : parked_components)
            parked.mapped().clear_output_pointers();
        for (auto& parked : parked_nodes)
            parked.mapped().clear_output_pointers();
    }
    output_cache.clear();
}

namespace {

// Moves every entry of the map into the parked list: the items stay where they are in memory, so a
// reference that a script still holds never points at freed memory.
template <typename Map, typename Parked>
void park_all(Map& map, Parked& parked)
{
    while (!map.empty())
        parked.push_back(map.extract(map.begin()));
}

// As park_all, for the maps of items the model marks as its own: a parked item is no longer held.
template <typename Map, typename Parked>
void park_all_items(Map& map, Parked& parked)
{
    for (auto& entry : map)
        entry.second.mark_unheld();
    park_all(map, parked);
}

} // namespace

void flumo_model::clear_case_state(bool keep_text_boxes)
{
    clear_output_cache();
    phys_comp_names.clear();
    ctrl_comp_names.clear();
    node_names.clear();
    sig_line_names.clear();
    numbers_counted = false;
    park_all_items(sig_lines, parked_sig_lines);
    park_all_items(ctrl_components, parked_components);
    park_all_items(phys_components, parked_components);
    park_all_items(nodes, parked_nodes);
    num_phys_comps = num_ctrl_comps = num_nodes = num_sig_lines = 0;
    dropped_line = false;
    deleted_node_keys.clear();
    deleted_ctrl_keys.clear();
    deleted_phys_keys.clear();
    deleted_sig_line_keys.clear();
    // A drawn line belongs to a node or signal line of the case held, which goes: kept, it would make
    // every save of the next case fail for want of its owner. A text box belongs to no item.
    park_all(diagram_lines, parked_diagram_lines);
    if (!keep_text_boxes)
        park_all(text_boxes, parked_text_boxes);
    number_of_species = 0;
    composition_rows = 0;
    key_counter = 0;
    // The next case's reading ends with a look at every item, which starts the journal afresh.
    journal.forget_items();
    calc_pending.clear();
    calc_globals.reset();
    // The global variables and modes/options stay: the next case's values replace theirs in place, so
    // references that scripts hold to them stay valid.
    table_loaded = {false, false, false};
    table_cell_count = {0, 0, 0};
    table_index.clear();
    num_time_steps = 0;
    time_steps.clear();
    output_indices.clear();
    route_graph = FlumoGraph();
    route_graph_stale = true;
    process.release();
    run_lock.close();
    loaded = false;
    modified = false;
    new_case = false;
}

flumo_component& flumo_model::operator[](const std::string& key)
{
    const auto found = phys_components.find(key);
    // A missing key would need a component without a type, which cannot be made: refuse as its
    // constructor does, and leave the map as it is.
    if (found == phys_components.end())
        throw std::runtime_error(flumo_connection_messages::component_default_constructor);
    return found->second;
}

flumo_component& flumo_model::operator[](std::string&& key)
{
    return (*this)[static_cast<const std::string&>(key)];
}

std::string flumo_model::get_flumobin() const
{
    return flumobin;
}

std::string flumo_model::get_case_path() const
{
    return case_file.get_filename();
}

int flumo_model::get_number_of_species() const
{
    return number_of_species;
}

std::string flumo_model::get_model_version() const
{
    return model_version.to_string();
}

void flumo_model::set_modified(bool value)
{
    modified = value;
}

void flumo_model::switch_cavitation(bool on)
{
    get_property(std::string(layout::cavitation)).set_scalar(on ? 1.0f : 0.0f);
}

void flumo_model::switch_control(bool on)
{
    get_property(std::string(layout::control)).set_scalar(on ? 1.0f : 0.0f);
}

bool flumo_model::component_exists(const std::string& complete_name) const
{
    if (phys_comp_names.count(complete_name) || ctrl_comp_names.count(complete_name))
        return true;
    // A component renamed through its own setter is filed under its old name.
    for (const auto* map : {&phys_components, &ctrl_components})
        for (const auto& [key, component] : *map)
            if (component.get_complete_name_spec() == complete_name)
                return true;
    return false;
}

bool flumo_model::component_exists(const flumo_component& component) const
{
    const std::string key = component.get_key_as_string();
    return phys_components.count(key) || ctrl_components.count(key);
}

namespace {

// Whether an item with another key than `key` holds the name in the index.
template <typename Item>
bool held_by_another(const flumo_name_index<Item>& index, const std::string& complete_name, const std::string& key)
{
    const auto holder = index.find(complete_name);
    if (holder == index.end())
        return false;
    return holder->second->get_key_as_string() != key || index.count(complete_name) > 1;
}

} // namespace

bool flumo_model::check_name(const std::string& complete_name, const std::string& key)
{
    // Physical components and nodes count whatever their key; a control component or signal line counts
    // unless it is the item that is to carry the name.
    return phys_comp_names.count(complete_name) != 0 || node_names.count(complete_name) != 0 ||
           held_by_another(ctrl_comp_names, complete_name, key) || held_by_another(sig_line_names, complete_name, key);
}

bool flumo_model::check_name(const std::string& complete_name)
{
    for (const auto* map : {&phys_components, &ctrl_components})
        for (const auto& [key, component] : *map)
            if (component.get_complete_name_spec() == complete_name)
                return true;
    for (const auto& [key, node] : nodes)
        if (node.get_complete_name_spec() == complete_name)
            return true;
    for (const auto& [key, line] : sig_lines)
        if (line.get_complete_name_spec() == complete_name)
            return true;
    return false;
}

bool flumo_model::is_simulation_running() const
{
    return process.is_running();
}

void flumo_model::check_not_claimed(const std::string& path, std::string_view elsewhere)
{
    // The model's own case is asked about through the descriptor the claim keeps open, rather than
    // through one opened for the question alone.
    if (path == case_file.get_filename())
        run_lock.watch(path);
    if (run_lock.taken_elsewhere(path))
        throw std::runtime_error(std::string(elsewhere));
}

bool flumo_model::forked_copy() const
{
    return case_opener != 0 && case_opener != ::getpid();
}

void flumo_model::refuse_in_forked_copy(std::string_view call) const
{
    if (forked_copy())
        throw std::runtime_error(fmt::format(fmt::runtime(msg::forked_copy), case_opener, ::getpid(), call));
}

void flumo_model::refuse_within_own_work(std::string_view call) const
{
    std::string_view refusal;
    switch (work_going) {
    case own_work::none:
        return;
    case own_work::run:
        refusal = msg::within_run;
        break;
    case own_work::save:
        refusal = msg::within_save;
        break;
    case own_work::upgrade:
        refusal = msg::within_upgrade;
        break;
    case own_work::output_reading:
        refusal = msg::within_output_reading;
        break;
    }
    throw std::runtime_error(fmt::format(fmt::runtime(refusal), call));
}

flumo_model* create_new_flumo_case(std::string case_path, std::string program_dir)
{
    auto model = std::make_unique<flumo_model>(case_path, program_dir, false);
    model->new_flumo_case(case_path);
    return model.release();
}

// Running the simulators on the open case: the steady-state run, the transient run (waited for, or in the
// background with progress, stop and finalisation, or continued to a later end time) and the
// parameter-script run, with the status handshake through the case file's "STATUS" group.
#include "model/flumo_model.h"

#include "container/internal/text_utilities.h"
#include "simulation/flumo_launcher.h"
#include "simulation/internal/simulation_layout.h"
#include "simulation/internal/simulation_messages.h"
#include "storage/internal/storage_messages.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace layout = simulation_layout;
namespace msg = simulation_messages;
namespace storage_msg = flumo_storage_messages;

namespace {

// How long a simulator that was asked to terminate (after its stop request went unheeded) gets before it
// is killed.
constexpr std::chrono::milliseconds terminate_grace{2000};

// The simulators' arguments: the case path in double quotes between blanks, and a last, empty argument
// of a quote that is never closed. A quote inside the path is escaped, with the backslashes right before
// it doubled, so that the simulator gets the path as it is and never a path cut at the quote.
std::string simulator_arguments(const std::string& case_path)
{
    std::string arguments = " \"";
    std::size_t backslashes = 0;
    for (const char c : case_path) {
        if (c == '"') {
            arguments.append(backslashes + 1, '\\');
            backslashes = 0;
        } else {
            backslashes = c == '\\' ? backslashes + 1 : 0;
        }
        arguments += c;
    }
    // Backslashes that end the path come right before the closing quote.
    arguments.append(backslashes, '\\');
    return arguments + "\" \"";
}

// A simulator that cannot make its files beside the case ends with no more than an exit code: a name longer
// than the folder takes is refused before the run saves or deletes anything. The longest name a run makes is
// the journal of the new output that the simulator builds beside the output file.
void refuse_output_name_too_long(const std::string& output_path)
{
    refuse_file_names_too_long({container_journal_path(output_path + std::string(layout::output_building_suffix))},
                               msg::output_name_too_long);
}

bool steady_error(const flumo_message& message)
{
    return message.type == 'E' || message.type == 'T';
}

} // namespace

// ---- shared steps ----

void flumo_model::validate_for_run(std::string_view not_connected, std::string_view input_missing)
{
    if (!validate_connectivity().empty())
        throw std::runtime_error(std::string(not_connected));
    if (!validate_model_input().empty())
        throw std::runtime_error(std::string(input_missing));
}

int flumo_model::read_status(const char* element)
{
    // A background run leaves the case file closed; the status is read from the file as it stands.
    if (!case_file.is_open())
        case_file.open();
    std::vector<int> value(1, 0);
    case_file.get_int_element(layout::status_group, element, zunto_file::single_elem_uindex, value);
    return value[0];
}

void flumo_model::write_status(const char* element, int value)
{
    if (!case_file.is_open())
        case_file.open();
    case_file.write_int_elements(layout::status_group, element, zunto_file::single_elem_uindex,
                                 std::vector<int>{value});
    case_file.flush();
}

void flumo_model::close_case_files()
{
    case_file.close();
    output_file.close();
}

void flumo_model::prepare_run()
{
    clear_messages();
    // Global variables, modes and units reach the simulator only through the case file, so a change of
    // them alone saves as well.
    if (is_modified() || general_items_changed())
        save_input();
    close_case_files();
}

flumo_process flumo_model::start_simulator(const char* name, bool detached)
{
    try {
        // The simulator holds a copy of the claim on the case for as long as it runs, even should this
        // process end first.
        return start_process(flumobin + name, simulator_arguments(case_file.get_filename()), detached,
                             run_lock.claim_descriptor());
    } catch (const std::runtime_error& error) {
        // The launcher's own failures. What an interrupt check throws (a script's KeyboardInterrupt, say)
        // passes unchanged, so that the caller still sees it for what it is.
        throw flumo_simulator_error(error.what());
    }
}

void flumo_model::run_claimed(std::string_view elsewhere, const std::function<void()>& body)
{
    if (run_call_claims) {
        body();
        return;
    }
    refuse_output_name_too_long(output_file.get_filename());
    claim_case(elsewhere);
    struct end_of_call {
        flumo_model& model;
        ~end_of_call()
        {
            model.run_call_claims = false;
            // A background run keeps the claim until its end is taken in.
            if (!model.process || model.run_result_reported)
                model.run_lock.release();
        }
    } end{*this};
    run_call_claims = true;
    body();
}

bool flumo_model::holds_steady_output()
{
    if (!file_exists(output_file.get_filename()))
        return false;
    try {
        open_output_file();
        return output_file.get_int_attribute(layout::output_time_group, layout::time_step_count) >= 1;
    } catch (const zunto_exception&) {
        return false;
    }
}

void flumo_model::report_steady_error()
{
    auto search = [](auto& map, std::string_view prefix) {
        for (auto& [key, item] : map)
            for (const flumo_message& message : item.get_all_messages())
                if (steady_error(message))
                    throw std::runtime_error(std::string(prefix) + item.shown_name() + message.text);
    };
    search(phys_components, msg::steady_error_physical);
    search(ctrl_components, msg::steady_error_control);
    search(nodes, msg::steady_error_node);
    throw std::runtime_error(std::string(msg::steady_error_unknown));
}

// ---- the runs ----

void flumo_model::run_steady()
{
    refuse_within_own_work(msg::steady_within_work);
    refuse_in_forked_copy(msg::steady_within_work);
    const doing_own_work run(*this, own_work::run);
    steady_run();
}

void flumo_model::steady_run()
{
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::steady_while_running));
    validate_for_run(msg::steady_not_connected, msg::steady_input_missing);
    run_claimed(msg::steady_elsewhere, [this] {
        prepare_run();
        start_simulator(layout::steady_executable, false);
        case_file.open();
        open_output_file();
        re_calculate_hcs();
        load_steady_messages();
        if (read_status(layout::status_steady) != -1)
            throw std::runtime_error(std::string(msg::steady_terminating));
        load_output(); // with the rows of every item
    });
}

void flumo_model::run_unsteady(bool run_async)
{
    refuse_within_own_work(msg::transient_within_work);
    refuse_in_forked_copy(msg::transient_within_work);
    const doing_own_work run(*this, own_work::run);
    unsteady_run(run_async);
}

void flumo_model::unsteady_run(bool run_async)
{
    validate_for_run(msg::transient_not_connected, msg::transient_input_missing);
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::transient_already_running));
    if (get_property(layout::transient_mode).get_scalar_float() != 1.0f)
        throw std::runtime_error(std::string(msg::not_transient_mode));
    run_claimed(msg::transient_elsewhere, [this, run_async] { start_unsteady(run_async); });
}

void flumo_model::start_unsteady(bool run_async)
{
    // The steady state of an earlier run is reused only while it belongs to the input as it stands: nothing
    // changed since, and its output file, which every save deletes, is still there.
    const bool reuse = !is_modified() && !general_items_changed() && read_status(layout::status_unsteady) != 0 &&
                       holds_steady_output();
    if (reuse) {
        clear_messages();
        load_steady_messages();
    } else {
        save_input();
        steady_run();
    }
    if (read_status(layout::status_unsteady) == 0)
        report_steady_error();
    // A stop asked of an earlier run must not end this one at once.
    write_status(layout::stop_request, 0);
    close_case_files();
    process = start_simulator(layout::unsteady_executable, run_async);
    run_result_reported = !process.is_set();
    if (!run_async)
        finalize_run();
}

void flumo_model::finalize_unsteady()
{
    refuse_within_own_work(msg::finalize_within_work);
    refuse_in_forked_copy(msg::finalize_within_work);
    const doing_own_work run(*this, own_work::run);
    finalize_run();
}

void flumo_model::finalize_run()
{
    // However the run ended, its end is taken in here and the claim on the case goes.
    struct release_claim {
        flumo_run_lock& lock;
        ~release_claim() { lock.release(); }
    } release{run_lock};
    if (process) {
        int code = 0;
        try {
            code = wait_for_simulator(process, flumobin + layout::unsteady_executable);
        } catch (...) {
            // An interrupted wait ended the simulator: the caller knows why the run ended.
            run_result_reported = true;
            throw;
        }
        run_result_reported = true;
        if (code != 0)
            throw std::runtime_error(std::string(msg::unsteady_terminating));
    }
    if (!case_file.is_open())
        case_file.open();
    open_output_file();
    // The rows of every item and the run's messages, of one state of the file.
    load_output(layout::unsteady_message_group);
}

void flumo_model::stop_simulation()
{
    refuse_within_own_work(msg::stop_within_work);
    refuse_in_forked_copy(msg::stop_within_work);
    stop_run();
}

void flumo_model::stop_run()
{
    const doing_own_work run(*this, own_work::run);
    if (!is_simulation_running())
        throw std::runtime_error(std::string(msg::not_running));
    write_status(layout::stop_request, 1);
    case_file.close();
    bool ended = false;
    try {
        ended = wait_for_simulator(process, flumobin + layout::unsteady_executable, stop_grace_period);
    } catch (...) {
        // An interrupted wait ended the simulator: the run is over, and the caller knows why.
        take_run_as_over();
        throw;
    }
    if (!ended) {
        // The simulator did not heed the request: it is ended, so that no writer of the case files stays.
        end_background_run();
        throw std::runtime_error(fmt::format(fmt::runtime(msg::stop_unheeded_format),
                                             std::chrono::duration<double>(stop_grace_period).count()));
    }
    finalize_run();
}

void flumo_model::end_background_run()
{
    try {
        end_simulator(process, flumobin + layout::unsteady_executable, terminate_grace);
    } catch (...) {
        // An interrupt cut the ending short; the simulator is ended all the same.
        take_run_as_over();
        throw;
    }
    take_run_as_over();
}

void flumo_model::take_run_as_over()
{
    run_result_reported = true;
    run_lock.release();
}

void flumo_model::set_stop_grace_period(double seconds)
{
    if (!(seconds >= 0.0 && seconds <= layout::max_stop_grace_seconds))
        throw std::invalid_argument(
            fmt::format(fmt::runtime(msg::stop_grace_invalid_format), seconds, layout::max_stop_grace_seconds));
    stop_grace_period = std::chrono::milliseconds(static_cast<long long>(std::llround(seconds * 1000.0)));
}

std::pair<int, float> flumo_model::get_simulation_progress()
{
    // Read through a read-only handle of its own: the simulator may be writing the file right now, and
    // before its first output time the file may not be there at all.
    int count = 0;
    const std::string path = output_file.get_filename();
    if (file_exists(path)) {
        zunto_file reader(path, true);
        try {
            reader.open();
            count = reader.get_int_attribute(layout::output_time_group, layout::time_step_count);
        } catch (const zunto_exception&) {
            count = 0;
        }
        reader.close();
    }
    const float end_time = get_property(layout::simulation_time).get_scalar_float();
    const float time_step = get_property(layout::time_step).get_scalar_float();
    int status = 0;
    if (is_simulation_running())
        status = -1;
    else if (process)
        status = process.wait();
    float progress = count > 0 ? static_cast<float>(count - 1) / (end_time / time_step) : 0.0f;
    if (!(progress >= 0.0f)) // negative, or no number (no time step, no end time)
        progress = 0.0f;
    return {status, std::min(progress, 1.0f)};
}

int flumo_model::get_num_time_steps()
{
    const float end_time = get_property(layout::simulation_time).get_scalar_float();
    const float start_time = get_property(layout::start_time).get_scalar_float();
    const float time_step = get_property(layout::time_step).get_scalar_float();
    const float increment = get_property(layout::output_increment).get_scalar_float();
    for (auto [name, value] : {std::pair{layout::time_step, time_step}, {layout::output_increment, increment}})
        if (!(value > 0.0f))
            throw std::runtime_error(fmt::format(fmt::runtime(msg::count_needs_positive_format), name, value));
    const float count = std::floor((end_time - start_time) / time_step / increment) + 1.0f;
    if (!(count >= -2147483648.0f && count < 2147483648.0f))
        throw std::runtime_error(fmt::format(fmt::runtime(msg::count_out_of_range_format), end_time, start_time,
                                             time_step, increment));
    return static_cast<int>(count);
}

void flumo_model::resume_unsteady_until(float end_time)
{
    refuse_within_own_work(msg::resume_within_work);
    refuse_in_forked_copy(msg::resume_within_work);
    const doing_own_work run(*this, own_work::run);
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::resume_while_running));
    run_claimed(msg::resume_elsewhere, [this, end_time] { resume_claimed(end_time); });
}

void flumo_model::resume_claimed(float end_time)
{
    flumo_property& simulation_time = get_property(layout::simulation_time);
    flumo_property& start_time = get_property(layout::start_time);
    const float new_start = simulation_time.get_scalar_float() + get_property(layout::time_step).get_scalar_float();
    // Written straight into the case file, as a save would write them: the run that follows reuses the steady
    // state without a save, and other models that read the case before must not save older times over them.
    write_outside_save(msg::resume_elsewhere, storage_msg::case_replaced_before_run,
                       storage_msg::case_saved_elsewhere_before_run, [this, end_time, new_start] {
                           std::vector<float> ends(layout::run_control_values, end_time);
                           std::vector<float> starts(layout::run_control_values, new_start);
                           case_file.write_float_elements(layout::run_control_group, layout::end_time_element,
                                                          zunto_file::single_elem_uindex, ends);
                           case_file.write_float_elements(layout::run_control_group, layout::start_time_element,
                                                          zunto_file::single_elem_uindex, starts);
                       });
    start_time.set_scalar(new_start);
    start_time.set_modified(false);
    simulation_time.set_scalar(end_time);
    simulation_time.set_modified(false);
    unsteady_run(false);
}

void flumo_model::reset_hxo_pointer()
{
    refuse_within_own_work(msg::reset_within_work);
    refuse_in_forked_copy(msg::reset_within_work);
    // Its write waits for the case's turn as a save does.
    const doing_own_work save(*this, own_work::save);
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::reset_while_running));
    // Written straight into the case file, as a save would write it.
    write_outside_save(msg::reset_elsewhere, storage_msg::case_replaced_before_reset,
                       storage_msg::case_saved_elsewhere_before_reset, [this] {
                           case_file.write_int_elements(layout::run_control_group, layout::refresh_interval_element,
                                                        zunto_file::single_elem_uindex,
                                                        std::vector<int>{layout::reset_refresh_interval});
                       });
    flumo_property& refresh = get_property(layout::refresh_interval);
    refresh.set_scalar(static_cast<float>(layout::reset_refresh_interval));
    refresh.set_modified(false);
}

void flumo_model::run_parameter_script()
{
    refuse_within_own_work(msg::script_within_work);
    refuse_in_forked_copy(msg::script_within_work);
    const doing_own_work run(*this, own_work::run);
    if (is_simulation_running())
        throw std::runtime_error(std::string(msg::script_while_running));
    validate_for_run(msg::script_not_connected, msg::script_input_missing);
    run_claimed(msg::script_elsewhere, [this] {
        prepare_run();
        // The launcher's failures reach the caller as they are.
        start_process(flumobin + layout::script_executable, simulator_arguments(case_file.get_filename()), false,
                      run_lock.claim_descriptor());
        case_file.open();
        if (file_exists(output_file.get_filename()))
            open_output_file();
    });
}

void flumo_model::report_background_result()
{
    // A forked copy of the model cannot learn how the run of the process that opened the case ended; that
    // process reports it.
    if (!process || run_result_reported || forked_copy() || process.is_running())
        return;
    run_result_reported = true;
    if (process.wait() != 0)
        throw std::runtime_error(std::string(msg::unsteady_terminating));
}

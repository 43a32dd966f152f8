// flumo_model: one case in memory, with everything it owns, and every operation on it. Declared once here
// and implemented by concern: model/ (core, keys and lookups, global tables and units, new case, editing,
// templates, routes, the component calculation), storage/ (opening, saving, the records of each kind, the
// upgrade) and simulation/ (runs and output).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "container/zunto_file.h"
#include "definitions/version_info.h"
#include "items/flumo_change_journal.h"
#include "items/flumo_component.h"
#include "items/flumo_diagram.h"
#include "items/flumo_node.h"
#include "items/flumo_prop_template.h"
#include "items/flumo_property.h"
#include "items/flumo_sig_line.h"
#include "items/flumo_table.h"
#include "model/flumo_global_tables.h"
#include "model/flumo_graph.h"
#include "model/flumo_item_map.h"
#include "model/flumo_name_index.h"
#include "model/flumo_process.h"
#include "model/flumo_run_lock.h"

class flumo_def;
struct flumo_save_state;

// One entry of the table cell index: a cell of "TABLES", "NUMCOLUMNS" or "CHARCOLUMNS".
struct flumo_table_cell {
    int cell = 0;         // 0-based cell number in its group
    std::string next_key; // key of the next cell of the same column; "Unrefrnc" at the end of a chain
    int size = 0;         // number of values of the whole column
    char letter = 0;      // table-type letter of the group that holds the cell ('T', 'N' or 'S')
};

// The loaded output of one output code: per output row its series over the output times and its
// extremes. Rows are counted from 0 (row r is cell r + 1 of the output file). Properties point into an
// entry while it exists; an entry never changes after it is loaded, so those pointers stay valid until
// the model drops its output cache.
struct flumo_output_data {
    std::vector<std::vector<float>> values; // per row: one value per output time step
    std::vector<float> value_max;           // per row: the maximum over the run
    std::vector<float> value_min;           // per row: the minimum
    std::vector<float> t_value_max;         // per row: the time of the maximum
    std::vector<float> t_value_min;         // per row: the time of the minimum
};

// One step of a route: a component of the model and the direction of flow through it.
struct flumo_route_item {
    flumo_component* component = nullptr; // non-owning, into the model's component maps
    int direction = 0;                    // +1 point 1 to 2, -1 against it, 0 a branching component of a keyword route
};

// Ownership. A model owns its type definitions, its two container files, every item (held by value in the
// maps below, keyed by item key), the diagram, the global variables and modes/options, the loaded output
// and the process handle of a background run. The name indexes and every link between items are
// non-owning pointers into those maps: they stay valid while the item stays in its map (adding to a map
// never moves the items already in it). References and pointers handed to callers stay valid until that
// item is deleted or the model destroyed; output series handed out by properties until the output is
// reloaded or the case closed.
//
// A model is neither copied nor moved: items point at its definitions and at its species count.
// Nothing here takes a lock; one model is used from one thread at a time.
class flumo_model {
public:
    using component_map = flumo_item_map<flumo_component>;
    using iterator = component_map::iterator;
    using const_iterator = component_map::const_iterator;

    // ---------------------------------------------------------------------------------------------------
    // Construction, closing and identity (model/flumo_model_core.cpp)
    // ---------------------------------------------------------------------------------------------------

    // Builds the definitions of the program directory and opens the case at case_path, making a new case
    // from the installation's template when nothing is there. program_dir must end with a separator:
    // it is joined directly with the definitions file name. The flag has no effect.
    flumo_model(const std::string& case_path, const std::string& program_dir, bool upgrade = false);
    // Stops a running background simulation and closes the case; never throws.
    ~flumo_model();
    flumo_model(const flumo_model&) = delete;
    flumo_model& operator=(const flumo_model&) = delete;
    flumo_model(flumo_model&&) = delete;
    flumo_model& operator=(flumo_model&&) = delete;

    // Stops a running background simulation, closes both files and drops the table index and the loaded
    // output (and every property's pointers into it). Items, units and counters stay.
    void close();

    // The physical components by item key. operator[] never inserts: a key that is not a physical
    // component's fails with std::runtime_error.
    flumo_component& operator[](const std::string& key);
    flumo_component& operator[](std::string&& key);
    iterator begin() { return phys_components.begin(); }
    iterator end() { return phys_components.end(); }
    const_iterator begin() const { return phys_components.begin(); }
    const_iterator end() const { return phys_components.end(); }
    iterator find(const std::string& key) { return phys_components.find(key); }
    const_iterator find(const std::string& key) const { return phys_components.find(key); }

    std::string get_flumobin() const;
    std::string get_case_path() const;
    int get_number_of_species() const;
    std::string get_model_version() const;
    void set_modified(bool value);
    std::uint64_t flm_get_hash() const { return hash; }
    void switch_cavitation(bool on);
    void switch_control(bool on);
    bool component_exists(const std::string& complete_name) const;
    bool component_exists(const flumo_component& component) const;

    // ---------------------------------------------------------------------------------------------------
    // Lookups, keyword queries and validation (model/flumo_model_lookups.cpp)
    // ---------------------------------------------------------------------------------------------------

    flumo_component& get_component(const std::string& complete_name);
    flumo_node& get_node(const std::string& complete_name);
    flumo_sig_line& get_signal_line(const std::string& complete_name);
    // A global variable, else a mode/option, of that name.
    flumo_property& get_property(std::string name);
    bool has_property(const std::string& name) const;
    flumo_diagram_lines& get_diagram_line(const std::string& key);
    std::vector<diagram_text> get_all_text_boxes() const;
    std::vector<flumo_component*> get_components_with_keyword(std::string keyword);
    std::vector<std::string> get_components_name_with_keyword(std::string keyword);
    std::vector<flumo_node*> get_nodes_with_keyword(std::string keyword);
    std::vector<std::string> get_node_names_with_keyword(std::string keyword);
    std::vector<flumo_sig_line*> get_signal_lines_with_keyword(std::string keyword);
    std::vector<std::string> get_signal_line_names_with_keyword(std::string keyword);
    std::vector<std::string> get_possible_phys_comp_type();
    std::vector<std::string> get_possible_ctrl_comp_type();
    std::vector<std::string> get_possible_node_type();
    // The node type for a connection point: "Signal line" for a point without core quantity, "" when no
    // node type matches.
    std::string get_default_node_type(const flumo_component& component, int point);
    // Complete name -> unconnected points ({0} for a node), for every live item not properly connected.
    std::unordered_map<std::string, std::vector<int>> validate_connectivity();
    // Complete name -> descriptions of missing visible inputs, for every live item that lacks some.
    std::unordered_map<std::string, std::vector<std::string>> validate_model_input();

    // ---------------------------------------------------------------------------------------------------
    // Queries over all items (model/flumo_model_queries.cpp)
    // ---------------------------------------------------------------------------------------------------

    std::vector<flumo_component*> get_all_components();
    std::vector<std::string> get_all_components_str();
    std::vector<flumo_node*> get_all_nodes();
    std::vector<std::string> get_all_nodes_str();
    std::vector<flumo_sig_line*> get_all_signal_lines();
    std::vector<std::string> get_all_signal_lines_str();
    std::vector<flumo_component*> get_all_pipes();
    std::vector<flumo_property*> get_all_properties();
    std::vector<std::string> get_all_properties_string();
    std::vector<std::string> get_all_keywords();

    // ---------------------------------------------------------------------------------------------------
    // Keys, existence tests and modification state (model/flumo_model_keys.cpp)
    // ---------------------------------------------------------------------------------------------------

    bool node_exists(const std::string& complete_name) const;
    bool node_exists(const flumo_node& node) const;
    bool sig_line_exists(const std::string& complete_name) const;
    bool sig_line_exists(const flumo_sig_line& line) const;
    // The model's own flag or any item's; global variables and modes/options do not count.
    bool is_modified() const;
    std::string get_def_version() const;
    int get_element_size_def(const std::string& element) const;
    int get_element_size_hxi(const std::string& element) const;

    // ---------------------------------------------------------------------------------------------------
    // Modes, options and unit systems (model/flumo_model_units.cpp)
    // ---------------------------------------------------------------------------------------------------

    void switch_to_engineering_mode();
    void switch_to_transient_mode();
    void switch_to_unit_SI();
    void switch_to_unit_UK();
    void switch_to_unit_US();
    void switch_to_unit_Flumo();
    // The user's units: the case file's user lists, or the definitions' user group when those are empty.
    void switch_to_unit_user();
    // Sets the unit of one dimension and switches to the user unit group.
    void set_unit(std::string dimension, std::string unit);
    // [dimension, unit name] for every dimension with a unit in use.
    std::vector<std::vector<std::string>> get_case_units();
    // The unit in use for the dimension, "" when it has none; never adds a dimension.
    std::string get_current_dim(std::string dimension);
    std::vector<std::string> get_possible_dimensions(std::string dimension) const;

    // ---------------------------------------------------------------------------------------------------
    // New case (model/flumo_model_new_case.cpp)
    // ---------------------------------------------------------------------------------------------------

    // Makes this model a new, empty case at case_path from the installation's template, replacing any
    // case there.
    void new_flumo_case(std::string case_path);

    // ---------------------------------------------------------------------------------------------------
    // Adding, deleting, connecting, renaming, retyping and copying items; diagram operations (model/)
    // ---------------------------------------------------------------------------------------------------

    flumo_component& add_component(std::string type_name, std::vector<float> position);
    flumo_component& add_component(std::string type_name, std::vector<float> position, std::string name);
    flumo_component& add_component(flumo_component* source, std::vector<float> position);
    flumo_node& add_node(std::string type_name, std::vector<float> position);
    flumo_node& add_node(std::string type_name, std::vector<float> position, std::string name);
    flumo_node& add_node(flumo_node* source, std::vector<float> position);
    void delete_component(flumo_component& component);
    void delete_node(flumo_node& node);
    void delete_sig_line(flumo_sig_line& line);
    flumo_item& connect(flumo_component& comp1, int con_point1, flumo_component& comp2, int con_point2);
    flumo_item& connect(flumo_component& comp1, int con_point1, flumo_component& comp2, int con_point2,
                        const std::string& name);
    void connect(flumo_component& component, int con_point, flumo_node& node);
    void disconnect(flumo_component& component, int con_point);
    void disconnect(flumo_component& component, int con_point, bool input);
    void change_component_name(flumo_component& component, std::string new_name);
    void change_node_name(flumo_node& node, std::string new_name);
    void change_signal_line_name(flumo_sig_line& line, const std::string& new_name);
    void change_comp_type(const std::string& complete_name, const std::string& type_name);
    void change_node_type(const std::string& complete_name, const std::string& type_name);
    void copy_all_from_model(flumo_model& other, float offset_x, float offset_y);
    flumo_diagram_lines& add_diagram_line(const std::string& name, std::string from_key, std::string to_key,
                                          std::vector<float> x_values, std::vector<float> y_values, int color,
                                          int line_thickness);
    diagram_text& add_text_box(text_field text, int backgr_color, int line_thickness, coordinates top_left,
                               float width, float height);
    void delete_diagram_line(flumo_diagram_lines& line);
    void delete_diagram_line(const std::string& key);
    void delete_text_box(const std::string& key);
    std::vector<flumo_diagram_lines*> get_all_diagram_lines();

    // ---------------------------------------------------------------------------------------------------
    // Templates, the component calculation, splitting and merging, routes (model/)
    // ---------------------------------------------------------------------------------------------------

    void add_data_from_template(std::unordered_map<std::string, flumo_prop_template> entries);
    void add_data_from_template_file(std::string path);
    // The nine global values the component calculation takes.
    std::vector<float> get_globvar_hcs();
    // Recalculates the calculated specifications of every physical component.
    void re_calculate_hcs();
    flumo_node& split_pipe(flumo_component& pipe, float location);
    void merge_pipes(flumo_component& pipe1, flumo_component& pipe2, int option);
    void merge_nodes(flumo_node& node1, flumo_node& node2);
    // The shortest route between two components of this model; a component that is not the model's own
    // (deleted, or of another model) is refused with std::invalid_argument "<name> does not exist in Flumo
    // model".
    std::vector<flumo_route_item> get_route(const flumo_component& start, const flumo_component& end);
    std::vector<flumo_route_item> get_route(const std::string& keyword);

    // ---------------------------------------------------------------------------------------------------
    // Opening and saving a case (storage/)
    // ---------------------------------------------------------------------------------------------------

    // Opens the case at case_path into this model (a new case when nothing is there). A model that holds
    // a case closes and empties it first. The flag has no effect.
    void initialize(std::string case_path, bool upgrade = false);
    // Reads all input of the open case again; the item structure is kept.
    void reload_input();
    // Writes the model into its case file, all or nothing: a failure leaves the file as it was.
    void save_model_input();
    // The stored text of a keyword list: keywords separated by one blank, each in double quotes when any
    // of them holds a blank or a NUL (but one that holds a double quote, which stays bare; when such a
    // keyword comes last and ends in a NUL, an empty quoted keyword follows it, which the reading drops).
    std::string keywords2_list(std::vector<std::string> keywords);
    // Upgrades a case made with older definitions than the installation's: keeps copies of the case's files
    // under "_old_version." names, remakes the case from the installation's template with every item (those
    // of obsolete types replaced by their successors), the diagram and the case's values, and saves it.
    // All or nothing: a failure leaves the case's file as it was and this model holding it. A case that is
    // current is only saved.
    void upgrade_model();

    // ---------------------------------------------------------------------------------------------------
    // Simulation and results (simulation/)
    // ---------------------------------------------------------------------------------------------------

    // A call made from within a run call, stop or finalisation of this model, a save or an upgrade (which
    // wait for the case's turn), a reset of the output pointer or a reading of the output (by a callback
    // of the interrupt check, such as a script's signal handler) that would save, run, stop, finalise,
    // reset the output pointer, reload the output, or make, open, upgrade or close a case is refused with
    // std::runtime_error "A run of this model is going on; cannot ... from within it." ("A save ...", "An
    // upgrade ...", "A reading of this model's output ..."). Edits of items stay allowed: a save takes what
    // it writes only once its turn has come, and a reading walks the items it took before it started.
    //
    // In a process forked from the one that opened the case, the model is a copy: the runs, stop,
    // finalisation and reset of the output pointer, and the save, new case and upgrade, are refused with
    // std::runtime_error "Process <child> is a fork of process <parent>, which opened this model's case:
    // cannot ... with the copy of the model that the fork made. ...", and closing or destroying the copy
    // leaves the parent's run, claim and hold alone.
    void run_steady();
    void run_unsteady(bool run_async = false);
    void finalize_unsteady();
    bool is_simulation_running() const;
    // Asks a background transient run to stop and waits for it; a simulator that has not ended within the
    // grace period is terminated (and the stop fails), so that no writer of the case files stays behind.
    // An interrupt (simulation/flumo_interrupt.h) ends the wait and the simulator at once and passes on.
    void stop_simulation();
    // How long a transient simulator asked to stop may take to end itself (30 s unless set; 0 to a day).
    void set_stop_grace_period(double seconds);
    // {status, progress}: status -1 while a background run goes on, else the exit code of the last one
    // (0 without one); progress the output times written against those of the whole run, 0 to 1.
    std::pair<int, float> get_simulation_progress();
    int get_num_time_steps();
    void resume_unsteady_until(float end_time);
    void reset_hxo_pointer();
    void run_parameter_script();
    void reload_output();
    void read_component_output(flumo_component& component);
    void read_node_output(flumo_node& node);
    void read_prop_output(flumo_property& property);
    void load_steady_messages();
    void load_unsteady_messages();
    std::vector<float> get_time_steps() const;
    bool is_valid_output_file() const;
    void clear_messages();

private:
    friend struct flumo_model_testing; // tests reach the private steps through it

    using node_map = flumo_item_map<flumo_node>;

    // ---------------------------------------------------------------------------------------------------
    // Core, keys and modification state (model/)
    // ---------------------------------------------------------------------------------------------------

    // What the construction does when the case path names nothing: makes a new case there, as the public
    // constructor does, or fails as opening a missing container file does (the upgrade opens the copy it
    // made of the old case, and must not carry over an empty case in its place).
    enum class case_opening { open_or_make, existing_only };
    flumo_model(case_opening opening, const std::string& case_path, const std::string& program_dir);

    // True when the complete name is taken by another item than the one with key `key`: by any item of the
    // name indexes, where a control component or signal line with that key does not count.
    bool check_name(const std::string& complete_name, const std::string& key);
    bool check_name(const std::string& complete_name);
    // Ceilings of the numbers in use, for drawing keys and default names without a look at the maps: no
    // key of the item maps and no complete name of the name indexes ends in a number above its ceiling
    // (a text without a final number counts as taken). Counted from the maps when first asked after they
    // were emptied, and raised at every entry since; an item leaving the maps leaves them as they are.
    void count_numbers_in_use();
    // Marks an item the model entered into its maps under `key` as its own and links it to the change
    // journal, and counts the key.
    void hold_item(flumo_item& item, const std::string& key);
    // The name index of the component's kind.
    flumo_name_index<flumo_component>& names_of(const flumo_component& component);
    // Enters an item of the maps into its name index under its complete name, and counts it; an item whose
    // name another holds already (read so from a case) is filed among the name's holders.
    void index_name(flumo_component& component);
    void index_name(flumo_node& node);
    void index_name(flumo_sig_line& line);
    // Gives an item of the maps the name (refused as set_name refuses it, before anything changes) and moves
    // its filing in its name index from its old complete name to its new one. The caller has checked that
    // the name is free where it must be.
    void give_name(flumo_component& component, std::string name);
    void give_name(flumo_node& node, std::string name);
    void give_name(flumo_sig_line& line, std::string name);
    // Refuses a name that begins or ends with a blank or a NUL: the case file pads its name fields with
    // both and drops them at the end when it is read, so such a name would come back as another, perhaps as
    // one that another item holds; and one with a blank in front stands in its complete name as a second
    // blank after the prefix, which no reader tells from one.
    static void refuse_padded_name(const std::string& name);
    // The signal line of that complete name: through its index, then by a search for a line renamed
    // through its own setter; null when none has it.
    flumo_sig_line* find_sig_line(const std::string& complete_name);
    // Asks the processor for the slot of the name index at which index_name will look for the item's
    // complete name: a reader of many items asks as soon as an item has its name and files it after its
    // other fields, instead of waiting on memory at every filing of a large index.
    void fetch_name_slot(const flumo_component& component) const;
    void fetch_name_slot(const flumo_node& node) const;
    bool item_key_may_be_taken(std::string_view key);
    bool indexed_name_may_be_taken(std::string_view complete_name);
    // Draws the next key of the letter that the item map does not hold; raises the key counter.
    template <typename Map>
    std::string draw_item_key(const Map& map, char letter);
    // Draws the next free key of the letter against a map keyed by key text; raises the counter.
    // (Defined below the class: storage draws table keys with it too.)
    template <typename Map>
    static std::string get_unique_map_key(const Map& map, char letter, int& counter);
    // The same against a list of key texts.
    std::string get_unique_key(const std::vector<std::string>& keys, char letter, int& counter);
    static int get_key_index_array(const std::vector<std::string>& keys, std::string_view key);
    static std::vector<int> get_key_indices_array(const std::vector<std::string>& keys, std::string_view key);
    // Clears the modified flags of every item that may hold one (see items_to_look_at) and starts the change
    // journal afresh.
    void reset_modified();
    // reset_modified, calling after_physical(component) for each physical component once every other item's
    // flags and its own are clear, when it walks every item; false when it walked only the journal's items.
    template <typename Visit>
    bool reset_modified_walking(Visit&& after_physical);
    bool glob_var_modified() const;
    // The global variable as the case file holds it, in a text compared only: its value, or its table's
    // column keys and data. A table written through a pointer into it shows here though no flag is set, and
    // a save writes it (stored_globals).
    static std::string stored_form(const flumo_property& variable);
    // Whether the global variable may differ from what the case file holds: it is marked modified, or its
    // stored_form differs.
    bool global_changed(const std::string& name, const flumo_property& variable) const;
    // True when the global variables, modes/options or units differ from what the case file holds, so a
    // simulator run must save first even when is_modified() is false.
    bool general_items_changed() const;
    // Empties everything that belongs to the case held (items, indexes, tables, output, per-case lists and
    // counters, the drawn lines, the text boxes unless kept), for opening another case into this model.
    void clear_case_state(bool keep_text_boxes);
    // Records what the case file holds of the general items, after reading or saving them.
    void remember_stored_general_items();
    // Drops the loaded output and every property's pointers into it.
    void clear_output_cache();

    // ---------------------------------------------------------------------------------------------------
    // The change journal (model/flumo_model_journal.cpp)
    // ---------------------------------------------------------------------------------------------------

    // The items that may have changed since the last save, each once, by kind; pointers into the maps.
    struct changed_items {
        std::vector<flumo_component*> physical;
        std::vector<flumo_component*> control;
        std::vector<flumo_node*> nodes;
        std::vector<flumo_sig_line*> signal_lines;
        bool every_item = false; // the journal was incomplete: the lists hold every item of the model
        std::size_t entries = 0; // the journal's entries the lists were made from
    };
    // The items the journal names, or every item while the journal cannot be trusted (it links another
    // number of items than the maps hold, or was never started). While a save runs, the items it found when
    // it started (see items_of_save).
    changed_items items_to_look_at();
    // Adds the items that the journal's entries from `first` on name, keeping each once.
    void add_journal_items(changed_items& items, std::size_t first);
    bool journal_is_complete() const;
    // The item of the model that a journal entry names, or null.
    flumo_item* journal_item(const flumo_change_journal::entry& entry);
    const flumo_item* journal_item(const flumo_change_journal::entry& entry) const;
    // After the input was read and the physical components calculated with the global values in
    // calc_globals (none when no component was): which calculations the next save must look at.
    void note_calculations_read();
    // The same for one component, into calc_pending.
    void note_calculation_read(const flumo_component& component);
    // As reading the input ends: reset_modified, then note_calculations_read; where both walk every physical
    // component, as after an opening, one walk does both.
    void reset_after_reading();
    // Enters in the journal the components whose calculation changed what the reading gave them
    // (changed_by_reading), once the journal's fresh period has begun, so that the next save writes them.
    void note_changes_of_reading();
    // Marks a signal line the model entered into its map under `key` as its own and links it to the change
    // journal (hold_item does the same for the other items).
    void hold_sig_line(flumo_sig_line& line, const std::string& key);
    // What a reading of the input again leaves as it is (names, keywords, disused flags, positions, links,
    // items added or deleted since the last save), kept across the reading (see reload_input): the items
    // the journal names, each with whether its own fields (not its properties) are marked modified.
    struct kept_changes {
        std::vector<std::pair<flumo_change_journal::entry, bool>> items;
        bool every_item = false; // the journal could not be trusted before the reading, nor after it
    };
    kept_changes changes_to_keep();
    // Names the kept items in the journal again, so that the next save writes them, and marks modified
    // again those whose own fields were.
    void keep_changes(const kept_changes& kept);

    // ---------------------------------------------------------------------------------------------------
    // Modes, options and units (model/)
    // ---------------------------------------------------------------------------------------------------

    int get_view_mask() const;
    void set_unit_factors();
    // Replaces the current units by a fixed unit group of the definitions and recomputes unit factors.
    void switch_to_unit_group(const std::string& group);

    // ---------------------------------------------------------------------------------------------------
    // New case (model/)
    // ---------------------------------------------------------------------------------------------------

    // keep_text_boxes: a new case keeps the text boxes the model holds and adds the template's; the upgrade
    // of a case takes the old case's boxes from its copy instead.
    void new_flumo_case(std::string case_path, bool keep_text_boxes);

    // ---------------------------------------------------------------------------------------------------
    // Adding items, connections, templates, routes (model/)
    // ---------------------------------------------------------------------------------------------------

    // Adds a signal line of the signal type at the position, linked to nothing; the connecting operations
    // link it at once (and delete it again when a link is refused).
    flumo_sig_line& add_sigline(std::string type, std::vector<float> position);
    // The steps of adding (model/flumo_model_add.cpp). An item is built in a cell of its map, outside the
    // map, and checked there before the model takes it in (the map, the name index, the journal, the
    // counts): until then the item goes on a refusal, so a refused addition changes nothing but the key
    // numbers it drew.
    template <typename Map>
    class placed_item;
    std::string default_item_name(const std::string& name_prefix, const std::string& key);
    placed_item<component_map> build_component(const std::string& type_name, std::vector<float> position);
    flumo_component& insert_component(placed_item<component_map>& placed);
    // The modes that taking in the first control component switches (insert_component), as they stand, and
    // putting them back, so that a change refused after it added one leaves the modes as they were.
    struct mode_state {
        float value = 0.0f;
        bool given = false;    // the mode has a value
        bool modified = false; // its modified flag
    };
    std::array<mode_state, 4> control_modes();
    void restore_control_modes(const std::array<mode_state, 4>& modes);
    // A copy of the source with its type, input data, keywords and a free name, not yet taken in.
    placed_item<component_map> build_component_copy(const flumo_component& source, std::vector<float> position);
    placed_item<node_map> build_node(const std::string& type_name, std::vector<float> position);
    flumo_node& insert_node(placed_item<node_map>& placed);
    // A name the caller asked for, refused when another item has it.
    void give_requested_name(flumo_item& item, const std::string& key, const std::string& name);
    // The name of a copy: the source's name, else it with "_0", "_1", ... when taken for the copy's key.
    std::string copy_name(const flumo_item& source, const flumo_item& copy, const std::string& key);
    // The steps of deleting (model/flumo_model_delete.cpp, model/flumo_model_diagram.cpp).
    void check_drawn_lines(const flumo_item& owner) const;
    // Deletes the lines at a point of one side of the component, which lets go of them all at once first.
    void delete_lines_at(flumo_component& component, int point, bool input_side);
    void delete_drawn_lines(flumo_item& owner);
    // Releases the node from the component at every point it holds it; the node keeps the component.
    void release_node(flumo_component& component, const flumo_node& node);
    // The node or signal line of that complete name, which owns the drawn lines of that name; or null.
    flumo_item* find_line_owner(const std::string& complete_name);
    void remove_diagram_line(const std::string& key);
    // The model's own item that the argument is, or null. An item is found by its key and only when it is
    // that very object: another model's item with the same key, a copy or an item a script made is not.
    flumo_component* own_component(const flumo_component& component);
    flumo_node* own_node(const flumo_node& node);
    flumo_sig_line* own_sig_line(const flumo_sig_line& line);
    flumo_node& connect_phys_comps(flumo_component& comp1, int con_point1, flumo_component& comp2, int con_point2);
    flumo_sig_line& connect_ctrl_comps(flumo_component& comp1, int con_point1, flumo_component& comp2,
                                       int con_point2);
    flumo_sig_line& connect_ctrl2phys_comps(flumo_component& comp1, int con_point1, flumo_component& comp2,
                                            int con_point2);
    flumo_item& connect_sensor(flumo_component& comp1, int con_point1, flumo_component& comp2, int con_point2);
    void connect_sensor(flumo_node& node, flumo_component& sensor);
    // A new signal line of the type from an output point of one component to an input point of another,
    // linked on both sides and drawn between them.
    flumo_sig_line& add_linked_sig_line(const std::string& type, flumo_component& from, int output_point,
                                        flumo_component& to, int input_point);
    // The owner's drawn lines take its complete name, by which saving finds their owner.
    void rename_diagram_lines(const flumo_item& owner);
    // Refuses a type change that could not carry the old component's name and links over to its
    // replacement, before anything moves.
    void check_component_retype(const flumo_component& old_comp, const flumo_component& new_comp);
    void move_physical_links(flumo_component& old_comp, flumo_component& new_comp);
    void move_control_links(flumo_component& old_comp, flumo_component& new_comp);
    // Sensor lines of the replaced component start at the replacement's point; their sensors measure it.
    void move_sensor_lines(const std::vector<flumo_sig_line*>& lines, flumo_component& new_comp, int point);
    // Moves the given sensor lines at an output point of one pipe to an output point of another pipe (or
    // of the same one); the other lines at that point stay.
    void move_pipe_sensor_lines(flumo_component& from, int from_point, const std::vector<flumo_sig_line*>& moving,
                                flumo_component& to, int to_point);
    // A copied signal line takes its source's key when this model does not use it.
    void take_source_key(flumo_sig_line& line, const flumo_sig_line& source);
    void calc_hsc(flumo_component& component);
    // re_calculate_hcs for a save: a component whose last calculation was handed what it holds now, with
    // the same global values, keeps the results that calculation stored, which it would store again.
    void re_calculate_changed_hcs();
    std::vector<flumo_route_item> get_flow_direction_along_route(std::vector<flumo_component*> route);
    // The route graph of the physical components, in the map's order, and the weight each gave it.
    FlumoGraph build_route_graph(std::vector<std::pair<const flumo_component*, double>>& weights);
    // True when the cached route graph no longer fits the components' lengths.
    bool route_weights_changed() const;

    // ---------------------------------------------------------------------------------------------------
    // Opening and saving: the fixed order and the stamps (storage/case_file.cpp)
    // ---------------------------------------------------------------------------------------------------

    // Reads the case at the path into this empty model (the steps of opening after the new-case test).
    void open_case(const std::string& case_path);
    std::string get_file_version(const std::string& executable);
    void load_flumo_version();
    std::tuple<bool, bool> check_flumo_version();
    // The save between its guards: frees deleted cells, writes every record and the stamps; true when
    // item cells were freed or added. Runs inside the save's transaction, which discards the file's
    // changes and restores the model's save bookkeeping when it throws.
    bool write_case(const std::string& steady_version);
    // Refuse, before anything is written, what a save could not store (texts too wide, too many units,
    // values an element cannot hold); check_records_writable does so for the records of every kind.
    void check_case_writable();
    void check_general_items_writable();
    void check_records_writable();
    // The save's transaction: what it changes in the model, and dropping the file's unflushed changes.
    flumo_save_state capture_save_state();
    void restore_save_state(const flumo_save_state& state);
    void discard_case_changes();
    // True when the case file holds another save mark or key counter than this model read or last wrote:
    // another model or program saved the case since. Opens the case file when it is closed.
    bool case_saved_since_read();
    // Writes what `write` writes into the case file outside a save (a resumed run's times, the reset output
    // pointer) as a save would: in the case's turn, after the save's tests, refused with `elsewhere` while
    // another model's run claims the case and with `replaced` or `saved_elsewhere` (formats of the case
    // path) when the file is not the one this model read or another model saved it since. It raises the
    // save mark, in the file and in this model, so that every other model that read the case before refuses
    // to save over the values written. All or nothing: a failure leaves the file as it was.
    void write_outside_save(std::string_view elsewhere, std::string_view replaced, std::string_view saved_elsewhere,
                            const std::function<void()>& write);

    // ---------------------------------------------------------------------------------------------------
    // Records of each kind (storage/): the record steps that opening and saving call in their fixed order
    // ---------------------------------------------------------------------------------------------------

    // Physical components: "H_COMPONENTS", "H_COM_SPEC_VAL", "H_OPE_SPEC_VAL".
    void read_physical_comp();
    void read_phys_component_input();
    // Refuses (std::runtime_error naming the component and the case file), before the input is read again,
    // a component the model read from the case whose record the case no longer holds: another model or
    // program saved the case since. Components added since the last save have no record and pass.
    void check_phys_records_held() const;
    bool save_new_phys_comp();
    // Writes every component the journal names whole: its record and its value cells and tables.
    void save_phys_comp_input();
    // Nodes: "H_NODES".
    void read_nodes();
    void read_phys_node_input();
    // Refuses, as check_phys_records_held does, a node the model read from the case whose record the case no
    // longer holds.
    void check_node_records_held() const;
    bool save_new_node();
    void save_node_input(flumo_node& node);
    // What save_node_input writes, for each of the nodes: in cell order, their records and value cells
    // written in runs.
    void save_nodes_input(std::vector<flumo_node*> nodes);
    // Signal lines: "SIGNAL_LINES".
    void read_signal_lines();
    // The same for signal lines, which a reading of the input again does not read but which the next save
    // would write into a cell that is no longer theirs.
    void check_sig_line_records_held() const;
    void save_new_sig_line(flumo_sig_line& line);
    void save_sig_line_input(flumo_sig_line& line);
    // Control components: "C_COMPONENTS".
    void read_control_comp();
    void read_ctrl_component_input();
    // The same for control components, which are read again from their record cells by number: the cell
    // must still hold the component's key, or the component would take the values of another.
    void check_ctrl_records_held() const;
    // The refusal of these checks: the item's record is gone from the case file.
    std::runtime_error record_gone(const flumo_item& item) const;
    void save_new_ctrl_comp(flumo_component& component);
    void save_ctrl_comp_input(flumo_component& component);
    // Tables and column chains: "TABLES", "NUMCOLUMNS", "CHARCOLUMNS".
    void load_table();
    void load_table_data(flumo_table_data* column, std::string& group, std::string& element);
    void read_table(flumo_table& table);
    void save_table(flumo_table& table);
    // save_table of the property's table, the property built first (the record writers ask first whether the
    // table has anything to write or release: see flumo_storage::stored_tables).
    void save_table_of(const flumo_slot_ref& property);
    std::string get_new_table_key(std::string description, flumo_table& table);
    std::vector<std::string> get_table_description(const std::string& key);
    // General items: unit system, view mask, global variables (storage/general_items.cpp).
    void read_general_items();
    void read_mode_and_options();
    void get_globvar_data();
    void save_unit_system();
    // Writes the case file's user unit lists: the units' names and, at the same positions, dimensions.
    void write_user_unit_lists(const flumo_unit_selection& units);
    void save_mode_and_options();
    void save_glob_vars();
    // Diagram: "LINES", "DIAGRAM".
    void load_lines_diagram_information();
    void load_diagram_text_boxes();
    void save_lines_diagram_information();
    void save_diagram_text_boxes();
    // Upgrade of an old case and of obsolete components (storage/case_upgrade.cpp,
    // storage/obsolete_conversion.cpp). upgrade_hxi upgrades the case when the installation's definitions
    // are newer than the case, saves it and answers true; it answers false and changes nothing otherwise.
    bool upgrade_hxi();
    // {year, month, day, hour, minute} of a "YYYY MMM DD HH:MM" text; the failures of std::string::substr
    // and std::stoi.
    std::vector<int> parse_date_time(std::string date_time);
    // Replaces every component and node of an obsolete type by one of its successor type, with its key,
    // name, values, texts, links and drawn lines.
    void upgrade_components();
    void convert_obsolete_component(const std::string& complete_name);
    void convert_obsolete_node(const std::string& complete_name);
    // What the copy of the old case's items leaves out, taken over from the old model: the items' texts
    // and places, the signal lines' names, the diagram, the global variables, modes, options and units.
    void carry_over_items(flumo_model& old);
    void carry_over_case_values(flumo_model& old);
    // Puts the saved upgrade in place of the case file it replaces (`replaced`, the file that a symbolic link
    // at the case path names) and this model back on the case path.
    void move_upgraded_case(const std::string& staged, const std::string& case_path, const std::string& replaced);
    // After a failed upgrade: the staged files go, and the model takes the untouched case back, reading it
    // again only when the new case had begun to replace its items (`items_replaced`).
    void abandon_upgrade(const std::string& staged, const std::string& case_path, bool items_replaced);
    // Runs the test hook of the upgrade, if one is set, before the named step.
    void upgrade_step(std::string_view step);

    // ---------------------------------------------------------------------------------------------------
    // Simulation and results (simulation/)
    // ---------------------------------------------------------------------------------------------------

    void reload_component_indices();
    void load_message(std::string group);
    void load_simulation_time_steps();
    // The reads of output behind the public ones, for a walk over several properties (an item's, a whole
    // reload's): the output times are read for the first property that needs them, unless `times_read`
    // says the walk read them already, and kept for the rest. So the rows of one walk all have the length
    // of the times the model shows, even when a run elsewhere adds output times meanwhile, and a walk
    // costs one look at the file's count rather than one for every property.
    void read_prop_output_with_times(flumo_property& property, bool& times_read);
    void read_component_output_with_times(flumo_component& component, bool& times_read);
    void read_node_output_with_times(flumo_node& node, bool& times_read);
    // One reading of the output (a reload, a run's results, an item's or a property's output, messages):
    // everything it reads comes from one state of the file, or it fails. It reads in one read span while
    // that stays short; a long one lets the span go between two blocks (between_output_blocks), asks the
    // interrupt check there and takes another span, and then fails with the rewrite text, at the next block
    // or at its end, when the file changed between two of its spans. A reading that fails so drops the
    // whole loaded output, which may hold what it read; the messages it read reach their items only once it
    // ended whole. A reading within a reading is part of it.
    struct output_message {
        flumo_item* item;
        std::string text;
        char letter;
        float time;
    };
    struct output_pass {
        std::optional<zunto_read_snapshot> span;      // the read span held, while the reading reads
        std::chrono::steady_clock::time_point span_began;
        std::optional<long long> mark;                // the file's read mark once the first span ended
        std::vector<output_message> messages;         // read, for their items at the reading's end
    };
    void in_one_output_state(const std::function<void()>& reads);
    // Between two blocks of a reading: once its span has been held for long, the span is let go, the
    // interrupt check asked and another span taken.
    void between_output_blocks();
    void begin_output_span(output_pass& pass);
    void end_output_span(output_pass& pass);
    // Opens the output file for reading when it is closed (a run or a failed run leaves it closed), after
    // setting back what a writer killed part-way through a flush left beside it.
    void open_output_file();
    // Closes the output file when the path no longer names the file the model has open (a run by another
    // model put a new output in its place) or when that is not known, so that the next opening reads the
    // file at the path; a handle it keeps, it readies for reading by setting back what a writer of the file
    // killed part-way through a flush left beside it.
    void let_replaced_output_go();
    // Points one output property into the loaded arrays of its output code; a property whose rows lie
    // outside them is left without output.
    void point_property(flumo_property& property, flumo_output_data& data);
    // The steps the runs share.
    void validate_for_run(std::string_view not_connected, std::string_view input_missing);
    // Reads an element of "STATUS", opening the case file when a run left it closed.
    int read_status(const char* element);
    // Writes one integer of the status handshake into cell 1 of "STATUS" and commits it. The handshake
    // between a model and its simulators is no save: it leaves the save mark as it is, so that a run makes
    // no model stale, its own included.
    void write_status(const char* element, int value);
    void close_case_files();
    // Before a simulator starts: the items' messages cleared, what changed saved, both files closed.
    void prepare_run();
    // Starts a simulator of the program directory on the case; its failures as flumo_simulator_error.
    flumo_process start_simulator(const char* name, bool detached);
    // Claims the case for a run of this model (see run_lock), waiting for a save of it to end; refuses
    // with `elsewhere` when another model's run claims it, and when the file is not the one this model read
    // or another model saved it since: the simulator would compute what this model does not hold.
    void claim_case(std::string_view elsewhere);
    // Runs `body` under the claim on the case: claims it first unless a run call of this model already
    // does (the steady run before a transient one), and lets it go afterwards unless a background run
    // started that has not been taken in. Before it claims, it refuses an output file whose name leaves the
    // simulator no room in its folder for the files it makes beside it.
    void run_claimed(std::string_view elsewhere, const std::function<void()>& body);
    // Refuses with `elsewhere` when another model's run claims the case file at the path.
    void check_not_claimed(const std::string& path, std::string_view elsewhere);
    // Refuses with std::runtime_error, naming the work going on and `call` (what the refused call would
    // do: "save model input", say), while work of this model goes on (work_going).
    void refuse_within_own_work(std::string_view call) const;
    // This model is the copy that a fork made of a model whose case another process opened (see
    // case_opener).
    bool forked_copy() const;
    // Refuses with std::runtime_error, naming both processes and `call`, a call that needs the case's claim
    // in such a copy.
    void refuse_in_forked_copy(std::string_view call) const;
    // The public close and opening without their refusal within work of this model: the upgrade closes the
    // case and, when it fails, opens it again.
    void let_case_go();
    void open_or_make_case(std::string case_path);
    // The public runs, stop, finalisation, save and reload of the output without their refusal within a
    // run call of this model: what such a call does itself (the steady run and the save before a transient
    // run, say) goes through these.
    void steady_run();
    void unsteady_run(bool run_async);
    void finalize_run();
    void stop_run();
    void save_input();
    // The output of every item, and the messages of `message_group` when one is named, in one reading.
    void load_output(const char* message_group = nullptr);
    // The bodies of run_unsteady and resume_unsteady_until, under the claim on the case.
    void start_unsteady(bool run_async);
    void resume_claimed(float end_time);
    // The output file is there and holds at least the steady state.
    bool holds_steady_output();
    // Fails with the first error message of the steady run, by item.
    [[noreturn]] void report_steady_error();
    // Fails once when a background run ended with an exit code other than 0 that no caller has seen yet.
    void report_background_result();
    // Ends the background run's simulator (asked to terminate, killed after a grace) and takes the run as
    // over. An interrupt cuts the grace short and passes.
    void end_background_run();
    // A background run that ended without finalize_unsteady: its result counts as reported, and the
    // claim on the case goes.
    void take_run_as_over();

    // ===================================================================================================
    // Data. Fixed texts and identity.
    // ===================================================================================================

    std::string unreferenced_key;   // "Unrefrnc": the key text of a missing cell or an unconnected point
    std::string object_name;        // "FlumoModel Object"
    std::uint64_t hash;             // object tag: FNV-1a of object_name

    // The installation and the case's files.
    std::string flumobin;                    // program directory, always ending in '/'
    std::unique_ptr<flumo_def> definitions;  // type definitions of the program directory; owned
    zunto_file case_file;                    // the case file (".hxi"); its file name is the case path
    zunto_file output_file;                  // the output file beside it (".hxo"); read only by this system
    // The device and inode of the file output_file has open; none when not known (the path named another
    // file after the opening than before it).
    std::optional<std::pair<std::uint64_t, std::uint64_t>> output_opened_from;
    bool loaded = false;                     // a case has been read in; storage saves nothing before
    bool modified = false;                   // the model's own modified flag (items keep their own)
    bool new_case = false;                   // made by new_flumo_case: every save writes all global variables
    version_info model_version{"0.0.0"};     // version of the simulator that last saved the case

    // The items that changed since the last save. Declared before the items, so that it outlives every item
    // linked to it.
    flumo_change_journal journal;
    // Physical components whose last calculation a save would not take as current (never calculated since
    // the case was read, failed, or changed its own inputs): each save looks at them besides the changed
    // ones. Key numbers.
    std::vector<int> calc_pending;
    // The global values every physical component outside the journal and calc_pending was last calculated
    // with; none when unknown (then a save looks at every component).
    std::optional<std::vector<float>> calc_globals;
    // Physical components whose calculation while the input was read changed what the file gave them (a
    // length derived from a profile, an element count): the end of the reading enters them in the journal, so
    // that the next save writes what the model shows (see note_changes_of_reading). Key numbers.
    std::vector<int> changed_by_reading;
    // While a save runs: the items it looks at, found once for its checks, calculation, rollback state and
    // writers. What the save itself changes in them (cells, keys, calculated values) makes no item new or
    // modified, so the list stays right until the flag reset, which takes the items the journal entered
    // since as well.
    std::optional<changed_items> items_of_save;

    // Items, by item key. Pointers into these maps stay valid while the item stays in its map.
    component_map phys_components;                                   // physical components
    component_map ctrl_components;                                   // control components
    node_map nodes;                                                  // nodes
    std::unordered_map<std::string, flumo_sig_line> sig_lines;       // signal lines
    std::unordered_map<std::string, flumo_diagram_lines> diagram_lines; // drawn lines of nodes and signal lines
    std::unordered_map<std::string, diagram_text> text_boxes;        // text boxes of the diagram
    // Name indexes: every item of the four maps above under its complete name, and nothing else.
    flumo_name_index<flumo_component> phys_comp_names; // non-owning, into phys_components
    flumo_name_index<flumo_component> ctrl_comp_names; // non-owning, into ctrl_components
    flumo_name_index<flumo_node> node_names;           // non-owning, into nodes
    flumo_name_index<flumo_sig_line> sig_line_names;   // non-owning, into sig_lines
    bool numbers_counted = false; // the two ceilings below hold for the maps as they are
    long long key_ceiling = -1;   // no key of the item maps ends in a higher number
    long long name_ceiling = -1;  // no complete name of the name indexes ends in a higher number
    int num_phys_comps = 0;   // physical components; storage writes it as the group's size
    int num_ctrl_comps = 0;   // control components
    int num_nodes = 0;        // nodes
    int num_sig_lines = 0;    // signal lines read or added (lines dropped while reading still count)
    bool dropped_line = false; // a signal line of the case was dropped while reading (its component is gone)
    // Node types in the order in which one is chosen for a connection point.
    std::array<std::string, 5> node_types{"Hydraulic node", "Heat node", "Zazuzor node", "Gas node",
                                          "Multi-slurry node"};

    // Items and drawn records deleted while the model lives. Their memory is kept, not freed, so that a
    // reference a script still holds never points at freed memory; they are linked to nothing, counted
    // nowhere and found by no lookup. They go with the model, before the maps whose cells they hold.
    std::vector<component_map::node_type> parked_components;
    std::vector<node_map::node_type> parked_nodes;
    std::vector<std::unordered_map<std::string, flumo_sig_line>::node_type> parked_sig_lines;
    std::vector<std::unordered_map<std::string, flumo_diagram_lines>::node_type> parked_diagram_lines;
    std::vector<std::unordered_map<std::string, diagram_text>::node_type> parked_text_boxes;

    // Keys. Every key drawn raises the counter first; a save stores counter + 1 as "Next_seq_nr".
    int key_counter = 0;
    // "Next_seq_nr" as the case file held it when this model last read or wrote it. A save stores more than
    // the value it read, so a save that finds another value there knows that someone else saved since.
    int stored_next_key = 0;
    // The case file's save mark when this model last read or wrote it (storage raises it at every save and
    // at every write outside a save), so that a save or run that finds another mark knows that someone else
    // saved since, drawing keys or not.
    int stored_save_mark = 0;
    // Key numbers of items deleted since the last save; the save frees their cells.
    std::vector<int> deleted_node_keys;
    std::vector<int> deleted_ctrl_keys;
    std::vector<int> deleted_phys_keys;
    std::vector<int> deleted_sig_line_keys;

    // Species.
    int number_of_species = 0; // "Multi species supplier tank" components; components point at it
    int max_species = 0;       // the largest allowed number_of_species, from the definitions
    int composition_rows = 0;  // output rows of one species, counted while physical components are read

    // The items an opening has just made from their records, by record cell (null: a free cell), for the
    // reading of their input later in the same opening, which then finds each item's cell without walking
    // the maps' scattered items. Taken by that reading; emptied when the opening ends, however it ends.
    struct items_by_cell {
        struct node_read {
            flumo_node* node;
            int number; // of its key
        };
        std::vector<node_read> nodes;
        std::vector<flumo_component*> physical;
    };
    items_by_cell just_read;

    // Case-wide values: global variables by display name, modes/options by name.
    std::unordered_map<std::string, flumo_property> global_variables;
    std::unordered_map<std::string, flumo_property> modes_and_options;

    // Units.
    flumo_unit_table unit_table;      // dimension -> (unit name -> factor), copied from the definitions
    flumo_unit_selection current_units; // dimension -> unit name in use
    flumo_unit_factor_cache unit_factors; // the factors of each type's properties for current_units
    std::string unit_group;           // "UNIT_GROUP_SI", "_UK", "_US", "_HX" or "UNIT_GROUP_USER"
    // What the case file holds of the general items, to tell whether a run must save first.
    int stored_view_mask = 0;
    std::string stored_unit_group;
    flumo_unit_selection stored_units;
    // Of each global variable, its stored_form as last read or saved, by display name.
    std::unordered_map<std::string, std::string> stored_globals;

    // Table cells, in the order T ("TABLES"), N ("NUMCOLUMNS"), S ("CHARCOLUMNS").
    std::array<bool, 3> table_loaded{false, false, false}; // the index holds the cells of that group
    std::array<int, 3> table_cell_count{0, 0, 0};          // cells of that group; new cells are drawn from it
    std::unordered_map<std::string, flumo_table_cell> table_index; // cell key -> its cell

    // Output of the simulators.
    int num_time_steps = 0;                                              // output time steps loaded
    std::vector<float> time_steps;                                       // the output times
    std::unordered_map<std::string, flumo_output_data> output_cache;     // loaded output by output code
    std::unordered_map<std::string, std::vector<int>> output_indices;    // first rows by output code
    std::vector<std::vector<float>> spare_output_rows; // rows of the output let go, used again while reloading

    // Routes and the background simulation.
    FlumoGraph route_graph;  // cached route graph, rebuilt when the network changed
    // The edge weight each physical component gave the cached route graph, in the map's order: a length
    // changed since makes the next route build the graph again. The pointers are compared, never followed.
    std::vector<std::pair<const flumo_component*, double>> route_weights;
    // flumo_property::value_changes() when the weights were last found current; while it stays so, no
    // length can have changed and the weights need no look.
    std::uint64_t route_values_seen = 0;
    // Set by every change of the items, links or names the route graph is built from; the graph is built
    // again before the next route when it is set.
    bool route_graph_stale = true;
    // The process that opened the case this model holds (getpid() there), 0 before any. A fork copies the
    // model into a process that shares the case's locks with it and whose background run is not its own:
    // there the copy lets go of nothing but its copies of the descriptors, and refuses whatever needs the
    // case's claim, until it opens a case of its own.
    pid_t case_opener = 0;
    flumo_process process;   // the last transient run started without waiting; kept after it ended
    bool run_result_reported = true; // the exit status of that run has reached the caller (finalize, stop, close)
    // The claim on the case while a run call of this model goes on, and after it while its background
    // run's end has not been taken in (finalize, stop, close), so that no other model replaces the output
    // before this one has read it.
    flumo_run_lock run_lock;
    bool run_call_claims = false; // a run call holds run_lock; the runs it calls leave the claim to it
    // The work of this model going on, during which the interrupt check may run a script's signal handler
    // (or another callback) that calls the model again: a run call, a stop or a finalisation of its run; a
    // save or a write of the output pointer, whose wait for the case's turn asks the check; an upgrade; a
    // reading of the output, which asks it before it reads and between the blocks of a long one. What
    // reenters the model meanwhile refuses to save, run, finalise, reload the output or replace or close the
    // case: it would delete or replace the files the simulator works on, let the run's claim go, make the
    // save write another case than the one it was asked to save, or close the file a reading reads.
    enum class own_work { none, run, save, upgrade, output_reading };
    own_work work_going = own_work::none;
    // Marks `work` as going on for as long as it lives and then puts back what went on before; work within
    // other work of the model (the reading of a run's output, say) leaves the outer work named.
    class doing_own_work {
    public:
        doing_own_work(flumo_model& model, own_work work) : model(model), before(model.work_going)
        {
            if (before == own_work::none)
                model.work_going = work;
        }
        doing_own_work(const doing_own_work&) = delete;
        doing_own_work& operator=(const doing_own_work&) = delete;
        ~doing_own_work() { model.work_going = before; }

    private:
        flumo_model& model;
        own_work before;
    };
    std::chrono::milliseconds stop_grace_period{30000}; // how long a stopped transient simulator may take to end
    output_pass* output_pass_going = nullptr; // the reading of the output going on, which a reading within joins
    // How long a reading of the output holds one read span before it lets it go between two blocks; none:
    // simulation_layout's. Tests set a shorter one.
    std::optional<std::chrono::nanoseconds> output_span_limit;

    // Tests make a step of the upgrade fail by throwing from this hook, which the upgrade calls with the
    // step's name before the step runs. Empty unless a test set it.
    std::function<void(std::string_view step)> upgrade_step_hook;
};

// The key of an item, a value cell or a table cell: the letter and the number in at least seven digits.
// Refuses a number the eight-character key elements of the case file cannot hold.
// The number is wide so that a counter at the largest integer is refused rather than wrapped.
std::string flumo_make_key(char letter, long long number);

template <typename Map>
std::string flumo_model::get_unique_map_key(const Map& map, char letter, int& counter)
{
    std::string key;
    long long number = counter;
    do {
        key = flumo_make_key(letter, ++number);
    } while (map.find(key) != map.end());
    counter = static_cast<int>(number); // flumo_make_key refused every number above 9999999
    return key;
}

// An item that an addition makes for a map, built where it will stay but outside the map: kept, it goes into
// the map without being moved; otherwise it goes with this. A refused addition so leaves the map as it was,
// its order of iteration too. Nothing but this may point at the item before it is kept.
template <typename Map>
class flumo_model::placed_item {
public:
    // An item made of the arguments, for a key the map does not hold (keep() refuses one it holds).
    template <typename... Args>
    static placed_item make(Map& map, const std::string& key, Args&&... args)
    {
        return placed_item(map, map.make_node(key, std::forward<Args>(args)...));
    }

    typename Map::mapped_type& item() const { return node.mapped(); }
    const std::string& key() const { return node.key(); }
    // Gives the item another key that the map does not hold.
    void change_key(std::string key)
    {
        refuse_taken(*map, key);
        node.key() = std::move(key);
    }
    // The model holds the item from now on, under its key.
    typename Map::value_type& keep()
    {
        const auto placed = map->insert(std::move(node));
        if (!placed.inserted)
            throw std::logic_error("an item's key is taken"); // the refused item goes with `placed`
        return *placed.position;
    }

private:
    placed_item(Map& map, typename Map::node_type node) : map(&map), node(std::move(node)) {}
    static void refuse_taken(const Map& map, const std::string& key)
    {
        if (map.count(key) != 0)
            throw std::logic_error("an item's key is taken"); // a drawn key is free
    }

    Map* map;
    typename Map::node_type node; // the item until kept; empty after
};

// Makes a new case at case_path (replacing any case there) and returns its model, which the caller owns.
flumo_model* create_new_flumo_case(std::string case_path, std::string program_dir);

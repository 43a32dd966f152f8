// The network component: a physical component (pipe, pump, valve, ...) or a control component (sensor,
// controller, ...), with its type data, channels, connections and the data side of the component
// calculation.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "items/flumo_component_links.h"
#include "items/flumo_item.h"
#include "items/flumo_object_tag.h"

class flumo_def;
class flumo_node;
class flumo_sig_line;

// What the component-calculation library reads of a component's tables, one entry per input
// specification slot. The pointers point into the component's own float columns: they stay valid while
// those columns are not changed and the component lives.
struct table_data {
    std::vector<float*> first_column;  // per slot: the floats of a table's first column, or null
    std::vector<float*> second_column; // per slot: the floats of a two-column table's second column, or null
    std::vector<int> column_lengths;   // per slot: the number of floats behind the pointer, else 0
    int num_slots = 0;                 // common plus operational specifications
};

// Ownership. A component owns its properties. `def` points at the model's definitions; the connection
// maps point at nodes and signal lines of the model. None of these pointers is owned: the model keeps
// them valid and releases the links (through the operations below) before it removes an item. Copies
// point at the same nodes and lines as their source.
//
// Numbering: hydraulic connection points are 1 to get_number_of_connnect_points(); the control
// connection point of a physical component is that number plus 1; input and output channels of a
// control component are numbered from 1.
class flumo_component : public flumo_item {
public:
    static const std::string _object_name; // "FlumoComponent Object"

    flumo_component(int key, std::string class_name, std::string class_sort_key, std::string name_prefix,
                    std::string name, flumo_type kind, std::string physcomp_type, std::string type_name,
                    flumo_def* def);
    // For the component prototypes of the definitions (key -999).
    flumo_component(std::string class_sort_key, std::string name_prefix, flumo_type kind,
                    std::string physcomp_type, int num_common_specs, int num_oper_specs, int num_hcs,
                    int number_of_connect_points, bool controlable, std::vector<std::string> core_quants,
                    std::unordered_map<std::string, flumo_property> properties, std::string ctrl_input_type,
                    std::string type_name, std::string default_mask, std::string convert2component,
                    flumo_def* def);
    // Always throws: a component needs its type.
    flumo_component();
    flumo_component(const flumo_component& other) = default;
    flumo_component(flumo_component&& other) noexcept = default;
    flumo_component& operator=(const flumo_component& other) = default;
    flumo_component& operator=(flumo_component&& other) noexcept = default;
    ~flumo_component() override;

    std::uint64_t flm_get_hash() const { return flumo_object_tag("FlumoComponent Object"); }

    // Type data.
    std::string get_physcomp_type() const { return type->physcomp_type; }
    void set_physcomp_type(std::string value) { set_type_text(&flumo_type_texts::physcomp_type, std::move(value)); }
    int get_num_common_specs() const { return num_common_specs; }
    int get_num_oper_specs() const { return num_oper_specs; }
    int get_num_hcs() const { return num_hcs; }
    int get_number_of_connnect_points() const { return number_of_connect_points; }
    int get_num_input_channels() const { return num_input_channels; }
    int get_num_output_channels() const { return num_output_channels; }
    bool is_controlable() const { return controlable; }
    int get_comp_num() const { return comp_num; }
    void set_comp_num(int value)
    {
        comp_num = value;
        note_change();
    }
    float get_angle() const { return angle; }
    void set_angle(float value);
    bool get_is_flipped() const { return is_flipped; }
    // Not a change that marks the component modified; a save writes it all the same.
    void set_flipped(bool value)
    {
        is_flipped = value;
        note_change();
    }
    std::string get_ctrl_input_type() const { return type->ctrl_input_type; }
    void set_ctrl_input_type(std::string value) { set_type_text(&flumo_type_texts::ctrl_input_type, std::move(value)); }
    void set_max_input_channels(std::vector<int> value)
    {
        set_type_text(&flumo_type_texts::max_input_channels, std::move(value));
    }
    void set_min_input_channels(std::vector<int> value)
    {
        set_type_text(&flumo_type_texts::min_input_channels, std::move(value));
    }
    void set_input_channel_type(std::vector<std::string> value)
    {
        set_type_text(&flumo_type_texts::input_channel_type, std::move(value));
    }
    void set_output_channel_type(std::vector<std::string> value)
    {
        set_type_text(&flumo_type_texts::output_channel_type, std::move(value));
    }
    std::string get_hcs_error() const { return rare.get() == nullptr ? std::string() : rare.get()->hcs_error; }
    void set_hcs_error(std::string value);
    bool has_hcs_error() const { return rare.get() != nullptr && !rare.get()->hcs_error.empty(); }
    int get_num_elements() const { return num_elements; }
    bool is_pipe() const;
    // Number of calculated-specification properties, counted in the property map.
    int get_number_hsc() const;

    // Channels, 1-based; a channel outside the component's channels is refused with std::invalid_argument.
    int get_max_input_channels(int channel) const;
    int get_min_input_channels(int channel) const;
    std::string get_input_channel_type(int channel) const;
    std::string get_output_channel_type(int channel) const;

    // Core quantity of a 1-based connection point; empty for a component without core quantities.
    std::string get_core_quants(int point) const;

    // Connections. Each operation records or removes this component's side of a link only.
    void connect(flumo_node& node, int point);
    void connect(flumo_sig_line& line, int point, bool input_side);
    void disconnect(flumo_node& node);
    void disconnect(flumo_sig_line& line);
    void disconnect(int point);
    void disconnect(int point, bool input_side);
    int get_connect_point(const flumo_item& item) const;
    flumo_node& get_connected_node(int point) const;
    std::vector<flumo_node*> get_connected_nodes() const;
    // Every registered link with its point, whatever the point, in point order: what the model releases
    // before it removes this component or the item at the other end.
    std::vector<std::pair<int, flumo_node*>> get_node_links() const;
    std::vector<std::pair<int, flumo_sig_line*>> get_sig_line_links(bool input_side) const;
    std::vector<flumo_sig_line*> get_connected_sigline(int point, bool input_side) const;
    bool is_node_connected(int point) const;
    bool is_sigline_connected(int point, bool input_side) const;
    bool has_valid_connections() const;
    std::vector<int> get_unconnected_connection_points() const;
    // The sensor's unconnected points, under the name the connectivity check uses.
    std::vector<int> check_connectivity_sensor() const;

    // Data side of the component calculation; values are the properties' stored values (no unit factor).
    std::vector<float> get_his_values() const;
    std::vector<float> get_height_nodes() const;
    // The pointers may be kept and written through: the component is looked at by every later save.
    table_data get_table_data();
    void set_hsc_results(std::vector<float> results);
    void set_length_from_hsc(std::vector<float> input_values);
    // What a calculation may change of what a save writes: the length (given or not, and its value) and the
    // element count; the tables it was handed are seen by the calculation itself (see calc_changed).
    struct stored_by_calc {
        bool length_given = false;
        float length = 0;
        int elements = 0;
    };
    stored_by_calc what_calc_may_change();
    // Whether the last calculation, with what followed it, changed what a save writes against `before`:
    // the length, the element count, or a table it made even or the library wrote into.
    bool calc_changed(const stored_by_calc& before);
    // Asks the processor for what a check of the last calculation (see flumo_component_dll::is_calc_current)
    // reads of the nodes the component stands on now: a walk over many components asks it for the next one
    // while it checks this one.
    void fetch_calc_check() const;

    // Pipes.
    void set_material_name(std::string value) override;
    // A count outside 0 to flumo_max_pipe_elements is refused with std::invalid_argument before anything
    // changes; so is such a "Pipe element count" among the results of set_hsc_results.
    void set_num_elements(int count);
    float get_area();
    void fill_profile_table();
    void change_profile_tab(std::string geometry_input, std::vector<float> global_values);

    // Sensors and dependent properties.
    void fill_sensor_list(const flumo_component& measured, int point);
    void fill_sensor_list(const flumo_node& measured);
    void set_related_property_pointers();

private:
    friend class flumo_component_dll; // records what a calculation was handed, and asks again before the next

    // What the last calculation of this component was handed, so that a save can tell a calculation that
    // would only give the same results again from one that must run. Copies start without one: a copy
    // reports its changes to a map of its own.
    struct calc_record {
        // One column of a table property as the calculation saw it.
        struct column {
            const flumo_table_data* data; // into this component's tables; followed only while nothing changed
            char table_type;
            int index;
            int col_num;
            std::vector<float> floats;
        };
        calc_record() = default;
        calc_record(const calc_record&) {}
        calc_record& operator=(const calc_record&)
        {
            valid = false;
            return *this;
        }
        ~calc_record() = default;

        bool valid = false;        // the record describes the last calculation, which changed none of its inputs
        std::uint64_t changes = 0; // the properties' stamp once the calculation had stored its results
        // The global values it was handed: every component of one calculation run shares one list.
        std::shared_ptr<const std::vector<float>> globals;
        bool pipe = false;          // whether the component was a pipe
        // One connection point as the calculation saw it.
        struct point {
            const flumo_node* node; // compared only, never followed
            std::uint64_t stamp;    // the stamp of the node's properties (see flumo_edit_mark)
            float height;           // the height handed
        };
        flumo_inline_list<point, 2> points; // most components have two points, which stand here
        std::vector<column> columns; // every column of every table property but the action table
        // The calculation made the columns of a table even (see even_calc_tables) or the library wrote into
        // a table it was handed.
        bool changed_tables = false;
    };
    // Calls visit(flumo_slot_ref) for each property that serves that purpose of the calculation, in the
    // map's order: only the slots the layout lists while the map follows its layout, else every property.
    template <typename Visit>
    void for_each_calc_slot(flumo_calc_slots::purpose what, Visit&& visit);
    // The height a calculation is handed for a connection point with this node (none: null).
    static float height_of(const flumo_node* node);
    // What get_his_values and get_height_nodes give, into buffers a calculation reuses.
    void his_values_into(std::vector<float>& values) const;
    void heights_into(std::vector<float>& heights) const;
    // The columns as get_table_data gives them, into buffers a calculation reuses; it keeps no pointer.
    void tables_for_calc(table_data& data);
    // The number of calculated specifications, and the size a result list needs: the library writes each
    // result at its property's index, whatever their number.
    std::pair<int, std::size_t> result_extent();
    // set_hsc_results and set_length_from_hsc on a calculation's buffers.
    void store_results(const std::vector<float>& results);
    void store_length(const std::vector<float>& input_values);
    // The property the calculation takes the length from and stores a derived one in, where the type has one.
    std::optional<flumo_slot_ref> length_slot();
    // The library reads every column of the profile (of a pipe) and of the pump curve up to one count per
    // slot: their columns are brought to one length. A table without data has nothing to bring to one
    // length: it stays its type's. Noted for calc_changed, as the calculation's record is taken down after it.
    void even_calc_tables();
    // Takes down what the calculation about to run is handed (tables before the library may write them).
    void note_calc_inputs(std::shared_ptr<const std::vector<float>> globals);
    // After the calculation has stored its results (or had them refused): keeps the record when the library
    // succeeded and changed neither the input values (handed to it, returned as it left them) nor the tables
    // it was handed. A failed calculation is not kept: the next one reports its error again. A table the
    // library wrote into enters the component in the journal, as no setter reported it.
    void keep_calc_inputs(bool succeeded, const std::vector<float>& handed, const std::vector<float>& returned,
                          const std::vector<float>& heights);
    // True when a calculation now would be handed exactly what the recorded one was and nothing it stored
    // has changed since, so it would store the same results again.
    bool calc_inputs_unchanged(const std::vector<float>& globals) const;

    void initialize();
    int slot_of(const flumo_property& property) const;
    bool is_sensor() const;
    void check_input_channel(int channel) const;

    bool has_valid_connections_hydraulic_component() const;
    bool has_valid_connections_control_component() const;
    bool has_valid_connection_control_connection_point(int channel) const;
    bool has_valid_connection_sensor() const;
    std::vector<int> get_unconnected_connection_points_physical_component() const;
    std::vector<int> get_unconnected_connection_points_control_component() const;
    std::vector<int> get_unconnected_connection_points_sensor() const;

    int num_common_specs = 0;               // "N_his_com"
    int num_oper_specs = 0;                 // "N_his_ope"
    int num_hcs = 0;                        // "N_hydr_calc_spec"
    float angle = 0.0f;                     // diagram rotation in degrees, counter-clockwise
    int num_elements = 0;                   // calculation elements of a pipe
    flumo_node_links nodes;                 // node per hydraulic connection point; non-owning
    int number_of_connect_points = 1;       // hydraulic connection points; 1 for a sensor
    bool controlable = false;               // "Comp_contrl_code" is -1
    int comp_num = -999;                    // component number given by the case storage; -999: none yet
    int num_input_channels = 0;             // "N_input_chanl"
    int num_output_channels = 0;            // "N_output_chanl"
    bool is_flipped = false;                // diagram symbol flipped horizontally
    flumo_def* def = nullptr;               // the model's definitions; non-owning

    // What a component gets only once it is linked to signal lines or refused by its calculation: a
    // component just added has none of it, so it stays out of line and every component added is that much
    // smaller. Copies copy it.
    struct rare_part {
        flumo_line_links input_sig_lines;  // lines ending here, by channel or point; non-owning
        flumo_line_links output_sig_lines; // lines starting here, by channel or point; non-owning
        std::string hcs_error;             // error text of the last failed component calculation
    };
    // The lines of one side; none while the component holds no rare part.
    const flumo_line_links& sig_lines(bool input_side) const;
    // The lines of one side to change, the rare part made first.
    flumo_line_links& sig_lines_of(bool input_side);
    // The rare part, made first when there is none.
    rare_part& rare_of() { return rare.make(); }

    flumo_owned_record<rare_part> rare;     // null until first needed
    calc_record last_calc;                  // what the last calculation was handed
};

// One named value of a network item, global variable or mode/option: number, text, choice, table or output.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "items/flumo_edit_mark.h"
#include "items/flumo_item_limits.h"
#include "items/flumo_prop_template.h"
#include "items/flumo_shared_record.h"
#include "items/flumo_table.h"

// The kind of a property, from the code of the definition group it comes from.
enum class flumo_property_types : int {
    glo_quant = 0,      // any other group code: global quantity, node quantity or control channel (series)
    his = 1,            // "HIS": input specification of a physical component
    hcs = 2,            // "HCS": calculated specification of a physical component
    hos = 3,            // "HOS": output series of a physical component
    hov = 4,            // "HOV": output value of a physical component
    cis = 5,            // "CIS": input specification of a control component
    cos = 6,            // "COS": output series of a control component
    cov = 7,            // "COV": output value of a control component
    nis = 8,            // "NIS": input specification of a node
    nos = 9,            // "NOS": output series of a node
    nov = 10,           // "NOV": output value of a node
    glov = 11,          // "GLOV": global variable
    mao = 12,           // "MAO": mode or option
    not_available = 13, // placeholder made by the default constructor
};

class flumo_property;

// A property set: properties by description, which is also each property's own description.
using flumo_property_set = std::unordered_map<std::string, flumo_property>;
// Unit dimension to (unit name to conversion factor).
using flumo_unit_table = std::unordered_map<std::string, std::unordered_map<std::string, float>>;
// Unit dimension to the unit in use.
using flumo_unit_selection = std::unordered_map<std::string, std::string>;

// Ownership. A property owns its table by value. The output series and extremes point into buffers that
// the model loads and owns; the model clears those pointers (clear_output_pointers) when it drops the
// buffers, and a null pointer reads as "data not loaded". `related_property` points at the governing
// property of the same item; the item keeps it pointing inside itself when the item is copied. A copied
// property on its own shares the output buffers and the governing property of its source.
class flumo_property {
public:
    static const std::string _object_name; // "FlumoProperty Object"

    // The placeholder "not available", which an item's map inserts for a name it does not hold.
    flumo_property();
    flumo_property(int index, std::string description, char spec_code, char inp_fld, std::string group_code,
                   std::string unit_dim, flumo_property_types kind, std::string short_quant_name,
                   float default_value, float min_value, float max_value, std::string list_dependency,
                   int view_list_mask, char input_type_code, int view_mask);

    std::uint64_t flm_get_hash() const;

    // Grows with every number, text or status stored in any property of the process (an assignment of a
    // whole property too), so that a cache built over property values can tell cheaply that none changed
    // since it was built; it does not tell which.
    static std::uint64_t value_changes();

    // Plain fields.
    std::string get_description() const { return fixed->description; }
    void set_description(std::string value) { own_fixed().description = std::move(value); }
    int get_index() const { return fixed->index; }
    void set_index(int value) { own_fixed().index = value; }
    int get_group_index() const { return group_index; }
    void set_group_index(int value) { group_index = value; }
    int get_hos_index() const { return fixed->hos_index; }
    void set_hos_index(int value) { fixed.own().hos_index = value; }
    char get_property_spec_code() const { return fixed->spec_code; }
    char get_property_spec_inp_fld() const { return fixed->inp_fld; }
    void set_property_spec_inp_fld(char value); // a table may count from now on
    std::string get_hxo_postfix() const { return fixed->hxo_postfix; }
    void set_hxo_postfix(std::string value) { own_fixed().hxo_postfix = std::move(value); } // the kind follows at settype
    std::string get_unit_dim() const { return fixed->unit_dim; }
    void set_unit_dim(std::string value) { own_fixed().unit_dim = std::move(value); }
    float get_unit_factor() const { return unit_factor; }
    void set_unit_factor(float value) { unit_factor = value; }
    void set_unit_factor(flumo_unit_table& unit_table, flumo_unit_selection& current_units);
    // The factor that set_unit_factor gives a property of that unit dimension; a missing dimension or unit
    // is left in the unit table as that call leaves it.
    static float unit_factor_of(const std::string& unit_dim, flumo_unit_table& unit_table,
                                flumo_unit_selection& current_units);
    float get_default_input_value() const { return fixed->default_value; }
    float get_min_input_value() const { return fixed->min_value; }
    float get_max_input_value() const { return fixed->max_value; }
    int get_number_of_elements() const { return static_cast<int>(number_of_elements); }
    bool get_spec_status() const { return spec_status != 0; }
    void set_spec_status(bool value);
    std::string get_short_quant_name() const { return fixed->short_quant_name; }
    bool is_con_point_quant() const { return fixed->con_point_quant; }
    void set_con_point_quant(bool value) { fixed.own().con_point_quant = value; }
    std::string get_list_dependency() const { return fixed->list_dependency; }
    char get_input_type_code() const { return fixed->input_type_code; }
    int get_view_mask() const { return fixed->view_mask; }
    bool is_disused() const { return disused != 0; }
    void set_disused(bool value) { disused = value; }
    int get_species_number() const { return fixed->species_number; }
    void set_species_number(int value) { fixed.own().species_number = value; }
    int get_connection_point() const { return fixed->connection_point; }
    void set_connection_point(int value) { fixed.own().connection_point = value; }
    flumo_property_types get_property_type() const { return static_cast<flumo_property_types>(property_type); }
    std::vector<std::string> get_list() const { return fixed->list; }
    void set_list(std::vector<std::string> value) { own_fixed().list = std::move(value); }
    bool has_related_property() const { return related_property != nullptr; }

    // What set_scalar asks of a number before it stores it, for a reader that checks many numbers against
    // one prototype: where only_minimum holds, set_scalar refuses a number exactly when accepts does not take
    // it, so the reader needs the property's own test only then, for its refusal.
    struct scalar_rule {
        bool only_minimum = false; // no test applies but the minimum of an input kind
        bool minimum_applies = false;
        float minimum = 0.0f;
        float exempt = 0.0f; // the default, taken below the minimum
        bool accepts(float candidate) const { return !minimum_applies || !(candidate < minimum && candidate != exempt); }
    };
    scalar_rule scalar_check_rule() const;

    // Kind predicates. The two that reading every value of a case asks are answered here.
    bool is_input() const
    {
        const flumo_property_types kind = get_property_type();
        return kind == flumo_property_types::his || kind == flumo_property_types::cis ||
               kind == flumo_property_types::nis;
    }
    bool is_calculated() const;
    bool is_output() const;
    bool has_series() const;
    bool is_output_value() const;
    bool is_glo_quant() const;
    bool has_scalar() const;
    bool has_table() const
    {
        const char letter = fixed->inp_fld;
        return letter == 'S' || letter == 'T' || letter == 'N';
    }
    bool has_string() const;
    bool is_modified() const;

    // Values.
    float get_scalar_float() const;
    std::string get_scalar_str() const;
    std::string get_selected_item() const;
    std::string get_list_item(int position) const;
    void set_scalar(float value);
    void set_scalar(std::string text);
    void set_scalar_by_ref(const float& value);
    void set_modified(bool value);
    flumo_table& get_table();
    const flumo_table& get_table() const;
    void copy_data(flumo_property other);
    void set_value_from_template(std::pair<std::string, flumo_prop_template> entry);
    void settype();

    // Governing property and visibility. Without a governing property, get_related_property_name,
    // get_depended_items and is_visible all fail with "<description> has no related property".
    void set_related_property_pointer(flumo_property* property);
    std::string get_related_property_name() const;
    std::vector<int> get_view_list_numbers() const;
    std::vector<std::string> get_depended_items() const;
    bool is_visible() const;

    // Output series and extremes. Elements count from 0: a pipe quantity of n elements has elements 0 to n;
    // every operation that takes an element refuses one outside 0 to n, and a count outside 0 to
    // flumo_max_pipe_elements is refused.
    void set_number_of_elements(int count);
    void set_series_by_ref(const std::vector<float>* values);
    void set_series_pipe_by_ref(int element, const std::vector<float>* values);
    void set_extremes(const float* min, const float* max, const float* tmin, const float* tmax);
    void set_extremes(int element, const float* min, const float* max, const float* tmin, const float* tmax);
    // Forgets every output pointer, for when the buffers they point into are released.
    void clear_output_pointers();
    std::vector<float> get_series() const;
    std::vector<float> get_series(int element) const;
    std::vector<std::vector<float>> get_series_pipe() const;
    float get_extr_min() const;
    float get_extr_max() const;
    float get_extr_tmin() const;
    float get_extr_tmax() const;
    float get_extr_min(int element) const;
    float get_extr_max(int element) const;
    float get_extr_tmin(int element) const;
    float get_extr_tmax(int element) const;
    std::vector<float> get_extr_min_pipe() const;
    std::vector<float> get_extr_max_pipe() const;
    std::vector<float> get_extr_tmin_pipe() const;
    std::vector<float> get_extr_tmax_pipe() const;

private:
    friend class flumo_property_map; // keeps related_property inside the copied item; builds from slots
    friend class flumo_type_layout;  // keeps related_property inside the layout
    friend class flumo_slot_ref;     // applies this property's rules to a slot's value
    friend class flumo_slot_block;   // starts a slot as its prototype

    // Re-points the links to a governing property, this property's and its table's, through `to`, which
    // takes a link and gives its new target.
    template <typename F>
    void relink(F&& to);

    static void note_value_change();
    // Makes an assignment of a whole property count as a value change; copies of it are new properties.
    struct value_change_mark {
        value_change_mark() = default;
        value_change_mark(const value_change_mark&) = default;
        value_change_mark& operator=(const value_change_mark&)
        {
            note_value_change();
            return *this;
        }
    };

    // What the definitions give a property: its texts, choice list, slot, letters and limits. Copies of a
    // type's property share one record; a setter gives the property it changes a record of its own.
    struct fixed_part {
        std::string description = "not available"; // name; the key under which the owner holds it
        std::string table_name = "not available";  // the description the property was made with
        std::string hxo_postfix = "-";              // group code; for outputs also the output code
        std::string unit_dim = ".";                 // unit dimension key of the value
        std::string short_quant_name;               // short name of the quantity
        std::string list_dependency;                // governing choice property, or "NoDependency"
        std::vector<std::string> list;              // choice texts; position p is entry p - 1
        int index = 0;                              // row of the specification in its definitions group
        char spec_code = ' ';                       // 'C' common specification, else as the definitions give
        char inp_fld = ' ';                         // 'C' choice, 'S'/'N'/'T' table, other letters a number
        char input_type_code = ' ';                 // input type letter; validation skips 'J'
        float default_value = 0.0f;                 // default value; -999 means none
        float min_value = 0.0f;                     // minimum, enforced for input kinds
        float max_value = 0.0f;                     // maximum, stored and handed out only
        int view_list_mask = 0;                     // bit p - 1: shown when the governing choice is p
        int view_mask = 0;                          // view mask bits from the definitions
        int hos_index = 0;                          // row offset within the owning item's output rows
        int species_number = 0;                     // species of a species quantity, else 0
        int connection_point = 0;                   // connection point of a point quantity, else 0
        bool con_point_quant = true;                // the quantity belongs to a connection point
    };
    // The output pointers of one element (element 0 for a quantity without elements); non-owning.
    struct element_output {
        const std::vector<float>* series = nullptr; // series of the element
        const float* min = nullptr;                 // minimum over the run
        const float* max = nullptr;                 // maximum
        const float* tmin = nullptr;                // time of the minimum
        const float* tmax = nullptr;                // time of the maximum
    };
    // The table, which only a table property needs: an empty one would be most of what a property weighs.
    // It is made on first use, named after the description the property was made with; copies copy it.
    class table_holder {
    public:
        table_holder() = default;
        table_holder(const table_holder& other);
        table_holder(table_holder&& other) noexcept = default;
        table_holder& operator=(const table_holder& other);
        table_holder& operator=(table_holder&& other) noexcept = default;
        ~table_holder() = default;

        std::unique_ptr<flumo_table> table; // null until first used
    };
    // What few properties hold: a text value, output pointers, a table. Kept out of line, so that the many
    // properties without any of them stay small; made on first use, copied with the property.
    struct rare_part {
        std::string string_value;                   // value of a text property
        const std::vector<float>* series = nullptr; // output series without pipe elements; non-owning
        // Output series and extremes of elements 0..n: empty while no pointer is set (all read as null),
        // else number_of_elements + 1 entries.
        std::vector<element_output> element_outputs;
        table_holder table;                         // table value; see table_holder
    };
    class rare_holder {
    public:
        rare_holder() = default;
        rare_holder(const rare_holder& other)
            : part(other.part == nullptr ? nullptr : std::make_unique<rare_part>(*other.part))
        {
        }
        rare_holder& operator=(const rare_holder& other);
        ~rare_holder() = default;

        std::unique_ptr<rare_part> part; // null until something rare is stored
    };

    // The placeholder's texts, one record for every placeholder.
    static const flumo_shared_record<fixed_part>& placeholder_part();
    // Marks the value changed and tells the holding map.
    void flag_modified();
    // The tests a number passes before set_scalar stores it: the minimum of input kinds (the default
    // exempt), the positions of a choice, the whole numbers of a global variable held as an integer and what
    // check_stored_number tests; refuses it as set_scalar does.
    void check_scalar(float candidate) const;
    // The choice text at the position `position` (get_selected_item of a property holding it).
    std::string selected_text(float position) const;

    // The table, made first when there is none yet; it reports to this property's map.
    flumo_table& table_of() const;
    fixed_part& own_fixed()
    {
        edit.note_kind_change();
        return fixed.own();
    }
    // Takes the other property's choice list (copy_data).
    void take_list(const flumo_property& other);
    // The element's output pointers, or null while none of any element is set.
    const element_output* output_of(int element) const;
    // The element's output pointers, making room for every element first.
    element_output& output_for(int element);
    // Every element's output pointers (empty while none is set), and the series without elements.
    const std::vector<element_output>& all_outputs() const;
    const std::vector<float>* series_of() const;
    void check_choice_position(float value) const;
    // A global variable whose input field is 'I' (a whole number) or 'C' (a position in its list) is held
    // as a 32-bit integer where it is stored: a number it cannot be is refused, not changed on its way there.
    void check_stored_integer(float value) const;
    // A number the case file has no place for is refused, not lost or cut on its way there: one for a table
    // (or a text held as one), and one other than 0 or 1 for a mode or option, which is one bit.
    void check_stored_number(float value) const;
    void set_table_from_template(const std::vector<std::vector<std::string>>& rows);
    void set_scalar_from_template(const std::string& text);
    float read_extreme(const float* element_output::*which, int element) const;
    std::vector<float> read_extremes(const float* element_output::*which) const;

    // The rare part, made first when there is none yet.
    rare_part& rare_of() const
    {
        if (rare.part == nullptr)
            rare.part = std::make_unique<rare_part>();
        return *rare.part;
    }
    // The table, or null while there is none.
    flumo_table* table_if_any() const { return rare.part == nullptr ? nullptr : rare.part->table.table.get(); }

    // An item holds many properties: the fields are ordered so that they pack without gaps.
    flumo_shared_record<fixed_part> fixed;           // what the definitions gave, shared with copies
    flumo_edit_link edit;                            // the holding map's mark, told of every change
    flumo_property* related_property = nullptr;      // governing property of the same item; non-owning
    mutable rare_holder rare;                        // text value, output pointers and table; see rare_part
    float value = flumo_unset_value;                 // the number, or the 1-based choice position (0: none)
    float unit_factor = 0.0f;                        // factor of the selected unit; never applied here
    int group_index = 0;                             // the owning item's first row in the output index group
    // Pipe elements n (at most flumo_max_pipe_elements); series exist for elements 0..n.
    std::uint32_t number_of_elements : 20 = 0;
    std::uint32_t property_type : 4 = static_cast<std::uint32_t>(flumo_property_types::not_available); // the kind
    std::uint32_t modified : 1 = false;              // the value changed since the last reset
    std::uint32_t spec_status : 1 = false;           // a value has been given
    std::uint32_t disused : 1 = false;               // the owning item is disused
    [[no_unique_address]] value_change_mark change_mark; // counts assignments of the whole property
};
static_assert(flumo_max_pipe_elements < (1 << 20), "a property keeps its element count in 20 bits");

template <typename F>
void flumo_property::relink(F&& to)
{
    if (related_property != nullptr)
        related_property = const_cast<flumo_property*>(to(static_cast<const flumo_property*>(related_property)));
    if (flumo_table* own_table = table_if_any(); own_table != nullptr && own_table->related_property != nullptr)
        own_table->related_property =
            const_cast<flumo_property*>(to(static_cast<const flumo_property*>(own_table->related_property)));
}

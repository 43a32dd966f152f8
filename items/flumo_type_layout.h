// The layout of one item type: its property slots in order, the property each slot starts as, an index
// from description to slot and the slots by purpose, made once from the definitions and shared by every
// item of the type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "items/flumo_property.h"

// What an item's property map holds per property, and what walking the map gives: the description the
// property is held under (first; for a slot of a type, the layout's text) and the property (second).
struct flumo_property_entry {
    const std::string& first; // the key; owned by the layout, or by the map for a property outside it
    flumo_property second;
};

// What a type gives each of its items besides its properties: the texts and lists that only setters
// change. The copies of a type's prototype share one record; a setter that changes a text gives its item a
// record of its own.
struct flumo_type_texts {
    std::string class_sort_key;                   // type key of the item in the definitions
    std::string name_prefix;                      // name prefix of the type
    std::string comp_type;                        // never set: get_comp_type always answers an empty text
    std::string default_mask;                     // mask letters of the type; the first gives the module
    std::string convert2component;                // type key that replaces an obsolete type
    std::string type_name;                        // type name text
    std::vector<std::string> core_quants;         // core-quantity codes: one for a node, one per point of a component
    std::string physcomp_type;                    // components: "Comp_type" of the type; empty for control components
    std::string ctrl_input_type;                  // components: signal type accepted at the control connection point
    std::vector<int> max_input_channels;          // components: per input channel (index channel - 1), most lines
    std::vector<int> min_input_channels;          // components: per input channel, fewest lines; 0: optional
    std::vector<std::string> input_channel_type;  // components: signal type per input channel
    std::vector<std::string> output_channel_type; // components: signal type per output channel
    std::string node_type;                        // nodes: node type of the class; empty for a node of no type
};

// What the component calculation reads and stores of an item of the type, found once per type so that a
// calculation visits only the slots it needs and matches no description. The lists name the slots whose
// prototype serves the purpose, in slot order; they hold for an item whose map follows its layout (see
// flumo_property_map::follows_layout), and serves() tells the purpose of any other property.
struct flumo_calc_slots {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    enum class purpose {
        inputs,  // input specifications, whose values are handed (the action table is handed by no slot)
        results, // calculated specifications, stored from the results at their index
        tables,  // table properties whose columns are handed, the action table again excepted
    };
    // Whether a property of that description and these facts serves the purpose.
    static bool serves(purpose what, const flumo_property& property, std::string_view description);
    const std::vector<std::size_t>& slots(purpose what) const;

    std::vector<std::size_t> inputs;
    std::vector<std::size_t> results;
    std::vector<std::size_t> tables;
    // Per slot of inputs, where the list of input values a calculation is handed holds the value of a slot
    // without a property object: its prototype's index, counted from the first common specification for a
    // common one ('C') and from the first operational one otherwise. Gathering the inputs of every pipe of
    // a network then reads no prototype.
    struct input_place {
        int index;
        bool common;
    };
    std::vector<input_place> input_places;
    // The slots of the properties the calculation finds by description; npos where the type has none.
    std::size_t element_count = npos; // flumo_element_count_name
    std::size_t length = npos;        // flumo_length_name
    std::size_t elevation = npos;     // flumo_elevation_name
    std::size_t profile = npos;       // flumo_profile_name
    std::size_t pump_curve = npos;    // flumo_pump_curve_name
};

// The descriptions of the properties that the component calculation finds by name.
inline constexpr std::string_view flumo_element_count_name = "Pipe element count"; // a pipe's element count
inline constexpr std::string_view flumo_length_name = "Length";                    // the library may derive it
inline constexpr std::string_view flumo_elevation_name = "Elevation";              // a node's height
inline constexpr std::string_view flumo_profile_name = "Profile";                  // a pipe's profile table
inline constexpr std::string_view flumo_pump_curve_name = "QHE_table";             // a pump's curve

// A layout never changes once made; maps hold it through a shared pointer, so it lives as long as the last
// item that uses it, a copy that a script keeps after its model is gone among them.
class flumo_type_layout {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // The slots in the order in which the set walks its properties, so that the items of the type walk
    // theirs in the order a copy of the set would.
    static std::shared_ptr<const flumo_type_layout> make(const flumo_property_set& properties);

    std::size_t size() const { return names->size(); }
    // The description of a slot; the text stays while any layout made from this one lives.
    const std::string& name(std::size_t slot) const { return (*names)[slot]; }
    // The property a slot starts as: the definitions' values, flags and texts.
    const flumo_property& prototype(std::size_t slot) const { return prototypes[slot]; }
    const flumo_property* prototypes_begin() const { return prototypes.data(); }
    // The slot of that description, or npos.
    std::size_t find(std::string_view description) const;

    // The slot of the property that governs the slot's choice list (its list dependency), or npos when it
    // has none; a dependency the layout lacks gives npos too and counts in missing_dependency().
    std::size_t governing(std::size_t slot) const { return governing_slots[slot]; }
    // True when some slot depends on a description that no slot has.
    bool missing_dependency() const { return dependency_missing; }

    // The same layout with one slot starting as another property (of the same description): the items of
    // a type that read alike from a case, say tables with the same keys, share such a layout instead of
    // each holding its own property.
    std::shared_ptr<const flumo_type_layout> with_prototype(std::size_t slot, const flumo_property& prototype) const;

    // Slots by purpose, each list ascending: inputs (his, cis, nis), table properties and outputs with a
    // series (the calculated specifications are calc().results).
    const std::vector<std::size_t>& inputs() const { return input_slots; }
    const std::vector<std::size_t>& tables() const { return table_slots; }
    const std::vector<std::size_t>& outputs() const { return output_slots; }
    // Whether some slot's prototype holds a table marked modified: then every item of the layout counts
    // that table as modified, whatever its slot's flags say.
    bool holds_modified_table() const { return modified_table; }
    // The slots the component calculation reads and stores.
    const flumo_calc_slots& calc() const { return calc_slots; }
    // What the slot's prototype table holds: whether any data (see flumo_table::has_data), and the length of
    // its longest column (flumo_table::get_max_column_size).
    bool table_has_data(std::size_t slot) const { return type_tables[slot].has_data; }
    std::size_t longest_table_column(std::size_t slot) const { return type_tables[slot].longest_column; }

private:
    flumo_type_layout() = default;
    void relink_from(const flumo_property_set& source);
    // Fills the index, the purpose lists and the governing slots from names and prototypes.
    void index_slots();

    // Per slot: the description; never changed, and shared with the layouts made from this one.
    std::shared_ptr<const std::vector<std::string>> names;
    std::vector<flumo_property> prototypes;                    // per slot: the property it starts as
    std::unordered_map<std::string_view, std::size_t> index;   // description (views into names) to slot
    std::vector<std::size_t> input_slots;
    std::vector<std::size_t> table_slots;
    std::vector<std::size_t> output_slots;
    bool modified_table = false;                               // see holds_modified_table()
    flumo_calc_slots calc_slots;
    struct table_facts {
        bool has_data = false;
        std::size_t longest_column = 0;
    };
    std::vector<table_facts> type_tables;                      // per slot: see table_has_data()
    std::vector<std::size_t> governing_slots;                  // per slot: see governing()
    bool dependency_missing = false;
};

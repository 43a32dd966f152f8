// The base of every network item: identity, texts, flags, keywords, properties, messages and validation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "items/flumo_inline_list.h"
#include "items/flumo_item_limits.h"
#include "items/flumo_message.h"
#include "items/flumo_module.h"
#include "items/flumo_prop_template.h"
#include "items/flumo_property.h"
#include "items/flumo_owned_record.h"
#include "items/flumo_property_map.h"
#include "items/flumo_type.h"
#include "items/flumo_unit_factors.h"

// Items are owned by value by the model's maps and copied from the type prototypes of the definitions.
// An item owns its properties (and through them their tables); `number_of_species` points at the
// model's species count and is not owned. An item never calls the model.
//
// Copying copies every field; the links between the item's own properties are re-pointed at the copy's
// properties (see flumo_property_map), so no copy keeps pointing into the item it came from. Moving takes
// the properties over where they are, links included, and leaves the source without properties.
class flumo_item {
public:
    using property_map = flumo_property_map;
    using iterator = property_map::iterator;
    using const_iterator = property_map::const_iterator;

    static const std::string _object_name; // "FlumoItem Object"

    flumo_item(int key, std::string class_name, std::string class_sort_key, std::string name_prefix,
               std::string name, flumo_type kind, std::string type_name);
    // For the type prototypes of the definitions: no key (-999), no name and no class name.
    flumo_item(std::string class_sort_key, std::string name_prefix, flumo_type kind, std::string default_mask,
               std::string convert2component, std::string type_name);
    flumo_item(const flumo_item& other) = default;
    flumo_item(flumo_item&& other) noexcept = default;
    flumo_item& operator=(const flumo_item& other) = default;
    flumo_item& operator=(flumo_item&& other) noexcept = default;
    virtual ~flumo_item();

    // Virtual operations, in the order of the virtual table that subclasses extend at its end.
    virtual flumo_type get_item_type() const;
    virtual void set_name(std::string value);
    virtual void set_class_name(std::string value);
    virtual void set_comp_key(int value);
    virtual int get_key() const;
    virtual int get_sequence_number() const;
    virtual int get_group_index() const;
    virtual int get_com_index() const;
    virtual int get_oper_index() const;
    virtual bool is_disused() const;
    virtual bool has_keyword(const std::string& keyword) const;
    virtual void remove_keyword(const std::string& keyword);
    virtual void clear_keywords();
    virtual bool is_modified() const;
    virtual bool is_new() const;
    virtual bool is_action_table_used() const;
    virtual bool has_action_table() const;
    virtual void set_disused(bool value);
    virtual void add_keyword(std::string keyword);
    // Adds the keywords of a keyword text as the case file stores it (split_keywords), leaving out the
    // empty one that a quoted "" gives, which add_keyword refuses. The others are taken as they are, also
    // one with a double quote, which add_keyword refuses too: a case that holds one still opens.
    void add_stored_keywords(const std::string& text);
    // Adds keywords that an item of a case holds already (the item copied, or the one replaced), as they
    // are: they may hold a double quote, read from the case file, and a copy or a conversion must not
    // fail on what the case could be opened with.
    void add_held_keywords(const std::vector<std::string>& keywords);
    virtual void set_modified(bool value);
    virtual void reset_modified();
    virtual void set_new(bool value);
    virtual void set_use_action_table(bool value);
    virtual void set_comment(std::string value);
    virtual void set_user_name(std::string value);
    virtual void set_date_mod(std::string value);
    virtual void set_model_name(std::string value);
    virtual void set_ref_id(std::string value);
    virtual void set_material_name(std::string value);
    virtual void set_sequence_number(int value);
    virtual void set_group_index(int value);
    virtual void set_com_index(int value);
    virtual void set_oper_index(int value);
    virtual std::string get_key_as_string() const;
    virtual std::string get_name() const;
    virtual std::string get_name_prefix() const;
    virtual std::string get_complete_name_spec() const;
    // The complete name as a refusal names the item: each NUL written as \0, since a message is read up to
    // its first NUL.
    std::string shown_name() const;
    virtual std::string get_class_sort_key() const;
    virtual std::string get_comp_type() const;
    virtual std::string get_comment() const;
    virtual std::string get_user_name() const;
    virtual std::string get_date_mod() const;
    virtual std::string get_model_name() const;
    virtual std::string get_ref_id() const;
    virtual std::string get_material_name() const;
    virtual std::vector<std::string> get_keywords() const;
    virtual std::vector<float> get_position() const;
    // Whether the item holds any note text or keyword: without, a note set to the empty text changes
    // nothing.
    bool holds_notes() const { return notes.get() != nullptr; }
    virtual void set_position(std::vector<float> value);
    // The same for a position of x and y alone, written into the item's own position: a reader of many
    // items makes no vector for each.
    void place_at(float x, float y);
    virtual std::string get_class_name() const;
    virtual bool contains_property(const std::string& description) const;
    virtual flumo_property& get_property(const std::string& description);
    virtual const flumo_property& get_const_property(const std::string& description) const;
    virtual void add_message(std::string text, char type, float time);
    virtual void clear_messages();
    virtual std::vector<std::string> get_messages() const;
    virtual std::vector<float> get_message_time() const;
    virtual std::vector<char> get_message_type() const;
    virtual std::vector<flumo_message> get_all_messages() const;
    virtual void add_data_from_template(std::unordered_map<std::string, flumo_prop_template> entries);
    virtual std::string get_default_mask() const;
    virtual flumo_module get_default_mask_enum() const;
    virtual void set_default_mask(std::string value);
    virtual void set_convert2component(std::string value);
    virtual std::string get_type_name() const;
    virtual std::uint64_t flm_get_hash_item() const;
    virtual int get_number_of_species() const;
    virtual void set_number_of_species(const int* count);
    virtual void copy_input(const flumo_item& other);
    virtual int get_number_of_outputs() const;
    virtual void add_lines_info(std::string line_key);
    virtual std::vector<std::string> get_all_line_info() const;

    // The property of that description; a placeholder property is inserted first when there is none.
    flumo_property& operator[](const std::string& description);
    flumo_property& operator[](std::string&& description);
    iterator begin() { return properties.begin(); }
    iterator end() { return properties.end(); }
    const_iterator begin() const { return properties.begin(); }
    const_iterator end() const { return properties.end(); }
    iterator find(const std::string& description) { return properties.find(description); }
    const_iterator find(const std::string& description) const { return properties.find(description); }
    // The key text of an item of that kind and key number (see get_key_as_string).
    static std::string key_text(flumo_type kind, int key);
    // A letter and a number of at least seven digits, zeros in front ("H0000012"); every item key has
    // this form. The number is not negative.
    static std::string letter_key(char letter, long long number);
    // Pointers into this item, valid while the item lives and no property is removed.
    std::vector<flumo_property*> get_all_properties();
    std::string get_convert2component() const;
    // Drops every entry of the diagram-line key from line_info, for when the model deletes that line.
    void remove_lines_info(const std::string& line_key);
    flumo_module get_parent_module() const;
    flumo_module get_parent_module_from_corequants(int position) const;
    // Descriptions of the visible input properties (for this view mask) that still lack a value.
    std::vector<std::string> validate_input(int view_mask) const;
    // Forgets the output pointers of every property, for when the model releases its output buffers.
    void clear_output_pointers();
    // Gives every property the factor of its unit in use, as set_unit_factor of each property would; the
    // items of a type share the factors through the cache.
    void set_unit_factors(flumo_unit_factor_cache& cache, flumo_unit_table& unit_table,
                          flumo_unit_selection& current_units);
    // The properties as slots (see flumo_property_map): the library's own walks over many items read and
    // store values through them without building a property object for each.
    property_map& property_slots() { return properties; }
    const property_map& property_slots() const { return properties; }
    // The property of that description as a slot, refused as get_property refuses it; builds nothing.
    flumo_slot_ref get_property_slot(const std::string& description) const;
    // The same for a description whose slot in the item's layout is known (npos: the layout lacks it), so
    // that a walk over many items of a type does not look the description up for each.
    flumo_slot_ref get_property_slot(std::size_t layout_slot, std::string_view description) const;
    // For the model that holds the item in its maps, so that it tells its own items from copies without a
    // search and learns of their changes: links the item to the model's change journal under its present key
    // and kind when that is the key of its entry (else leaves it unlinked, which the journal's count shows),
    // unlinks it when it leaves the map, and asks whether it still is held: a changed key or kind voids the
    // link's claim. Only the object the model entered is held; a copy or a moved-to object starts unheld.
    void mark_held_by(flumo_change_journal& journal, const std::string& entry_key);
    void mark_unheld() { properties.journal_link().unlink(); }
    bool is_held_by(const flumo_change_journal& journal) const
    {
        return properties.journal_link().links(journal, item_type, key);
    }
    // For the model's fresh start of its journal (see flumo_change_journal::start_afresh).
    void forget_journal_entry() { properties.journal_link().forget_noted(); }
    // Whether the item's own fields (not its properties) are marked modified: what reading the input again
    // leaves as it is (see flumo_model::reload_input).
    bool fields_modified() const { return modified; }

protected:
    friend class flumo_component; // asks the nodes it stands on whether their properties changed

    // Sets the item's own modified flag. The only way to set it: it tells the model's journal too.
    void mark_modified()
    {
        modified = true;
        note_change();
    }
    // A field that a save or the calculation reads changed without marking the item modified (a flip, a
    // type text, a key): the model's journal learns of it.
    void note_change() const { properties.journal_link().note(); }
    // Appends the keyword, unchecked, and marks the item modified.
    void take_keyword(std::string keyword);

    // Stores a type text (or list), giving this item a record of its own only when the value differs.
    template <typename T>
    void set_type_text(T flumo_type_texts::*field, T value)
    {
        if (!((*type).*field == value)) {
            type.own().*field = std::move(value);
            note_change();
        }
    }

    flumo_type item_type;                  // kind of the item
    bool disused = false;                  // item switched off

private:
    bool modified = false;                 // changed since the last reset (the properties keep their own flags);
                                           // set through mark_modified
protected:
    bool use_action_table = false;         // the item's action table is in use
    bool is_new_item = false;              // not yet stored in the case file
    // Next to the flags: what a save asks of every item first is whether it changed at all.
    property_map properties;               // the item's properties by description
    std::string name;                      // at most 128 characters
    int key = flumo_no_key;                // number of the item key; -999: no key
private:
    // The class name is mostly none (an item added) or the class sort key (an item read from a case file):
    // only another text takes room of its own, in the seldom part.
    enum class class_name_kind : std::uint8_t { none, sort_key, own };
    class_name_kind class_name_is = class_name_kind::none;
protected:
    flumo_shared_record<flumo_type_texts> type; // the type's texts, shared with the other items of the type
    // Diagram position x, y (at least these two values); they stand in the item itself, and only a
    // position of more values takes room of its own.
    flumo_inline_list<float, 2> position{0.0f, 0.0f};
    int sequence_number = 0;
    int group_index = 0;                   // record row in the case or output file
    int oper_index = 0;                    // operational-spec cell in the case file; set by storage
    int com_index = 0;                     // common-spec cell in the case file; set by storage
    const int* number_of_species = nullptr; // the model's species count; non-owning, null outside a model

    // What a user wrote about the item and the keys of its lines: most items have none of it, so it is
    // kept out of line and made on the first text stored; copies copy it.
    struct notes_part {
        std::string comment;               // at most 50 characters
        std::vector<std::string> keywords; // user keywords, in the order added
        std::string user_name;             // at most 24 characters
        std::string date_mod;              // modification date text, at most 17 characters
        std::string model_name;            // physical components only, at most 24 characters
        std::string ref_id;                // reference id, at most 120 characters
        std::string material_name;         // pipes only, at most 24 characters
        std::vector<std::string> line_info; // keys of the diagram lines that belong to the item
    };
    // A text of the notes, empty while there are none.
    const std::string& note(std::string notes_part::*field) const;
    // Stores a text of the notes; an empty text makes none.
    void set_note(std::string notes_part::*field, std::string value);
    notes_part& notes_of();

private:
    // What only some items ever hold: the simulator's messages and a class name of their own. Kept out of
    // line, as the notes are, and made on the first one stored; copies copy it.
    struct seldom_part {
        std::vector<flumo_message> messages; // simulator messages, in the order added
        std::string class_name;              // the class name, when it is neither none nor the sort key
    };
    // Takes a class name as set_class_name does, without telling the journal.
    void store_class_name(std::string value);
    // The messages, none while the item holds no seldom part.
    const std::vector<flumo_message>& messages() const;

    flumo_owned_record<notes_part> notes;  // null until a text is stored
    flumo_owned_record<seldom_part> seldom; // null until a message or a class name of its own is stored
};

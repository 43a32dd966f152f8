// Tests of the item base: keys, stored texts, keywords, modification state, lookups, modules, copies,
// templates and input validation.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "items/flumo_item.h"
#include "items/flumo_property_map.h"
#include "items/flumo_object_tag.h"
#include "property_builders.h"

using namespace items_test;
using kind = flumo_property_types;

namespace {

// Builds a pipe item with fixed texts; only the type and the key vary, so key formatting can be
// checked for each type.
flumo_item make_item(flumo_type type = flumo_type::physical, int key = 12)
{
    return flumo_item(key, "Pipes", "PIPE", "Pipe", "P1", type, "Pipe");
}

} // namespace

TEST(ItemIdentity, KeyTextAndCompleteName)
{
    struct row {
        flumo_type type;
        int key;
        std::string text;
    };
    // The text is a type letter followed by the key padded to seven digits, so node 12 gives
    // N0000012. An eight-digit key simply runs longer, an unlisted type value gives X, and the key
    // -999 gives a fixed text.
    const std::vector<row> rows{
        {flumo_type::node, 12, "N0000012"},         {flumo_type::node, 0, "N0000000"},
        {flumo_type::physical, 1234567, "H1234567"}, {flumo_type::control, 12345678, "C12345678"},
        {flumo_type::signal_line, 5, "S0000005"},   {static_cast<flumo_type>(7), 3, "X0000003"},
        {flumo_type::physical, -999, "Unrefrnc"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(make_item(r.type, r.key).get_key_as_string(), r.text);
    }

    const flumo_item item = make_item();
    // Prefix and name are joined with one space, which stays even when the prefix is empty.
    EXPECT_EQ(item.get_complete_name_spec(), "Pipe P1");
    EXPECT_EQ(flumo_item(1, "", "", "", "X", flumo_type::node, "").get_complete_name_spec(), " X");
    EXPECT_EQ(item.flm_get_hash_item(), flumo_object_tag("FlumoItem Object"));
    EXPECT_EQ(flumo_item::_object_name, "FlumoItem Object");
    EXPECT_EQ(item.get_position(), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(item.get_comp_type(), "");

    // The prototype constructor takes no key or name, so the key is -999 and the name and class
    // name are empty. The mask, the conversion target and the type name are kept.
    const flumo_item prototype("VALVE", "Valve", flumo_type::physical, "HX", "VALVE2", "Valve type");
    EXPECT_EQ(prototype.get_key(), -999);
    EXPECT_EQ(prototype.get_name(), "");
    EXPECT_EQ(prototype.get_class_name(), "");
    EXPECT_EQ(prototype.get_default_mask(), "HX");
    EXPECT_EQ(prototype.get_convert2component(), "VALVE2");
    EXPECT_EQ(prototype.get_type_name(), "Valve type");
}

// Every stored text: exactly the limit is kept, one byte more is refused and nothing changes.
TEST(ItemTexts, LimitsOfStoredTexts)
{
    using setter = std::function<void(flumo_item&, std::string)>;
    using getter = std::function<std::string(const flumo_item&)>;
    struct row {
        const char* name;
        std::size_t limit;
        setter set;
        getter get;
        std::string message_head; // the refused text is appended when the message ends with ": "
    };
    const std::vector<row> rows{
        {"name", 128, &flumo_item::set_name, &flumo_item::get_name, "String is longer than 128 characters: "},
        {"comment", 50, &flumo_item::set_comment, &flumo_item::get_comment, "Comment is longer than 50 characters: "},
        {"user name", 24, &flumo_item::set_user_name, &flumo_item::get_user_name, "String is longer than 24 characters: "},
        {"date", 17, &flumo_item::set_date_mod, &flumo_item::get_date_mod, "String is longer than 17 characters"},
        {"ref id", 120, &flumo_item::set_ref_id, &flumo_item::get_ref_id, "String is longer than 120 characters"},
        {"model name", 24, &flumo_item::set_model_name, &flumo_item::get_model_name, "String is longer than 24 characters"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        flumo_item item = make_item();
        // A text of exactly the limit is kept and marks the item.
        const std::string fits(r.limit, 'a');
        r.set(item, fits);
        EXPECT_EQ(r.get(item), fits);
        EXPECT_TRUE(item.is_modified());

        item.reset_modified();
        const std::string too_long(r.limit + 1, 'b');
        // For the name row the expected message is the head followed by all 129 letters b; rows
        // whose head ends otherwise expect the head alone.
        const std::string expected = r.message_head.ends_with(": ") ? r.message_head + too_long : r.message_head;
        // A refused text throws length_error, keeps the earlier value and leaves the flag clear.
        EXPECT_EQ(message_of<std::length_error>([&] { r.set(item, too_long); }), expected);
        EXPECT_EQ(r.get(item), fits);
        EXPECT_FALSE(item.is_modified());
    }

    flumo_item node = make_item(flumo_type::node);
    // The type check comes first: a node built with the pipe's texts has its 30-character model
    // name refused for its type, not its length. Neither refusal marks the item.
    EXPECT_EQ(message_of<std::runtime_error>([&] { node.set_model_name(std::string(30, 'x')); }),
              "Only physical components have a model name field");
    EXPECT_EQ(message_of<std::runtime_error>([&] { node.set_material_name("Steel"); }), "Pipe P1 is not a pipe");
    EXPECT_FALSE(node.is_modified());
}

TEST(ItemKeywords, AddRemoveClear)
{
    flumo_item item = make_item();
    item.add_keyword("main");
    item.add_keyword("main");
    item.add_keyword("north");
    // Duplicates are kept in the order added.
    EXPECT_EQ(item.get_keywords(), (std::vector<std::string>{"main", "main", "north"}));
    // The lookup is case-sensitive.
    EXPECT_FALSE(item.has_keyword("Main"));

    item.reset_modified();
    // Only the first of the two main entries is removed.
    item.remove_keyword("main");
    EXPECT_EQ(item.get_keywords(), (std::vector<std::string>{"main", "north"}));
    EXPECT_TRUE(item.is_modified());

    item.reset_modified();
    // A missing keyword throws invalid_argument and the flag stays clear.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { item.remove_keyword("south"); }), "Pipe P1 has no keyword south");
    EXPECT_FALSE(item.is_modified());

    item.clear_keywords();
    EXPECT_TRUE(item.get_keywords().empty());
    // Clearing the keywords does not mark the item, even though the list changed.
    EXPECT_FALSE(item.is_modified());
}

// The case file keeps the keywords in one text that a double quote would cut differently when it is read
// again ("quoted" came back as quoted, x"y beside z w as three keywords): such a keyword is refused, naming
// it, before anything changes.
TEST(ItemKeywords, AKeywordWithADoubleQuoteIsRefused)
{
    flumo_item item = make_item();
    item.add_keyword("main");
    item.reset_modified();
    const struct {
        std::string keyword;
        std::string shown; // a message is read up to its first NUL: each is shown as \0
    } refused[] = {{"\"quoted\"", "\"quoted\""}, {"a \"b", "a \"b"}, {"x\"y", "x\"y"},
                   {"\"", "\""},                 {"end\"", "end\""}, {std::string("x\"\0y\0", 5), "x\"\\0y\\0"}};
    // Each refusal has to leave the keyword list and the flag as they were.
    for (const auto& [keyword, shown] : refused) {
        EXPECT_EQ(message_of<std::invalid_argument>([&] { item.add_keyword(keyword); }),
                  "Pipe P1 cannot take a keyword that holds a double quote: " + shown);
        EXPECT_EQ(item.get_keywords(), std::vector<std::string>{"main"}) << keyword;
        EXPECT_FALSE(item.is_modified()) << keyword;
    }
    // What a case file holds is taken as it is: a case with such a keyword still opens and copies.
    item.add_stored_keywords("x\"y z");
    item.add_held_keywords({"\""});
    EXPECT_EQ(item.get_keywords(), (std::vector<std::string>{"main", "x\"y", "z", "\""}));
}

TEST(ItemModified, WhichChangesMarkTheItem)
{
    using change = std::function<void(flumo_item&)>;
    struct row {
        const char* name;
        change apply;
        // Whether the change must set the item's modified state.
        bool marks;
    };
    // Edits to keywords, class name, messages, keys, indices, the new flag, mask and line info
    // leave the item unmarked. Position, sequence number, disused state and input values mark it.
    // Output and calculated values do not, yet a table inside an output does.
    const std::vector<row> rows{
        {"clear_keywords", [](flumo_item& i) { i.clear_keywords(); }, false},
        {"set_class_name", [](flumo_item& i) { i.set_class_name("Other"); }, false},
        {"add_message", [](flumo_item& i) { i.add_message("warn", 'W', 1.0f); }, false},
        {"set_comp_key", [](flumo_item& i) { i.set_comp_key(3); }, false},
        {"index setters", [](flumo_item& i) { i.set_group_index(1); i.set_com_index(2); i.set_oper_index(3); }, false},
        {"set_new", [](flumo_item& i) { i.set_new(true); }, false},
        {"set_default_mask", [](flumo_item& i) { i.set_default_mask("H"); }, false},
        {"add_lines_info", [](flumo_item& i) { i.add_lines_info("L0000001"); }, false},
        {"remove_lines_info", [](flumo_item& i) { i.remove_lines_info("L0000001"); }, false},
        {"set_position", [](flumo_item& i) { i.set_position({1.0f, 2.0f, 3.0f}); }, true},
        {"set_sequence_number", [](flumo_item& i) { i.set_sequence_number(4); }, true},
        {"set_disused", [](flumo_item& i) { i.set_disused(false); }, true},
        {"input value", [](flumo_item& i) { i.get_property("Diameter").set_scalar(0.5f); }, true},
        {"control input value", [](flumo_item& i) { i.get_property("Gain").set_scalar(2.0f); }, true},
        {"node input value", [](flumo_item& i) { i.get_property("Elevation").set_scalar(2.0f); }, true},
        {"output value", [](flumo_item& i) { i.get_property("Power").set_scalar(2.0f); }, false},
        {"calculated value", [](flumo_item& i) { i.get_property("Celerity").set_scalar(2.0f); }, false},
        {"table of an output", [](flumo_item& i) { i.get_property("Result").get_table().set_float_column("R", {1}); }, true},
        // Every other way a value, a flag or a table changes.
        {"choice text", [](flumo_item& i) { i.get_property("Shape").set_scalar(std::string("Square")); }, true},
        {"value by reference", [](flumo_item& i) { const float v = 3.0f; i.get_property("Diameter").set_scalar_by_ref(v); }, true},
        {"input flag", [](flumo_item& i) { i.get_property("Diameter").set_modified(true); }, true},
        {"output flag", [](flumo_item& i) { i.get_property("Power").set_modified(true); }, false},
        {"table flag", [](flumo_item& i) { i.get_property("Heights").get_table().set_modified(true); }, true},
        {"string column", [](flumo_item& i) { i.get_property("Names").get_table().set_string_column("N", {"a"}); }, true},
        {"float data", [](flumo_item& i) { i.get_property("Heights").get_table().set_float_data({{1.0f}}); }, true},
        {"string data", [](flumo_item& i) { i.get_property("Names").get_table().set_string_data({{"b"}}); }, true},
        {"cleared table", [](flumo_item& i) { i.get_property("Heights").get_table().clear_table(); }, true},
        {"copied table", [](flumo_item& i) {
             flumo_property other = make_table_property("Other", {"H"});
             other.get_table().set_float_column("H", {2.0f});
             i.get_property("Heights").get_table().copy_table(other.get_table());
         }, true},
        {"assigned table", [](flumo_item& i) {
             flumo_property other = make_table_property("Heights", {"H"});
             other.get_table().set_float_column("H", {3.0f});
             i.get_property("Heights").get_table() = other.get_table();
         }, true},
        {"assigned property", [](flumo_item& i) {
             flumo_property other = make_property({.description = "Diameter", .kind = kind::his});
             other.set_scalar(7.0f);
             i.get_property("Diameter") = other;
         }, true},
        {"copied value", [](flumo_item& i) {
             flumo_property other = make_property({.description = "Diameter", .kind = kind::his});
             other.set_scalar(8.0f);
             i.get_property("Diameter").copy_data(other);
         }, true},
        {"template", [](flumo_item& i) { i.add_data_from_template({{"Diameter", {"0.7", {}}}}); }, true},
        {"output made an input", [](flumo_item& i) {
             // Power is an output when its value is set. A HIS postfix followed by settype turns
             // it into an input, after which the earlier value counts as a change.
             flumo_property& p = i.get_property("Power");
             p.set_scalar(2.0f);
             p.set_hxo_postfix("HIS");
             p.settype();
         }, true},
        {"table shown by its letter", [](flumo_item& i) {
             // With the input field letter N, a flag set on the property's table counts for the
             // item.
             flumo_property& p = i.get_property("Diameter");
             p.set_property_spec_inp_fld('N');
             p.get_table().set_modified(true);
         }, true},
        {"new property", [](flumo_item& i) {
             // Indexing an unknown name inserts a property; once it is typed as an input, setting
             // its value marks the item.
             flumo_property& p = i["Added"];
             p.set_hxo_postfix("HIS");
             p.settype();
             p.set_scalar(1.0f);
         }, true},
    };
    // Each row starts from a fresh item with the same properties and a cleared flag.
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        flumo_item item = make_item();
        // The rows above treat his, cis and nis as input kinds, and hov and hcs as output and
        // calculated kinds.
        item["Diameter"] = make_property({.description = "Diameter", .kind = kind::his});
        item["Gain"] = make_property({.description = "Gain", .kind = kind::cis});
        item["Elevation"] = make_property({.description = "Elevation", .kind = kind::nis});
        item["Power"] = make_property({.description = "Power", .kind = kind::hov});
        item["Celerity"] = make_property({.description = "Celerity", .kind = kind::hcs});
        item["Result"] = make_property({.description = "Result", .inp_fld = 'N', .kind = kind::hos});
        item["Result"].get_table().add_column("R", "", "Unrefrnc", 'N', 0, 0, "R", 'C');
        item["Shape"] = make_choice("Shape", {"Round", "Square"});
        item["Heights"] = make_table_property("Heights", {"H"});
        item["Names"] = make_table_property("Names", {"N"}, 'S');
        item.reset_modified();
        EXPECT_FALSE(item.is_modified());
        r.apply(item);
        EXPECT_EQ(item.is_modified(), r.marks);
        // Asked again, the answer stands; a reset clears every flag, those that do not count included.
        EXPECT_EQ(item.is_modified(), r.marks);
        item.reset_modified();
        EXPECT_FALSE(item.is_modified());
        // After the reset, the flag of each property has to be clear as well.
        for (const auto& [description, property] : item)
            EXPECT_FALSE(property.is_modified()) << description;
    }
}

// An item knows without looking at each property whether one changed: copies, moved items and assigned
// items must report their own changes, and only those.
TEST(ItemModified, CopiesReportTheirOwnChanges)
{
    flumo_item source = make_item();
    source["Diameter"] = make_property({.description = "Diameter", .kind = kind::his});
    source["Heights"] = make_table_property("Heights", {"H"});
    // The source is marked by this input change before any copy is made.
    source.get_property("Diameter").set_scalar(1.0f);

    flumo_item copied(source);
    flumo_item assigned = make_item();
    assigned = source;
    // The item is moved from a temporary copy, so the source itself stays intact.
    flumo_item moved(flumo_item{source});
    // Every copy starts out marked like its source and is then reset.
    for (flumo_item* item : {&copied, &assigned, &moved}) {
        EXPECT_TRUE(item->is_modified());
        item->reset_modified();
    }
    EXPECT_TRUE(source.is_modified());
    source.reset_modified();

    // Each item is changed in a different way, and only that item becomes marked, not the source.
    copied.get_property("Diameter").set_scalar(2.0f);
    assigned.get_property("Heights").get_table().set_float_column("H", {1.0f});
    moved.get_property("Diameter").set_modified(true);
    EXPECT_FALSE(source.is_modified());
    for (flumo_item* item : {&copied, &assigned, &moved})
        EXPECT_TRUE(item->is_modified());

    // A property taken out of an item no longer reports to it.
    flumo_property detached = source.get_property("Diameter");
    // A property copied out of the item no longer reaches the item's flag.
    detached.set_scalar(3.0f);
    EXPECT_FALSE(source.is_modified());
}

// A map that shows the stamp it showed before holds the same properties, so a calculation need not read
// them again: only a copy may show another map's stamp, and only until either changes.
TEST(PropertyMapStamp, OnlyAnUnchangedCopyShowsAnotherMapsStamp)
{
    flumo_property_map source;
    source["Diameter"] = make_property({.description = "Diameter", .kind = kind::his});
    flumo_property_map copied(source);
    // A fresh copy shows the source's stamp.
    EXPECT_EQ(copied.changes(), source.changes());
    copied.at("Diameter").set_scalar(2.0f);
    // A change to the copy gives it a new stamp.
    EXPECT_NE(copied.changes(), source.changes());

    // A map moved from is left without the properties its stamp stood for.
    const std::uint64_t full = source.changes();
    flumo_property_map moved(std::move(source));
    // Move construction carries the stamp over, and the emptied source gets another one.
    EXPECT_EQ(moved.changes(), full);
    EXPECT_NE(source.changes(), full);
    flumo_property_map assigned;
    assigned = std::move(moved);
    // Move assignment does the same: the emptied map shows neither the old stamp nor the target's.
    EXPECT_NE(moved.changes(), full);
    EXPECT_NE(moved.changes(), assigned.changes());
}

TEST(ItemLineInfo, RemovingAKeyDropsEveryEntryOfItAndKeepsTheOrder)
{
    flumo_item item = make_item();
    for (const char* key : {"L0000001", "L0000002", "L0000001", "L0000003"})
        item.add_lines_info(key);
    // Both L0000001 entries go, the unknown key L0000009 is ignored without error, and the
    // remaining entries keep their order.
    item.remove_lines_info("L0000001");
    item.remove_lines_info("L0000009");
    EXPECT_EQ(item.get_all_line_info(), (std::vector<std::string>{"L0000002", "L0000003"}));
}

TEST(ItemPosition, StoredAsGivenButNeedsXAndY)
{
    flumo_item item = make_item();
    // A third value is kept as given.
    item.set_position({1.0f, 2.0f, 3.0f});
    EXPECT_EQ(item.get_position(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    item.reset_modified();
    // A single value is refused with invalid_argument, and both the position and the flag stay as
    // they were.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { item.set_position({4.0f}); }),
              "Position needs an x and a y value");
    EXPECT_EQ(item.get_position(), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_FALSE(item.is_modified());
}

// The class name is held three ways (none, the class sort key, a text of its own): whatever was set last is
// answered, by copies, assigned and moved-to items too, and an item moved from still answers and takes a
// new name.
TEST(ItemClassName, AnswersTheLastTextSetThroughCopiesAndMoves)
{
    const std::vector<std::vector<std::string>> sequences{
        {},                       // "Pipes", given when made
        {""},                     // none
        {"PIPE"},                 // the sort key
        {"Pipes", ""},            // own, then none
        {"Other", "PIPE"},        // own, then the sort key
        {"PIPE", "Pipes 2"},      // the sort key, then own
        {"", "Pipes 2", "Pipes"}, // none, then own twice
    };
    for (const auto& sequence : sequences) {
        // With no call, the class name given when the item was made, Pipes, is answered.
        const std::string last = sequence.empty() ? "Pipes" : sequence.back();
        SCOPED_TRACE(last);
        flumo_item source = make_item();
        // The message checks that copies carry other fields along with the class name.
        source.add_message("kept", 'W', 1.0f);
        for (const std::string& text : sequence)
            source.set_class_name(text);
        EXPECT_EQ(source.get_class_name(), last);

        flumo_item copied(source);
        flumo_item assigned = make_item();
        assigned.set_class_name("Before");
        assigned = source;
        // The source is moved from only after the copy and the assignment are made.
        flumo_item moved(std::move(source));
        for (const flumo_item* item : {&copied, &assigned, &moved}) {
            EXPECT_EQ(item->get_class_name(), last);
            EXPECT_EQ(item->get_messages(), std::vector<std::string>{"kept"});
        }
        (void)source.get_class_name(); // NOLINT(bugprone-use-after-move): answers, whatever it answers
        // An item that was moved from still takes a new name and answers it.
        source.set_class_name("Again");
        EXPECT_EQ(source.get_class_name(), "Again");
        // Copies are independent: renaming one leaves the assigned item's name unchanged.
        copied.set_class_name("Changed");
        EXPECT_EQ(assigned.get_class_name(), last);
    }
}

TEST(ItemMessages, ParallelListsInOrderAdded)
{
    flumo_item item = make_item();
    // Text, type letter and time go into three lists that stay aligned by index.
    item.add_message("first", 'W', 1.5f);
    item.add_message("second", 'E', 0.5f);
    EXPECT_EQ(item.get_messages(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(item.get_message_type(), (std::vector<char>{'W', 'E'}));
    EXPECT_EQ(item.get_message_time(), (std::vector<float>{1.5f, 0.5f}));
    // get_all_messages returns records that hold the same texts.
    EXPECT_EQ(item.get_all_messages().at(1).text, "second");
    item.clear_messages();
    EXPECT_TRUE(item.get_all_messages().empty());
}

TEST(ItemProperties, LookupSpeciesAndDisused)
{
    flumo_item item = make_item();
    flumo_property composition = make_property({.description = "Composition 3 1", .inp_fld = 'G', .kind = kind::glo_quant});
    // The property carries species number 3, while the item's species count is set later.
    composition.set_species_number(3);
    item["Composition 3 1"] = composition;
    item["Diameter"] = make_property({.description = "Diameter"});

    EXPECT_EQ(message_of<std::invalid_argument>([&] { (void)item.get_property("Length"); }),
              "Property doesn't exist: Length");
    EXPECT_FALSE(item.contains_property("Length"));

    int species = 2;
    // Before a count pointer is set, asking for the species count throws.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)item.get_number_of_species(); }),
              "Pipe P1 has no species count");
    // The item keeps a pointer to species, so the later assignments change what it reads.
    item.set_number_of_species(&species);
    EXPECT_EQ(item.get_number_of_species(), 2);
    // contains_property finds the name whatever the count, while get_const_property refuses
    // species 3 when the count is 2.
    EXPECT_TRUE(item.contains_property("Composition 3 1"));
    EXPECT_EQ(message_of<std::invalid_argument>([&] { (void)item.get_const_property("Composition 3 1"); }),
              "Flumo case only has 2 Composition 3 1 is not existing in this case");
    // Raising the count through the same variable makes the property reachable, and get_property
    // returns the entry held in the map.
    species = 3;
    EXPECT_EQ(&item.get_property("Composition 3 1"), &item.find("Composition 3 1")->second);
    EXPECT_EQ(item.get_number_of_outputs(), 1);

    item.set_disused(true);
    EXPECT_TRUE(item.get_property("Composition 3 1").is_disused()); // series properties follow the item
    // A property without a species number keeps its own disused state.
    EXPECT_FALSE(item.get_property("Diameter").is_disused());

    // Indexing with an unknown name inserts the placeholder.
    EXPECT_EQ(item["Quantity"].get_description(), "not available");
    EXPECT_TRUE(item.contains_property("Quantity"));
    // The placeholder inserted by indexing brings the count to three properties.
    EXPECT_EQ(item.get_all_properties().size(), 3u);
}

TEST(ItemActionTable, RequiresTheProperty)
{
    flumo_item item = make_item();
    EXPECT_FALSE(item.has_action_table());
    // Without an Action table property, both reading and setting the flag throw, and the item is
    // not marked.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)item.is_action_table_used(); }),
              "Component has no action table");
    EXPECT_EQ(message_of<std::runtime_error>([&] { item.set_use_action_table(true); }),
              "Component has no action table");
    EXPECT_FALSE(item.is_modified());

    item["Action table"] = make_table_property("Action table", {"Time", "Action"}, 'T');
    // Once the property exists the flag can be set, and setting it marks the item.
    item.set_use_action_table(true);
    EXPECT_TRUE(item.is_action_table_used());
    EXPECT_TRUE(item.is_modified());
}

TEST(ItemModule, FromMaskAndCoreQuantities)
{
    struct row {
        std::string mask;
        flumo_module expected;
    };
    // The expected module for each mask text. Case matters: h and H map to different modules.
    const std::vector<row> rows{
        {"QX", flumo_module::core_qh},   {"H", flumo_module::core_wpt},  {"G", flumo_module::core_pvrt},
        {"M", flumo_module::core_qhc},   {"Z", flumo_module::core_wpz},  {"C", flumo_module::control},
        {"O", flumo_module::mask_o},     {"S", flumo_module::mask_s},    {"P", flumo_module::mask_p},
        {"X", flumo_module::mask_x},     {"h", flumo_module::core_qh},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mask);
        flumo_item item = make_item();
        item.set_default_mask(r.mask);
        EXPECT_EQ(item.get_default_mask_enum(), r.expected);
    }

    flumo_item item = make_item();
    // The mask as made by make_item has no entry, so the lookup throws out_of_range.
    EXPECT_THROW((void)item.get_default_mask_enum(), std::out_of_range);
    item.set_default_mask("S");
    // Mask S on its own maps to mask_s, but the parent module of an item without core quantities
    // is control.
    EXPECT_EQ(item.get_parent_module(), flumo_module::control); // no core quantities
    item.set_default_mask("M");
    // Mask M gives core_qhc as the parent module as well.
    EXPECT_EQ(item.get_parent_module(), flumo_module::core_qhc);
}

// A small item type whose core quantities can be set, as the component and node classes do.
namespace {
class cored_item : public flumo_item {
public:
    // Copies a made item into the derived type and then sets its core quantity codes.
    cored_item(std::vector<std::string> codes) : flumo_item(make_item())
    {
        set_type_text(&flumo_type_texts::core_quants, std::move(codes));
    }
};
} // namespace

TEST(ItemModule, FromCoreQuantities)
{
    cored_item item({"WpT", "PvrT", "Odd"});
    // Indices count from 1: codes 1 and 2 map, code 3 is unknown, and 0, 4 and the lowest int lie
    // outside the list. All four failures throw out_of_range.
    EXPECT_EQ(item.get_parent_module_from_corequants(1), flumo_module::core_wpt);
    EXPECT_EQ(item.get_parent_module_from_corequants(2), flumo_module::core_pvrt);
    EXPECT_THROW((void)item.get_parent_module_from_corequants(3), std::out_of_range);
    EXPECT_THROW((void)item.get_parent_module_from_corequants(0), std::out_of_range);
    EXPECT_THROW((void)item.get_parent_module_from_corequants(4), std::out_of_range);
    EXPECT_THROW((void)item.get_parent_module_from_corequants(std::numeric_limits<int>::min()), std::out_of_range);
    item.set_default_mask("P");
    // With core quantities set, the parent module comes from them, here core_wpt, rather than from
    // mask P.
    EXPECT_EQ(item.get_parent_module(), flumo_module::core_wpt);
}

// The link from a property to its governing property must follow the item into every copy, so that
// nothing reads the item it was copied from after that item is gone.
TEST(ItemCopy, GoverningLinksFollowTheCopy)
{
    // The source lives on the heap so it can be destroyed while its copies are checked.
    auto source = std::make_unique<flumo_item>(make_item());
    (*source)["Cross section"] = make_choice("Cross section", {"Circle", "Rectangle"});
    (*source)["Inner width"] = make_property({.description = "Inner width",
                                              .list_dependency = "Cross section",
                                              .view_list_mask = 2});
    (*source)["Profile"] = make_table_property("Profile", {"Height"});
    flumo_property outside = make_choice("Outside", {"a"});
    auto& governing = source->get_property("Cross section");
    // One link points inside the item and the other at a property outside it.
    source->get_property("Inner width").set_related_property_pointer(&governing);
    source->get_property("Profile").set_related_property_pointer(&outside);
    // Value 2 selects Rectangle, so Inner width, with view list mask 2, is visible.
    source->get_property("Cross section").set_scalar(2.0f);

    flumo_item copied(*source);
    flumo_item assigned = make_item();
    assigned = *source;
    // The item is copied and then moved, so the moved item also comes from a copy of the source.
    flumo_item moved(std::move(*std::make_unique<flumo_item>(*source)));
    // Destroying the source makes any link still pointing into it dangle.
    source.reset();

    for (flumo_item* item : {&copied, &assigned, &moved}) {
        EXPECT_TRUE(item->get_property("Inner width").is_visible());
        // Choosing Circle in the copy's own choice hides Inner width, which shows that the link
        // now points into the copy.
        item->get_property("Cross section").set_scalar(1.0f);
        EXPECT_FALSE(item->get_property("Inner width").is_visible());
        // A link to a property outside the item is kept as it is.
        outside.set_scalar(1.0f);
        // The outside link still reacts: with Outside at 1, the Height column reads as Calculated.
        EXPECT_EQ(item->get_property("Profile").get_table().get_table_data_type("Height"), "Calculated");
        EXPECT_EQ(item->get_property("Profile").get_related_property_name(), "Outside");
    }
}

TEST(ItemCopy, CopyInputFromLikeItem)
{
    flumo_item source = make_item();
    source["Action table"] = make_table_property("Action table", {"Time"}, 'T');
    source["Mode"] = make_choice("Mode", {"a", "b"});
    source["Diameter"] = make_property({.description = "Diameter"});
    source["Only here"] = make_property({.description = "Only here"});
    source["Curve"] = make_table_property("Curve", {"Flow"});
    source["Profile"] = make_table_property("Profile", {"Height"});
    source.set_use_action_table(true);
    source.get_property("Mode").set_scalar(2.0f);
    source.get_property("Only here").set_scalar(1.0f);
    source.get_property("Curve").get_table().set_float_column("Flow", {1, 2});
    // Marks the curve as given.
    source.get_property("Curve").set_spec_status(true);
    // A table holding data counts as given although tables carry no input status.
    source.get_property("Profile").get_table().set_float_column("Height", {3, 4});

    flumo_item target = make_item();
    target["Action table"] = make_table_property("Action table", {"Time"}, 'T');
    // The target's choice lists no texts of its own, yet it takes the chosen text b.
    target["Mode"] = make_choice("Mode", {});
    target["Diameter"] = make_property({.description = "Diameter", .default_value = 0.25f});
    target["Curve"] = make_table_property("Curve", {"Flow"});
    target["Profile"] = make_table_property("Profile", {"Height"});
    target.reset_modified();
    // copy_input copies only what the source gave, and only into properties the target has.
    target.copy_input(source);

    EXPECT_TRUE(target.is_action_table_used());
    // Value 2 in the source selects b.
    EXPECT_EQ(target.get_property("Mode").get_scalar_str(), "b");
    EXPECT_EQ(target.get_property("Diameter").get_scalar_float(), 0.25f); // the source had no value
    // The curve and the filled profile both come across.
    EXPECT_EQ(target.get_property("Curve").get_table().get_float_column("Flow"), (std::vector<float>{1, 2}));
    EXPECT_EQ(target.get_property("Profile").get_table().get_float_column("Height"), (std::vector<float>{3, 4}));
    // Only here exists only in the source and is not added to the target.
    EXPECT_FALSE(target.contains_property("Only here"));

    // Without an action table in the source, the target's flag stays.
    flumo_item plain = make_item();
    target.copy_input(plain);
    // The flag stays true.
    EXPECT_TRUE(target.is_action_table_used());
}

TEST(ItemTemplate, AppliesKnownEntries)
{
    flumo_item item = make_item();
    item["Diameter"] = make_property({.description = "Diameter"});
    item["Curve"] = make_table_property("Curve", {"Flow"});
    // Each entry maps a name to a scalar text and to table rows whose first row names the columns.
    // Unknown has no property and is skipped.
    item.add_data_from_template({{"Diameter", {"0.3", {}}},
                                 {"Curve", {"", {{"Flow"}, {"1"}, {"2"}}}},
                                 {"Unknown", {"5", {}}}});
    EXPECT_EQ(item.get_property("Diameter").get_scalar_float(), 0.3f);
    EXPECT_EQ(item.get_property("Curve").get_table().get_float_column("Flow"), (std::vector<float>{1, 2}));
    EXPECT_FALSE(item.contains_property("Unknown"));

    // A text that is not a number throws runtime_error, whose message joins the text and the stof
    // error without a space.
    EXPECT_EQ(message_of<std::runtime_error>([&] { item.add_data_from_template({{"Diameter", {"wide", {}}}}); }),
              " Error in conversion of wideinvalid stof argument");
}

TEST(ItemValidation, ReportsVisibleInputsWithoutValue)
{
    // Builds the same item for each check: Cross section set to Rectangle, two dependent sizes, a
    // property seen only in view 4, one skipped by its input code, one with a default and one
    // output.
    auto build = [] {
        flumo_item item = make_item();
        item["Cross section"] = make_choice("Cross section", {"Circle", "Rectangle"});
        item["Cross section"].set_scalar(2.0f);
        item["Inner width"] = make_property({.description = "Inner width",
                                             .list_dependency = "Cross section",
                                             .view_list_mask = 2}); // shown for "Rectangle"
        item["Inner diameter"] = make_property({.description = "Inner diameter",
                                                .list_dependency = "Cross section",
                                                .view_list_mask = 1}); // shown for "Circle"
        item["Roughness"] = make_property({.description = "Roughness", .view_mask = 4});
        item["Skipped"] = make_property({.description = "Skipped", .input_type_code = 'J'});
        item["Given"] = make_property({.description = "Given", .default_value = 1.0f});
        item["Output"] = make_property({.description = "Output", .kind = kind::hov});
        return item;
    };

    flumo_item item = build();
    // View 1 reports only Inner width. Inner diameter belongs to Circle, Skipped, Given and Output
    // are not reported, and Roughness lies outside the view.
    EXPECT_EQ(item.validate_input(1), std::vector<std::string>{"Inner width"});
    auto both_views = item.validate_input(5);
    std::sort(both_views.begin(), both_views.end());
    // View 5 covers both 1 and 4, so Roughness is reported as well.
    EXPECT_EQ(both_views, (std::vector<std::string>{"Inner width", "Roughness"}));

    // Tables count as given only when they pass their check; a governing choice without value stops it all.
    item["Curve"] = make_table_property("Curve", {"Flow"});
    item["Curve"].set_spec_status(false);
    // View 2 reports nothing, not even the table.
    EXPECT_EQ(item.validate_input(2), std::vector<std::string>{});
    auto with_table = item.validate_input(1);
    std::sort(with_table.begin(), with_table.end());
    // In view 1 the unspecified table is reported next to Inner width.
    EXPECT_EQ(with_table, (std::vector<std::string>{"Curve", "Inner width"}));
    item["Curve"].get_table().set_float_column("Flow", {1});
    // Data in the column lets the table pass its check.
    EXPECT_EQ(item.validate_input(1), std::vector<std::string>{"Inner width"});

    item["Cross section"].set_spec_status(false);
    // Once its governing choice is marked as having no input, validation throws instead of
    // reporting.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)item.validate_input(1); }), "Cross section has no input yet");

    // A chain of governing properties that runs in a circle is refused instead of followed forever.
    flumo_item cyclic = make_item();
    cyclic["A"] = make_property({.description = "A", .default_value = 1.0f, .list_dependency = "B", .view_list_mask = 1});
    cyclic["B"] = make_property({.description = "B", .default_value = 1.0f, .list_dependency = "A", .view_list_mask = 1});
    cyclic["C"] = make_property({.description = "C", .list_dependency = "A", .view_list_mask = 1});
    // A and B govern each other and C depends on A, so following C's chain runs into a loop, which
    // throws a message naming C.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)cyclic.validate_input(1); }),
              "C has a cyclic list dependency");
}

TEST(ItemValidation, ActionTable)
{
    struct row {
        std::string type_name;
        bool used;
        bool filled;
        bool reported;
    };
    // A Valve reports the action table only when the table is used and empty. A Time table reports
    // it whenever it is empty, even when it is not flagged as used.
    const std::vector<row> rows{
        {"Valve", false, false, false}, {"Valve", true, false, true},      {"Valve", true, true, false},
        {"Time table", false, false, true}, {"Time table", false, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.type_name + (r.used ? " used" : "") + (r.filled ? " filled" : ""));
        // A control item carrying the type name under test.
        flumo_item item(1, "Class", "SORT", "Prefix", "Name", flumo_type::control, r.type_name);
        item["Action table"] = make_property({.description = "Action table", .inp_fld = 'T', .kind = kind::his,
                                              .input_type_code = 'J', .view_mask = 0});
        auto& action = item["Action table"].get_table();
        action.add_column("Time", "time", "Unrefrnc", 'T', -999, 0, "Open", 'C');
        action.add_column("Open", "dimless", "Unrefrnc", 'T', -999, 1, "Time", 'C');
        if (r.filled)
            action.set_float_data({{0, 1}, {1, 0}});
        item.set_use_action_table(r.used);
        // The item is validated in view 0.
        EXPECT_EQ(item.validate_input(0), r.reported ? std::vector<std::string>{"Action table"}
                                                      : std::vector<std::string>{});
    }
}

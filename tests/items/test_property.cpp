// Tests of property kinds, value rules, choices, copies, templates, unit factors and visibility.
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "items/flumo_object_tag.h"
#include "items/flumo_property.h"
#include "property_builders.h"

using namespace items_test;
using kind = flumo_property_types;

namespace {

// Builds a property that has only its group code set, then calls settype so that the kind is
// worked out from that code alone. This lets each row below test the code-to-kind mapping with
// nothing else set.
flumo_property with_group_code(const std::string& code)
{
    flumo_property property;
    property.set_hxo_postfix(code);
    property.settype();
    return property;
}

} // namespace

TEST(PropertyKind, GroupCodeGivesKindAndPredicates)
{
    struct row {
        std::string code;
        kind expected;
        bool input, calculated, output, output_value;
    };
    // Each row gives a group code, the kind expected from it, and the four predicate results. Only
    // the exact upper-case codes listed map to their own kinds. Every other text falls through to
    // glo_quant, as the last three rows show.
    const std::vector<row> rows{
        {"HIS", kind::his, true, false, false, false},   {"HCS", kind::hcs, false, true, false, false},
        {"HOS", kind::hos, false, false, true, false},   {"HOV", kind::hov, false, false, false, true},
        {"CIS", kind::cis, true, false, false, false},   {"COS", kind::cos, false, false, true, false},
        {"COV", kind::cov, false, false, false, true},   {"NIS", kind::nis, true, false, false, false},
        {"NOS", kind::nos, false, false, true, false},   {"NOV", kind::nov, false, false, false, true},
        {"GLOV", kind::glov, false, false, false, true}, {"MAO", kind::mao, false, false, false, false},
        // The placeholder's code and codes in another case are quantities with a series.
        {"-", kind::glo_quant, false, false, true, false},
        {"his", kind::glo_quant, false, false, true, false},
        {"CHANNEL", kind::glo_quant, false, false, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.code);
        const flumo_property property = with_group_code(r.code);
        EXPECT_EQ(property.get_property_type(), r.expected);
        EXPECT_EQ(property.is_input(), r.input);
        EXPECT_EQ(property.is_calculated(), r.calculated);
        EXPECT_EQ(property.is_output(), r.output);
        // has_series is compared with the output column and not with a column of its own. So in
        // every row a property has a series exactly when is_output is true.
        EXPECT_EQ(property.has_series(), r.output);
        EXPECT_EQ(property.is_output_value(), r.output_value);
        // is_glo_quant is worked out from the expected kind, so it is true only in the rows for
        // the placeholder code, the lower-case code and the unknown code.
        EXPECT_EQ(property.is_glo_quant(), r.expected == kind::glo_quant);
    }
}

TEST(PropertyKind, ScalarAndTableFollowKindAndInputField)
{
    struct row {
        kind k;
        char inp_fld;
        bool scalar, table;
    };
    // The input field letter changes the answer only for input kinds. A his property is scalar
    // with 'R' or 'C' but a table with 'N', and cis 'T', nis 'S' and glov 'S' are tables. hov and
    // mao with 'R'/'C' are scalar, while calculated (hcs), series output (hos) and glo_quant kinds
    // are neither.
    const std::vector<row> rows{
        {kind::his, 'R', true, false},  {kind::his, 'C', true, false},  {kind::his, 'N', false, true},
        {kind::cis, 'T', false, true},  {kind::nis, 'S', false, true},  {kind::glov, 'S', false, true},
        {kind::hov, 'R', true, false},  {kind::mao, 'C', true, false},  {kind::hcs, 'R', false, false},
        {kind::hos, 'R', false, false}, {kind::glo_quant, 'G', false, false},
    };
    for (const auto& r : rows) {
        // The trace joins the field letter and the kind's underlying integer, so a failing row can
        // be found without printing the kind by name.
        SCOPED_TRACE(std::string(1, r.inp_fld) + " kind " + std::to_string(static_cast<int>(r.k)));
        const flumo_property property = make_property({.inp_fld = r.inp_fld, .kind = r.k});
        EXPECT_EQ(property.has_scalar(), r.scalar);
        EXPECT_EQ(property.has_table(), r.table);
    }
}

TEST(PropertyConstruction, PlaceholderAndValueConstructor)
{
    // A default-constructed property acts as the "not available" placeholder. Its group code is
    // "-", its unit dimension is ".", and it has no given value and no modification.
    const flumo_property placeholder;
    EXPECT_EQ(placeholder.get_description(), "not available");
    EXPECT_EQ(placeholder.get_property_type(), kind::not_available);
    EXPECT_EQ(placeholder.get_hxo_postfix(), "-");
    EXPECT_EQ(placeholder.get_unit_dim(), ".");
    EXPECT_FALSE(placeholder.get_spec_status());
    EXPECT_FALSE(placeholder.is_modified());
    // The hash of every property is the tag built from the shared object name, so the placeholder
    // and the static name must agree.
    EXPECT_EQ(placeholder.flm_get_hash(), flumo_object_tag("FlumoProperty Object"));
    EXPECT_EQ(flumo_property::_object_name, "FlumoProperty Object");

    // The fifteen constructor arguments are checked one by one below, in order. The default 0.5
    // also becomes the starting scalar. The 3 before 'I' yields view list numbers {1, 2}, the
    // numbers of its set bits counted from 1, in the same way as the mask in the visibility test.
    const flumo_property value(7, "Diameter", 'C', 'R', "HIS", "length", kind::his, "D", 0.5f, 0.1f, 2.0f,
                               "NoDependency", 3, 'I', 9);
    EXPECT_EQ(value.get_index(), 7);
    EXPECT_EQ(value.get_description(), "Diameter");
    EXPECT_EQ(value.get_property_spec_code(), 'C');
    EXPECT_EQ(value.get_hxo_postfix(), "HIS");
    EXPECT_EQ(value.get_short_quant_name(), "D");
    EXPECT_EQ(value.get_default_input_value(), 0.5f);
    EXPECT_EQ(value.get_min_input_value(), 0.1f);
    EXPECT_EQ(value.get_max_input_value(), 2.0f);
    EXPECT_EQ(value.get_scalar_float(), 0.5f); // the default is the starting value
    EXPECT_EQ(value.get_view_list_numbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(value.get_input_type_code(), 'I');
    EXPECT_EQ(value.get_view_mask(), 9);
    EXPECT_TRUE(value.is_con_point_quant());

    // A default of -999 means "no value", except for a choice, where position 0 means nothing chosen.
    struct row {
        char inp_fld;
        float default_value;
        bool given;
    };
    // Traced: 'R' with -999 is not given, while 'R' with 0 is given. 'C' with 0 is not given,
    // because position 0 means nothing chosen. 'C' with -999 or 2 counts as given, because the
    // -999 exemption applies only to non-choice fields.
    for (const row& r : std::vector<row>{{'R', -999.0f, false}, {'R', 0.0f, true}, {'C', 0.0f, false},
                                         {'C', -999.0f, true}, {'C', 2.0f, true}}) {
        // The trace joins the field letter and the default's decimal text, e.g. "C0.000000".
        SCOPED_TRACE(std::string(1, r.inp_fld) + std::to_string(r.default_value));
        EXPECT_EQ(make_property({.inp_fld = r.inp_fld, .default_value = r.default_value}).get_spec_status(), r.given);
    }
}

// Every store of a number: the minimum test of input kinds with the default exemption, the choice range,
// and that a refused value changes nothing.
TEST(PropertyValue, StoringNumbers)
{
    struct row {
        const char* name;
        kind k;
        char inp_fld;
        int choices;
        float value;
        std::optional<std::string> error; // none: stored
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // With the builder's minimum, the "at minimum" row stores 0 and the "below minimum" row
    // refuses -0.5. The -999 default passes only through set_scalar's default exemption. NaN and
    // 1e6 pass because the upper bound is never checked. Output and global-variable kinds skip the
    // minimum entirely.
    const std::vector<row> rows{
        {"above minimum", kind::his, 'R', 0, 1.5f, {}},
        {"at minimum", kind::cis, 'R', 0, 0.0f, {}},
        {"below minimum", kind::nis, 'R', 0, -0.5f, "Value value below minimum value"},
        {"default below minimum", kind::his, 'R', 0, -999.0f, {}},
        {"NaN number passes", kind::his, 'R', 0, nan, {}},
        {"maximum is not enforced", kind::his, 'R', 0, 1e6f, {}},
        {"output kind has no minimum", kind::hov, 'R', 0, -5.0f, {}},
        {"global variable has no minimum", kind::glov, 'R', 0, -5.0f, {}},
        {"choice nothing chosen", kind::his, 'C', 3, 0.0f, {}},
        {"choice last text", kind::his, 'C', 3, 3.0f, {}},
        {"choice past list", kind::his, 'C', 3, 4.0f, "Value greater than number of items in dropdown list"},
        {"choice empty list", kind::his, 'C', 0, 1.0f, "Value greater than number of items in dropdown list"},
        {"choice empty list none", kind::his, 'C', 0, 0.0f, {}},
        // Below the list only the minimum of input kinds refuses a choice: the not-given value that case
        // reading stores passes, as any negative position or NaN of another kind does.
        {"choice not given", kind::his, 'C', 3, -999.0f, {}},
        {"choice below the minimum", kind::his, 'C', 3, -1.0f, "Value value below minimum value"},
        {"mode off", kind::mao, 'R', 0, 0.0f, {}},
        {"mode on", kind::mao, 'R', 0, 1.0f, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Every row starts from a fresh property whose default is -999, so the default exemption
        // applies to the -999 rows.
        flumo_property property = make_property({.inp_fld = r.inp_fld, .kind = r.k, .default_value = -999.0f});
        // The list holds r.choices copies of one text. Only the list's length matters for the
        // range check, e.g. 3 items allow positions up to 3, and position 4 is refused.
        property.set_list(std::vector<std::string>(static_cast<std::size_t>(r.choices), "text"));
        // Clearing the given flag first means that a true flag after a successful store proves the
        // store set it. After a refusal, a false flag shows nothing changed.
        property.set_spec_status(false);
        if (r.error) {
            EXPECT_EQ(message_of<std::runtime_error>([&] { property.set_scalar(r.value); }), *r.error);
            EXPECT_FALSE(property.get_spec_status());
            EXPECT_FALSE(property.is_modified());
        } else {
            property.set_scalar(r.value);
            EXPECT_TRUE(property.get_spec_status());
            EXPECT_TRUE(property.is_modified());
            const float stored = property.get_scalar_float();
            // NaN never compares equal to itself, so a stored NaN is accepted by checking that
            // both sides are NaN.
            EXPECT_TRUE(stored == r.value || (std::isnan(stored) && std::isnan(r.value)));
        }
    }
}

// Numbers the case file has no place for: a mode or option is one bit, a table (or a text held as one) keeps
// its column keys where a number would stand. Refused, and nothing changes.
TEST(PropertyValue, NumbersTheCaseFileCannotHoldAreRefused)
{
    struct row {
        kind k;
        char inp_fld;
        float value;
        std::string error;
    };
    // The messages print the refused number in short form: 0.5, -1, nan, 2. A mode (mao) accepts
    // only exactly 0 or 1. Table fields ('T', 'N') and a text global ('S' with glov) accept no
    // number at all.
    const std::vector<row> rows{
        {kind::mao, 'R', 0.5f, "Value is stored as off or on, 0 or 1: 0.5 given"},
        {kind::mao, 'R', -1.0f, "Value is stored as off or on, 0 or 1: -1 given"},
        {kind::mao, 'R', std::numeric_limits<float>::quiet_NaN(), "Value is stored as off or on, 0 or 1: nan given"},
        {kind::his, 'T', 2.0f, "Value is a table or a text and holds no number: 2 given"},
        {kind::glov, 'N', 2.0f, "Value is a table or a text and holds no number: 2 given"},
        {kind::glov, 'S', 2.0f, "Value is a table or a text and holds no number: 2 given"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.error);
        flumo_property property = make_property({.inp_fld = r.inp_fld, .kind = r.k, .default_value = -999.0f});
        property.set_spec_status(false);
        // These refusals throw std::invalid_argument rather than the std::runtime_error of a range
        // failure, so callers can tell the two apart.
        EXPECT_EQ(message_of<std::invalid_argument>([&] { property.set_scalar(r.value); }), r.error);
        // A named const float is passed to the by-reference store so that both overloads are shown
        // to refuse with the same text.
        const float held = r.value;
        EXPECT_EQ(message_of<std::invalid_argument>([&] { property.set_scalar_by_ref(held); }), r.error);
        EXPECT_FALSE(property.get_spec_status());
        EXPECT_FALSE(property.is_modified());
    }
}

TEST(PropertyValue, EveryStoreCountsAsAValueChange)
{
    flumo_property number = make_property({});
    flumo_property choice = make_choice("Mode", {"A", "B"});
    flumo_property text = make_property({.description = "Name", .inp_fld = 'S'});
    const flumo_property other = make_property({});
    // The stores cover both set_scalar overloads, the reference store, clearing the given flag, a
    // choice chosen by text, a free text, and copy assignment from another property. Each must
    // raise the shared static counter.
    const std::function<void()> stores[] = {
        [&] { number.set_scalar(2.0f); },
        [&] { number.set_scalar_by_ref(3.0f); },
        [&] { number.set_spec_status(false); },
        [&] { choice.set_scalar(std::string("B")); },
        [&] { text.set_scalar(std::string("pump house")); },
        [&] { number = other; },
    };
    for (const auto& store : stores) {
        // Only a strict increase is required, not an increase by exactly one.
        const std::uint64_t before = flumo_property::value_changes();
        store();
        EXPECT_GT(flumo_property::value_changes(), before);
    }
    // Reading and copying change no value.
    const std::uint64_t before = flumo_property::value_changes();
    // Copy construction leaves the counter unchanged, unlike the copy assignment in the list
    // above.
    const flumo_property copy = number;
    EXPECT_EQ(copy.get_spec_status(), number.get_spec_status());
    EXPECT_EQ(flumo_property::value_changes(), before);
}

TEST(PropertyValue, StoringFromReferenceHasNoDefaultExemption)
{
    flumo_property property = make_property({.description = "Length", .default_value = -999.0f});
    const float unset = -999.0f;
    // The by-reference store refuses the -999 default that set_scalar would have let through. Its
    // message also has no description in front.
    EXPECT_EQ(message_of<std::runtime_error>([&] { property.set_scalar_by_ref(unset); }), "Value below minimum value");
    EXPECT_FALSE(property.is_modified());
    float output = 12.5f;
    property.set_scalar_by_ref(output);
    // The value is taken at the time of the call. Changing the variable afterwards leaves the
    // stored 12.5 as it was.
    output = 1.0f; // the reference is not kept
    EXPECT_EQ(property.get_scalar_float(), 12.5f);

    // An hov choice is an output kind with no minimum. So only the list-length check applies: 3 is
    // past the two items, and -1 is stored.
    flumo_property choice = make_choice("Mode", {"a", "b"}, kind::hov);
    const float past = 3.0f, negative = -1.0f;
    EXPECT_EQ(message_of<std::runtime_error>([&] { choice.set_scalar_by_ref(past); }),
              "Value greater than number of items in dropdown list");
    // A position below the list reads as no choice.
    choice.set_scalar_by_ref(negative);
    EXPECT_EQ(choice.get_selected_item(), "");
    // After a negative position the text read throws "no input yet", as for a choice that was
    // never set, while get_selected_item gives an empty text.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)choice.get_scalar_str(); }), "Mode has no input yet");
}

TEST(PropertyValue, StoringTexts)
{
    flumo_property choice = make_choice("Cross section", {"Circle", "Rectangle", "Oval"});
    // Choices are numbered from 1, because 0 means nothing chosen. So "Rectangle", the second
    // item, is stored as 2.
    choice.set_scalar(std::string("Rectangle"));
    EXPECT_EQ(choice.get_scalar_float(), 2.0f);
    EXPECT_EQ(choice.get_scalar_str(), "Rectangle");

    // A text that is not a choice is refused and the earlier choice stays.
    choice.set_modified(false);
    EXPECT_EQ(message_of<std::runtime_error>([&] { choice.set_scalar(std::string("Square")); }),
              "Value Squarenot in dropdown list");
    EXPECT_EQ(choice.get_scalar_float(), 2.0f);
    EXPECT_FALSE(choice.is_modified());

    // With an empty list every text is refused, and the property stays without a given value.
    flumo_property empty_choice = make_choice("Empty", {});
    EXPECT_EQ(message_of<std::runtime_error>([&] { empty_choice.set_scalar(std::string("x")); }),
              "Value xnot in dropdown list");
    EXPECT_FALSE(empty_choice.get_spec_status());

    flumo_property text = make_property({.description = "Fluid name", .inp_fld = 'S', .kind = kind::glov});
    text.set_scalar(std::string("Water"));
    EXPECT_EQ(text.get_scalar_str(), "Water");
    EXPECT_TRUE(text.is_modified());

    // Kinds that take no text ignore it without complaint.
    for (kind k : {kind::hcs, kind::hos, kind::hov, kind::cos, kind::cov, kind::nos, kind::nov, kind::mao,
                   kind::not_available}) {
        SCOPED_TRACE(static_cast<int>(k));
        flumo_property ignored = make_property({.inp_fld = 'S', .kind = k});
        ignored.set_scalar(std::string("Water"));
        EXPECT_FALSE(ignored.get_spec_status());
        EXPECT_FALSE(ignored.is_modified());
    }
}

TEST(PropertyValue, ReadingChoicesAndTexts)
{
    flumo_property choice = make_choice("Mode", {"one", "two", "three"});
    // Before any store both the text read and the number read of a choice throw, while
    // get_selected_item quietly returns an empty text.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)choice.get_scalar_str(); }), "Mode has no input yet");
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)choice.get_scalar_float(); }), "Mode has no input yet");
    EXPECT_EQ(choice.get_selected_item(), "");

    choice.set_scalar(2.0f);
    choice.set_spec_status(false);
    // Clearing the given flag does not stop a choice from naming its stored position.
    EXPECT_EQ(choice.get_scalar_str(), "two"); // a choice answers even without a given value

    // get_list_item counts from 1. Position 0, a position past the end (4 of 3) and a negative
    // position all give an empty text.
    EXPECT_EQ(choice.get_list_item(0), "");
    EXPECT_EQ(choice.get_list_item(3), "three");
    EXPECT_EQ(choice.get_list_item(4), "");
    EXPECT_EQ(choice.get_list_item(-1), "");

    // A position left beyond a list that was replaced later reads as no choice instead of past the list.
    choice.set_scalar(3.0f);
    // The stored position 3 is kept when the list shrinks to one item, and every read then treats
    // it as no choice.
    choice.set_list({"only"});
    EXPECT_EQ(choice.get_selected_item(), "");
    EXPECT_EQ(choice.get_scalar_str(), "");
}

TEST(PropertyValue, TablesAndModifiedFlags)
{
    flumo_property number = make_property({.description = "Diameter"});
    // Asking a non-table property for its table throws, and the message names the property.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)number.get_table(); }), "Diameter is not a table");

    flumo_property table = make_table_property("Curve", {"Flow"});
    table.get_table().set_float_column("Flow", {1.0f});
    // The property reports modified because its table's own flag was set by the column write.
    EXPECT_TRUE(table.is_modified()); // through the table's own flag
    // set_modified passes both false and true down to the table, so the two flags stay in step.
    table.set_modified(false);
    EXPECT_FALSE(table.is_modified());
    EXPECT_FALSE(table.get_table().is_modified());
    table.set_modified(true);
    EXPECT_TRUE(table.get_table().is_modified());
}

TEST(PropertyCopy, CopiesValueListOrTable)
{
    flumo_property source = make_choice("Mode", {"a", "b", "c"});
    source.set_scalar(3.0f);
    flumo_property target = make_choice("Mode", {});
    // copy_data replaces the target's empty list with the source's three items and copies the
    // chosen position 3.
    target.copy_data(source);
    EXPECT_EQ(target.get_list(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(target.get_scalar_float(), 3.0f);

    flumo_property table_source = make_table_property("Curve", {"Flow", "Head"});
    table_source.get_table().set_float_column("Flow", {1.0f, 2.0f});
    flumo_property table_target = make_table_property("Curve", {"Flow", "Head"});
    table_target.copy_data(table_source);
    EXPECT_EQ(table_target.get_table().get_float_column("Flow"), (std::vector<float>{1.0f, 2.0f}));
    // Head was never set in the source, yet the target gets two zeros, the length of the Flow
    // column.
    EXPECT_EQ(table_target.get_table().get_float_column("Head"), (std::vector<float>{0.0f, 0.0f}));

    // A source without input is refused and the target keeps its list and value.
    flumo_property given = make_choice("Mode", {"x"});
    given.set_scalar(1.0f);
    flumo_property empty = make_property({.description = "Empty"});
    // A source without a given value is refused with a message that names the source. The target
    // keeps its list and position.
    EXPECT_EQ(message_of<std::runtime_error>([&] { given.copy_data(empty); }), "Empty has no input yet");
    EXPECT_EQ(given.get_list(), std::vector<std::string>{"x"});
    EXPECT_EQ(given.get_scalar_float(), 1.0f);

    // A value below this property's own minimum is refused like a direct store, list included.
    flumo_property low = make_choice("Low", {"p", "q"});
    low.set_scalar(1.0f);
    // This choice has a minimum of 2, so position 1 from the source is refused. The list "keep" is
    // not replaced by the source's list.
    flumo_property bounded =
        make_property({.description = "Bounded", .inp_fld = 'C', .default_value = 0.0f, .min_value = 2.0f});
    bounded.set_list({"keep"});
    EXPECT_EQ(message_of<std::runtime_error>([&] { bounded.copy_data(low); }), "Bounded value below minimum value");
    EXPECT_EQ(bounded.get_list(), std::vector<std::string>{"keep"});
    EXPECT_FALSE(bounded.get_spec_status());

    // A choice of a kind without a scalar (a calculated one) still copies its position and list.
    flumo_property calculated = make_choice("Regime", {"laminar", "turbulent"}, kind::hcs);
    calculated.set_scalar(2.0f);
    flumo_property calculated_target = make_choice("Regime", {}, kind::hcs);
    calculated_target.copy_data(calculated);
    EXPECT_EQ(calculated_target.get_scalar_str(), "turbulent");
    EXPECT_TRUE(calculated_target.get_spec_status());
}

TEST(PropertyTemplate, ValueTexts)
{
    struct row {
        std::string text;
        std::optional<float> stored;
        std::optional<std::string> error;
    };
    // Text is read as a float from its start: leading spaces and a trailing unit such as " m" are
    // accepted. An empty text stores nothing and throws nothing. Non-numeric text and 1e60, which
    // is too large for a float, are refused. The conversion error's own text is appended to the
    // message.
    const std::vector<row> rows{
        {"2.5", 2.5f, {}},
        {"  7.25 m", 7.25f, {}},
        {"", {}, {}},
        {"abc", {}, " Error in conversion of abcinvalid stof argument"},
        {"1e60", {}, " Value 1e60 out of range stof argument out of range"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        flumo_property property = make_property({.description = "Length", .kind = kind::his});
        property.set_spec_status(false);
        // The template is passed as a pair of the property's name and a flumo_prop_template
        // holding the value text and the table rows, empty here.
        auto apply = [&] { property.set_value_from_template({"Length", flumo_prop_template{r.text, {}}}); };
        if (r.error) {
            EXPECT_EQ(message_of<std::runtime_error>(apply), *r.error);
            EXPECT_FALSE(property.get_spec_status());
        } else {
            apply();
            EXPECT_EQ(property.get_spec_status(), r.stored.has_value());
            if (r.stored) {
                EXPECT_EQ(property.get_scalar_float(), *r.stored);
            }
        }
    }

    flumo_property choice = make_choice("Mode", {"Off", "On"});
    choice.set_value_from_template({"Mode", flumo_prop_template{"On", {}}});
    // For a choice the template text is matched against the list, so "On", the second item, is
    // stored as 2.
    EXPECT_EQ(choice.get_scalar_float(), 2.0f);
}

TEST(PropertyTemplate, TableRows)
{
    flumo_property property = make_table_property("Curve", {"Flow", "Head"});
    // A text column is added so that the template can fill both number and text columns.
    property.get_table().add_column("Label", "", "Unrefrnc", 'S', 0, 0, "Label", 'C');
    property.get_table().set_float_column("Head", {9.0f});

    // The first row names the columns to fill. "Unknown" is not a column of the table, so its
    // cells are skipped. The row {"2.5"} has no cell for Label, which gets an empty text. The
    // value text "ignored" has no effect on a table property.
    property.set_value_from_template(
        {"Curve", flumo_prop_template{"ignored", {{"Flow", "Unknown", "Label"}, {"1", "x", "a"}, {"2.5"}}}});
    const flumo_table& table = property.get_table();
    EXPECT_EQ(table.get_float_column("Flow"), (std::vector<float>{1.0f, 2.5f}));
    EXPECT_EQ(table.get_string_column("Label"), (std::vector<std::string>{"a", ""})); // short row: empty text
    EXPECT_EQ(table.get_float_column("Head"), std::vector<float>{9.0f});            // not named: untouched
    EXPECT_TRUE(property.is_modified());

    // A header alone empties the named columns.
    property.set_value_from_template({"Curve", flumo_prop_template{"", {{"Head"}}}});
    EXPECT_TRUE(property.get_table().get_float_column("Head").empty());

    // Conversion failures name the text, the property and the column; earlier columns stay stored.
    flumo_property failing = make_table_property("Curve", {"Flow", "Head"});
    EXPECT_EQ(message_of<std::runtime_error>([&] {
                  failing.set_value_from_template(
                      {"Curve", flumo_prop_template{"", {{"Flow", "Head"}, {"3", "high"}}}});
              }),
              "Error converting value 'high' for property 'Curve' in table column 'Head': invalid stof argument");
    // The Flow cell "3" is stored before the Head cell fails, and the failure does not undo it.
    EXPECT_EQ(failing.get_table().get_float_column("Flow"), std::vector<float>{3.0f});
    // -1e99 is too far below zero for a float, so it gives the out-of-range message rather than
    // the conversion one.
    EXPECT_EQ(message_of<std::runtime_error>([&] {
                  failing.set_value_from_template({"Curve", flumo_prop_template{"", {{"Head"}, {"-1e99"}}}});
              }),
              "Value '-1e99' out of range for property 'Curve' in table column 'Head': stof argument out of range");

    // A text global variable holds its text outside the table: a template table changes nothing.
    flumo_property text = make_property({.description = "Fluid name", .inp_fld = 'S', .kind = kind::glov});
    // A text global with field 'S' takes no template table rows: it stays neither modified nor
    // given.
    text.set_value_from_template({"Fluid name", flumo_prop_template{"", {{"Fluid name"}, {"Oil"}}}});
    EXPECT_FALSE(text.is_modified());
    EXPECT_FALSE(text.get_spec_status());
}

TEST(PropertyUnits, FactorFromSelectedUnit)
{
    // The unit table maps each dimension to its units and their factors. The selection picks one
    // unit per dimension.
    flumo_unit_table units{{"length", {{"m", 1.0f}, {"ft", 0.3048f}}}};
    flumo_unit_selection selected{{"length", "ft"}, {"pressure", "bar"}};

    flumo_property length = make_property({.description = "Length"});
    length.set_unit_factor(units, selected);
    // The builder's property resolves to the length dimension, so selecting "ft" gives its factor
    // 0.3048.
    EXPECT_FLOAT_EQ(length.get_unit_factor(), 0.3048f);

    flumo_property pressure = make_property({.description = "Pressure"});
    pressure.set_unit_dim("pressure");
    pressure.set_unit_factor(units, selected);
    // "bar" is selected for pressure but the table lacks pressure, so the factor is 0. The call
    // still leaves a pressure entry holding "bar" in the table passed in, which is why at() finds
    // it on the next line.
    EXPECT_EQ(pressure.get_unit_factor(), 0.0f); // a unit the table lacks
    EXPECT_TRUE(units.at("pressure").contains("bar"));

    flumo_property unselected = make_property({.description = "Other"});
    unselected.set_unit_dim("time");
    unselected.set_unit_factor(units, selected);
    // A dimension with no selected unit gets factor 1.
    EXPECT_EQ(unselected.get_unit_factor(), 1.0f);
}

TEST(PropertyVisibility, GoverningChoiceDecides)
{
    flumo_property governing = make_choice("Cross section", {"Circle", "Rectangle", "Oval"});
    // Shown for "Rectangle" (bit 1) and for "nothing chosen" (position 0 tests bit 31).
    flumo_property width = make_property({.description = "Inner width",
                                          .list_dependency = "Cross section",
                                          .view_list_mask = static_cast<int>(0x80000002u)});
    // Until a governing property is linked, the name, the depended items and the visibility all
    // throw.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)width.get_related_property_name(); }),
              "Inner width has no related property");
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)width.get_depended_items(); }),
              "Inner width has no related property");
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)width.is_visible(); }),
              "Inner width has no related property");

    width.set_related_property_pointer(&governing);
    EXPECT_TRUE(width.has_related_property());
    EXPECT_EQ(width.get_related_property_name(), "Cross section");
    // Mask bit k gives view number k+1, so bits 1 and 31 give {2, 32}.
    EXPECT_EQ(width.get_view_list_numbers(), (std::vector<int>{2, 32}));
    // Only view numbers that name list items give depended items. View 32 is past the three items,
    // so only "Rectangle" remains.
    EXPECT_EQ(width.get_depended_items(), std::vector<std::string>{"Rectangle"});

    // Visibility needs a chosen value on the governing property.
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)width.is_visible(); }), "Cross section has no input yet");
    struct row {
        float choice;
        bool visible;
    };
    // Traced: 0 tests bit 31, which is set, so visible. 1 tests bit 0, not set, so hidden. 2 and
    // 2.9 both test bit 1, so the fraction is dropped and they are visible. 3 tests bit 2, so
    // hidden.
    for (const row& r : std::vector<row>{{0.0f, true}, {1.0f, false}, {2.0f, true}, {2.9f, true}, {3.0f, false}}) {
        SCOPED_TRACE(r.choice);
        governing.set_scalar(r.choice);
        EXPECT_EQ(width.is_visible(), r.visible);
    }

    // A table property hands the governing property on to its table.
    flumo_property profile = make_table_property("Profile", {"Height"});
    profile.set_related_property_pointer(&governing);
    governing.set_scalar(1.0f);
    // With the governing choice at 1, the table column reads as "Calculated". This shows the link
    // was passed to the table.
    EXPECT_EQ(profile.get_table().get_table_data_type("Height"), "Calculated");
}

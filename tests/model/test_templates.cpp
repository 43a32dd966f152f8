// PTF template files: their format and failures, and applying their entries to the model's global
// variables and modes and options.
#include "model/case_fixture.h"
#include "model/flumo_model.h"
#include "model/flumo_templates.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using flumo_test::CaseTest;
using flumo_test::message_of;
using flumo_helper_functions::load_template;
using rows = std::vector<std::vector<std::string>>;

// Each test writes its template text with write() and reads it back through load_template or the
// model; each call overwrites the same default name.
class Templates : public CaseTest {
protected:
    // A template file of exactly these bytes.
    std::string write(const std::string& text, const std::string& name = "t.ptf") const
    {
        // Binary mode keeps the "\r\n" endings exactly as written. The stream is a temporary, so
        // it is closed and flushed before the path is returned.
        std::ofstream(path(name), std::ios::binary) << text;
        return path(name);
    }
};

TEST_F(Templates, ValuesAndTablesAreReadByName)
{
    // The sample mixes CRLF endings, text after END_TABLE, trailing and extra TABs, a repeated
    // name, a table header without a colon, and a last line with no newline.
    const auto entries = load_template(write("Gravitational acceleration\t9.81\n"
                                             "Pump curve:TABLE\n"
                                             "Discharge\tHead\n"
                                             "0\t50\n"
                                             "0.2\t40\n"
                                             "END_TABLE\n"
                                             "Empty:TABLE\r\n"
                                             "END_TABLE\textra\r\n"
                                             "Trailing\t1\t\n"
                                             "Nothing\t\n"
                                             "Three\ta\tb\n"
                                             "Gravitational acceleration\t10\n"
                                             "Profile TABLE\n"
                                             "X\tY\t\n"
                                             "1\t2\t\n"
                                             "END_TABLE"));
    // Eight entries are named but "Gravitational acceleration" appears twice, so seven remain.
    ASSERT_EQ(entries.size(), 7u);
    const struct {
        const char* name;
        std::string value;
        rows table;
    } expected[] = {
        {"Gravitational acceleration", "9.81", {}}, // the first of two stays
        {"Pump curve", "", {{"Discharge", "Head"}, {"0", "50"}, {"0.2", "40"}}},
        {"Empty", "", {}},
        {"Trailing", "1", {}},
        {"Nothing", "", {}},
        {"Three", "a", {}},
        {"Profile TABLE", "", {{"X", "Y"}, {"1", "2"}}}, // no colon: the whole line names it
    };
    // Each name must occur exactly once. Scalars have no rows, and tables have an empty value.
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_EQ(entries.count(e.name), 1u);
        EXPECT_EQ(entries.at(e.name).value, e.value);
        EXPECT_EQ(entries.at(e.name).rows, e.table);
    }
    // An empty file gives no entries, whereas a blank line between entries is a parsing error.
    EXPECT_TRUE(load_template(write("")).empty());
}

TEST_F(Templates, MalformedFilesFailWithTheParsingErrors)
{
    // A blank line fails whether it ends in LF or CRLF. A line with no TAB is taken as a table
    // header. Inside a table, a blank row or a missing END_TABLE fails, and each row is counted
    // against the header's fields.
    const struct {
        const char* text;
        const char* error;
        bool out_of_range = false; // a line too short to end in "TABLE"; else std::runtime_error
    } cases[] = {
        {"a\t1\n\nb\t2\n", "Parsing error in PTF file"},
        {"a\t1\n\r\nb\t2\n", "Parsing error in PTF file"},
        {"Density\n", "Parsing error in PTF file,  TABLE keyword not found"},
        {"ab\n", "Parsing error in PTF file,  TABLE keyword not found", true},
        {"T:TABLE\nx\ty\n\nEND_TABLE\n", "Parsing error in PTF table data"},
        {"T:TABLE\nx\ty\n1\t2\n", "Parsing error in PTF table data"},
        // The row with one field more stands on line 7.
        {"a\t1\nb\t2\nc\t3\nT:TABLE\nx\ty\n1\t2\n1\t2\t3\nEND_TABLE\n",
         "Parsing error in PTF file, table data has different number of columns at line 7"},
        // Two trailing TABs keep one empty field.
        {"T:TABLE\nx\ty\n1\t2\t\t\nEND_TABLE\n", "Parsing error in PTF file, table data has different number of columns at line 3"},
    };
    // Every case reuses the same file name, and each write truncates what the case before left.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string file = write(c.text);
        if (c.out_of_range)
            EXPECT_EQ(message_of<std::out_of_range>([&] { load_template(file); }), c.error);
        else
            EXPECT_EQ(message_of<std::runtime_error>([&] { load_template(file); }), c.error);
    }
}

TEST_F(Templates, APathThatHoldsNoReadableFileFails)
{
    // A path with nothing at it fails with std::invalid_argument before any reading.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { load_template(path("none.ptf")); }),
              path("none.ptf") + " does not exit");
    // A directory exists but cannot be read as a file, so it fails later, with std::runtime_error.
    EXPECT_EQ(message_of<std::runtime_error>([&] { load_template(folder.string()); }),
              "Cannot read PTF file: " + folder.string());
}

TEST_F(Templates, TheModelTakesItsGlobalVariablesAndModesAndSkipsOtherNames)
{
    flumo_model model(path("a.hxi"), flumo_test::installation());
    // The entries mix known global names, one name the model ignores, and a table.
    model.add_data_from_template_file(write("Gravitational acceleration\t9.5\n"
                                            "Cavitation\t1\n"
                                            "Salt conversion\tUnesco 81\n"
                                            "Inner diameter\t0.3\n"
                                            "Temp.dep. properties:TABLE\n"
                                            "Temperature\tDensity\n"
                                            "10\t999.7\n"
                                            "20\t998.2\n"
                                            "END_TABLE\n"));
    // Cavitation's "1" is read back as a float, while Salt conversion keeps the text as given.
    EXPECT_EQ(model.get_property("Gravitational acceleration").get_scalar_float(), 9.5f);
    EXPECT_EQ(model.get_property("Cavitation").get_scalar_float(), 1.0f);
    EXPECT_EQ(model.get_property("Salt conversion").get_scalar_str(), "Unesco 81");
    const flumo_table& table = model.get_property("Temp.dep. properties").get_table();
    // A table entry becomes a flumo_table whose columns are looked up by their header names and
    // parsed as floats.
    EXPECT_EQ(table.get_float_column("Density"), (std::vector<float>{999.7f, 998.2f}));
    // A name the model does not take as global is skipped without error.
    EXPECT_FALSE(model.has_property("Inner diameter"));

    // A value that cannot be parsed as a float fails. The message joins the value with the text of
    // the std::stof failure.
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.add_data_from_template_file(write("Density\tdense\n")); }),
              " Error in conversion of denseinvalid stof argument");
    // The model passes on load_template's error for a missing file unchanged.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model.add_data_from_template_file(path("none.ptf")); }),
              path("none.ptf") + " does not exit");
}

} // namespace

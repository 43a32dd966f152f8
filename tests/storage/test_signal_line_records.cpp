// Signal lines on disk: lines whose ends are gone or refused are dropped, free cells, new lines, and a key
// the file gives twice.
#include "model/flumo_model.h"
#include "storage/record_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::cell_ints;
using flumo_test::cell_text;
using flumo_test::cells_of;
using flumo_test::installation;
using flumo_test::message_of;
using flumo_test::set_cell_texts;
using access = flumo_model_testing;

using SignalLineRecords = flumo_test::RecordTest;

// The fixture's lines stand in cells 1 and 2, cell 3 is free, and the line "Valve command" (S0000054, from
// SPL1 to the valve's control point) stands in cell 6.
constexpr int valve_command_cell = 6;

// Each row rewrites one element of the valve command's cell so the line no longer fits its ends: a
// component key no component holds, a signal the splitter's output does not send, or an input the
// supplier does not take. Opening drops S0000054, lists key 54 as deleted and unhooks the line
// from the splitter. The block ends the model before the file is read, and the saved cell's key
// then reads Free.
TEST_F(SignalLineRecords, ALineWhoseEndIsGoneOrRefusedIsDroppedAndItsCellFreed)
{
    struct row {
        const char* element;
        std::vector<std::string> texts;
        const char* why;
    };
    // In C_comp_keys the first text is the output component's key and the second the input's, as
    // the rows' reasons show.
    const row rows[] = {
        {"C_comp_keys", {"C0000099", "H0000022"}, "the output component is gone"},
        {"C_comp_keys", {"C0000043", "H0000099"}, "the input component is gone"},
        {"Signal_type", {"binary"}, "the output channel sends another signal"},
        {"C_comp_keys", {"C0000043", "H0000020"}, "the supplier takes no such signal"},
    };
    for (const row& r : rows) {
        const std::string file = fixture("every_type");
        set_cell_texts(file, "SIGNAL_LINES", r.element, valve_command_cell, r.texts);
        {
            flumo_model model(file, installation());
            EXPECT_FALSE(access::sig_lines(model).count("S0000054")) << r.why;
            EXPECT_EQ(access::deleted_sig_line_keys(model), std::vector<int>{54}) << r.why;
            // The splitter no longer lists the line at its output 1; the other lines stay.
            const flumo_component& splitter = access::ctrl_components(model).at("C0000043");
            EXPECT_FALSE(splitter.is_sigline_connected(1, false)) << r.why;
            EXPECT_TRUE(splitter.is_sigline_connected(2, false)) << r.why;
            // Dropping the line leaves nine lines, whichever row made it unfit.
            EXPECT_EQ(access::sig_lines(model).size(), 9u);
            model.save_model_input();
        }
        EXPECT_EQ(cell_text(file, "SIGNAL_LINES", "Sig_line_key", valve_command_cell), "Free") << r.why;
    }
}

// A key whose text holds Free, such as xFree1, marks a free cell: no line is made from it and
// nothing counts as deleted.
TEST_F(SignalLineRecords, KeysHoldingFreeAreFreeCells)
{
    const std::string file = fixture("every_type");
    set_cell_texts(file, "SIGNAL_LINES", "Sig_line_key", valve_command_cell, {"xFree1"});
    flumo_model model(file, installation());
    EXPECT_FALSE(access::sig_lines(model).count("S0000054"));
    EXPECT_FALSE(access::sig_lines(model).count("xFree1"));
    EXPECT_TRUE(access::deleted_sig_line_keys(model).empty());
}

// Two lines are added from the clock's output 1 to the controller's input 1. The first takes free
// cell 3, and the second goes past the last cell. Reopening reads the second back with its name
// and ends.
TEST_F(SignalLineRecords, NewLinesTakeTheFreeCellThenNewOnes)
{
    const std::string file = fixture("every_type");
    const int cells = cells_of(file, "SIGNAL_LINES");
    {
        flumo_model model(file, installation());
        flumo_component& clock = access::ctrl_components(model).at("C0000046");
        flumo_component& controller = access::ctrl_components(model).at("C0000045");
        for (int number : {95, 96}) {
            flumo_sig_line made(number, "New" + std::to_string(number));
            made.set_signal_line_type("analog");
            const std::string key = made.get_key_as_string();
            // The line goes into the model under its key, which for 95 is S0000095. The link is
            // set on the line and on each component, and the line is marked new and modified; the
            // save then writes it.
            flumo_sig_line& line = access::sig_lines(model).emplace(key, made).first->second;
            line.connect_output(clock, 1);
            clock.connect(line, 1, false);
            line.connect_input(controller, 1);
            controller.connect(line, 1, true);
            line.set_new(true);
            line.set_modified(true);
        }
        model.save_model_input();
    }
    EXPECT_EQ(cell_text(file, "SIGNAL_LINES", "Sig_line_key", 3), "S0000095");
    EXPECT_EQ(cell_text(file, "SIGNAL_LINES", "Sig_line_key", cells + 1), "S0000096");
    // The appended cell records its connection as valid with a 1.
    EXPECT_EQ(cell_ints(file, "SIGNAL_LINES", "Is_valid_connect", cells + 1)[0], 1);
    flumo_model model(file, installation());
    const flumo_sig_line& line = access::sig_lines(model).at("S0000096");
    EXPECT_EQ(line.get_name(), "New96");
    EXPECT_EQ(line.get_output_component(), &access::ctrl_components(model).at("C0000046"));
    EXPECT_EQ(line.get_input_connection_point(), 1);
}

// Cell 6 is given a key that an earlier cell already holds, so opening the case fails with a
// runtime_error naming the cell and the key.
TEST_F(SignalLineRecords, AKeyGivenTwiceIsRefused)
{
    const std::string file = fixture("every_type");
    set_cell_texts(file, "SIGNAL_LINES", "Sig_line_key", valve_command_cell, {"S0000051"});
    EXPECT_EQ(message_of<std::runtime_error>([&] { flumo_model model(file, installation()); }),
              "Cell 6 of SIGNAL_LINES repeats the key S0000051");
}

} // namespace

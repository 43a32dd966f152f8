// Modes and options in memory, the view mask, unit systems and unit factors.
#include "definitions/flumo_def.h"
#include "model/flumo_model.h"
#include "model/case_fixture.h"
#include "support/exception_text.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::installation;
using flumo_test::message_of;
using access = flumo_model_testing;
namespace fs = std::filesystem;

// Each test gets a fresh model on the case file a.hxi in the test's folder, built only after the
// base fixture's own setup has run.
class Units : public flumo_test::CaseTest {
protected:
    void SetUp() override
    {
        CaseTest::SetUp();
        model = std::make_unique<flumo_model>(path("a.hxi"), installation());
    }
    // Reads the model's private view mask through the testing access class.
    int mask() const { return access::view_mask(*model); }
    std::unique_ptr<flumo_model> model;
};

TEST_F(Units, ModeSwitchesSetTheirBitsOnly)
{
    model->switch_control(true);
    model->switch_to_transient_mode();
    // Worked bits: after control on and transient mode, bits 2, 3 and 4 of the low five are set
    // and bits 0 and 1 clear; engineering mode then leaves bits 0 and 4 set and clears 2 and 3.
    EXPECT_EQ(mask() & 0b11111, 0b11100);
    model->switch_to_engineering_mode();
    EXPECT_EQ(mask() & 0b11111, 0b10001);
    model->switch_cavitation(true);
    // Cavitation on sets bit 3, which the engineering switch had just cleared.
    EXPECT_TRUE(mask() & (1 << 3));
    // An option is off or on: no other number is taken.
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_property("Pump energy").set_scalar(0.5f); }),
              "Pump energy is stored as off or on, 0 or 1: 0.5 given");
    // The refused 0.5 leaves bit 8 as it was, clear; only the accepted 1.0 sets it.
    EXPECT_FALSE(mask() & (1 << 8));
    model->get_property("Pump energy").set_scalar(1.0f);
    EXPECT_TRUE(mask() & (1 << 8));
    // Changing modes is no change of the network.
    EXPECT_FALSE(model->is_modified());
    // Mode changes count as changed general items even though the model itself stays unmodified.
    EXPECT_TRUE(access::general_items_changed(*model));
}

TEST_F(Units, NewCaseOptionsGiveTheirMask)
{
    // A new case starts with ten bits set: 0, 9, 15 to 18, 21 and 24 to 26.
    const int expected = (1 << 0) | (1 << 9) | (1 << 15) | (1 << 16) | (1 << 17) | (1 << 18) | (1 << 21) | (1 << 24) |
                         (1 << 25) | (1 << 26);
    EXPECT_EQ(mask(), expected);
}

TEST_F(Units, FixedGroupsReplaceTheUnitsAndTheirFactors)
{
    // A pipe from the definitions' prototype, given key 1 and put straight into the physical
    // components, so its property factors can be checked as the unit group switches.
    flumo_component pipe = access::definitions(*model).get_component_prototype("PIPE");
    pipe.set_comp_key(1);
    flumo_component& added = access::phys_components(*model).emplace("H0000001", pipe).first->second;

    model->switch_to_unit_UK();
    EXPECT_EQ(model->get_current_dim("length"), "ft");
    // In the UK group a length in metres is multiplied by 3.2808399, the feet in a metre; back in
    // SI the factor is 1.
    EXPECT_FLOAT_EQ(added.get_property("Length").get_unit_factor(), 3.2808399f);
    model->switch_to_unit_Flumo();
    EXPECT_EQ(model->get_current_dim("discharge"), "l/s");
    model->switch_to_unit_US();
    EXPECT_EQ(model->get_current_dim("discharge"), "USgpm");
    model->switch_to_unit_SI();
    EXPECT_EQ(model->get_current_dim("length"), "m");
    EXPECT_FLOAT_EQ(added.get_property("Length").get_unit_factor(), 1.0f);
    // Switching unit groups does not mark the model modified.
    EXPECT_FALSE(model->is_modified());
}

TEST_F(Units, SetUnitStartsTheUserGroupFromTheUnitsInUse)
{
    // Setting one unit moves the model to the user group, starting from the units in use, so
    // length keeps m.
    model->set_unit("time", "min");
    EXPECT_EQ(access::unit_group(*model), "UNIT_GROUP_USER");
    EXPECT_EQ(model->get_current_dim("time"), "min");
    EXPECT_EQ(model->get_current_dim("length"), "m");

    // Both refused calls leave the units and the group exactly as they were; an unknown unit and
    // an unknown dimension give different messages.
    const auto before = access::current_units(*model);
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->set_unit("time", "fortnight"); }),
              "fortnight does not exist for time");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->set_unit("mood", "happy"); }), "mood does not exist");
    EXPECT_EQ(access::current_units(*model), before);
    EXPECT_EQ(access::unit_group(*model), "UNIT_GROUP_USER");
}

TEST_F(Units, QuestionsNeverAddADimension)
{
    // With power removed from the current units, asking for it returns an empty text and adds no
    // entry; a dimension unknown to the definitions throws instead.
    access::current_units(*model).erase("power");
    const std::size_t units = model->get_case_units().size();
    EXPECT_EQ(model->get_current_dim("power"), "");
    EXPECT_EQ(model->get_case_units().size(), units);
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_current_dim("mood"); }), "mood does not exist");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model->get_possible_dimensions("mood"); }),
              "mood does not exist");
    auto offered = model->get_possible_dimensions("time");
    // Sorted because the test checks which units are offered, not their order.
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (std::vector<std::string>{"h", "min", "s"}));
}

TEST_F(Units, UserUnitsComeFromTheCaseFileOrTheDefinitions)
{
    // The template's user lists are empty: the definitions' user group is taken.
    model->switch_to_unit_user();
    EXPECT_EQ(model->get_current_dim("time"), "min");
    EXPECT_EQ(model->get_current_dim("pressure_abs"), "bar");

    // Lists in the file name some dimensions; the others keep their units.
    model->switch_to_unit_SI();
    // The model is closed so the case file can be written directly.
    model->close();
    {
        zunto_file file(path("a.hxi"), false);
        file.open('u');
        // One list of 100 entries each, of which only the first two are filled; the other
        // dimensions stay unnamed.
        std::vector<std::vector<std::string>> names{std::vector<std::string>(100)};
        std::vector<std::vector<std::string>> dims{std::vector<std::string>(100)};
        names[0][0] = "h";
        dims[0][0] = "time";
        names[0][1] = "kPa";
        dims[0][1] = "pressure_abs";
        file.write_string_elements("CASE_INFORMATION", "User_unit_descr", zunto_file::single_elem_uindex, {1, 100, 1},
                                   16, names);
        file.write_string_elements("CASE_INFORMATION", "User_unit_dims", zunto_file::single_elem_uindex, {1, 100, 1},
                                   12, dims);
        file.close();
    }
    // Reopened so that the user switch reads the lists just written: time and pressure_abs take
    // the file's units, and length, not named there, keeps m.
    access::case_file(*model).open();
    model->switch_to_unit_user();
    EXPECT_EQ(model->get_current_dim("time"), "h");
    EXPECT_EQ(model->get_current_dim("pressure_abs"), "kPa");
    EXPECT_EQ(model->get_current_dim("length"), "m");
}

} // namespace

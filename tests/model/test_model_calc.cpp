// The model's side of the component calculation: the nine global values, and calculating one component or
// every physical component through the library of the model's program directory.
#include "model/case_fixture.h"
#include "model/flumo_component_dll.h"
#include "model/flumo_model.h"
#include "support/exception_text.h"
#include "support/standin_component.h"

#include <gtest/gtest.h>

namespace {

using flumo_test::CaseTest;
using flumo_test::message_of;
using flumo_test::place_component;
using access = flumo_model_testing;

using ModelCalc = CaseTest;

// The nine values are read in a fixed order: density, gravitational acceleration, time step in the
// fourth slot, bulk modulus in the eighth, and the transient mode last; the slots this test does
// not set read 0.0.
TEST_F(ModelCalc, GlobalValuesComeFromTheGlobalVariablesAndTheTransientMode)
{
    flumo_model model(path("a.hxi"), flumo_test::installation());
    model.get_property("Density").set_scalar(998.0f);
    model.get_property("Gravitational acceleration").set_scalar(9.5f);
    model.get_property("Time step").set_scalar(0.02f);
    model.get_property("Bulk modulus").set_scalar(2.0e9f);
    model.switch_to_transient_mode();
    // Switching to transient mode is what turns the ninth value into 1.0f.
    EXPECT_EQ(model.get_globvar_hcs(), (std::vector<float>{998.0f, 9.5f, 0.0f, 0.02f, 0.0f, 0.0f, 0.0f, 2.0e9f, 1.0f}));

    // The first value that cannot be read is the one reported.
    access::global_variables(model).erase("Time step");
    // Time step comes before Bulk modulus among the nine values, so its missing entry is the one
    // the message names.
    access::global_variables(model).erase("Bulk modulus");
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model.get_globvar_hcs(); }),
              "Time step does not exist in FlumoModel object");
    // Density is read first, so its missing input is now reported before the missing Time step, as
    // a runtime_error rather than an invalid_argument.
    access::global_variables(model).at("Density").set_spec_status(false);
    EXPECT_EQ(message_of<std::runtime_error>([&] { model.get_globvar_hcs(); }), "Density has no input yet");
}

TEST_F(ModelCalc, EveryPhysicalComponentIsCalculatedDisusedOnesToo)
{
    flumo_model model(path("a.hxi"), flumo_test::installation());
    model.get_property("Density").set_scalar(1000.0f);
    model.get_property("Bulk modulus").set_scalar(2.1e9f);
    model.get_property("Time step").set_scalar(0.01f);
    // Loading the library before the journal is emptied leaves only this test's calculations to be
    // counted.
    flumo_component_dll::get_instance(flumo_test::installation());
    flumo_test::take_component_journal(); // calls of earlier tests
    flumo_component& first = place_component(model, "PIPE", 1, "P1");
    flumo_component& second = place_component(model, "PIPE", 2, "P2");
    flumo_component& valve = place_component(model, "VALVE", 3, "V3");
    for (flumo_component* pipe : {&first, &second}) {
        pipe->get_property("Length").set_scalar(1000.0f);
        pipe->get_property("Inner diameter").set_scalar(0.5f);
    }
    // A disused component is still calculated, as its element count shows below.
    second.set_disused(true);
    model.re_calculate_hcs();
    // a = sqrt(K / rho) without a wall thickness; n = ceil(L / (a dt)) = ceil(69.006).
    EXPECT_EQ(first.get_num_elements(), 70);
    EXPECT_EQ(second.get_num_elements(), 70);
    // The valve's failure is stored on the valve, and the calculation of the other components goes
    // on without a throw.
    EXPECT_EQ(valve.get_hcs_error(), "Nominal diameter of valve not given");
    // Three calls, one for each physical component, the disused pipe included.
    EXPECT_EQ(flumo_test::take_component_journal().size(), 3u);

    // One component alone, through the same library.
    first.get_property("Length").set_scalar(2000.0f);
    access::calc_hsc(model, first);
    // With the same a dt of about 14.491, ceil(2000 / 14.491) = ceil(138.01) = 139, while the
    // second pipe keeps its earlier 70.
    EXPECT_EQ(first.get_num_elements(), 139);
    EXPECT_EQ(second.get_num_elements(), 70);
}

TEST_F(ModelCalc, AModelWithoutPhysicalComponentsDoesNotLoadTheLibrary)
{
    // Unloading first lets the check below tell whether calculating loaded the library again.
    flumo_component_dll::get_instance(flumo_test::installation()).unload();
    flumo_model model(path("a.hxi"), flumo_test::installation());
    place_component(model, "PIDCTRL", 1, "C1");
    model.re_calculate_hcs();
    EXPECT_FALSE(flumo_test::is_loaded(flumo_test::component_library_path()));
}

TEST_F(ModelCalc, AProgramDirectoryWithoutTheLibraryFailsBeforeAnythingIsCalculated)
{
    // The directory holds the definitions and the template but no Component.dll.
    const std::string bin = program_directory("bin", {"FlumoDef.dat", "untitled.hxi"});
    flumo_model model(path("a.hxi"), bin);
    flumo_component& pipe = place_component(model, "PIPE", 1, "P1");
    pipe.get_property("Length").set_scalar(1000.0f);
    EXPECT_EQ(message_of<std::invalid_argument>([&] { model.re_calculate_hcs(); }),
              "File " + bin + "/Component.dll does not exist.");
    // The failure comes before any component is calculated, so the pipe keeps zero elements.
    EXPECT_EQ(pipe.get_num_elements(), 0);
}

} // namespace

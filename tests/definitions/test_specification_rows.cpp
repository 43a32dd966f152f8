// The quantities a sensor can measure on a type, read from the global quantities of the definitions.
#include "definitions/flumo_def.h"

#include "support/exception_text.h"
#include "support/installation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using flumo_test::installation;
using flumo_test::variant;

TEST(SensorQuantities, FollowTheGlobalQuantityOrderAndSkipComposition)
{
    struct row {
        const char* key;
        std::vector<std::string> expected;
    };
    const std::vector<row> rows = {
        {"PIPE", {"Discharge", "Head", "Pressure", "Velocity"}},
        {"HNODE", {"Discharge", "Head", "Pressure"}},
        // Output letters "QHpc": the composition letter lists nothing.
        {"SLURPIPE", {"Discharge", "Head", "Pressure"}},
        {"MNODE", {"Discharge", "Head", "Pressure"}},
        // Output letters "WpT": listed in the order of the global quantities, not of the letters.
        {"HEATEXCH", {"Pressure", "Heat flow", "Temperature"}},
        {"PIDCTRL", {}},
        {"NOSUCH", {}},
    };
    flumo_def def(installation());
    for (const row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(def.get_sensor_quantities(r.key), r.expected);
    }
}

TEST(SensorQuantities, BlankSymbolIsContainedInEveryOutputText)
{
    flumo_def def(variant("blank_quantity_symbol"));
    EXPECT_EQ(def.get_sensor_quantities("PIDCTRL"), std::vector<std::string>{"Time"});
    EXPECT_EQ(def.get_sensor_quantities("HNODE"), (std::vector<std::string>{"Discharge", "Head", "Pressure", "Time"}));
}

} // namespace

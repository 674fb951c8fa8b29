/*
 * Checks how a machine identifier becomes a readable model name and where that identifier comes
 * from. A table drives the plain lookup with the simulated identifier given explicitly, the next
 * test leaves it out so that the environment supplies it, and the last goes through the installed
 * device profile. The last two change process-wide state and undo it at their end.
 */
#include "app/analytics/device_model_name.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/device_profile.h"

namespace kelvra {
namespace {

// Matching is exact and case-sensitive, so an unlisted identifier such as iphone11,6 comes back
// unchanged.
TEST(UIDeviceModelTest, NamesFromTheTableTheSimulatorRuleAndTheFallback) {
    struct Row {
        const char* identifier;
        std::optional<std::string> simulated;
        const char* name;
    };
    const Row rows[] = {
        {"iPhone11,6", std::nullopt, "iPhone XS Max"},
        {"iPhone11,4", std::nullopt, "iPhone XS Max"},
        {"iPad8,10", std::nullopt, "iPad Pro (11-inch) (2nd generation)"},
        {"iPod9,1", std::nullopt, "iPod touch (7th generation)"},
        {"AudioAccessory1,1", std::nullopt, "HomePod"},
        {"iPhone13,2", std::nullopt, "iPhone13,2"},
        {"iphone11,6", std::nullopt, "iphone11,6"},
        {"", std::nullopt, ""},
        {"x86_64", std::string("iPhone12,1"), "Simulator iPhone 11"},
        {"i386", std::string("iPad7,5"), "Simulator iPad (6th generation)"},
        {"x86_64", std::nullopt, "Simulator iOS"},
        {"x86_64", std::string("iPhone99,9"), "Simulator iPhone99,9"},
        // A simulated identifier naming the simulator again is not followed round for ever.
        {"x86_64", std::string("x86_64"), "Simulator x86_64"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.identifier);
        EXPECT_EQ(UIDeviceModel::modelNameForMachineIdentifier(row.identifier, row.simulated), row.name);
    }
}

TEST(UIDeviceModelTest, SimulatedModelIsReadFromTheEnvironment) {
    ::setenv("SIMULATOR_MODEL_IDENTIFIER", "iPhone12,1", 1);
    EXPECT_EQ(UIDeviceModel::modelNameForMachineIdentifier("x86_64"), "Simulator iPhone 11");
    ::unsetenv("SIMULATOR_MODEL_IDENTIFIER");
    // The variable has to be read at each call; a remembered value would still give iPhone 11
    // here.
    EXPECT_EQ(UIDeviceModel::modelNameForMachineIdentifier("x86_64"), "Simulator iOS");
}

// This must be the process's first use of modelName(), since an earlier call would already have
// fixed another name.
TEST(UIDeviceModelTest, ModelNameComesFromTheDeviceProfileOnceForTheProcess) {
    auto profile = DeviceProfile::defaultProfile();
    profile.machineIdentifier = "iPhone11,6";
    DeviceProfile::install(profile);
    EXPECT_EQ(UIDeviceModel::machineIdentifier(), "iPhone11,6");
    EXPECT_EQ(UIDeviceModel::modelName(), "iPhone XS Max");
    profile.machineIdentifier = "iPhone12,1";
    DeviceProfile::install(profile);
    EXPECT_EQ(UIDeviceModel::modelName(), "iPhone XS Max");
    DeviceProfile::install(std::nullopt);
}

}  // namespace
}  // namespace kelvra

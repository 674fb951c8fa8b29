/*
 * Turns a hardware identifier into a readable device name through one fixed lookup table. A cached
 * entry point reads the current device profile's identifier and passes it to the one-argument
 * lookup, which adds the simulator variable from the environment and hands both to the
 * two-argument lookup. That last overload makes every decision without reading global state
 * besides the constant table, so it can be exercised with chosen inputs. An identifier without a
 * row is not an error: it comes back in the result as text.
 */
#include "app/analytics/device_model_name.h"

#include <cstdlib>
#include <string>
#include <unordered_map>

#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

namespace {

// Machine identifier to marketing name.
const std::unordered_map<std::string_view, std::string_view>& nameTable() {
    // Built on the first call and then only read. The views point at string literals, which live
    // as long as the process, so nothing here owns or copies text. Keys must stay unique, since
    // the map keeps just one row per key. Names may repeat: "iPhone11,4" and "iPhone11,6" both
    // give "iPhone XS Max", so a name can't be mapped back to one identifier.
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"iPod5,1", "iPod touch (5th generation)"},
        {"iPod7,1", "iPod touch (6th generation)"},
        {"iPod9,1", "iPod touch (7th generation)"},
        {"iPhone3,1", "iPhone 4"},
        {"iPhone3,2", "iPhone 4"},
        {"iPhone3,3", "iPhone 4"},
        {"iPhone4,1", "iPhone 4s"},
        {"iPhone5,1", "iPhone 5"},
        {"iPhone5,2", "iPhone 5"},
        {"iPhone5,3", "iPhone 5c"},
        {"iPhone5,4", "iPhone 5c"},
        {"iPhone6,1", "iPhone 5s"},
        {"iPhone6,2", "iPhone 5s"},
        {"iPhone7,2", "iPhone 6"},
        {"iPhone7,1", "iPhone 6 Plus"},
        {"iPhone8,1", "iPhone 6s"},
        {"iPhone8,2", "iPhone 6s Plus"},
        {"iPhone9,1", "iPhone 7"},
        {"iPhone9,3", "iPhone 7"},
        {"iPhone9,2", "iPhone 7 Plus"},
        {"iPhone9,4", "iPhone 7 Plus"},
        {"iPhone8,4", "iPhone SE"},
        {"iPhone10,1", "iPhone 8"},
        {"iPhone10,4", "iPhone 8"},
        {"iPhone10,2", "iPhone 8 Plus"},
        {"iPhone10,5", "iPhone 8 Plus"},
        {"iPhone10,3", "iPhone X"},
        {"iPhone10,6", "iPhone X"},
        {"iPhone11,2", "iPhone XS"},
        {"iPhone11,4", "iPhone XS Max"},
        {"iPhone11,6", "iPhone XS Max"},
        {"iPhone11,8", "iPhone XR"},
        {"iPhone12,1", "iPhone 11"},
        {"iPhone12,3", "iPhone 11 Pro"},
        {"iPhone12,5", "iPhone 11 Pro Max"},
        {"iPad2,1", "iPad 2"},
        {"iPad2,2", "iPad 2"},
        {"iPad2,3", "iPad 2"},
        {"iPad2,4", "iPad 2"},
        {"iPad3,1", "iPad (3rd generation)"},
        {"iPad3,2", "iPad (3rd generation)"},
        {"iPad3,3", "iPad (3rd generation)"},
        {"iPad3,4", "iPad (4th generation)"},
        {"iPad3,5", "iPad (4th generation)"},
        {"iPad3,6", "iPad (4th generation)"},
        {"iPad6,11", "iPad (5th generation)"},
        {"iPad6,12", "iPad (5th generation)"},
        {"iPad7,5", "iPad (6th generation)"},
        {"iPad7,6", "iPad (6th generation)"},
        {"iPad7,11", "iPad (7th generation)"},
        {"iPad7,12", "iPad (7th generation)"},
        {"iPad4,1", "iPad Air"},
        {"iPad4,2", "iPad Air"},
        {"iPad4,3", "iPad Air"},
        {"iPad5,3", "iPad Air 2"},
        {"iPad5,4", "iPad Air 2"},
        {"iPad11,4", "iPad Air (3rd generation)"},
        {"iPad11,5", "iPad Air (3rd generation)"},
        {"iPad2,5", "iPad mini"},
        {"iPad2,6", "iPad mini"},
        {"iPad2,7", "iPad mini"},
        {"iPad4,4", "iPad mini 2"},
        {"iPad4,5", "iPad mini 2"},
        {"iPad4,6", "iPad mini 2"},
        {"iPad4,7", "iPad mini 3"},
        {"iPad4,8", "iPad mini 3"},
        {"iPad4,9", "iPad mini 3"},
        {"iPad5,1", "iPad mini 4"},
        {"iPad5,2", "iPad mini 4"},
        {"iPad11,1", "iPad mini (5th generation)"},
        {"iPad11,2", "iPad mini (5th generation)"},
        {"iPad6,3", "iPad Pro (9.7-inch)"},
        {"iPad6,4", "iPad Pro (9.7-inch)"},
        {"iPad7,3", "iPad Pro (10.5-inch)"},
        {"iPad7,4", "iPad Pro (10.5-inch)"},
        {"iPad8,1", "iPad Pro (11-inch)"},
        {"iPad8,2", "iPad Pro (11-inch)"},
        {"iPad8,3", "iPad Pro (11-inch)"},
        {"iPad8,4", "iPad Pro (11-inch)"},
        {"iPad8,9", "iPad Pro (11-inch) (2nd generation)"},
        {"iPad8,10", "iPad Pro (11-inch) (2nd generation)"},
        {"iPad6,7", "iPad Pro (12.9-inch)"},
        {"iPad6,8", "iPad Pro (12.9-inch)"},
        {"iPad7,1", "iPad Pro (12.9-inch) (2nd generation)"},
        {"iPad7,2", "iPad Pro (12.9-inch) (2nd generation)"},
        {"iPad8,5", "iPad Pro (12.9-inch) (3rd generation)"},
        {"iPad8,6", "iPad Pro (12.9-inch) (3rd generation)"},
        {"iPad8,7", "iPad Pro (12.9-inch) (3rd generation)"},
        {"iPad8,8", "iPad Pro (12.9-inch) (3rd generation)"},
        {"iPad8,11", "iPad Pro (12.9-inch) (4th generation)"},
        {"iPad8,12", "iPad Pro (12.9-inch) (4th generation)"},
        {"AppleTV5,3", "Apple TV"},
        {"AppleTV6,2", "Apple TV 4K"},
        {"AudioAccessory1,1", "HomePod"},
    };
    return table;
}

// Finds a row by the whole identifier, with no prefix or family matching. The returned view refers
// to a literal in the table, not to the argument, so it stays valid after the caller's identifier
// is gone.
std::optional<std::string_view> tableName(std::string_view identifier) {
    const auto& table = nameTable();
    const auto found = table.find(identifier);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> simulatorModelFromEnvironment() {
    const char* value = std::getenv("SIMULATOR_MODEL_IDENTIFIER");
    if (!value) return std::nullopt;
    // Copied because the buffer getenv returns belongs to the environment and a later change to
    // the environment may invalidate it. A variable that is set but empty gives an empty string,
    // not nullopt, so the "iOS" default doesn't apply to it.
    return std::string(value);
}

}  // namespace

std::string UIDeviceModel::machineIdentifier() { return DeviceProfile::current().machineIdentifier; }

std::string UIDeviceModel::modelNameForMachineIdentifier(std::string_view identifier) {
    // The environment is read on each call here, whatever the identifier; only modelName() keeps
    // its result.
    return modelNameForMachineIdentifier(identifier, simulatorModelFromEnvironment());
}

std::string UIDeviceModel::modelNameForMachineIdentifier(std::string_view identifier,
                                                         const std::optional<std::string>& simulatorModelIdentifier) {
    // The table is asked first, so a row added for a simulator architecture would take precedence
    // over the branch below.
    if (auto name = tableName(identifier)) return std::string(*name);
    if (identifier == "i386" || identifier == "x86_64") {
        // The simulated device is looked up once: a simulated identifier that names the simulator
        // again is taken as it stands instead of being followed for ever.
        const std::string simulated = simulatorModelIdentifier.value_or("iOS");
        const auto simulatedName = tableName(simulated);
        // With "x86_64" and "iPhone12,1" the result is "Simulator iPhone 11". With no simulated
        // identifier, "iOS" has no row and gives "Simulator iOS"; a simulated "x86_64" gives
        // "Simulator x86_64".
        return "Simulator " + (simulatedName ? std::string(*simulatedName) : simulated);
    }
    // A model newer than the table ends here: "iPhone13,2" is returned as "iPhone13,2", so adding
    // a row changes the value reported for that device.
    return std::string(identifier);
}

std::string UIDeviceModel::modelName() {
    static OnceToken once;
    static std::string name;
    // The name is written only inside this block, so later reads need no lock. A device profile or
    // simulator variable changed after the first call has no effect on the result, so a profile
    // must be installed before then.
    dispatchOnce(once, [] { name = modelNameForMachineIdentifier(machineIdentifier()); });
    return name;
}

}  // namespace kelvra

#pragma once
// The marketing name of the device ("iPhone XS Max") from its machine identifier ("iPhone11,6"),
// for the analytics of a new user. The machine identifier comes from the device profile (the
// host's uname unless a profile was installed).

#include <optional>
#include <string>
#include <string_view>

namespace kelvra {

class UIDeviceModel {
public:
    UIDeviceModel() = delete;

    // The device's marketing name, or its machine identifier when the table has no row for it.
    // Computed on the first call (thread-safe) and kept for the life of the process.
    static std::string modelName();
    // The machine identifier of the running device.
    static std::string machineIdentifier();
    // The table lookup: the name of an exact (case-sensitive) row; for "i386" and "x86_64" (the
    // simulator) "Simulator " and the name of the simulated device's identifier, read from the
    // environment variable "SIMULATOR_MODEL_IDENTIFIER" ("iOS" when it is unset); else the
    // identifier itself.
    static std::string modelNameForMachineIdentifier(std::string_view identifier);
    // The same with the simulated device's identifier given (std::nullopt: unset).
    static std::string modelNameForMachineIdentifier(std::string_view identifier,
                                                     const std::optional<std::string>& simulatorModelIdentifier);
};

}  // namespace kelvra

#pragma once
// The application reports every event and user property to both of its event loggers, the older
// one first. Either logger may be missing (not started, or a test without one).

#include <string>

#include <nlohmann/json.hpp>

namespace kelvra {

// Without parameters (null or empty) the plain event is logged.
void KLVLogEventOnBothLoggers(const std::string& name, const nlohmann::json& params = nlohmann::json());
void KLVSetIdentityOnBothLoggers(const std::string& name, const std::string& value);

}  // namespace kelvra

#pragma once
// One development backend for the whole program: every backend address points at it
// (KELVRA_BACKEND_URL), the data directory is a temporary one, and the shared session has the user
// "u-1001" and no position. Helpers read back what the backend received.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "devbackend_fixture.h"

namespace kelvra::testing {

inline constexpr const char* kTestUserID = "u-1001";

DevBackendProcess& backend();

// What the backend received, oldest first; `path` and `method` (the RPC method) filter when given.
std::vector<nlohmann::json> receivedRequests(const std::string& path = {}, const std::string& method = {});
void clearReceivedRequests();

// GET / PUT of a debug route, as JSON.
nlohmann::json getJson(const std::string& path);
void putJson(const std::string& path, const nlohmann::json& body);

}  // namespace kelvra::testing

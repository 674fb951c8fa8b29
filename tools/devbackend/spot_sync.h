#pragma once
// What the other method families change in the spot synchronisation (spot_sync.cpp).

#include <nlohmann/json.hpp>

namespace kelvra::devbackend {

class Backend;

// A spot that a client added (addNewSpot) joins the public spots as a change, so that the next
// spot synchronisation of any client brings it.
void publishAddedSpot(Backend& backend, const nlohmann::json& spot);

}  // namespace kelvra::devbackend

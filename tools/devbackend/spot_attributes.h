#pragma once
// The attribute groups the backend describes a spot with ("getSpotAttributes" and the forecast's
// "attributes"): spot 2 is a ski resort with every field the spot information screen shows, spot 3
// a sponsored ("brand") spot; every other spot has none.

#include <string>

#include <nlohmann/json.hpp>

namespace kelvra::devbackend {

struct FixtureSpot;

inline constexpr int kSkiResortSpotID = 2;
inline constexpr int kBrandSpotID = 3;

// The groups of the spot (an empty array for none or no spot). Pictures and pages are those of
// `host` (the server as the client reached it): the resort's photos and trail map are its seascape
// cards (/images/cards/N.png), its web and the brand's link its pages (/pages/...).
nlohmann::json spotAttributesFor(const FixtureSpot* spot, const std::string& host);

}  // namespace kelvra::devbackend

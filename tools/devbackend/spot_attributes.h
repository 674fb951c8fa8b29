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

// The groups of the spot (an empty array for none or no spot). With `host`, the resort's photos and
// trail map are the seascape cards of that server (/images/cards/N.png); without, addresses of an
// image host that does not answer.
nlohmann::json spotAttributesFor(const FixtureSpot* spot, const std::string& host = {});

}  // namespace kelvra::devbackend

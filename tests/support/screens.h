#pragma once
// Rendered screens that tests write for people to look at.

#include <cstdint>
#include <string>
#include <vector>

namespace kelvra::testing {

// Writes the PNG bytes to <build>/screens/<name>, and also to docs/screens/<name> of the source
// tree when KELVRA_UPDATE_DOCS=1. Returns whether every write succeeded.
bool saveScreen(const std::string& name, const std::vector<std::uint8_t>& png);

}  // namespace kelvra::testing

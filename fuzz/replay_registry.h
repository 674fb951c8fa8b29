#pragma once
// The fuzz targets of the replay program, by name.

#include <cstddef>
#include <cstdint>

namespace kelvra::fuzz {

using ReplayTarget = int (*)(const std::uint8_t* data, std::size_t size);

// Adds a target (at static initialisation); answers true.
bool registerReplayTarget(const char* name, ReplayTarget target);

}  // namespace kelvra::fuzz

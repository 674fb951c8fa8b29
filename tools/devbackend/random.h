#pragma once
// Deterministic pseudo-random numbers that come out the same on every machine and library
// (the standard distributions do not promise that).

#include <cstdint>
#include <string_view>

namespace kelvra::devbackend {

// SplitMix64: one 64-bit state, a good mix of every output bit.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Uniform in [lo, hi).
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
    // Uniform integer in [lo, hi].
    int between(int lo, int hi) {
        const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo + 1);
        return lo + static_cast<int>(next() % span);
    }
    bool chance(double probability) { return unit() < probability; }

private:
    std::uint64_t state_;
};

// Mixes a few integers into one well-spread hash (for lattice noise and derived seeds).
inline std::uint64_t mixHash(std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0, std::uint64_t d = 0) {
    Random r(a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full);
    std::uint64_t h = r.next();
    h ^= Random(h ^ c * 0x165667B19E3779F9ull).next();
    h ^= Random(h ^ d * 0x27D4EB2F165667C5ull).next();
    return h;
}

inline std::uint64_t hashText(std::string_view text, std::uint64_t seed = 0) {
    std::uint64_t h = 1469598103934665603ull ^ seed;  // FNV-1a
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace kelvra::devbackend

#pragma once
// The address of an item in a sectioned list: a section and an item within it. Index paths order
// by section, then by item.

#include <compare>
#include <cstddef>
#include <functional>
#include <iosfwd>

namespace kelvra {

struct IndexPath {
    long section = 0;
    long item = 0;

    // Named like the phone's factory: item first, then section ({section, item} as an aggregate).
    static constexpr IndexPath forItem(long item, long section) { return {section, item}; }

    friend constexpr bool operator==(const IndexPath&, const IndexPath&) = default;
    friend constexpr std::strong_ordering operator<=>(const IndexPath& a, const IndexPath& b) {
        if (auto c = a.section <=> b.section; c != 0) return c;
        return a.item <=> b.item;
    }
};

std::ostream& operator<<(std::ostream& os, const IndexPath& path);

struct IndexPathHash {
    std::size_t operator()(const IndexPath& p) const noexcept {
        return std::hash<long>()(p.section) * 1000003u ^ std::hash<long>()(p.item);
    }
};

}  // namespace kelvra

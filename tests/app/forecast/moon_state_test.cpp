/*
 * Checks how daily moon records become a time-ordered list of rise, peak and set states, how that
 * list is cut to a time range, and how one state prints. Tests write times as hours since the
 * epoch: `moon` turns them into seconds for the input and `states` turns the results back into
 * hours, so input and expectation read in the same unit.
 */
#include "app/forecast/sun_moon.h"

#include <gtest/gtest.h>

namespace kelvra {
namespace {

constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Hours run on past 24, so 26 is 02:00 on the second day. An absent hour stays absent rather than
// becoming 0, which would be a real time.
KLVGFSMoonDataItem moon(std::optional<double> riseHour, std::optional<double> setHour, double phase) {
    const auto at = [](std::optional<double> hour) -> std::optional<Date> {
        if (!hour) return std::nullopt;
        return Date(*hour * kHour);
    };
    return KLVGFSMoonDataItem(at(riseHour), at(setHour), std::nullopt, phase, 0);
}

// Equality is exact on the doubles, which works because the hours used, 32.5 included, convert to
// whole seconds and back without loss. The stream operator makes a failed comparison readable.
struct State {
    double hour;
    std::int64_t type;
    double phase;
    friend bool operator==(const State&, const State&) = default;
    friend std::ostream& operator<<(std::ostream& os, const State& s) {
        return os << "{" << s.hour << "h, " << s.type << ", " << s.phase << "}";
    }
};

std::vector<State> states(const std::vector<KLVGFSMoonStateItem>& items) {
    std::vector<State> out;
    for (const auto& item : items) out.push_back({item.date().seconds / kHour, item.type(), item.phase()});
    return out;
}

TEST(KLVGFSMoonStateItemCollection, BuildsRisePeakSetInTimeOrder) {
    struct Case {
        const char* name;
        std::vector<KLVGFSMoonDataItem> days;
        std::vector<State> expected;
    };
    // Types are 0 for rise, 1 for peak and 2 for set. A peak lies halfway between a rise and the
    // set that follows it, (2 + 14) / 2 = 8, and takes the phase of the rise's record. The pairing
    // across two days shows this: rise 20 and set 30 give a peak at 25 with phase 0.3, while the
    // set itself carries 0.4.
    const Case cases[] = {
        {"two days, each rising and setting",
         {moon(2, 14, 0.1), moon(26, 40, 0.2)},
         {{2, 0, 0.1}, {8, 1, 0.1}, {14, 2, 0.1}, {26, 0, 0.2}, {33, 1, 0.2}, {40, 2, 0.2}}},
        {"records out of order",
         {moon(26, 40, 0.2), moon(2, 14, 0.1)},
         {{2, 0, 0.1}, {8, 1, 0.1}, {14, 2, 0.1}, {26, 0, 0.2}, {33, 1, 0.2}, {40, 2, 0.2}}},
        {"a set before the day's rise pairs with the previous day's rise",
         {moon(20, std::nullopt, 0.3), moon(47, 30, 0.4)},
         {{20, 0, 0.3}, {25, 1, 0.3}, {30, 2, 0.4}, {47, 0, 0.4}}},
        {"a rise followed by another rise has no peak",
         {moon(2, std::nullopt, 0.5), moon(27, 38, 0.6)},
         {{2, 0, 0.5}, {27, 0, 0.6}, {32.5, 1, 0.6}, {38, 2, 0.6}}},
        {"records without rise and set add nothing",
         {moon(std::nullopt, std::nullopt, 0.7), moon(std::nullopt, std::nullopt, 0.8)},
         {}},
        {"a lone set", {moon(std::nullopt, 5, 0.9)}, {{5, 2, 0.9}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(states(KLVGFSMoonStateItemCollection(c.days).stateItems()), c.expected) << c.name;
    }
}

TEST(KLVGFSMoonStateItemCollection, StatesInATimeRangeIncludeFromAndExcludeTo) {
    const KLVGFSMoonStateItemCollection collection({moon(2, 14, 0.1), moon(26, 40, 0.2)});
    struct Case {
        double fromHour, toHour;
        std::optional<std::vector<double>> hours;  // none: no list at all
    };
    const Case cases[] = {
        {0, 24, std::vector<double>{2, 8, 14}},
        {2, 14, std::vector<double>{2, 8}},  // the state at `to` is left out
        {14, 26, std::vector<double>{14}},
        {15, 26, std::nullopt},              // nothing in range: none, not an empty list
        {40, 40, std::nullopt},
        {0, kDay * 10 / kHour, std::vector<double>{2, 8, 14, 26, 33, 40}},
    };
    for (const Case& c : cases) {
        const auto found = collection.stateItemFromTime(c.fromHour * kHour, c.toHour * kHour);
        // Stops here if only one side has a list, so both can be dereferenced below.
        ASSERT_EQ(found.has_value(), c.hours.has_value()) << c.fromHour << " to " << c.toHour;
        if (!found) continue;
        std::vector<double> hours;
        for (const auto& state : *found) hours.push_back(state.date().seconds / kHour);
        EXPECT_EQ(hours, *c.hours) << c.fromHour << " to " << c.toHour;
    }
    // Without any states the answer is none however wide the range.
    EXPECT_EQ(KLVGFSMoonStateItemCollection({moon(std::nullopt, std::nullopt, 0)}).stateItemFromTime(0, 1e12),
              std::nullopt);
}

TEST(KLVGFSMoonStateItem, DescriptionNamesTheType) {
    struct Case {
        std::int64_t type;
        const char* text;
    };
    // Type 7 stands for a value outside the known three, which must still print.
    const Case cases[] = {{0, ", type: rise, phase: 0.250000"},
                          {1, ", type: peak, phase: 0.250000"},
                          {2, ", type: set, phase: 0.250000"},
                          {7, ", type: undefined, phase: 0.250000"}};
    for (const Case& c : cases) {
        // Only the start and end are compared; what stands between the prefix and the date is left
        // open.
        const std::string description = KLVGFSMoonStateItem(Date(0), c.type, 0.25).description();
        EXPECT_TRUE(description.starts_with("<KLVGFSMoonStateItem: ")) << description;
        EXPECT_TRUE(description.ends_with(std::string(", date: 1970-01-01T00:00:00.000Z") + c.text))
            << description;
    }
}

}  // namespace
}  // namespace kelvra

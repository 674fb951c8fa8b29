#pragma once
// The user's standing request to hear about good wind at one spot: the speed range, the sectors
// the wind may come from, how long it must blow, the hours of the day that count and how many days
// ahead to be told. One JSON form serves the device's store and the backend.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace kelvra {

// A set of JSON values kept as they came: 3 and "3" are two members, 3 and 3.0 one.
class KLVJSONValueSet {
public:
    KLVJSONValueSet() = default;
    KLVJSONValueSet(std::initializer_list<std::int64_t> numbers);
    KLVJSONValueSet(std::initializer_list<const char*> texts);

    void insert(const nlohmann::json& value);
    void erase(const nlohmann::json& value);
    bool contains(const nlohmann::json& value) const;
    void insert(std::int64_t number);
    void erase(std::int64_t number);
    bool contains(std::int64_t number) const;
    void insertText(const std::string& text);
    void eraseText(const std::string& text);
    bool containsText(const std::string& text) const;

    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    void clear() { members_.clear(); }
    // The members as a JSON array, in no particular order.
    nlohmann::json toJSON() const;
    // The members that are texts.
    std::set<std::string> texts() const;

    bool operator==(const KLVJSONValueSet&) const = default;

private:
    std::set<std::string> members_;  // each member's compact JSON text
};

struct KLVWindAlert {
    std::int32_t notificationID = 0;  // the backend's (positive), or a local number (negative)
    std::optional<std::string> userID = std::string();
    float lat = 0;
    float lon = 0;
    std::optional<std::string> spotID = std::string();
    bool enabled = false;
    std::int32_t modificationTimestamp = 0;  // whole seconds since 1970
    float windSpeedFromMS = 0;
    float windSpeedToMS = 0;
    KLVJSONValueSet daysBefore;  // 1 to 10
    std::int32_t windBlowsDurationHours = 0;
    std::int32_t windBlowsHoursFrom = 0;  // hour of the day, 0 to 24
    std::int32_t windBlowsHoursTo = 0;
    KLVJSONValueSet windDirections;  // "N", "NE", ... "NW"

    KLVWindAlert() = default;
    // Every field read tolerantly from the JSON form; a missing "userID" or "spotID" is absent.
    static KLVWindAlert withDict(const nlohmann::json& dict);
    nlohmann::json dictionaryRepresentation() const;

    // The foundation clock's current time, the fraction dropped.
    void updateModificationTimestamp();
    // The same values, switched off.
    KLVWindAlert copy() const;
    // For logs only.
    std::string description() const;

    bool hasSpotID() const { return spotID && !spotID->empty(); }
    bool operator==(const KLVWindAlert&) const = default;
};

}  // namespace kelvra

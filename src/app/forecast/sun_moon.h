#pragma once
// Astronomical and sea records of a forecast: the tide curve, one sun and one moon record a day,
// solunar activity values, and the moon states (rise, peak, set) of the forecast table's moon row.

#include "platform/foundation/date.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kelvra {

// A point of the tide curve (x: Unix seconds, y: height), or a plain chart point.
struct KLVTideValue {
    double x = 0;
    double y = 0;
    bool isNight = false;

    static KLVTideValue valueWithX(double x, double y, bool isNight = false) { return {x, y, isNight}; }

    friend bool operator==(const KLVTideValue&, const KLVTideValue&) = default;
};

std::ostream& operator<<(std::ostream& os, const KLVTideValue& value);

// A day's sunrise and sunset; either may be missing where the sun stays up or down (the day a
// polar day or night begins or ends, or all of it).
class KLVGFSSunDataItem {
public:
    KLVGFSSunDataItem(std::optional<Date> rise, std::optional<Date> set) : rise_(rise), set_(set) {}
    std::optional<Date> rise() const { return rise_; }
    std::optional<Date> set() const { return set_; }
    // The rise, or the set on a day without one: where the record sorts and which day it belongs to.
    std::optional<Date> firstEvent() const { return rise_ ? rise_ : set_; }

    friend bool operator==(const KLVGFSSunDataItem&, const KLVGFSSunDataItem&) = default;

private:
    std::optional<Date> rise_;
    std::optional<Date> set_;
};

std::ostream& operator<<(std::ostream& os, const KLVGFSSunDataItem& item);

class KLVGFSMoonDataItem {
public:
    KLVGFSMoonDataItem(std::optional<Date> rise, std::optional<Date> set, std::optional<Date> transit,
                       double phase, std::int64_t phaseName)
        : rise_(rise), set_(set), transit_(transit), phase_(phase), phaseName_(phaseName) {}

    std::optional<Date> rise() const { return rise_; }
    std::optional<Date> set() const { return set_; }
    std::optional<Date> transit() const { return transit_; }
    double phase() const { return phase_; }
    std::int64_t phaseName() const { return phaseName_; }

    friend bool operator==(const KLVGFSMoonDataItem&, const KLVGFSMoonDataItem&) = default;

private:
    std::optional<Date> rise_;
    std::optional<Date> set_;
    std::optional<Date> transit_;
    double phase_;
    std::int64_t phaseName_;
};

std::ostream& operator<<(std::ostream& os, const KLVGFSMoonDataItem& item);

class KLVGFSSolunarDataItem {
public:
    KLVGFSSolunarDataItem(Date date, double activity) : date_(date), activity_(activity) {}
    Date date() const { return date_; }
    double activity() const { return activity_; }

    friend bool operator==(const KLVGFSSolunarDataItem&, const KLVGFSSolunarDataItem&) = default;

private:
    Date date_;
    double activity_;
};

std::ostream& operator<<(std::ostream& os, const KLVGFSSolunarDataItem& item);

enum KLVGFSMoonStateType : std::int64_t {
    KLVGFSMoonStateTypeRise = 0,
    KLVGFSMoonStateTypePeak = 1,
    KLVGFSMoonStateTypeSet = 2,
};

class KLVGFSMoonStateItem {
public:
    KLVGFSMoonStateItem(Date date, std::int64_t stateType, double phase)
        : date_(date), type_(stateType), phase_(phase) {}

    Date date() const { return date_; }
    std::int64_t type() const { return type_; }
    double phase() const { return phase_; }

    // "<KLVGFSMoonStateItem: 0x…>, date: …, type: rise, phase: 0.500000"
    std::string description() const;

    friend bool operator==(const KLVGFSMoonStateItem&, const KLVGFSMoonStateItem&) = default;

private:
    Date date_;
    std::int64_t type_;
    double phase_;
};

std::ostream& operator<<(std::ostream& os, const KLVGFSMoonStateItem& item);

// The moonrises, moon peaks and moonsets of a list of daily moon records, in ascending time.
class KLVGFSMoonStateItemCollection {
public:
    explicit KLVGFSMoonStateItemCollection(const std::vector<KLVGFSMoonDataItem>& moonItems);

    const std::vector<KLVGFSMoonStateItem>& stateItems() const { return stateItems_; }

    // The states at from <= t < to, in order; none (not an empty list) when there is no such state.
    std::optional<std::vector<KLVGFSMoonStateItem>> stateItemFromTime(double from, double to) const;

private:
    std::vector<KLVGFSMoonStateItem> stateItems_;
};

}  // namespace kelvra

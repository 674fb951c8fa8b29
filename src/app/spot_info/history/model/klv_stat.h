#pragma once
// The wind climate of a place, as the backend's "windStat_fullStatistics" reply describes it: the
// speed grades (bands of wind speed) and, per year of record (year 0: all years together), the
// share of each month's time in each grade, the monthly day and night temperatures and a wind
// rose by direction and grade.
//
// Built once from the value under "windStat" and never changed afterwards, so any thread may read
// it. Numbers go through the tolerant conversions (safe_values.h): null and non-numeric text read
// 0. "grades", "gradesDescription", "fullStat" and their elements count as absent when they are
// not the arrays and objects the format names (null included).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kelvra {

class KLVStatSpeedGrade {
public:
    using Description = std::shared_ptr<const KLVStatSpeedGrade>;

    KLVStatSpeedGrade(double fromMS_, double toMS_, std::vector<Description> descriptions_ = {})
        : fromMS(fromMS_), toMS(toMS_), descriptions(std::move(descriptions_)) {}
    // "from" and "to" of a grade object of the reply, read as doubles.
    static KLVStatSpeedGrade initWithGradeDict(const nlohmann::json& gradeDict, std::vector<Description> descriptions);

    double fromMS = 0;
    double toMS = 0;
    // Indexed by wind-speed unit code (0 m/s, 1 mph, 2 km/h, 3 knots, 4 Beaufort): the grade's
    // bounds in that unit. Null where the reply gave none for that unit.
    std::vector<Description> descriptions;

    // The open top grade ("from" and above).
    bool isLastGrade() const { return toMS == 100500.0; }
    // The description of a unit; null when there is none.
    const KLVStatSpeedGrade* descriptionForUnit(std::int64_t unit) const;
    // "from: %f, to: %f descriptions: %@"
    std::string description() const;
};

// Per-grade values keyed by a number: the month (wind statistics) or the direction in degrees
// (wind rose). Keys are single-precision and compared by value.
class KLVStatGradeValues {
public:
    KLVStatGradeValues() = default;
    // Each key read as a float, each element of its array as a float; no object: no values.
    explicit KLVStatGradeValues(const nlohmann::json* dict);

    const std::map<float, std::vector<float>>& values() const { return values_; }

protected:
    const std::vector<float>* valuesForKey(double key) const;

private:
    std::map<float, std::vector<float>> values_;
};

class KLVStatWindStat : public KLVStatGradeValues {
public:
    using KLVStatGradeValues::KLVStatGradeValues;
    // The month keys, ascending.
    std::vector<float> dateKeys() const;
    // The shares of a month, one per grade; null when the month is absent.
    const std::vector<float>* valuesForDateKey(double month) const { return valuesForKey(month); }
};

class KLVStatWindRose : public KLVStatGradeValues {
public:
    using KLVStatGradeValues::KLVStatGradeValues;
    const std::vector<float>* valuesForAngleKey(double angle) const { return valuesForKey(angle); }
};

class KLVStatTemperature {
public:
    // None unless both "day" and "night" are objects.
    static std::shared_ptr<const KLVStatTemperature> initWithDict(const nlohmann::json* dict);

    std::map<std::int64_t, double> dayTemperatures;
    std::map<std::int64_t, double> nightTemperatures;

    // Kelvin; 0 when the month is absent.
    double dayTempKelvinForMonth(std::int64_t month) const;
    double nightTempKelvinForMonth(std::int64_t month) const;
};

class KLVStatYear {
public:
    // A year object; anything else gives an empty year.
    explicit KLVStatYear(const nlohmann::json& dict);

    KLVStatWindStat windStat;
    std::shared_ptr<const KLVStatTemperature> tempStat;  // none without complete "temp"
    KLVStatWindRose windRoseStat;
};

class KLVStat {
public:
    // None when "grades" is absent.
    static std::shared_ptr<const KLVStat> initWithDict(const nlohmann::json& dict);

    // Ascending by fromMS.
    std::vector<KLVStatSpeedGrade> grades;
    std::map<std::int64_t, std::shared_ptr<const KLVStatYear>> yearsStat;

    const std::vector<KLVStatSpeedGrade>& speedGrades() const { return grades; }
    // Ascending; 0 for the all-years entry.
    std::vector<std::int64_t> years() const;
    // None means year 0; null when that year is absent.
    const KLVStatYear* statForYear(std::optional<std::int64_t> year) const;

private:
    void parseSpeedGrades(const nlohmann::json& dict);
    void parseFullStat(const nlohmann::json* fullStat);
};

using KLVStatPtr = std::shared_ptr<const KLVStat>;

}  // namespace kelvra

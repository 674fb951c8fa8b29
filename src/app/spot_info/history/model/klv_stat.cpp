/*
 * Parses a decoded reply into speed grades and per-year statistics, then answers lookups by unit,
 * month, angle and year. KLVStat::initWithDict drives the parse: grades first, then one
 * KLVStatYear for each distinct year key of "fullStat", which hands its members on to the wind,
 * temperature and rose parts. A missing "grades" array rejects the whole reply, while other absent
 * pieces leave empty containers or null pointers. Lookups that return a raw pointer lend part of
 * the parsed object, so the caller has to keep that object alive while using it.
 */
#include "app/spot_info/history/model/klv_stat.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/categories/safe_values.h"
#include "platform/foundation/format.h"

namespace kelvra {
namespace {

// An array member, or null when the member is missing or of another kind.
const nlohmann::json* statArrayForKey(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = klvValueForKey(object, key);
    return value && value->is_array() ? value : nullptr;
}

const nlohmann::json* statObjectForKey(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = klvValueForKey(object, key);
    return value && value->is_object() ? value : nullptr;
}

// 0 doubles as the answer for an absent month, so a caller cannot tell it from a stored value that
// read 0.
double statTemperatureForMonth(const std::map<std::int64_t, double>& temperatures, std::int64_t month) {
    const auto it = temperatures.find(month);
    return it == temperatures.end() ? 0 : it->second;
}

void statParseTempDict(const nlohmann::json& dict, std::map<std::int64_t, double>& into) {
    // Keys of a JSON object are strings. Wrapping the key as a JSON value lets the tolerant
    // conversion read it too, so "7" becomes month 7. Keys that convert to the same number share
    // one entry, and the later one in iteration order wins.
    for (const auto& [key, value] : dict.items()) into[integerValueSafe(nlohmann::json(key))] = doubleValueSafe(value);
}

}  // namespace

// --- Speed grades --------------------------------------------------------------------------------

KLVStatSpeedGrade KLVStatSpeedGrade::initWithGradeDict(const nlohmann::json& gradeDict,
                                                       std::vector<Description> descriptions) {
    return KLVStatSpeedGrade(doubleValueSafe(klvValueForKey(gradeDict, "from")),
                             doubleValueSafe(klvValueForKey(gradeDict, "to")), std::move(descriptions));
}

const KLVStatSpeedGrade* KLVStatSpeedGrade::descriptionForUnit(std::int64_t unit) const {
    // The range is tested on the signed value, before the cast: -1 would otherwise turn into a
    // huge index. A unit within range can still give null, when its slot holds none.
    if (unit < 0 || unit >= static_cast<std::int64_t>(descriptions.size())) return nullptr;
    return descriptions[static_cast<std::size_t>(unit)].get();
}

std::string KLVStatSpeedGrade::description() const {
    std::string list = "(";
    for (std::size_t i = 0; i < descriptions.size(); ++i) {
        list += i ? ", " : "";
        // The recursion ends after one level for parsed grades: the per-unit descriptions are
        // built without descriptions of their own and print "()" for their list.
        list += descriptions[i] ? descriptions[i]->description() : "(null)";
    }
    list += ")";
    return stringWithFormat("from: %f, to: %f descriptions: %@", {fromMS, toMS, list});
}

// --- Per-grade values ----------------------------------------------------------------------------

KLVStatGradeValues::KLVStatGradeValues(const nlohmann::json* dict) {
    if (!dict || !dict->is_object()) return;
    for (const auto& [key, value] : dict->items()) {
        std::vector<float> row;
        // A value that is not an array still gets its key, with an empty row. Such a month shows
        // up in dateKeys(), and its lookup gives a pointer to an empty vector, not null.
        if (value.is_array()) {
            row.reserve(value.size());
            for (const auto& element : value) row.push_back(floatValueSafe(element));
        }
        values_[floatValueSafe(nlohmann::json(key))] = std::move(row);
    }
}

const std::vector<float>* KLVStatGradeValues::valuesForKey(double key) const {
    // The map compares floats exactly, so the argument is narrowed to the precision of the stored
    // keys. The double 0.1 and the float 0.1 differ, yet after narrowing the lookup finds the key
    // "0.1".
    const auto it = values_.find(static_cast<float>(key));
    return it == values_.end() ? nullptr : &it->second;
}

std::vector<float> KLVStatWindStat::dateKeys() const {
    std::vector<float> keys;
    keys.reserve(values().size());
    for (const auto& entry : values()) keys.push_back(entry.first);
    return keys;
}

// --- Temperatures --------------------------------------------------------------------------------

std::shared_ptr<const KLVStatTemperature> KLVStatTemperature::initWithDict(const nlohmann::json* dict) {
    if (!dict) return nullptr;
    const nlohmann::json* day = statObjectForKey(*dict, "day");
    const nlohmann::json* night = statObjectForKey(*dict, "night");
    // Checked before anything is built, so a temperature object never has just one half parsed.
    // Two empty objects do pass, and then every month reads 0.
    if (!day || !night) return nullptr;
    auto temperature = std::make_shared<KLVStatTemperature>();
    statParseTempDict(*day, temperature->dayTemperatures);
    statParseTempDict(*night, temperature->nightTemperatures);
    return temperature;
}

double KLVStatTemperature::dayTempKelvinForMonth(std::int64_t month) const {
    return statTemperatureForMonth(dayTemperatures, month);
}

double KLVStatTemperature::nightTempKelvinForMonth(std::int64_t month) const {
    return statTemperatureForMonth(nightTemperatures, month);
}

// --- Years ---------------------------------------------------------------------------------------

KLVStatYear::KLVStatYear(const nlohmann::json& dict)
    : windStat(klvValueForKey(dict, "windStat")),
      tempStat(KLVStatTemperature::initWithDict(klvValueForKey(dict, "temp"))),
      windRoseStat(klvValueForKey(dict, "windRose")) {}

// --- Statistics ----------------------------------------------------------------------------------

std::shared_ptr<const KLVStat> KLVStat::initWithDict(const nlohmann::json& dict) {
    // Only the array itself is required: an empty one passes and gives statistics without grades.
    if (!statArrayForKey(dict, "grades")) return nullptr;
    auto stat = std::make_shared<KLVStat>();
    stat->parseSpeedGrades(dict);
    stat->parseFullStat(statObjectForKey(dict, "fullStat"));
    return stat;
}

void KLVStat::parseSpeedGrades(const nlohmann::json& dict) {
    grades.clear();
    const nlohmann::json* g = statArrayForKey(dict, "grades");
    const nlohmann::json* d = statArrayForKey(dict, "gradesDescription");
    // Grades are built only together with their descriptions. A reply with three grades but no
    // "gradesDescription" ends up with none, though its years are still parsed.
    if (!g || !d || g->empty() || d->empty()) return;
    for (std::size_t i = 0; i < g->size(); ++i) {
        const nlohmann::json& gradeDict = (*g)[i];
        if (!gradeDict.is_object()) continue;
        std::vector<KLVStatSpeedGrade::Description> descriptions;
        descriptions.reserve(d->size());
        // "gradesDescription" is nested by unit first and grade second, the reverse of what a
        // grade stores. For i = 2 this gathers element 2 of each unit's list.
        for (const auto& unitGrades : *d) {
            // A unit whose list is not an array, is too short or holds no object here has no
            // description of this grade.
            if (!unitGrades.is_array() || i >= unitGrades.size() || !unitGrades[i].is_object()) {
                // A null is pushed instead of skipping the unit, because the position in this
                // vector is the unit code.
                descriptions.push_back(nullptr);
                continue;
            }
            const nlohmann::json& bounds = unitGrades[i];
            descriptions.push_back(
                std::make_shared<const KLVStatSpeedGrade>(floatValueSafe(klvValueForKey(bounds, "from")),
                                                          floatValueSafe(klvValueForKey(bounds, "to"))));
        }
        grades.push_back(KLVStatSpeedGrade::initWithGradeDict(gradeDict, std::move(descriptions)));
    }
    // Grades with the same lower bound keep the order of the reply.
    std::stable_sort(grades.begin(), grades.end(),
                     [](const KLVStatSpeedGrade& a, const KLVStatSpeedGrade& b) { return a.fromMS < b.fromMS; });
}

void KLVStat::parseFullStat(const nlohmann::json* fullStat) {
    if (!fullStat) return;
    for (const auto& [key, value] : fullStat->items()) {
        // A key that is not numeric reads 0 and so lands on the all-years entry. A value that is
        // not an object still creates its year, which years() then lists.
        yearsStat[integerValueSafe(nlohmann::json(key))] = std::make_shared<const KLVStatYear>(value);
    }
}

std::vector<std::int64_t> KLVStat::years() const {
    std::vector<std::int64_t> result;
    result.reserve(yearsStat.size());
    for (const auto& entry : yearsStat) result.push_back(entry.first);
    return result;
}

const KLVStatYear* KLVStat::statForYear(std::optional<std::int64_t> year) const {
    const auto it = yearsStat.find(year.value_or(0));
    return it == yearsStat.end() ? nullptr : it->second.get();
}

}  // namespace kelvra

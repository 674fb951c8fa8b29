/*
 * Holds a forecast as a series of time steps and answers queries on it: values and maxima per
 * quantity and model, sun and solunar records by time, update dates, and each step with its
 * neighbours. The builder collects records in any order, sorts them and moves them into a const
 * series, whose constructor drops null steps and derives the tide range, time window and largest
 * swell. Two pieces of work wait for first use, each guarded for concurrent readers: the index of
 * existing quantity and model pairs, and the settling of a step's directions. Presence checks look
 * only at record kinds and so skip the settling.
 */
#include "app/forecast/gfs_data_storage.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <ostream>
#include <sstream>
#include <utility>

#include "app/forecast/date_utils.h"
#include "app/forecast/parameter_parsers.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {
namespace {

// Packs a pair into one number. Quantities run from 1 to 30, below the factor of 100, so two pairs
// cannot collide: quantity 2 of model 5 gives 502. A quantity numbered 100 or more would break
// this.
constexpr std::int64_t pairKey(KLVForecastParameterType type, KLVForecastModelType model) {
    return static_cast<std::int64_t>(type) + 100 * static_cast<std::int64_t>(model);
}

// Later loops over the steps dereference them without a check and depend on this removal.
std::vector<GFSDataItemPtr> withoutNulls(std::vector<GFSDataItemPtr> items) {
    std::erase(items, nullptr);
    return items;
}

}  // namespace

// ---- GFSDataItem

const KLVForecastParameter* GFSDataItem::recordWithType(KLVForecastParameterType type,
                                                        KLVForecastModelType modelType) const {
    // The first match wins if a step carries the same pair twice. The pointer leads to the stored
    // record, not a copy, so it must not outlive the step's records. Nothing is settled here, so a
    // direction found this way may not be final yet; code that needs its value goes through
    // parameterWithType.
    for (const KLVForecastParameter& parameter : parameters_) {
        if (parameter.parameterType() == type && parameter.modelType() == modelType) return &parameter;
    }
    return nullptr;
}

const KLVForecastParameter* GFSDataItem::parameterWithType(KLVForecastParameterType type,
                                                           KLVForecastModelType modelType) const {
    // Settling comes before the lookup because it rewrites values in place, and the caller is
    // handed a pointer to one of them.
    settle();
    return recordWithType(type, modelType);
}

void GFSDataItem::settleOnce() const {
    // Taken once per step of a parsed series, on its first read.
    static std::mutex mutex;
    // The mutex is shared by all steps. Threads that arrive together for one step queue here; the
    // first settles it and the others then find the flag cleared and leave. Without this second
    // check the directions would be worked out again from records already rewritten. The relaxed
    // load is enough because the lock itself orders it.
    const std::lock_guard lock(mutex);
    if (!isUnsettled_.load(std::memory_order_relaxed)) return;
    settleDirections(unsettled_);
    // The flag is cleared last, with release order, so that a thread seeing it false through an
    // acquire load also sees the finished values. Cleared any earlier, it would let a reader past
    // the lock while directions are still being written.
    isUnsettled_.store(false, std::memory_order_release);
}

// A missing record reads as 0, the same as a measured 0; callers that must tell them apart use
// parameterWithType.
double GFSDataItem::doubleValueForType(KLVForecastParameterType type, KLVForecastModelType modelType) const {
    const KLVForecastParameter* parameter = parameterWithType(type, modelType);
    return parameter ? parameter->value() : 0;
}

// One of the three swell records is enough, and its value does not matter: a record holding 0 or
// NaN still counts.
bool GFSDataItem::haveSwellData() const {
    // Which records there are never waits for the directions.
    return recordWithType(KLVForecastParameterTypeSwellDirection, KLVForecastModelTypeGFS27) ||
           recordWithType(KLVForecastParameterTypeSwellPeriod, KLVForecastModelTypeGFS27) ||
           recordWithType(KLVForecastParameterTypeSwellSize, KLVForecastModelTypeGFS27);
}

// With a size of 2 and a period of 10 this gives 2 × 4 × 100 = 800. If either record is missing
// its factor is 0, and so is the result.
double GFSDataItem::waveEnergy() const {
    const double size = doubleValueForType(KLVForecastParameterTypeSwellSize, KLVForecastModelTypeGFS27);
    const double period = doubleValueForType(KLVForecastParameterTypeSwellPeriod, KLVForecastModelTypeGFS27);
    return 2 * size * size * period * period;
}

std::optional<double> GFSDataItem::hzeroc_ICOGLO() const {
    const KLVForecastParameter* parameter =
        parameterWithType(KLVForecastParameterTypeHZeroC, KLVForecastModelTypeIconGlobal);
    if (!parameter) return std::nullopt;
    return parameter->value();
}

std::string GFSDataItem::description() const {
    std::ostringstream os;
    os << "<GFSDataItem: " << static_cast<const void*>(this) << ">, Date: " << date_;
    return os.str();
}

// ---- GFSDataStorage

GFSDataStorage::GFSDataStorage(std::optional<Date> forecastDate, std::vector<GFSDataItemPtr> gfsItems,
                               std::vector<KLVTideValue> tidalValues,
                               std::vector<KLVGFSSunDataItem> sunItems,
                               std::vector<KLVGFSMoonDataItem> moonItems,
                               std::vector<KLVGFSSolunarDataItem> solunarItems,
                               std::optional<double> altitude, SpotAttributes spotInfo,
                               SpotAttributes snowReport,
                               std::map<KLVForecastModelType, Date> updatedDatesByModel,
                               std::vector<KLVForecastModelType> availableModels, bool isHistory)
    : forecastDate_(forecastDate),
      gfsDataItems_(withoutNulls(std::move(gfsItems))),
      tidalValues_(std::move(tidalValues)),
      sunItems_(std::move(sunItems)),
      moonItems_(std::move(moonItems)),
      solunarItems_(std::move(solunarItems)),
      altitude_(altitude),
      spotInfo_(std::move(spotInfo)),
      snowReport_(std::move(snowReport)),
      updatedDatesByModel_(std::move(updatedDatesByModel)),
      availableModels_(std::move(availableModels)),
      isHistory_(isHistory) {
    // Has to run after the members are in place, since it reads the steps, already free of nulls,
    // and the tide curve.
    computeDerivedFields();
}

GFSDataStorage::GFSDataStorage(std::optional<Date> forecastDate, std::vector<GFSDataItemPtr> gfsItems)
    : GFSDataStorage(forecastDate, std::move(gfsItems), {}, {}, {}, {}, std::nullopt, nullptr, nullptr,
                     {}, {}, false) {}

// Expects the steps in time order, as the builder delivers them, because it takes the time window
// from the first and last step and the step length from the first two.
void GFSDataStorage::computeDerivedFields() {
    isWavesAvailable_ = std::any_of(gfsDataItems_.begin(), gfsDataItems_.end(),
                                    [](const GFSDataItemPtr& item) { return item->haveSwellData(); });

    isTideAvailable_ = !tidalValues_.empty();
    if (isTideAvailable_) {
        const auto [low, high] = std::minmax_element(
            tidalValues_.begin(), tidalValues_.end(),
            [](const KLVTideValue& a, const KLVTideValue& b) { return a.y < b.y; });
        minTideValue_ = low->y;
        maxTideValue_ = high->y;
    } else {
        // Sentinels of an empty curve: 2^64 and the smallest positive normal double.
        minTideValue_ = 18446744073709551616.0;
        maxTideValue_ = 2.2250738585072014e-308;
    }

    if (!gfsDataItems_.empty()) {
        const double t0 = gfsDataItems_.front()->utcts();
        const double tn = gfsDataItems_.back()->utcts();
        const double step = gfsDataItems_.size() >= 2 ? gfsDataItems_[1]->utcts() - t0 : 0;
        // The window reaches half a step beyond both outer steps. Steps at 10800, 21600 and 32400
        // have a step of 10800, so it runs from 5400 to 37800. A single step has length 0 and the
        // window shrinks to that moment; the clamp at 0 keeps a negative difference from turning
        // the margins inward.
        const double half = std::max(step, 0.0) / 2;
        startTideTimestamp_ = t0 - half;
        endTideTimestamp_ = tn + half;
        period_ = step;
    }

    std::optional<double> maxSwell;
    for (const GFSDataItemPtr& item : gfsDataItems_) {
        // The swell as the records stand: the steps are settled when read from outside.
        const KLVForecastParameter* record = item->recordWithType(KLVForecastParameterTypeSwellSize, KLVForecastModelTypeGFS27);
        const double size = record ? record->value() : 0;
        // A step without a swell record takes part as 0, so the maximum is at least 0 as soon as
        // one such step exists. A NaN held so far gives way to the next size.
        if (!maxSwell || std::isnan(*maxSwell) || size > *maxSwell) maxSwell = size;
    }
    maxSwellSize_ = static_cast<float>(maxSwell.value_or(0));
}

void GFSDataStorage::fillPresenceCaches() const {
    // The caches are filled once, even when several threads ask at the same time, and only read
    // afterwards. Each reader of the two sets must therefore call this first.
    std::call_once(presenceOnce_, [this] {
        for (const GFSDataItemPtr& item : gfsDataItems_) {
            for (const KLVForecastParameter& parameter : item->parameters_) {  // kinds only: never unsettled
                pairKeys_.insert(pairKey(parameter.parameterType(), parameter.modelType()));
                models_.insert(parameter.modelType());
            }
        }
    });
}

bool GFSDataStorage::existsAnyValueForType(KLVForecastParameterType type,
                                           KLVForecastModelType modelType) const {
    fillPresenceCaches();
    return pairKeys_.contains(pairKey(type, modelType));
}

bool GFSDataStorage::existsAnyValueForModelType(KLVForecastModelType modelType) const {
    fillPresenceCaches();
    return models_.contains(modelType);
}

bool GFSDataStorage::isHZEROCIconGloAvailable() const {
    return existsAnyValueForType(KLVForecastParameterTypeHZeroC, KLVForecastModelTypeIconGlobal);
}

std::optional<double> GFSDataStorage::maxValueForParameterType(KLVForecastParameterType type,
                                                               KLVForecastModelType modelType) const {
    // Pairs that do not occur leave here, before the lock, so they cost no scan and add no entry
    // to the cache.
    if (!existsAnyValueForType(type, modelType)) return std::nullopt;
    const std::pair<std::int64_t, std::uint64_t> key{type, modelType};
    // The lock is held through the scan, so a second thread asking for the same pair waits and
    // then finds the cached result. The scan may take the settling mutex while holding this one;
    // code running under the settling mutex must not ask for a maximum, or the two could deadlock.
    std::lock_guard lock(maximaMutex_);
    if (const auto it = maxima_.find(key); it != maxima_.end()) return it->second;
    std::optional<double> maximum;
    for (const GFSDataItemPtr& item : gfsDataItems_) {
        if (const KLVForecastParameter* parameter = item->parameterWithType(type, modelType)) {
            // A missing value (NaN) never hides a real one.
            if (!maximum || std::isnan(*maximum) || parameter->value() > *maximum) {
                maximum = parameter->value();
            }
        }
    }
    // If all values of the pair are NaN, the maximum is NaN and is cached like any other.
    if (maximum) maxima_.emplace(key, *maximum);
    return maximum;
}

std::optional<Date> GFSDataStorage::updatedDateForModel(KLVForecastModelType model) const {
    const auto it = updatedDatesByModel_.find(model);
    if (it == updatedDatesByModel_.end()) return std::nullopt;
    return it->second;
}

// Gives none when no model has an update date.
std::optional<Date> GFSDataStorage::maxUpdatedDate() const {
    std::optional<Date> latest;
    for (const auto& [model, date] : updatedDatesByModel_) {
        if (!latest || date > *latest) latest = date;
    }
    return latest;
}

std::optional<KLVGFSSunDataItem> GFSDataStorage::sunItemForDate(Date date, const TimeZone& timeZone) const {
    const Date start = klv_dayStartForTimeZone(date, timeZone);
    const Date end = klv_dayEndForTimeZone(date, timeZone);
    const auto inDay = [&](std::optional<Date> t) { return t && start <= *t && *t <= end; };
    // The day the midnight sun ends holds two records: the set that ends the polar day (no rise)
    // and the day's own rise with a set after midnight. The record with the rise is the day's.
    std::optional<KLVGFSSunDataItem> setOnly;
    for (const KLVGFSSunDataItem& item : sunItems_) {
        // A rise within the day ends the search at once, while a record with only a set is merely
        // remembered, since the day's own record may come later in the list. If several have only
        // a set, the first is kept.
        if (inDay(item.rise())) return item;
        if (!setOnly && !item.rise() && inDay(item.set())) setOnly = item;
    }
    return setOnly;
}

std::optional<KLVGFSSunDataItem> GFSDataStorage::sunItemForDate(Date date, int timezoneOffset) const {
    return sunItemForDate(date, TimeZone::forSecondsFromGMT(timezoneOffset));
}

std::optional<KLVGFSSolunarDataItem> GFSDataStorage::firstSolunarItemFromTime(double from, double to) const {
    for (const KLVGFSSolunarDataItem& item : solunarItems_) {
        const double t = item.date().timeIntervalSince1970();
        // The start belongs to the range and the end does not, so back-to-back ranges never return
        // the same record twice. The first match is also the earliest when the records are sorted,
        // as the builder leaves them.
        if (from <= t && t < to) return item;
    }
    return std::nullopt;
}

// ---- GFSDataStorageBuilder

void GFSDataStorageBuilder::addGFSDataItem(GFSDataItemPtr item) {
    // Nulls must stay out of the list because the sort in build reads the date of each step.
    if (item) mGFSDataItems.push_back(std::move(item));
}

void GFSDataStorageBuilder::setUpdatedDate(std::optional<Date> date, KLVForecastModelType model) {
    // An absent date leaves an earlier entry for the model as it is; a later date replaces it,
    // even if it is older.
    if (!date || model == KLVForecastModelTypeNone) return;
    mUpdatedDateByModel[model] = *date;
}

GFSDataStoragePtr GFSDataStorageBuilder::build() {
    // The series derives its window and step length from this order. All sorts here are stable, so
    // records with equal keys stay in the order they were added.
    std::stable_sort(mGFSDataItems.begin(), mGFSDataItems.end(),
                     [](const GFSDataItemPtr& a, const GFSDataItemPtr& b) { return a->date() < b->date(); });
    std::stable_sort(mTidalValues.begin(), mTidalValues.end(),
                     [](const KLVTideValue& a, const KLVTideValue& b) { return a.x < b.x; });
    // A record without any event sorts as time 0, ahead of events after 1970.
    std::stable_sort(mSunItems.begin(), mSunItems.end(),
                     [](const KLVGFSSunDataItem& a, const KLVGFSSunDataItem& b) {
                         return a.firstEvent().value_or(Date(0)) < b.firstEvent().value_or(Date(0));
                     });
    // A moon record without rise sorts as time 0.
    const auto moonKey = [](const KLVGFSMoonDataItem& item) { return item.rise().value_or(Date(0)); };
    std::stable_sort(mMoonItems.begin(), mMoonItems.end(),
                     [&](const KLVGFSMoonDataItem& a, const KLVGFSMoonDataItem& b) { return moonKey(a) < moonKey(b); });
    std::stable_sort(mSolunarItems.begin(), mSolunarItems.end(),
                     [](const KLVGFSSolunarDataItem& a, const KLVGFSSolunarDataItem& b) { return a.date() < b.date(); });
    auto series = std::make_shared<const GFSDataStorage>(
        forecastDate, std::move(mGFSDataItems), std::move(mTidalValues), std::move(mSunItems), std::move(mMoonItems),
        std::move(mSolunarItems), altitude, std::move(spotInfo), std::move(snowReport), std::move(mUpdatedDateByModel),
        std::move(availableModels), isHistory);
    *this = GFSDataStorageBuilder();
    // The lists have been moved into the series and the builder reset by now, so it can collect
    // another forecast without carrying anything over.
    return series;
}

// ---- GFSDataEnumerator

void GFSDataEnumerator::enumerate(const Block& block) const {
    if (!forecast_) return;
    const auto& items = forecast_->gfsDataItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        // At either end a step stands in for its missing neighbour, so the block gets a valid
        // reference each time. With three steps the calls are (0, 0, 1), (0, 1, 2) and (1, 2, 2);
        // a single step is passed as all three.
        const GFSDataItemPtr& previous = items[i == 0 ? 0 : i - 1];
        const GFSDataItemPtr& next = items[i + 1 < items.size() ? i + 1 : i];
        block(previous, items[i], next);
    }
}

}  // namespace kelvra

#pragma once
// A forecast for one place: an immutable series of time steps, each with the values of every
// model and quantity for that moment, with the tide curve, the daily sun, moon and solunar
// records, and what the backend said about the place and its models.
//
// A series never changes after it is built and may be read from several threads at once; only
// its lookup caches fill on first use, under locks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/forecast/forecast_model.h"
#include "app/forecast/sun_moon.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KLVSpotAttributesStorage;  // attributes of a spot; kept and handed on, never read here
class TimeZone;

// One time step. Immutable: a step read from a reply works out its wind and current directions
// when it is first read (see settleDirections); what it gives is the same.
class GFSDataItem {
public:
    // Records that live in storage the step does not own (a parsed series keeps the records of all
    // its steps in a few blocks, which its steps' pointers keep alive), with their directions
    // unsettled.
    struct SharedRecords {
        explicit SharedRecords(std::span<KLVForecastParameter> r) : records(r) {}
        std::span<KLVForecastParameter> records;
    };

    GFSDataItem(Date date, std::vector<KLVForecastParameter> parameters)
        : date_(date), owned_(std::move(parameters)), parameters_(owned_) {}
    GFSDataItem(Date date, SharedRecords shared)
        : date_(date), parameters_(shared.records), unsettled_(shared.records), isUnsettled_(!shared.records.empty()) {}
    // While it is made only (its storage moves it before any read).
    GFSDataItem(GFSDataItem&& other) noexcept
        : date_(other.date_), owned_(std::move(other.owned_)), parameters_(other.parameters_),
          unsettled_(other.unsettled_), isUnsettled_(other.isUnsettled_.load(std::memory_order_relaxed)) {}
    GFSDataItem(const GFSDataItem&) = delete;
    GFSDataItem& operator=(const GFSDataItem&) = delete;
    GFSDataItem& operator=(GFSDataItem&&) = delete;

    Date date() const { return date_; }
    std::span<const KLVForecastParameter> parameters() const {
        settle();
        return parameters_;
    }
    double utcts() const { return date_.timeIntervalSince1970(); }

    // The first record of that quantity and model; none when the step has none.
    const KLVForecastParameter* parameterWithType(KLVForecastParameterType type,
                                                  KLVForecastModelType modelType) const;
    // Its value, 0 when there is none (use parameterWithType to tell 0 from missing).
    double doubleValueForType(KLVForecastParameterType type, KLVForecastModelType modelType) const;

    // Swell direction, period or size of model 1 present.
    bool haveSwellData() const;
    // 2 · size² · period² of model 1's swell, a missing value counting as 0.
    double waveEnergy() const;
    // Height of the 0 °C level of the global ICON model.
    std::optional<double> hzeroc_ICOGLO() const;

    // "<GFSDataItem: 0x…>, Date: …"
    std::string description() const;

private:
    friend class GFSDataStorage;

    void settle() const {
        if (isUnsettled_.load(std::memory_order_acquire)) settleOnce();
    }
    void settleOnce() const;
    // The records as they stand, for the series' own scans of what never needs settling (the
    // quantities and models present, the swell).
    const KLVForecastParameter* recordWithType(KLVForecastParameterType type, KLVForecastModelType modelType) const;

    Date date_;
    std::vector<KLVForecastParameter> owned_;  // empty for shared records
    std::span<const KLVForecastParameter> parameters_;
    std::span<KLVForecastParameter> unsettled_;  // the shared records, settled in place
    mutable std::atomic<bool> isUnsettled_{false};
};

using GFSDataItemPtr = std::shared_ptr<const GFSDataItem>;

class GFSDataStorage {
public:
    using SpotAttributes = std::shared_ptr<const KLVSpotAttributesStorage>;

    // Null time steps are left out.
    GFSDataStorage(std::optional<Date> forecastDate, std::vector<GFSDataItemPtr> gfsItems,
                   std::vector<KLVTideValue> tidalValues, std::vector<KLVGFSSunDataItem> sunItems,
                   std::vector<KLVGFSMoonDataItem> moonItems,
                   std::vector<KLVGFSSolunarDataItem> solunarItems, std::optional<double> altitude,
                   SpotAttributes spotInfo, SpotAttributes snowReport,
                   std::map<KLVForecastModelType, Date> updatedDatesByModel,
                   std::vector<KLVForecastModelType> availableModels, bool isHistory);
    GFSDataStorage(std::optional<Date> forecastDate, std::vector<GFSDataItemPtr> gfsItems);

    // Parses a forecast reply with the one shared parser (gfs_data_storage_parser.h); none for a
    // reply that is not an object.
    static std::shared_ptr<const GFSDataStorage> gfsStorageWithDict(const nlohmann::json& reply);

    GFSDataStorage(const GFSDataStorage&) = delete;
    GFSDataStorage& operator=(const GFSDataStorage&) = delete;

    std::optional<Date> forecastDate() const { return forecastDate_; }
    const std::vector<GFSDataItemPtr>& gfsDataItems() const { return gfsDataItems_; }
    const std::vector<KLVTideValue>& tidalValues() const { return tidalValues_; }
    const std::vector<KLVGFSSunDataItem>& sunItems() const { return sunItems_; }
    const std::vector<KLVGFSMoonDataItem>& moonItems() const { return moonItems_; }
    const std::vector<KLVGFSSolunarDataItem>& solunarItems() const { return solunarItems_; }
    std::optional<double> altitude() const { return altitude_; }
    const SpotAttributes& spotInfo() const { return spotInfo_; }
    const SpotAttributes& snowReport() const { return snowReport_; }
    const std::map<KLVForecastModelType, Date>& updatedDatesByModel() const { return updatedDatesByModel_; }
    const std::vector<KLVForecastModelType>& availableModels() const { return availableModels_; }
    bool isHistory() const { return isHistory_; }

    bool isWavesAvailable() const { return isWavesAvailable_; }
    bool isTideAvailable() const { return isTideAvailable_; }
    // Without tide values these hold sentinels (2^64 and the smallest positive normal double):
    // read them only when isTideAvailable.
    double minTideValue() const { return minTideValue_; }
    double maxTideValue() const { return maxTideValue_; }
    // The span of the time steps widened by half a step at each end, in Unix seconds.
    double startTideTimestamp() const { return startTideTimestamp_; }
    double endTideTimestamp() const { return endTideTimestamp_; }
    float maxSwellSize() const { return maxSwellSize_; }
    // Length of one time step in seconds; 0 with fewer than two steps.
    double period() const { return period_; }

    bool existsAnyValueForType(KLVForecastParameterType type, KLVForecastModelType modelType) const;
    bool existsAnyValueForModelType(KLVForecastModelType modelType) const;
    bool isHZEROCIconGloAvailable() const;
    // The largest value of that quantity and model over the steps that carry it.
    std::optional<double> maxValueForParameterType(KLVForecastParameterType type,
                                                   KLVForecastModelType modelType) const;

    std::optional<Date> updatedDateForModel(KLVForecastModelType model) const;
    std::optional<Date> maxUpdatedDate() const;

    // The first sun record whose rise lies within the date's local day in the zone (both ends in);
    // on a day without a rise, the first record without one whose set lies in the day.
    std::optional<KLVGFSSunDataItem> sunItemForDate(Date date, const TimeZone& timeZone) const;
    std::optional<KLVGFSSunDataItem> sunItemForDate(Date date, int timezoneOffset) const;

    // The first solunar record at from <= t < to.
    std::optional<KLVGFSSolunarDataItem> firstSolunarItemFromTime(double from, double to) const;

private:
    void computeDerivedFields();
    void fillPresenceCaches() const;

    std::optional<Date> forecastDate_;
    std::vector<GFSDataItemPtr> gfsDataItems_;
    std::vector<KLVTideValue> tidalValues_;
    std::vector<KLVGFSSunDataItem> sunItems_;
    std::vector<KLVGFSMoonDataItem> moonItems_;
    std::vector<KLVGFSSolunarDataItem> solunarItems_;
    std::optional<double> altitude_;
    SpotAttributes spotInfo_;
    SpotAttributes snowReport_;
    std::map<KLVForecastModelType, Date> updatedDatesByModel_;
    std::vector<KLVForecastModelType> availableModels_;
    bool isHistory_ = false;

    bool isWavesAvailable_ = false;
    bool isTideAvailable_ = false;
    double minTideValue_ = 0;
    double maxTideValue_ = 0;
    double startTideTimestamp_ = 0;
    double endTideTimestamp_ = 0;
    float maxSwellSize_ = 0;
    double period_ = 0;

    // Filled on first use. A pair's key is parameter + 100 × model.
    mutable std::once_flag presenceOnce_;
    mutable std::set<std::int64_t> pairKeys_;
    mutable std::set<KLVForecastModelType> models_;
    mutable std::mutex maximaMutex_;
    mutable std::map<std::pair<std::int64_t, std::uint64_t>, double> maxima_;
};

using GFSDataStoragePtr = std::shared_ptr<const GFSDataStorage>;

// Collects the content of a series; `build` sorts it and makes the series.
class GFSDataStorageBuilder {
public:
    std::optional<double> altitude;
    std::optional<Date> forecastDate;
    GFSDataStorage::SpotAttributes spotInfo;
    GFSDataStorage::SpotAttributes snowReport;
    bool isHistory = false;
    std::vector<KLVForecastModelType> availableModels;

    std::vector<GFSDataItemPtr> mGFSDataItems;
    std::vector<KLVTideValue> mTidalValues;
    std::vector<KLVGFSSunDataItem> mSunItems;
    std::vector<KLVGFSMoonDataItem> mMoonItems;
    std::vector<KLVGFSSolunarDataItem> mSolunarItems;
    std::map<KLVForecastModelType, Date> mUpdatedDateByModel;

    void addGFSDataItem(GFSDataItemPtr item);  // a null item is ignored
    void addTidalValue(const KLVTideValue& value) { mTidalValues.push_back(value); }
    void addSunDataItem(const KLVGFSSunDataItem& item) { mSunItems.push_back(item); }
    void addMoonDataItem(const KLVGFSMoonDataItem& item) { mMoonItems.push_back(item); }
    void addSolunarDataItem(const KLVGFSSolunarDataItem& item) { mSolunarItems.push_back(item); }

    // Records when the model was last updated; ignored without a date or for model 0.
    void setUpdatedDate(std::optional<Date> date, KLVForecastModelType model);

    // Sorts the lists in place (time steps by date, tides by x, sun and moon records by rise,
    // solunar records by date) and makes a series of the content, which it moves out: the builder
    // is left empty.
    GFSDataStoragePtr build();
};

// Walks the time steps of a series with their neighbours.
class GFSDataEnumerator {
public:
    using Block = std::function<void(const GFSDataItemPtr& previous, const GFSDataItemPtr& current,
                                     const GFSDataItemPtr& next)>;

    explicit GFSDataEnumerator(GFSDataStoragePtr forecast) : forecast_(std::move(forecast)) {}

    const GFSDataStoragePtr& forecast() const { return forecast_; }

    // Once per time step, in order; the first step is its own previous, the last its own next.
    void enumerate(const Block& block) const;

private:
    GFSDataStoragePtr forecast_;
};

}  // namespace kelvra

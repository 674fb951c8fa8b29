/*
 * Answers a query for many spots from the cache when it holds all of them, and otherwise asks the
 * server for the whole list in batches. forecastsForMultispots reads the cache on a background
 * queue, then p_loadInBatches splits the ids and p_startBatch sends each part through the API
 * service. p_readBatch parses a reply and hands its raw arrays to the cache, and the outcome goes
 * through a one-shot report into the BatchRun that the batches of one load share. Each outcome may
 * start one more batch; the last one merges the results and settles the single promise.
 */
#include "app/data/klv_multi_spot_forecast.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/forecast/forecast_model.h"
#include "platform/foundation/format.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

// Drops the fraction towards zero, so 1700000000.9 gives 1700000000. NaN has no integer value and
// is mapped to 0 before the cast.
long truncatedSeconds(Date date) {
    const double seconds = date.timeIntervalSince1970();
    if (std::isnan(seconds)) return 0;
    return saturatingCast<long>(std::trunc(seconds));
}

std::string backendName(std::uint64_t model) {
    return KLVForecastModelBackendString(static_cast<KLVForecastModelType>(model)).value_or("");
}

}  // namespace

// --- Request ---------------------------------------------------------------------------------

net::URLRequest KLVLoadForecastsForSpotIDsRequest(const KLVAPIRequestBuilder& builder,
                                                 const std::vector<std::string>& spotIDs, bool /*everyHours*/,
                                                 bool noCache, const std::string& model, Date fromDate, Date toDate) {
    std::string url = stringWithFormat("%@?method=%@", {builder.instanceConfig()->kelvraBaseURL(),
                                                        std::string("forecastForSpots")});
    if (noCache) url += "&nocache=1";
    net::URLRequest request(std::move(url));
    request.httpMethod = "POST";
    const nlohmann::json body = {{"spot_ids", spotIDs},
                                 {"model", model},
                                 {"from_ts", fromDate.timeIntervalSince1970()},
                                 {"to_ts", toDate.timeIntervalSince1970()}};
    // With the replace handler, invalid UTF-8 in an id or model name becomes a replacement
    // character; the default handler would throw here.
    const std::string text = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    request.httpBody.assign(text.begin(), text.end());
    return request;
}

// --- API service -----------------------------------------------------------------------------

KLVMultispotRawForecasts KLVForecastOnlineAPIService::p_extractForecastsFromResponse(const nlohmann::json& response) {
    KLVMultispotRawForecasts result;
    const auto list = response.find("forecast_for_spots");
    // A reply without the list yields an empty map, not an error, so its batch counts as answered
    // and merely brings no forecasts.
    if (list == response.end() || !list->is_array()) return result;
    for (const auto& element : *list) {
        if (!element.is_object()) continue;
        const auto id = element.find("spot_id");
        const auto forecast = element.find("forecast");
        if (id == element.end() || forecast == element.end()) continue;
        // If an id occurs twice, the later element wins. A null forecast is kept here and skipped
        // later by p_readBatch.
        result[stringValueSafe(*id)] = *forecast;
    }
    return result;
}

Promise<KLVMultispotRawForecasts> KLVForecastOnlineAPIService::loadForecastsForMultispots(
    const KLVForecastMultispotQuery& query, bool noCache) {
    const auto request = KLVLoadForecastsForSpotIDsRequest(*requestBuilder_, query.spotIDs(), (query.fields() & 2) != 0,
                                                            noCache, backendName(query.model()), query.fromDate(),
                                                            query.toDate());
    return api_->asyncSendRequestWithParsingError(KLVAPIRequest(request), 0.5f)
        .then(globalQueue(QualityOfService::Background), [](const std::optional<nlohmann::json>& response) {
            // Only a missing or non-object reply rejects, which makes BatchRun count the batch as
            // failed.
            if (!response || !response->is_object()) {
                return Promise<KLVMultispotRawForecasts>::rejected(klvAPIUnknownError());
            }
            return Promise<KLVMultispotRawForecasts>::resolved(p_extractForecastsFromResponse(*response));
        });
}

// --- Cache service ---------------------------------------------------------------------------

std::optional<std::string> KLVForecastOnlineCacheService::p_keyForSpotID(const std::string& spotID,
                                                                         std::uint64_t model,
                                                                         std::int64_t additionalFields,
                                                                         Date fromDate, Date toDate) {
    // Without a key the spot is neither read from nor written to the cache, so it looks like a
    // miss on each lookup.
    if (spotID.empty() || model == 0) return std::nullopt;
    // Everything that selects a forecast is part of the key. Spot 42 with backend name M, fields 2
    // and dates 1700000000.7 to 1700086400.2 gives
    // "forecast-id:42-model:M-fields:2-ts:1700000000-1700086400". Dates that differ only within a
    // second share an entry; a range moved by a whole second misses.
    return stringWithFormat("forecast-id:%@-model:%@-fields:%i-ts:%li-%li",
                            {spotID, backendName(model), static_cast<long>(additionalFields),
                             truncatedSeconds(fromDate), truncatedSeconds(toDate)});
}

std::optional<std::string> KLVForecastOnlineCacheService::forecastDataForSpotID(const std::string& spotID,
                                                                                std::uint64_t model,
                                                                                std::int64_t additionalFields,
                                                                                Date fromDate, Date toDate) {
    const auto key = p_keyForSpotID(spotID, model, additionalFields, fromDate, toDate);
    if (!key) return std::nullopt;
    const auto data = cache_->dataForKey(*key);
    if (!data) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data->data()), data->size());
}

void KLVForecastOnlineCacheService::saveForecastData(const nlohmann::json& data, const std::string& spotID,
                                                     std::uint64_t model, std::int64_t additionalFields,
                                                     Date fromDate, Date toDate) {
    // Reading hands the stored text to the parser's forecast-array method, so anything but an
    // array is not worth storing.
    if (!data.is_array()) return;
    const auto key = p_keyForSpotID(spotID, model, additionalFields, fromDate, toDate);
    if (!key) return;
    // The task owns copies of the JSON, the key and the cache pointer, so it can outlive both
    // caller and service. As the write is only queued, a lookup made right after this call can
    // still miss.
    globalQueue(QualityOfService::Background).async([cache = cache_, data, key = *key] {
        auto text = KLVCompactJSONString(data);
        if (!text) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't save data in cache %@", text.error().description);
            return;
        }
        cache->saveData(store::Blob(text->begin(), text->end()), key, 3660);
    });
}

// --- Service ---------------------------------------------------------------------------------

std::shared_ptr<KLVForecastOnlineService> KLVForecastOnlineService::sharedInstance() {
    // The service must be owned by a shared_ptr, because its methods call shared_from_this(). The
    // static is initialised once, even when several threads arrive together.
    static const auto shared = std::make_shared<KLVForecastOnlineService>(
        std::make_shared<KLVForecastOnlineAPIService>(KLVAPIRequestBuilder::sharedInstance(),
                                                      KLVAPI::sharedApi().shared_from_this()),
        std::make_shared<KLVForecastOnlineCacheService>());
    return shared;
}

KLVForecastOnlineService::KLVForecastOnlineService(std::shared_ptr<KLVForecastOnlineAPIServiceInterface> apiService,
                                                   std::shared_ptr<KLVForecastOnlineCacheServiceInterface> cacheService)
    : apiService_(std::move(apiService)), cacheService_(std::move(cacheService)) {
    onlyGFSParser_.setParseOnlyGFS(true);
}

GFSDataStorageParser& KLVForecastOnlineService::p_parser(const KLVForecastMultispotQuery& query) {
    // Model 1 goes to this service's own parser, whose GFS-only flag the constructor sets; keeping
    // it separate leaves the shared parser's settings alone for the other models.
    return query.model() == 1 ? onlyGFSParser_ : GFSDataStorageParser::shared();
}

Promise<KLVMultispotForecasts> KLVForecastOnlineService::forecastsFromCacheForMultispots(
    std::shared_ptr<const KLVForecastMultispotQuery> query) {
    Promise<KLVMultispotForecasts> pending;
    // Capturing self keeps the service alive until the task has run. The task fulfils the promise
    // even when nothing was found; it has no rejecting path.
    globalQueue(QualityOfService::Background).async([self = shared_from_this(), query, pending] {
        const auto start = std::chrono::steady_clock::now();
        std::map<std::string, GFSDataStoragePtr> result;
        for (const auto& id : query->spotIDs()) {
            const auto text = self->cacheService_->forecastDataForSpotID(id, query->model(), query->fields(),
                                                                         query->fromDate(), query->toDate());
            if (!text) continue;
            auto forecast = self->p_parser(*query).gfsStorageFromForecastArrayText(*text);
            // Text that does not parse is treated like a miss, so forecastsForMultispots will load
            // the spots again.
            if (!forecast) {
                KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't load data from cache %@", std::string("not a forecast array"));
                continue;
            }
            result[id] = std::move(forecast);
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "[MEASURE] %@ %lf", std::string("loading from cache"), ms);
        // An empty result becomes none, which the caller reads as every spot missing.
        pending.fulfill(result.empty() ? KLVMultispotForecasts() : KLVMultispotForecasts(std::move(result)));
    });
    return pending;
}

Promise<KLVMultispotForecasts> KLVForecastOnlineService::forecastsForMultispots(
    std::shared_ptr<const KLVForecastMultispotQuery> query, bool canUseCache) {
    // Refusing the cache skips the lookup and also puts nocache=1 on the requests, but the fresh
    // forecasts are still saved.
    auto cached = canUseCache ? forecastsFromCacheForMultispots(query)
                              : Promise<KLVMultispotForecasts>::resolved(KLVMultispotForecasts());
    auto self = shared_from_this();
    return cached.then(globalQueue(QualityOfService::Background), [self, query, canUseCache](const KLVMultispotForecasts& fromCache) {
        bool missing = false;
        for (const auto& id : query->spotIDs()) {
            // One missing spot is enough to reload the list: with 29 of 30 spots cached, all 30
            // are asked, as batches of 25 and 5.
            if (!fromCache || !fromCache->contains(id)) missing = true;
        }
        // A query without ids also ends here, since nothing is missing. p_loadInBatches relies on
        // that: with no batches, no outcome would ever settle its promise.
        if (!missing) return Promise<KLVMultispotForecasts>::resolved(fromCache);
        return self->p_loadInBatches(query, !canUseCache, fromCache.value_or(Forecasts{}));
    });
}

KLVForecastOnlineService::Forecasts KLVForecastOnlineService::p_readBatch(const KLVForecastMultispotQuery& batch,
                                                                          const KLVMultispotRawForecasts& reply) {
    Forecasts forecasts;
    for (const auto& [id, raw] : reply) {
        if (raw.is_null()) continue;
        // A forecast that is null or does not parse is dropped alone; the others of the batch are
        // kept.
        auto forecast = p_parser(batch).gfsStorageFromForecastArray(raw);
        if (!forecast) continue;
        forecasts[id] = std::move(forecast);
        // The raw array is saved, since the cache path parses it again. The batch carries the
        // whole query's fields, model and dates, so a later lookup for that query builds the same
        // key.
        cacheService_->saveForecastData(raw, id, batch.model(), batch.fields(), batch.fromDate(), batch.toDate());
    }
    return forecasts;
}

// --- Batches ---------------------------------------------------------------------------------

// The batches of one load: which have started, what each brought, and the promise of the whole.
struct KLVForecastOnlineService::BatchRun {
    bool noCache = false;
    Forecasts cached;
    std::vector<std::shared_ptr<const KLVForecastMultispotQuery>> batches;
    Promise<KLVMultispotForecasts> promise;

    // Guards the outcomes and both counters, as batches may finish on different threads. The batch
    // list is complete before the first batch starts and is read without the lock.
    std::mutex mutex;
    std::vector<std::optional<Forecasts>> forecasts;  // per batch, none when it failed
    std::vector<std::optional<Error>> errors;
    // Also the index of the next batch to start.
    std::size_t started = 0;
    std::size_t finished = 0;

    // Keeps a batch's outcome; the batch to start next, if any. The last outcome settles the
    // promise.
    std::optional<std::size_t> finish(std::size_t index, std::optional<Forecasts> result, std::optional<Error> error) {
        std::optional<std::size_t> next;
        {
            std::lock_guard lock(mutex);
            forecasts[index] = std::move(result);
            errors[index] = std::move(error);
            // Claiming under the lock keeps two finishing batches from starting the same one. With
            // four batches, three start at once and started is 3; the first to finish takes index
            // 3, and the later ones get none.
            if (started < batches.size()) next = started++;
            // This count is right only if each batch finishes exactly once, which
            // MultispotBatchReport ensures.
            if (++finished < batches.size()) return next;
        }
        // Runs outside the lock, so code reacting to the promise does not hold it. No other batch
        // can touch the run's results by now, as all have reported.
        settle();
        return next;
    }

    void settle() {
        // The cached forecasts are the base, and fresh ones overwrite them spot by spot.
        Forecasts merged = std::move(cached);
        std::optional<Error> firstError;
        std::size_t failed = 0;
        for (std::size_t i = 0; i < batches.size(); ++i) {
            if (!forecasts[i]) {
                ++failed;
                // The first error is the one of the lowest batch index, not the earliest in time.
                if (!firstError) firstError = errors[i];
                continue;
            }
            for (auto& [id, forecast] : *forecasts[i]) merged[id] = std::move(forecast);
        }
        // Cached forecasts do not prevent the rejection when all batches failed.
        if (failed == batches.size()) {
            promise.reject(firstError.value_or(klvAPIUnknownError()));
            return;
        }
        if (failed > 0) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "forecastForSpots: %lu of %lu requests failed: %@",
                          static_cast<unsigned long>(failed), static_cast<unsigned long>(batches.size()),
                          firstError ? firstError->description : std::string());
        }
        // This may be an empty map rather than none, when batches answered without a usable
        // forecast and nothing was cached.
        promise.fulfill(KLVMultispotForecasts(std::move(merged)));
    }
};

namespace {

// Reports a batch's outcome once. A batch whose promise is cancelled, or dropped unsettled,
// reports a cancellation when its last continuation lets go of the report.
class MultispotBatchReport {
public:
    using Finish = std::function<void(std::optional<std::map<std::string, GFSDataStoragePtr>>, std::optional<Error>)>;
    explicit MultispotBatchReport(Finish finish) : finish_(std::move(finish)) {}
    ~MultispotBatchReport() { report(std::nullopt, Error::cancelled()); }
    // A copy would have its own flag and could report the same batch a second time.
    MultispotBatchReport(const MultispotBatchReport&) = delete;
    MultispotBatchReport& operator=(const MultispotBatchReport&) = delete;

    void report(std::optional<std::map<std::string, GFSDataStoragePtr>> forecasts, std::optional<Error> error) {
        // The exchange lets only the first caller through, so the destructor's cancellation has no
        // effect after a real outcome.
        if (reported_.exchange(true)) return;
        finish_(std::move(forecasts), std::move(error));
    }

private:
    Finish finish_;
    std::atomic<bool> reported_{false};
};

}  // namespace

Promise<KLVMultispotForecasts> KLVForecastOnlineService::p_loadInBatches(
    std::shared_ptr<const KLVForecastMultispotQuery> query, bool noCache, Forecasts cached) {
    auto run = std::make_shared<BatchRun>();
    run->noCache = noCache;
    run->cached = std::move(cached);
    const auto& ids = query->spotIDs();
    for (std::size_t first = 0; first < ids.size(); first += kSpotsPerRequest) {
        // The end is clamped to the list: 60 ids give the ranges 0-25, 25-50 and 50-60, ends
        // excluded.
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), first + kSpotsPerRequest));
        run->batches.push_back(std::make_shared<const KLVForecastMultispotQuery>(
            std::vector<std::string>(ids.begin() + static_cast<std::ptrdiff_t>(first), end), query->fields(),
            query->model(), query->fromDate(), query->toDate()));
    }
    // finish() writes by batch index, so both vectors need their full size before any batch
    // starts.
    run->forecasts.resize(run->batches.size());
    run->errors.resize(run->batches.size());
    std::vector<std::size_t> first;
    {
        // The first indexes are claimed together before any batch starts, so a batch that ends
        // early cannot claim one of them too. The lock is released before the starts, because
        // finish() takes the same mutex, which is not recursive.
        std::lock_guard lock(run->mutex);
        while (run->started < run->batches.size() && run->started < kConcurrentRequests) first.push_back(run->started++);
    }
    for (std::size_t index : first) p_startBatch(run, index);
    return run->promise;
}

void KLVForecastOnlineService::p_startBatch(const std::shared_ptr<BatchRun>& run, std::size_t index) {
    auto self = shared_from_this();
    // Both continuations share this report, and its closure keeps the service and the run alive.
    // One outcome starts at most one further batch, so the number in flight does not grow beyond
    // the initial set.
    auto report = std::make_shared<MultispotBatchReport>(
        [self, run, index](std::optional<Forecasts> forecasts, std::optional<Error> error) {
            if (const auto next = run->finish(index, std::move(forecasts), std::move(error))) self->p_startBatch(run, *next);
        });
    const auto batch = run->batches[index];
    apiService_->loadForecastsForMultispots(*batch, run->noCache)
        .then(globalQueue(QualityOfService::Background),
              [self, batch, report](const KLVMultispotRawForecasts& reply) {
                  // Parsing comes before the report, so the next batch starts only after this
                  // reply has been read.
                  report->report(self->p_readBatch(*batch, reply), std::nullopt);
              })
        .catchError(globalQueue(QualityOfService::Background), [report](const Error& error) {
            report->report(std::nullopt, error);
        });
}

}  // namespace kelvra

/*
 * Answers forecast queries through links that each test the query's type with a dynamic cast and
 * pass on what they do not handle. The offline and cache links look for a stored copy on the
 * background queue before they ask the next link, and the web link sends the request itself. An
 * asynchronous answer travels through a PendingForecast shared by the queued work and its
 * continuations, which outlives the executeQuery call that returned its promise.
 */
#include "app/data/klv_forecast_executors.h"

#include <cmath>
#include <string_view>

#include "app/data/klv_multi_spot_forecast.h"
#include "app/forecast/gfs_data_storage_parser.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {

// The promise an executor hands out while it waits on another promise. Its continuations hold it
// through this guard: when what they wait on is cancelled (or dropped unsettled), they are released
// without running, and the last one to let go settles the promise as cancelled, so that nothing
// waiting on it hangs. A promise already settled stays as it is.
class PendingForecast {
public:
    PendingForecast() = default;
    // Copying is barred because the destructor settles the promise: a short-lived copy would
    // cancel it while other continuations still meant to answer.
    PendingForecast(const PendingForecast&) = delete;
    PendingForecast& operator=(const PendingForecast&) = delete;
    ~PendingForecast() { promise_.reject(Error::cancelled()); }

    const KLVForecastPromise& promise() const { return promise_; }
    // Settling is const because the continuations share the guard as a pointer to const.
    void fulfill(KLVForecastResponsePtr response) const { promise_.fulfill(std::move(response)); }
    void reject(const Error& error) const { promise_.reject(error); }

private:
    KLVForecastPromise promise_;
};

KLVForecastPromise passOn(const KLVForecastExecutorRef& origin, const KLVForecastQueryRef& query) {
    // This is where a chain ends: a link with nothing behind it gives a rejection, not a null
    // promise.
    if (!origin) return KLVForecastPromise::rejected(KLVForecastExecutorUnhandledQueryError());
    return origin->executeQuery(query);
}

}  // namespace

Error KLVForecastExecutorUnhandledQueryError() {
    return Error::make("KLVForecastExecutor", 0, "No executor could answer the forecast query");
}

// --- Offline ---------------------------------------------------------------------------------

KLVForecastResponsePtr KLVForecastOfflineExecutor::p_loadFromOfflineForQuery(const KLVForecastByCoordinateQuery& query,
                                                                             bool checkForecastUpdatedTime) const {
    if (!offlineService_) return nullptr;
    const auto saved = offlineService_->forecastForCoordinate(query.coord);
    if (!saved) return nullptr;
    const double age = Clock::current().now() - saved->updatedDate.timeIntervalSince1970();
    // True lifts the age limit and false applies it. A forecast saved 13 hours ago has an age of
    // 46800 s, so it is refused with false and accepted with true. The negated comparison also
    // refuses an age that is NaN.
    if (!checkForecastUpdatedTime && !(age < 43200)) return nullptr;
    // The saved step must match exactly: an hourly record serves only 3600 and any other record
    // only 10800, so a query with another step finds nothing here.
    if (query.step != (saved->everyHour ? 3600u : 10800u)) return nullptr;
    // When the text is present it decides alone; if it cannot be read the result is null, and
    // gfsDict is not tried.
    if (saved->gfsText) return KLVForecastResponseFromStoredText(*saved->gfsText);
    auto forecast = GFSDataStorageParser::shared().gfsStorageFromDictionary(saved->gfsDict);
    if (!forecast) return nullptr;
    return std::make_shared<KLVForecastByCoordinateResponse>(std::move(forecast), saved->gfsDict);
}

KLVForecastPromise KLVForecastOfflineExecutor::executeQuery(const KLVForecastQueryRef& query) {
    auto coordinateQuery = std::dynamic_pointer_cast<const KLVForecastByCoordinateQuery>(query);
    if (!coordinateQuery) return passOn(originalExecutor_, query);
    auto pending = std::make_shared<const PendingForecast>();
    // The queued work and the error handler both use the offline service, so they hold the
    // executor alive until they finish. This requires the executor to be owned by a shared_ptr.
    auto self = shared_from_this();
    globalQueue(QualityOfService::Background).async([self, coordinateQuery, pending] {
        if (coordinateQuery->canUseCache()) {
            if (auto response = self->p_loadFromOfflineForQuery(*coordinateQuery, true)) {
                pending->fulfill(std::move(response));
                return;
            }
        }
        // Reached when the cache is not allowed or held nothing usable. The saved forecast is then
        // only a fallback for a failed load.
        passOn(self->originalExecutor_, coordinateQuery)
            .then(globalQueue(QualityOfService::Background), [pending](const KLVForecastResponsePtr& response) { pending->fulfill(response); })
            .catchError(globalQueue(QualityOfService::Background), [self, coordinateQuery, pending](const Error& error) {
                // This second look does not ask canUseCache(), so even a query that refuses the
                // cache can get a recent saved forecast after an error. If there is none, the
                // caller sees the original error.
                if (auto saved = self->p_loadFromOfflineForQuery(*coordinateQuery, false)) {
                    pending->fulfill(std::move(saved));
                } else {
                    pending->reject(error);
                }
            });
    });
    return pending->promise();
}

// --- Persistent cache ------------------------------------------------------------------------

KLVForecastPromise KLVForecastCacheableQueryExecutor::executeQuery(const KLVForecastQueryRef& query) {
    auto cacheable = std::dynamic_pointer_cast<const KLVForecastCachableQueryI>(query);
    if (!cacheable) return passOn(originalExecutor_, query);
    auto pending = std::make_shared<const PendingForecast>();
    // The work captures the next link and the cache themselves, not this, so it does not depend on
    // the executor staying alive. Both query and cacheable point to the same object, seen through
    // two interfaces.
    globalQueue(QualityOfService::Background).async([origin = originalExecutor_, cache = cache_, query, cacheable, pending] {
        const std::string key = cacheable->cacheKey();
        if (cacheable->canReadFromCache() && cache) {
            if (auto data = cache->dataForKey(key)) {
                // Bytes that no longer make a response count as a miss: the query goes on, and a
                // fresh answer that can be stored is saved under the same key.
                if (auto response = cacheable->responseFromCacheData(std::string(data->begin(), data->end()))) {
                    pending->fulfill(std::move(response));
                    return;
                }
            }
        }
        passOn(origin, query)
            .then(globalQueue(QualityOfService::Background),
                  [cache, cacheable, key, pending](const KLVForecastResponsePtr& response) {
                      // An answer that gives no bytes is not stored but is still delivered below.
                      if (auto bytes = cacheable->cacheDataForResponse(response); bytes && cache) {
                          double ttl = cacheable->cacheTtl();
                          // A zero, negative or NaN lifetime becomes one hour. Others lose their
                          // fraction, so 90.7 is saved as 90.
                          if (ttl == 0 || std::isnan(ttl) || ttl < 0) ttl = 3600;
                          cache->saveData(store::Blob(bytes->begin(), bytes->end()), key,
                                          saturatingCast<std::uint64_t>(std::trunc(ttl)));
                      }
                      pending->fulfill(response);
                  })
            .catchError(globalQueue(QualityOfService::Background), [pending](const Error& error) { pending->reject(error); });
    });
    return pending->promise();
}

// --- Online (multi-spot) ---------------------------------------------------------------------

KLVForecastPromise KLVForecastOnlineExecutor::executeQuery(const KLVForecastQueryRef& query) {
    if (std::dynamic_pointer_cast<const KLVForecastMultispotQuery>(query)) {
        return KLVForecastPromise::resolved(nullptr);
    }
    return passOn(originalExecutor_, query);
}

// --- Web -------------------------------------------------------------------------------------

KLVForecastPromise KLVForecastWebQueryExecutor::executeQuery(const KLVForecastQueryRef& query) {
    auto webQuery = std::dynamic_pointer_cast<const KLVForecastAPIWebQueryI>(query);
    if (!webQuery || !api_) return passOn(originalExecutor_, query);
    // The request is built before the promise is made, on the caller's thread, so a failure here
    // is returned as an already rejected promise.
    auto urlRequest = webQuery->webRequestWithBaseURL(baseURL_)->urlRequest();
    if (!urlRequest) return KLVForecastPromise::rejected(urlRequest.error());
    auto pending = std::make_shared<const PendingForecast>();
    // The reply's "response" is read from its text; what that road does not read arrives as a tree.
    auto fromText = std::make_shared<KLVForecastResponsePtr>();
    api_->asyncSendRequestReadingResponseText(KLVAPIRequest(std::move(*urlRequest)), 1.0f,
                                              [webQuery, fromText](std::string_view text) {
                                                  *fromText = webQuery->responseFromBackendText(text);
                                                  // False means that the text could not be used, so
                                                  // the reply has to come as a tree.
                                                  return *fromText != nullptr;
                                              })
        .then(globalQueue(QualityOfService::Background),
              [webQuery, fromText](const KLVAPIReply& reply) {
                  if (reply.responseTextRead) return KLVForecastPromise::resolved(*fromText);
                  // A missing tree is passed as JSON null, which a coordinate query rejects as
                  // unreadable. The promise returned here is what the next continuation waits on.
                  return webQuery->parseBackendResponse(reply.object.value_or(nlohmann::json()));
              })
        .then(globalQueue(QualityOfService::Background),
              [pending](const KLVForecastResponsePtr& response) { pending->fulfill(response); })
        .catchError(globalQueue(QualityOfService::Background), [pending](const Error& error) {
            // The backend answers with no content when it has no forecast for the place.
            const bool empty = error.domain == kKLVAPIErrorDomain && error.code == kKLVAPIEmptyReplyErrorCode;
            pending->reject(empty ? KLVForecastNotAvailableError() : error);
        });
    return pending->promise();
}

}  // namespace kelvra

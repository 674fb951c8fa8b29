/*
 * Answers queries through stacked executors. The web and cache steps test by a dynamic cast
 * whether a query has the capability they serve, and hand it to their origin if not. The cache
 * steps return a promise at once, look up on a queue, ask the origin on a miss and store the reply
 * before settling the promise. The web step sends the request, parses the bytes and checks the
 * reply's type.
 */
#include "app/data/kqs_executors.h"

#include <cmath>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/numeric.h"

namespace kelvra {

namespace {


// A null origin ends the chain with the fail executor's own error, so a step built without one
// rejects instead of dereferencing null.
Promise<KqsObjectRef> passOn(const KqsExecutorRef& origin, const KqsQueryRef& query) {
    if (!origin) return Promise<KqsObjectRef>::rejected(KqsQueryFailExecutor::makeError());
    return origin->execute(query);
}

}  // namespace

Error KqsQueryFailExecutor::makeError(FailError) {
    return Error::make("KqsQueryFailExecutor.FailError", 0, "undefined");
}

Promise<KqsObjectRef> KqsQueryFailExecutor::execute(const KqsQueryRef&) {
    return Promise<KqsObjectRef>::rejected(makeError());
}

KqsWebQueryExecutor::KqsWebQueryExecutor(KqsExecutorRef origin, std::shared_ptr<KwsWebService> webService,
                                         DispatchQueue& queue, std::shared_ptr<KlgLog> log)
    : origin_(std::move(origin)), webService_(std::move(webService)), queue_(queue.shared_from_this()),
      log_(std::move(log)) {}

Promise<KqsObjectRef> KqsWebQueryExecutor::execute(const KqsQueryRef& query) {
    auto webQuery = std::dynamic_pointer_cast<const KqsWebQuery>(query);
    if (!webQuery) return passOn(origin_, query);
    auto request = webQuery->request();
    // A web query may still decline by giving a null request; it then travels on like a query
    // without the web capability.
    if (!request) return passOn(origin_, query);
    if (log_) log_->info(nlohmann::json::object(), "Starting query %@", {query->description()});
    const double priority = KqsQueryPriorityNumber(webQuery->priority());
    auto parsed = webService_->execute(request, {}, priority)
                      .then(*queue_, [webQuery](const KwsWebResponse& response) {
                          auto object = webQuery->parseResponse(response.data);
                          if (!object) return Promise<KqsObjectRef>::rejected(object.error());
                          // An object of another type is rejected here; otherwise the cast in
                          // KqsExecute would hand the caller a null reply as a success.
                          if (!webQuery->isResponse(*object)) {
                              return Promise<KqsObjectRef>::rejected(KqsMakeError(KqsError::invalidData));
                          }
                          return Promise<KqsObjectRef>::resolved(std::move(*object));
                      });
    // A side branch for the log only: it hangs on the parsed promise, so it sees send and parse
    // failures alike, and the caller still gets that promise with its error.
    parsed.catchError(globalQueue(QualityOfService::Background), [log = log_, query](const Error& error) {
        if (log) log->error({{"error", error.description}}, "Fail query %@", {query->description()});
    });
    return parsed;
}

// A null cache is replaced by a new one, so execute can use cache_ unchecked.
KqsCacheableQueryExecutor::KqsCacheableQueryExecutor(KqsExecutorRef origin,
                                                     std::shared_ptr<store::MemoryCache<KqsObjectRef>> cache)
    : origin_(std::move(origin)),
      cache_(cache ? std::move(cache) : std::make_shared<store::MemoryCache<KqsObjectRef>>()) {}

Promise<KqsObjectRef> KqsCacheableQueryExecutor::execute(const KqsQueryRef& query) {
    auto cacheable = std::dynamic_pointer_cast<const KqsCacheableQueryI>(query);
    if (!cacheable) return passOn(origin_, query);
    Promise<KqsObjectRef> pending;
    std::weak_ptr<KqsCacheableQueryExecutor> weakSelf = weak_from_this();
    globalQueue(QualityOfService::Background).async([weakSelf, origin = origin_, cache = cache_, cacheable, query, pending] {
        // Keys are tried in order and an entry of another type counts as a miss: with keys a and
        // b, where a holds a foreign object, b can still answer.
        for (const auto& key : cacheable->loadKeys()) {
            auto object = cache->object(key);
            if (object && cacheable->isResponse(*object)) {
                pending.fulfill(*object);
                return;
            }
        }
        passOn(origin, query)
            .then(globalQueue(QualityOfService::Background),
                  [weakSelf, cacheable, pending](const KqsObjectRef& value) {
                      // The executor is held weakly: once it is gone the reply is not stored, but
                      // the caller still gets it. Storing comes before fulfilling, so a repeat
                      // made from the caller's handler can already hit the cache.
                      if (auto self = weakSelf.lock()) {
                          for (const auto& key : cacheable->saveKeys()) self->cache_->setObject(key, value);
                      }
                      pending.fulfill(value);
                  })
            .catchError(globalQueue(QualityOfService::Background), [pending](const Error& error) { pending.reject(error); });
    });
    return pending;
}

KqsSmartCacheableExecutor::KqsSmartCacheableExecutor(KqsExecutorRef origin, std::shared_ptr<KqsCache> cache,
                                                     DispatchQueue& queue)
    : origin_(std::move(origin)), cache_(std::move(cache)), queue_(queue.shared_from_this()) {}

Promise<KqsObjectRef> KqsSmartCacheableExecutor::execute(const KqsQueryRef& query) {
    auto smart = std::dynamic_pointer_cast<const KqsSmartCacheableQuery>(query);
    if (!smart) return passOn(origin_, query);
    Promise<KqsObjectRef> pending;
    queue_->async([origin = origin_, cache = cache_, smart, query, pending] {
        // Loading runs on queue_ and saving on the background queue, so the cache must accept
        // calls from both. A null or wrongly typed object is a miss.
        if (auto object = smart->load(*cache); object && smart->isResponse(object)) {
            pending.fulfill(std::move(object));
            return;
        }
        passOn(origin, query)
            .then(globalQueue(QualityOfService::Background),
                  [cache, smart, pending](const KqsObjectRef& value) {
                      (void)smart->save(value, *cache);  // a failed save is not the caller's failure
                      pending.fulfill(value);
                  })
            .catchError(globalQueue(QualityOfService::Background), [pending](const Error& error) { pending.reject(error); });
    });
    return pending;
}

void KqsCacheRealm::save(const net::Data& data, const std::string& key, double ttl) {
    // Checked before the cast because NaN and negative values have no unsigned counterpart. 90.7
    // is saved as 90, and 0.5 is passed on as 0 rather than dropped.
    if (!std::isfinite(ttl) || ttl < 0) return;
    realmCache_->saveData(data, key, saturatingCast<std::uint64_t>(std::trunc(ttl)));
}

Promise<KqsObjectRef> KqsMockQueryCounterExecutor::execute(const KqsQueryRef&) {
    // Increment and read are one atomic step, so concurrent calls post distinct counts, starting
    // at 1.
    const long count = ++executeCallCount_;
    NotificationCenter::defaultCenter().post("KqsMockExecutorExecuteCalled", {{"executeCallCount", count}});
    return Promise<KqsObjectRef>();
}

KqsExecutorRef KqsMakeWebExecutor(std::shared_ptr<KwsWebService> webService) {
    if (!webService) webService = KwsWebServiceOnUrlSession::shared();
    return std::make_shared<KqsWebQueryExecutor>(std::make_shared<KqsQueryFailExecutor>(), std::move(webService),
                                                 globalQueue(QualityOfService::Background), KlvLog::network());
}

// Each call makes a new cache, so two executors built here share no replies.
KqsExecutorRef KqsMakeMemoryCachedWebExecutor(std::shared_ptr<KwsWebService> webService) {
    return std::make_shared<KqsCacheableQueryExecutor>(KqsMakeWebExecutor(std::move(webService)),
                                                       std::make_shared<store::MemoryCache<KqsObjectRef>>());
}

}  // namespace kelvra

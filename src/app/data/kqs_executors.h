#pragma once
// The executors of the query layer and the persistent cache they use.

#include <atomic>
#include <memory>

#include "app/analytics/klv_log.h"
#include "app/data/klv_persistent_cache.h"
#include "app/data/kqs_query.h"
#include "app/data/kws_web_service.h"
#include "platform/store/memory_cache.h"

namespace kelvra {

// The end of every chain: rejects with FailError::undefined (domain
// "KqsQueryFailExecutor.FailError", code 0).
class KqsQueryFailExecutor final : public KqsQueryExecutorI {
public:
    enum class FailError { undefined = 0 };
    static Error makeError(FailError error = FailError::undefined);
    Promise<KqsObjectRef> execute(const KqsQueryRef& query) override;
};

class KqsWebQueryExecutor final : public KqsQueryExecutorI {
public:
    KqsWebQueryExecutor(KqsExecutorRef origin, std::shared_ptr<KwsWebService> webService, DispatchQueue& queue,
                        std::shared_ptr<KlgLog> log);
    Promise<KqsObjectRef> execute(const KqsQueryRef& query) override;

private:
    const KqsExecutorRef origin_;
    const std::shared_ptr<KwsWebService> webService_;
    const std::shared_ptr<DispatchQueue> queue_;
    const std::shared_ptr<KlgLog> log_;
};

// In-memory cache, no expiry.
class KqsCacheableQueryExecutor final : public KqsQueryExecutorI,
                                        public std::enable_shared_from_this<KqsCacheableQueryExecutor> {
public:
    KqsCacheableQueryExecutor(KqsExecutorRef origin, std::shared_ptr<store::MemoryCache<KqsObjectRef>> cache);
    Promise<KqsObjectRef> execute(const KqsQueryRef& query) override;

private:
    const KqsExecutorRef origin_;
    const std::shared_ptr<store::MemoryCache<KqsObjectRef>> cache_;
};

class KqsSmartCacheableExecutor final : public KqsQueryExecutorI {
public:
    KqsSmartCacheableExecutor(KqsExecutorRef origin, std::shared_ptr<KqsCache> cache, DispatchQueue& queue);
    Promise<KqsObjectRef> execute(const KqsQueryRef& query) override;

private:
    const KqsExecutorRef origin_;
    const std::shared_ptr<KqsCache> cache_;
    const std::shared_ptr<DispatchQueue> queue_;
};

class KqsCacheRealm final : public KqsCache {
public:
    explicit KqsCacheRealm(std::shared_ptr<KLVPersistentCacheInterface> realmCache)
        : realmCache_(std::move(realmCache)) {}
    std::optional<net::Data> dataForKey(const std::string& key) override { return realmCache_->dataForKey(key); }
    // `ttl` in seconds, the fraction dropped; not finite or below 0 stores nothing.
    void save(const net::Data& data, const std::string& key, double ttl) override;

private:
    const std::shared_ptr<KLVPersistentCacheInterface> realmCache_;
};

// The usual bottom of a chain: the web step (requests answered on the background queue, logged on
// the network log) over the failing end. `webService` null: the shared URL-session service.
KqsExecutorRef KqsMakeWebExecutor(std::shared_ptr<KwsWebService> webService = nullptr);
// The web step behind an in-memory cache of replies (no expiry).
KqsExecutorRef KqsMakeMemoryCachedWebExecutor(std::shared_ptr<KwsWebService> webService = nullptr);

// Counts calls and posts "KqsMockExecutorExecuteCalled"; its promises never settle.
class KqsMockQueryCounterExecutor final : public KqsQueryExecutorI {
public:
    Promise<KqsObjectRef> execute(const KqsQueryRef& query) override;
    long executeCallCount() const { return executeCallCount_.load(); }

private:
    std::atomic<long> executeCallCount_{0};
};

}  // namespace kelvra

#pragma once
// The query layer: a query names one piece of data and the type of its reply; an executor takes
// a query and returns a promise of that reply. Executors are stacked, each holding an `origin`:
// an executor answers from its own source when the query adopts its capability (web, in-memory
// cache, persistent cache) and otherwise hands the query on unchanged. Every stack ends in the
// fail executor.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/data/kws_request.h"
#include "platform/foundation/error.h"
#include "platform/foundation/promise.h"
#include "platform/net/url_request.h"

namespace kelvra {

// The layer's errors: domain "KqsError", code = case position.
enum class KqsError { invalidData = 0, cantSendRequest = 1 };
Error KqsMakeError(KqsError error);

// The base of reply objects.
class KqsObject {
public:
    virtual ~KqsObject() = default;
};
using KqsObjectRef = std::shared_ptr<const KqsObject>;

class KqsQueryI {
public:
    virtual ~KqsQueryI() = default;
    // Whether `object` is of the query's reply type.
    virtual bool isResponse(const KqsObjectRef& object) const = 0;
    virtual std::string description() const { return "KqsQuery"; }
};
using KqsQueryRef = std::shared_ptr<const KqsQueryI>;

// A query whose reply type is `TResponse` (a KqsObject).
template <typename TResponse>
class KqsQuery : public virtual KqsQueryI {
public:
    using Response = TResponse;
    bool isResponse(const KqsObjectRef& object) const override {
        return std::dynamic_pointer_cast<const TResponse>(object) != nullptr;
    }
};

enum class KqsQueryPriority { low, normal, high };
// 0.2, 0.5, 1.0.
double KqsQueryPriorityNumber(KqsQueryPriority priority);

class KqsWebQuery : public virtual KqsQueryI {
public:
    // None: the query is not for the web.
    virtual KwsRequestRef request() const = 0;
    virtual KqsQueryPriority priority() const { return KqsQueryPriority::normal; }
    // The reply object (of the query's reply type) or the error.
    virtual Result<KqsObjectRef> parseResponse(const net::Data& data) const = 0;
};

class KqsCacheableQueryI : public virtual KqsQueryI {
public:
    virtual std::vector<std::string> loadKeys() const = 0;
    virtual std::vector<std::string> saveKeys() const = 0;
};

class KqsCache {
public:
    virtual ~KqsCache() = default;
    virtual std::optional<net::Data> dataForKey(const std::string& key) = 0;
    virtual void save(const net::Data& data, const std::string& key, double ttl) = 0;
};

class KqsSmartCacheableQuery : public virtual KqsQueryI {
public:
    virtual KqsObjectRef load(KqsCache& cache) const = 0;
    virtual Result<void> save(const KqsObjectRef& response, KqsCache& cache) const = 0;
};

// Reply objects that smart-cacheable queries keep in the persistent cache: their bytes.
class KqsDataEncodable {
public:
    virtual ~KqsDataEncodable() = default;
    virtual net::Data encode() const = 0;
};

// The reverse of KqsDataEncodable, adopted by the same reply objects: `T::initWithData(bytes)`
// builds the object again from the bytes `encode` gave (in this process or an earlier one), or
// gives nothing when the bytes do not read as one.
template <typename T>
concept KqsDataDecodable = requires(const net::Data& data) {
    { T::initWithData(data) } -> std::convertible_to<std::shared_ptr<const T>>;
};

// A smart-cacheable query whose reply type is encodable and decodable keeps its reply under one
// key of the persistent cache: `load` reads the bytes under `cacheKey()` back through
// `TResponse::initWithData` (bytes that do not read are a miss); `save` stores `encode()` of a
// reply of its type under that key for `cacheTTL()` seconds. The web part is the query's own.
template <typename TResponse>
    requires KqsDataDecodable<TResponse> && std::derived_from<TResponse, KqsDataEncodable> &&
             std::derived_from<TResponse, KqsObject>
class KqsDataCodableCacheableQuery : public KqsQuery<TResponse>, public KqsSmartCacheableQuery {
public:
    virtual std::string cacheKey() const = 0;
    virtual double cacheTTL() const = 0;

    KqsObjectRef load(KqsCache& cache) const override {
        auto data = cache.dataForKey(cacheKey());
        if (!data) return nullptr;
        return TResponse::initWithData(*data);
    }
    Result<void> save(const KqsObjectRef& response, KqsCache& cache) const override {
        auto reply = std::dynamic_pointer_cast<const TResponse>(response);
        if (!reply) return KqsMakeError(KqsError::invalidData);
        cache.save(reply->encode(), cacheKey(), cacheTTL());
        return {};
    }
};

class KqsQueryExecutorI {
public:
    virtual ~KqsQueryExecutorI() = default;
    // Failures reject the promise.
    virtual Promise<KqsObjectRef> execute(const KqsQueryRef& query) = 0;
};
using KqsExecutorRef = std::shared_ptr<KqsQueryExecutorI>;

// Runs `query` and casts the reply to its type.
template <typename Q>
Promise<std::shared_ptr<const typename Q::Response>> KqsExecute(KqsQueryExecutorI& executor,
                                                                 const std::shared_ptr<const Q>& query,
                                                                 DispatchQueue& queue) {
    using R = std::shared_ptr<const typename Q::Response>;
    return executor.execute(query).then(queue, [](const KqsObjectRef& object) -> R {
        return std::dynamic_pointer_cast<const typename Q::Response>(object);
    });
}

}  // namespace kelvra

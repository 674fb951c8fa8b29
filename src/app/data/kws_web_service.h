#pragma once
// The transport of the query layer: each request object runs as one data task of a URL session,
// inside an operation of the service's own queue, which bounds how many run at once (20 for the
// shared service) and starts waiting ones by priority, then in order of addition.
// `KqsKelvraAPIResponseFromData` reads the backend's reply envelope into the result dictionary or
// an error.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/data/kws_request.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/promise.h"
#include "platform/net/url_session.h"

namespace kelvra {

struct KwsWebResponse {
    net::Data data;
    net::HTTPURLResponse urlResponse;
};

class KwsWebService {
public:
    using ProgressBlock = std::function<void(double, long)>;
    virtual ~KwsWebService() = default;
    virtual Promise<KwsWebResponse> execute(const KwsRequestRef& request, ProgressBlock progress, double priority) = 0;
};

// The queue priority of a request priority (0 to 1).
OperationQueuePriority KwsQueuePriorityForPriority(float priority);

class KwsWebServiceOperation final : public Operation {
public:
    KwsWebServiceOperation(std::shared_ptr<net::URLSession> urlSession, KwsRequestRef request, float priority,
                           Promise<KwsWebResponse> promise, KwsWebService::ProgressBlock progressBlock);
    bool isAsynchronous() const override { return true; }
    void main() override;
    float priority() const { return priority_; }

private:
    const std::shared_ptr<net::URLSession> urlSession_;
    const KwsRequestRef request_;
    const float priority_;
    const Promise<KwsWebResponse> promise_;
    const KwsWebService::ProgressBlock progressBlock_;
};

class KwsWebServiceOnUrlSession final : public KwsWebService {
public:
    KwsWebServiceOnUrlSession(std::shared_ptr<net::URLSession> urlSession, int maxConcurrentOperationCount,
                              std::shared_ptr<KlgLog> log);
    static std::shared_ptr<KwsWebServiceOnUrlSession> shared();
    static void setShared(std::shared_ptr<KwsWebServiceOnUrlSession> service);

    Promise<KwsWebResponse> execute(const KwsRequestRef& request, ProgressBlock progress, double priority) override;

    OperationQueue& queue() { return queue_; }
    const std::shared_ptr<net::URLSession>& urlSession() const { return urlSession_; }

private:
    const std::shared_ptr<net::URLSession> urlSession_;
    OperationQueue queue_;
    const std::shared_ptr<KlgLog> log_;
};

// The outcome of reading a reply envelope: the result dictionary or an error.
using KqsKelvraAPIResult = std::variant<nlohmann::json, Error>;

class KqsKelvraAPIResponseFromData {
public:
    explicit KqsKelvraAPIResponseFromData(net::Data data) : data_(std::move(data)) {}
    // Parsed on the first read, then kept.
    const KqsKelvraAPIResult& response() const;
    // The result dictionary, or the error as a failure.
    Result<nlohmann::json> result() const;
    const net::Data& data() const { return data_; }

private:
    const net::Data data_;
    mutable std::once_flag once_;
    mutable std::optional<KqsKelvraAPIResult> lazyResponse_;
};

}  // namespace kelvra

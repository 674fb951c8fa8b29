#pragma once
// A web service with canned replies for the onboarding services' tests.

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/kws_web_service.h"

namespace kelvra {

// Answers each request with the next canned reply (the last one repeats); a reply without body
// is a transport failure. Records the URL and priority of each request.
class CannedWebService final : public KwsWebService {
public:
    explicit CannedWebService(std::vector<std::optional<std::string>> replies) : replies_(std::move(replies)) {}
    Promise<KwsWebResponse> execute(const KwsRequestRef& request, ProgressBlock, double priority) override {
        std::optional<std::string> body;
        {
            std::lock_guard lock(mutex_);
            auto urlRequest = request->urlRequest();
            urls_.push_back(urlRequest ? urlRequest->url : "<bad request>");
            priorities_.push_back(priority);
            body = replies_[std::min(urls_.size() - 1, replies_.size() - 1)];
        }
        if (!body) return Promise<KwsWebResponse>::rejected(Error{"NSURLErrorDomain", -1009, "offline", {}});
        KwsWebResponse response;
        response.data = net::dataFromString(*body);
        response.urlResponse.statusCode = 200;
        return Promise<KwsWebResponse>::resolved(std::move(response));
    }
    std::size_t requests() const {
        std::lock_guard lock(mutex_);
        return urls_.size();
    }
    std::string url(std::size_t i) const {
        std::lock_guard lock(mutex_);
        return urls_.at(i);
    }
    double priority(std::size_t i) const {
        std::lock_guard lock(mutex_);
        return priorities_.at(i);
    }

private:
    const std::vector<std::optional<std::string>> replies_;
    mutable std::mutex mutex_;
    std::vector<std::string> urls_;
    std::vector<double> priorities_;
};

inline std::string envelope(const nlohmann::json& response) {
    return nlohmann::json{{"status", "success"}, {"response", response}}.dump();
}

}  // namespace kelvra

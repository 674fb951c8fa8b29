/*
 * Gathers handler families while static objects are constructed, installs them into a Registry on
 * request, and provides the parameter parsing and reply envelopes that handlers use. A Family
 * object at file scope, such as the Pusher controls, only records its name and install function;
 * installFamilies() later runs those functions, which add methods and routes.
 */
#include "devbackend/registry.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

struct FamilyEntry {
    std::string name;
    Family::Install install;
};

std::vector<FamilyEntry>& families() {
    // Created on first use, because a Family in another unit may be constructed before this unit's
    // own statics.
    static std::vector<FamilyEntry> all;
    return all;
}

}  // namespace

RpcCall::RpcCall(Backend& backend, const httplib::Request& request)
    : backend_(backend), request_(request), method_(request.get_param_value("method")),
      userID_(request.get_param_value("userID")) {}

std::optional<long long> RpcCall::integer(const std::string& name) const {
    if (!has(name)) return std::nullopt;
    const std::string text = param(name);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12" gives 12, while "12x", " 12", "+12", an empty text
    // and a value too large for long long all give nullopt, just as a missing parameter does.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> RpcCall::number(const std::string& name) const {
    if (!has(name)) return std::nullopt;
    const std::string text = param(name);
    double value = 0;
    // from_chars does not look at the locale; the infinities and NaN it accepts are refused.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

RpcReply RpcReply::success(nlohmann::json response) {
    RpcReply r;
    r.envelope = {{"status", "success"}, {"response", std::move(response)}};
    return r;
}

// Leaves the "response" key out altogether, which differs from success() with a null value.
RpcReply RpcReply::successWithoutResponse() {
    RpcReply r;
    r.envelope = {{"status", "success"}};
    return r;
}

RpcReply RpcReply::failure(const std::string& description, int httpStatus) {
    RpcReply r;
    r.httpStatus = httpStatus;
    r.envelope = failureEnvelope(description);
    return r;
}

RpcReply RpcReply::raw(std::string body, std::string contentType, int httpStatus) {
    RpcReply r;
    r.httpStatus = httpStatus;
    r.rawBody = std::move(body);
    r.contentType = std::move(contentType);
    return r;
}

void Registry::method(const std::string& name, RpcHandler handler) {
    // emplace does not overwrite, so a name used twice throws during installation instead of
    // silently hiding one handler.
    if (!methods_.emplace(name, std::move(handler)).second)
        throw std::logic_error("devbackend: method registered twice: " + name);
}

const RpcHandler* Registry::findMethod(const std::string& name) const {
    const auto it = methods_.find(name);
    return it == methods_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::methodNames() const {
    std::vector<std::string> names;
    for (const auto& [name, handler] : methods_) names.push_back(name);
    return names;
}

void Registry::add(const char* verb, const std::string& pattern, RouteHandler handler) {
    routes_.push_back({verb, pattern, std::move(handler)});
}

Family::Family(const char* name, Install install) { families().push_back({name, install}); }

void installFamilies(Registry& registry) {
    // Sorts a copy, so the shared list stays as it is and can be installed into another Registry.
    auto sorted = families();
    // The construction order of statics across units is not fixed; sorting by name makes the
    // installation order independent of it for families with different names.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const auto& f : sorted) f.install(registry);
}

void sendJson(httplib::Response& res, const nlohmann::json& body, int status) {
    res.status = status;
    // Invalid UTF-8 in a string is replaced with U+FFFD, where a plain dump() would throw.
    res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

nlohmann::json failureEnvelope(const std::string& description) {
    return {{"status", "error"}, {"description", description}};
}

}  // namespace kelvra::devbackend

#pragma once
// How families of backend methods plug into the development backend.
//
// Each family lives in its own source file and registers itself with a static `Family` object:
//
//     namespace {
//     const kelvra::devbackend::Family kSpots("spots", [](kelvra::devbackend::Registry& r) {
//         r.method("getSpot", [](const RpcCall& call) {
//             const auto* spot = call.backend().fixtures().spot(call.integer("spotID").value_or(0));
//             if (!spot) return RpcReply::failure("Spot not found");
//             return RpcReply::success({{"spots", {spot->toJson()}}});
//         });
//     });
//     }
//
// RPC methods answer through `/apiV9.php?method=NAME` inside the reply envelope; plain routes
// (map server, key-value store, offers, chat) get the request and response as they are. Every
// handler runs on one of the server's worker threads, so shared state needs its own lock.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace kelvra::devbackend {

class Backend;

// One call of the RPC endpoint.
class RpcCall {
public:
    RpcCall(Backend& backend, const httplib::Request& request);

    Backend& backend() const { return backend_; }
    const httplib::Request& request() const { return request_; }
    const std::string& method() const { return method_; }
    // The caller's "userID" parameter; empty when it sent none.
    const std::string& userID() const { return userID_; }

    // Query and form parameters (percent-decoding done).
    bool has(const std::string& name) const { return request_.has_param(name); }
    std::string param(const std::string& name) const { return request_.get_param_value(name); }
    // The parameter as a whole number or a number; nothing when absent or not a clean number.
    std::optional<long long> integer(const std::string& name) const;
    std::optional<double> number(const std::string& name) const;

private:
    Backend& backend_;
    const httplib::Request& request_;
    std::string method_;
    std::string userID_;
};

// What an RPC method answers: an envelope, or a raw body for methods whose replies are not one.
struct RpcReply {
    int httpStatus = 200;
    nlohmann::json envelope;
    std::optional<std::string> rawBody;
    std::string contentType = "application/json";
    // The raw body goes out in chunks, without a "Content-Length".
    bool chunked = false;
    // A body made as the client reads it (in place of `rawBody`), in chunks without a
    // "Content-Length", so that a long one starts at once: each call appends the next piece to its
    // argument and answers whether more follow. Called on the connection's thread, one at a time.
    std::function<bool(std::string& piece)> stream;

    // {"status": "success", "response": response}
    static RpcReply success(nlohmann::json response);
    // {"status": "success"}
    static RpcReply successWithoutResponse();
    // {"status": "error", "description": description}
    static RpcReply failure(const std::string& description, int httpStatus = 200);
    static RpcReply raw(std::string body, std::string contentType, int httpStatus = 200);
};

using RpcHandler = std::function<RpcReply(const RpcCall&)>;
using RouteHandler = std::function<void(Backend&, const httplib::Request&, httplib::Response&)>;

class Registry {
public:
    // Adds an RPC method; a name given twice is a programming error (std::logic_error).
    void method(const std::string& name, RpcHandler handler);
    // Adds a plain route; `pattern` is a regular expression matched against the whole path.
    void get(const std::string& pattern, RouteHandler handler) { add("GET", pattern, std::move(handler)); }
    void post(const std::string& pattern, RouteHandler handler) { add("POST", pattern, std::move(handler)); }
    void put(const std::string& pattern, RouteHandler handler) { add("PUT", pattern, std::move(handler)); }
    void patch(const std::string& pattern, RouteHandler handler) { add("PATCH", pattern, std::move(handler)); }
    void del(const std::string& pattern, RouteHandler handler) { add("DELETE", pattern, std::move(handler)); }

    const RpcHandler* findMethod(const std::string& name) const;
    std::vector<std::string> methodNames() const;

    struct Route {
        std::string verb;
        std::string pattern;
        RouteHandler handler;
    };
    const std::vector<Route>& routes() const { return routes_; }

private:
    void add(const char* verb, const std::string& pattern, RouteHandler handler);
    std::map<std::string, RpcHandler> methods_;
    std::vector<Route> routes_;
};

// A family of methods and routes, registered by a static object in its own source file.
class Family {
public:
    using Install = void (*)(Registry&);
    Family(const char* name, Install install);
};

// Installs every family, in the order of their names.
void installFamilies(Registry& registry);

// Small helpers for route handlers.
void sendJson(httplib::Response& res, const nlohmann::json& body, int status = 200);
nlohmann::json failureEnvelope(const std::string& description);

}  // namespace kelvra::devbackend

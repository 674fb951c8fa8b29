/*
 * Runs a local HTTP server that answers RPC calls at /apiV9.php, the routes the registered
 * families bring, and its own pages under /_devbackend/. A routed request goes through serve(),
 * which journals it, settles its fault, runs the handler and applies the response faults;
 * finishReply() then has the last word on the reply. The owner calls bind() and then run(), which
 * blocks until stop() comes from another thread. Handlers run on many worker threads at once, so
 * the journal, the planned faults and the stop flag are each guarded by a mutex of their own.
 */
#include "devbackend/backend.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <thread>

#include "devbackend/compression.h"
#include "devbackend/faults.h"

namespace kelvra::devbackend {

namespace {

// Faults planned for the next calls of an RPC method (PUT /_devbackend/faults), for a client that
// cannot ask for one itself: a person trying the program in its window.
struct PlannedFaults {
    explicit PlannedFaults(Backend&) {}
    // Only a positive count runs down; take() leaves other values as they are.
    struct Plan {
        std::string spec;
        int left = 0;  // negative: until cleared
    };
    std::mutex mutex;
    // Keyed by RPC method name or by request path, as serve() looks up both. The fault routes lock
    // the mutex and change the map directly.
    std::map<std::string, Plan> byMethod;

    // Uses up one call of the plan and returns its fault text, or an empty string without a plan.
    // With left = 2 the first call leaves 1, the second reaches 0 and erases the plan, and the
    // third gets nothing.
    std::string take(const std::string& method) {
        std::lock_guard lock(mutex);
        const auto found = byMethod.find(method);
        if (found == byMethod.end()) return {};
        // Copied before the erase below, which destroys the stored string.
        std::string spec = found->second.spec;
        if (found->second.left > 0 && --found->second.left == 0) byMethod.erase(found);
        return spec;
    }
};

// Beyond this many entries record() drops the oldest.
constexpr std::size_t kJournalLength = 1000;
// Longer bodies are cut in the journal; "bodyLength" still gives the full size.
constexpr std::size_t kJournalBodyLimit = 64 * 1024;
// Requests under this prefix are not journaled and do not take planned faults, so a plan cannot
// get in the way of the route that clears it.
constexpr const char* kDebugPrefix = "/_devbackend/";

// compare() limits the length to what the text has, so a text shorter than the prefix is just
// unequal and nothing throws.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The largest RPC body read. The HTTP library's own form reading refuses url-encoded bodies above
// 8 KB, which whole colour-profile lists and report texts exceed, so RPC posts read their bodies here.
constexpr std::size_t kRpcBodyLimit = 32 * 1024 * 1024;

// The value 0 to 15, or -1 so that a caller can tell "no digit" from the digit 0.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "+" is a space; "%" with two hex digits a byte; a broken escape stays as it stands.
std::string formDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            // For "%2F" this is 2 * 16 + 15 = 47, the character "/". The bound i + 2 < size lets a
            // complete escape at the very end through, while a trailing "%4" is copied as it
            // stands.
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            // Skips the two digits; the loop's own step passes the "%".
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// Splits first and decodes afterwards, so an escaped "&" or "=" stays inside its value.
// "a=1&&b&c=x=y" gives a = "1", b = "" and c = "x=y": empty pairs are skipped and only the first
// "=" divides. Fields are added beside the query parameters already present, and repeated names
// are all kept.
void addFormParams(std::string_view body, httplib::Params& params) {
    while (!body.empty()) {
        const auto amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view{} : body.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        params.emplace(formDecoded(pair.substr(0, eq)),
                       eq == std::string_view::npos ? std::string{} : formDecoded(pair.substr(eq + 1)));
    }
}

// The request with its body, its url-encoded form fields among the params and its multipart
// parts among the files, as the library would have read them; false past the size limit.
bool readRequestBody(const httplib::Request& req, const httplib::ContentReader& reader, httplib::Request& full) {
    // The handler receives the request as const with its body still unread, so the body is
    // collected in a copy.
    full = req;
    std::size_t total = 0;
    if (req.is_multipart_form_data()) {
        std::vector<httplib::MultipartFormData> parts;
        const bool read = reader(
            [&](const httplib::MultipartFormData& header) {
                // Each header opens a new part, and the content callback appends to the last one
                // opened.
                parts.push_back(header);
                return true;
            },
            [&](const char* data, std::size_t length) {
                total += length;
                // Returning false ends the reading and makes the reader report failure. The total
                // runs over all parts together, and the check for no parts protects back() below.
                if (total > kRpcBodyLimit || parts.empty()) return false;
                parts.back().content.append(data, length);
                return true;
            });
        for (auto& part : parts) full.files.emplace(part.name, std::move(part));
        return read;
    }
    const bool read = reader([&](const char* data, std::size_t length) {
        total += length;
        if (total > kRpcBodyLimit) return false;
        full.body.append(data, length);
        return true;
    });
    // Compared as a prefix because a charset may follow the type. The raw text stays in the body
    // too, where the journal picks it up.
    if (read && req.get_header_value("Content-Type").starts_with("application/x-www-form-urlencoded"))
        addFormParams(full.body, full.params);
    return read;
}

nlohmann::json weatherJson(const Weather& w) {
    return {{"windSpeed", w.windSpeed},     {"windDirection", w.windDirection}, {"windGust", w.windGust},
            {"temperature", w.temperature}, {"pressure", w.pressure},           {"cloudCover", w.cloudCover},
            {"precipitation", w.precipitation}};
}

}  // namespace

Backend::Backend(Options options)
    : options_(std::move(options)), fixtures_(options_.seed), weather_(options_.seed) {
    // Must come before installRoutes(), which walks the routes the families have registered.
    installFamilies(registry_);
    // A worker stays with its connection, also while a call is delayed or the connection idles, so
    // the pool has to be larger than the number of calls being computed. The server takes
    // ownership of the pool.
    server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // Idle keep-alive connections are dropped soon, so that stopping does not wait on them.
    server_.set_keep_alive_timeout(2);
    installRoutes();
}

// Nothing here waits for run() to return, so the thread inside it must have finished before the
// object is destroyed.
Backend::~Backend() { stop(); }

// Binds to the loopback address only and returns the port, or -1 on failure. With port 0 the
// system picks a free one; port_ keeps the result, which endClientConnections() needs.
int Backend::bind() {
    if (options_.port == 0)
        port_ = server_.bind_to_any_port("127.0.0.1");
    else
        port_ = server_.bind_to_port("127.0.0.1", options_.port) ? options_.port : -1;
    return port_;
}

bool Backend::run() {
    // The server cannot be stopped before it listens: a stop asked for in that moment is done
    // again once it does.
    std::atomic<bool> ended{false};
    // Polls until the server runs, then repeats a stop that came too early. The "ended" flag is
    // its way out when listening fails or is over between two polls.
    std::thread late([this, &ended] {
        while (!server_.is_running()) {
            if (ended) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (stopping()) server_.stop();
    });
    const bool served = server_.listen_after_bind();
    // Set before the join, which would otherwise wait forever on a server that never came to run.
    ended = true;
    late.join();
    return served;
}

void Backend::stop() {
    {
        std::lock_guard lock(stopMutex_);
        // Changed under the mutex that waitFor() sleeps with, so a waiter cannot check the flag,
        // miss the notification and sleep on.
        stopping_ = true;
    }
    stopped_.notify_all();
    // Listening ends first, so that a client whose connection is cut below does not simply get a
    // new one.
    server_.stop();
    endClientConnections();
}

// Clients keep idle connections open to use them again, and a worker waits on each until the
// keep-alive timeout; stopping ends them at once instead. These are the process's connected
// sockets whose own end is the server's port (the listening socket has no peer).
void Backend::endClientConnections() const {
    // Zero or negative means that no port was bound.
    if (port_ <= 0) return;
    // This directory is Linux's list of the process's open descriptors. Where it cannot be opened,
    // idle connections are left to the keep-alive timeout.
    DIR* fds = opendir("/proc/self/fd");
    if (!fds) return;
    while (const dirent* entry = readdir(fds)) {
        const std::string name = entry->d_name;
        int fd = -1;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), fd);
        // Skips "." and "..", which are not numbers, and the descriptor of this directory listing
        // itself.
        if (ec != std::errc() || end != name.data() + name.size() || fd == dirfd(fds)) continue;
        sockaddr_in local{};
        socklen_t length = sizeof local;
        // The local port decides: a client socket in the same process has the server's port at its
        // far end and is left alone.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != port_)
            continue;
        sockaddr_in peer{};
        length = sizeof peer;
        // Shut down but not closed: the descriptor belongs to the library's worker, which wakes
        // and closes it. Closing it here could free the number for reuse while the worker still
        // holds it.
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0) ::shutdown(fd, SHUT_RDWR);
    }
    closedir(fds);
}

bool Backend::stopping() const {
    std::lock_guard lock(stopMutex_);
    return stopping_;
}

// Returns true after the full time and false as soon as the backend stops, at once if it already
// has. The wait gives the mutex up, so several calls can be delayed side by side.
bool Backend::waitFor(std::chrono::milliseconds duration) {
    std::unique_lock lock(stopMutex_);
    return !stopped_.wait_for(lock, duration, [this] { return stopping_; });
}

double Backend::now() const {
    // A fixed time from the options replaces the clock. Either way the value is in seconds since
    // the epoch.
    if (options_.now) return *options_.now;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Gives a path, not a file: the directory is created when needed, the file is left to the caller.
// Without a data directory there is no path.
std::optional<std::filesystem::path> Backend::dataFile(const std::string& name) const {
    if (!options_.dataDir) return std::nullopt;
    std::filesystem::create_directories(*options_.dataDir);
    return *options_.dataDir / name;
}

void Backend::log(const std::string& line) const { std::fprintf(stderr, "devbackend: %s\n", line.c_str()); }

void Backend::record(const httplib::Request& req) {
    nlohmann::json headers = nlohmann::json::object(), params = nlohmann::json::object();
    for (const auto& [name, value] : req.headers)
        // The server adds the connection's addresses as headers of its own; they were not sent.
        if (name != "REMOTE_ADDR" && name != "REMOTE_PORT" && name != "LOCAL_ADDR" && name != "LOCAL_PORT")
            headers[name] = value;
    // The first value of a repeated parameter is kept, whereas a repeated header above ends with
    // its last.
    for (const auto& [name, value] : req.params)
        if (!params.contains(name)) params[name] = value;
    nlohmann::json entry = {{"method", req.method}, {"path", req.path},       {"target", req.target},
                            {"params", params},     {"headers", headers},     {"body", req.body.substr(0, kJournalBodyLimit)},
                            {"bodyLength", req.body.size()}};
    // The entry is built before the lock is taken, which keeps the locked part short.
    std::lock_guard lock(journalMutex_);
    journal_.push_back(std::move(entry));
    // Counts dropped entries too: after 1200 requests the journal holds 1000 and this says 1200.
    ++journalReceived_;
    while (journal_.size() > kJournalLength) journal_.pop_front();
}

nlohmann::json Backend::journal() const {
    std::lock_guard lock(journalMutex_);
    return nlohmann::json(journal_);
}

std::uint64_t Backend::journalReceived() const {
    std::lock_guard lock(journalMutex_);
    return journalReceived_;
}

void Backend::clearJournal() {
    std::lock_guard lock(journalMutex_);
    journal_.clear();
    journalReceived_ = 0;
}

void Backend::serve(const RouteHandler& handler, const httplib::Request& req, httplib::Response& res) {
    // Journaled before any fault, so delayed, reset and failed calls show up as well.
    if (!startsWith(req.path, kDebugPrefix)) record(req);
    FaultPlan plan;
    // A fault the request asks for itself comes first, and a planned one is then not used up.
    std::string spec = faultSpec(req);
    // A plan names an RPC method, or a path of its own ("/chat/api/v1/login/anonymous").
    if (spec.empty() && req.path == "/apiV9.php") spec = state<PlannedFaults>().take(req.get_param_value("method"));
    else if (spec.empty() && !startsWith(req.path, kDebugPrefix)) spec = state<PlannedFaults>().take(req.path);
    if (!spec.empty()) {
        auto parsed = parseFaults(spec);
        if (auto* error = std::get_if<std::string>(&parsed)) {
            sendJson(res, failureEnvelope(*error), 400);
            return;
        }
        plan = std::get<FaultPlan>(parsed);
    }
    // The delay holds this worker, but stop() cuts it short.
    if (plan.delayMs && !waitFor(std::chrono::milliseconds(*plan.delayMs))) {
        sendJson(res, failureEnvelope("The development backend is stopping"), 503);
        return;
    }
    if (plan.reset) {
        // Returns before the handler runs, so a reset call changes no state.
        if (!resetConnection(req)) log("could not find the connection to reset");
        return;
    }
    try {
        handler(*this, req, res);
    } catch (const std::exception& e) {
        // An exception becomes a JSON reply here, so the response faults and the log line below
        // still follow.
        sendJson(res, failureEnvelope(std::string("Internal error: ") + e.what()), 500);
    }
    // Comes after the handler: whatever the call changed stays changed, even when the client sees
    // a fault.
    applyResponseFaults(plan, res);
    if (!options_.quiet) {
        std::string line = req.method + " " + req.path;
        if (req.path == "/apiV9.php") line += " " + req.get_param_value("method");
        log(line + " -> " + std::to_string(res.status) + (plan.any() ? " (fault)" : ""));
    }
}

void Backend::answerRpc(const httplib::Request& req, httplib::Response& res) {
    const RpcCall call(*this, req);
    RpcReply reply;
    if (call.method().empty()) {
        reply = RpcReply::failure("No method given");
    } else if (const RpcHandler* handler = registry_.findMethod(call.method())) {
        reply = (*handler)(call);
    } else {
        reply = RpcReply::failure("Unknown method: " + call.method());
    }
    if (reply.stream) {
        res.status = reply.httpStatus;
        res.set_chunked_content_provider(reply.contentType,
                                         [stream = std::move(reply.stream)](std::size_t, httplib::DataSink& sink) {
                                             // Each round asks the stream for one piece; its
                                             // result says whether more will follow. The last
                                             // piece may carry data, so it is written before
                                             // done(). A failed write returns false and ends the
                                             // reply.
                                             std::string piece;
                                             const bool more = stream(piece);
                                             if (!piece.empty() && !sink.write(piece.data(), piece.size())) return false;
                                             if (!more) sink.done();
                                             return true;
                                         });
    } else if (reply.rawBody && reply.chunked) {
        res.status = reply.httpStatus;
        // The library calls the provider after this function has returned and the local reply is
        // gone, so the lambda shares ownership of the body.
        auto body = std::make_shared<const std::string>(std::move(*reply.rawBody));
        res.set_chunked_content_provider(reply.contentType, [body](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= body->size()) {
                sink.done();
                return true;
            }
            // The offset counts the bytes already written. A body of 153600 bytes goes out as
            // 65536, 65536 and 22528, and the next call finds the offset at the end and finishes.
            return sink.write(body->data() + offset, std::min<std::size_t>(64 * 1024, body->size() - offset));
        });
    } else if (reply.rawBody) {
        res.status = reply.httpStatus;
        res.set_content(*reply.rawBody, reply.contentType);
    } else {
        sendJson(res, reply.envelope, reply.httpStatus);
    }
}

void Backend::installRoutes() {
    auto route = [this](auto add, const std::string& pattern, RouteHandler handler) {
        (server_.*add)(pattern, httplib::Server::Handler([this, handler = std::move(handler)](
                                    const httplib::Request& req, httplib::Response& res) {
            serve(handler, req, res);
            finishReply(req, res);
        }));
    };
    using Add = httplib::Server& (httplib::Server::*)(const std::string&, httplib::Server::Handler);
    // The explicit pointer type picks the plain handler overload; Post, for one, also has an
    // overload with a content reader.
    const Add get = &httplib::Server::Get, post = &httplib::Server::Post, put = &httplib::Server::Put,
              patch = &httplib::Server::Patch, del = &httplib::Server::Delete;

    // The RPC endpoint.
    const RouteHandler rpc = [this](Backend&, const httplib::Request& req, httplib::Response& res) { answerRpc(req, res); };
    route(get, "/apiV9.php", rpc);
    server_.Post("/apiV9.php", httplib::Server::HandlerWithContentReader(
                                   [this, rpc](const httplib::Request& req, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
                                       // Registered without route(), as only this handler form
                                       // leaves the body unread, so serve() and finishReply() are
                                       // called by hand.
                                       httplib::Request full;
                                       if (readRequestBody(req, reader, full)) {
                                           serve(rpc, full, res);
                                       } else {
                                           // Answered without serve(), hence neither journaled nor
                                           // given a fault.
                                           sendJson(res, failureEnvelope("The request body is too large"), 413);
                                       }
                                       finishReply(req, res);
                                   }));

    // For tests and people: what was asked, and what the world looks like.
    route(get, "/_devbackend/requests", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, {{"requests", b.journal()}, {"received", b.journalReceived()}});
    });
    route(del, "/_devbackend/requests", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        b.clearJournal();
        sendJson(res, {{"status", "success"}});
    });
    route(get, "/_devbackend/fixtures", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, b.fixtures().toJson());
    });
    // Where a program without a position of its own may stand: the home map spot, as
    // "latitude,longitude" (the form of KELVRA_LOCATION).
    route(get, "/_devbackend/home", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        const auto* home = b.fixtures().spot(Fixtures::kHomeMapSpotID);
        if (!home) return sendJson(res, failureEnvelope("No home spot"), 404);
        char text[64];
        // Four decimals, as in "36.0143,-5.6044".
        std::snprintf(text, sizeof text, "%.4f,%.4f", home->lat, home->lon);
        res.set_content(text, "text/plain");
    });
    route(put, "/_devbackend/faults", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        // Text that does not parse gives a value that is no object, which leaves both strings
        // empty and leads to the 400 below.
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        const std::string method = body.is_object() ? body.value("method", "") : "";
        const std::string spec = body.is_object() ? body.value("fault", "") : "";
        // The fault is parsed now only to check it, so that a bad one is refused here and not at
        // some later call.
        if (method.empty() || std::holds_alternative<std::string>(parseFaults(spec))) {
            return sendJson(res, failureEnvelope("{\"method\", \"fault\"} with a fault such as \"status=500\" is required"), 400);
        }
        auto& planned = b.state<PlannedFaults>();
        std::lock_guard lock(planned.mutex);
        // Replaces an earlier plan for the same name. With "count" 2 the next two calls are hit;
        // without a count the plan stays until the DELETE route clears it.
        planned.byMethod[method] = {spec, body.value("count", -1)};
        sendJson(res, {{"status", "success"}});
    });
    route(del, "/_devbackend/faults", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        auto& planned = b.state<PlannedFaults>();
        std::lock_guard lock(planned.mutex);
        planned.byMethod.clear();
        sendJson(res, {{"status", "success"}});
    });
    route(get, "/_devbackend/methods", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, {{"methods", b.registry().methodNames()}});
    });
    route(get, "/_devbackend/weather", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        // Wraps a plain request to use the parameter parsing of RPC calls.
        const RpcCall call(b, req);
        const auto lat = call.number("lat"), lon = call.number("lon");
        if (!lat || !lon) return sendJson(res, failureEnvelope("lat and lon are required"), 400);
        const double time = call.number("time").value_or(b.now());
        const auto model = call.integer("model").value_or(0);
        // Checked before the cast to int below, so the narrowing cannot change the value.
        if (model < 0 || model > 1000) return sendJson(res, failureEnvelope("model out of range"), 400);
        sendJson(res, weatherJson(b.weather().at(*lat, *lon, time, static_cast<int>(model))));
    });

    // The families' own routes: map server, key-value store, offers, chat.
    for (const auto& r : registry_.routes()) {
        // A verb other than the four named is registered as DELETE.
        const Add add = r.verb == "GET" ? get : r.verb == "POST" ? post : r.verb == "PUT" ? put : r.verb == "PATCH" ? patch : del;
        route(add, r.pattern, r.handler);
    }

    // Everything else: a JSON 404 (faults still apply).
    const RouteHandler notFound = [](Backend&, const httplib::Request& req, httplib::Response& res) {
        sendJson(res, failureEnvelope("Not found: " + req.path), 404);
    };
    // The library takes the first pattern that matches, in the order of registration, so this one
    // must stay last or it would hide the routes added after it.
    for (Add add : {get, post, put, patch, del}) route(add, ".*", notFound);
}

}  // namespace kelvra::devbackend

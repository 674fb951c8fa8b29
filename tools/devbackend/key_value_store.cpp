#include "devbackend/key_value_store.h"

#include <fstream>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

// The client proves where a request comes from with a SHA-256 digest (64 hexadecimal digits)
// over texts of its own; the store checks its shape, not its value.
bool looksLikeChecksum(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Both requests carry "userID" (in the query), "key", "secret" and "checksum"; nothing when they
// are complete, else what is wrong.
std::optional<std::string> checkRequest(const httplib::Request& req) {
    if (req.get_param_value("userID").empty()) return "userID is required";
    if (req.get_param_value("key").empty()) return "key is required";
    if (!looksLikeChecksum(req.get_param_value("checksum"))) return "checksum is missing or malformed";
    return std::nullopt;
}

const Family kKeyValueStore("kvs", [](Registry& r) {
    r.post("/kvs/read", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (auto problem = checkRequest(req)) return sendJson(res, failureEnvelope(*problem));
        const auto value = b.state<KeyValueStore>().read(req.get_param_value("userID"), req.get_param_value("key"),
                                                         req.get_param_value("secret"));
        sendJson(res, {{"status", "success"}, {"response", value ? nlohmann::json(*value) : nlohmann::json()}});
    });
    r.post("/kvs/write", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (auto problem = checkRequest(req)) return sendJson(res, failureEnvelope(*problem));
        if (!req.has_param("value")) return sendJson(res, failureEnvelope("value is required"));
        b.state<KeyValueStore>().write(req.get_param_value("userID"), req.get_param_value("key"),
                                       req.get_param_value("secret"), req.get_param_value("value"));
        sendJson(res, {{"status", "success"}, {"response", true}});
    });
});

}  // namespace

KeyValueStore::KeyValueStore(Backend& backend) : backend_(backend), values_(nlohmann::json::object()) {
    const auto file = backend_.dataFile("kvs.json");
    if (!file) return;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return;
    auto loaded = nlohmann::json::parse(in, nullptr, false);
    if (loaded.is_object())
        values_ = std::move(loaded);
    else
        backend_.log("kvs.json is not readable; starting with an empty store");
}

std::optional<std::string> KeyValueStore::read(const std::string& user, const std::string& key,
                                               const std::string& secret) const {
    std::lock_guard lock(mutex_);
    const auto u = values_.find(user);
    if (u == values_.end() || !u->is_object()) return std::nullopt;
    const auto k = u->find(key);
    if (k == u->end() || !k->is_object()) return std::nullopt;
    const auto s = k->find(secret);
    if (s == k->end() || !s->is_string()) return std::nullopt;
    return s->get<std::string>();
}

void KeyValueStore::write(const std::string& user, const std::string& key, const std::string& secret,
                          const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[user][key][secret] = value;
    save();
}

void KeyValueStore::save() const {
    const auto file = backend_.dataFile("kvs.json");
    if (!file) return;
    // Written beside and renamed over, so a crash never leaves half a file.
    const auto temporary = std::filesystem::path(file->string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        if (!out) {
            backend_.log("could not write " + temporary.string());
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, *file, ec);
    if (ec) backend_.log("could not replace " + file->string() + ": " + ec.message());
}

}  // namespace kelvra::devbackend

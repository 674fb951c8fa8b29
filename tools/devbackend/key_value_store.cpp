/*
 * Serves reads and writes of text values filed under a user, a key and a secret, held as nested
 * JSON objects in memory and mirrored to kvs.json when the backend has a data file for it. A
 * request first passes checkRequest, which tests the parameters and then the digest; after that
 * the handler turns to the backend's KeyValueStore. The constructor loads the file once, reads are
 * answered from memory, and a write changes memory and then rewrites the whole file under the same
 * lock.
 */
#include "devbackend/key_value_store.h"

#include <cctype>
#include <cstdlib>
#include <fstream>

#include <openssl/evp.h>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

// The fixed texts around the checksum's covered text, as the application has them: the
// environment variables KELVRA_KVS_CHECKSUM_PREFIX and KELVRA_KVS_CHECKSUM_SUFFIX, else
// "kvsChecksumPrefix" and "kvsChecksumSuffix" of config/services.json in $KELVRA_RESOURCES or in
// the source tree's resources. None when neither has them: then only the checksum's shape is
// checked.
struct ChecksumWrappers {
    std::string prefix;
    std::string suffix;
};

// Prefix and suffix are picked separately, so one may come from the environment and the other from
// the file, but a single one alone counts as none.
std::optional<ChecksumWrappers> loadWrappers() {
    const char* envPrefix = std::getenv("KELVRA_KVS_CHECKSUM_PREFIX");
    const char* envSuffix = std::getenv("KELVRA_KVS_CHECKSUM_SUFFIX");
    nlohmann::json file = nlohmann::json::object();
    std::filesystem::path resources = KELVRA_SOURCE_RESOURCES_DIR;
    // An empty KELVRA_RESOURCES counts as unset; a filled one replaces the source tree's
    // directory, with no second look there.
    if (const char* dir = std::getenv("KELVRA_RESOURCES"); dir && *dir) resources = dir;
    if (std::ifstream in(resources / "config" / "services.json", std::ios::binary); in) {
        // Parsing without exceptions turns bad JSON into a discarded value, which is not an
        // object, so the lookups below still get an empty object.
        auto parsed = nlohmann::json::parse(in, nullptr, false);
        if (parsed.is_object()) file = std::move(parsed);
    }
    auto pick = [&file](const char* env, const char* key) -> std::optional<std::string> {
        if (env && *env) return std::string(env);
        if (auto it = file.find(key); it != file.end() && it->is_string()) return it->get<std::string>();
        return std::nullopt;
    };
    auto prefix = pick(envPrefix, "kvsChecksumPrefix");
    auto suffix = pick(envSuffix, "kvsChecksumSuffix");
    if (!prefix || !suffix) return std::nullopt;
    return ChecksumWrappers{*prefix, *suffix};
}

// Loaded at the first use and kept until the process ends, so later changes to the environment or
// services.json take effect only after a restart.
const std::optional<ChecksumWrappers>& wrappers() {
    static const auto loaded = loadWrappers();
    return loaded;
}

// Lower-case hex, high half of each byte first: 0xAF gives "af", and the 32 bytes of the digest
// give 64 characters.
std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0xF];
    }
    return hex;
}

bool looksLikeChecksum(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Both requests carry "userID" (in the query), "key", "secret" and "checksum", the digest of the
// wrapped key, value (writes only) and secret; nothing when they are complete and the checksum
// holds, else what is wrong.
std::optional<std::string> checkRequest(const httplib::Request& req, bool write) {
    if (req.get_param_value("userID").empty()) return "userID is required";
    if (req.get_param_value("key").empty()) return "key is required";
    // Only the presence of "value" is asked for, so an empty text can be stored.
    if (write && !req.has_param("value")) return "value is required";
    const std::string checksum = req.get_param_value("checksum");
    if (!looksLikeChecksum(checksum)) return "checksum is missing or malformed";
    if (const auto& w = wrappers()) {
        // With key "k", secret "s" and value "v", a read covers "ks" and a write "kvs", each
        // between prefix and suffix.
        std::string covered = req.get_param_value("key");
        if (write) covered += req.get_param_value("value");
        covered += req.get_param_value("secret");
        // Upper-case digits pass the shape check, while sha256Hex yields lower case, so the case
        // is levelled before comparing.
        std::string lower = checksum;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower != sha256Hex(w->prefix + covered + w->suffix)) return "checksum does not match";
    }
    return std::nullopt;
}

const Family kKeyValueStore("kvs", [](Registry& r) {
    r.post("/kvs/read", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (auto problem = checkRequest(req, false)) return sendJson(res, failureEnvelope(*problem));
        const auto value = b.state<KeyValueStore>().read(req.get_param_value("userID"), req.get_param_value("key"),
                                                         req.get_param_value("secret"));
        // Nothing stored is still a success, with a null response; this keeps it distinct from a
        // stored empty text.
        sendJson(res, {{"status", "success"}, {"response", value ? nlohmann::json(*value) : nlohmann::json()}});
    });
    r.post("/kvs/write", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (auto problem = checkRequest(req, true)) return sendJson(res, failureEnvelope(*problem));
        b.state<KeyValueStore>().write(req.get_param_value("userID"), req.get_param_value("key"),
                                       req.get_param_value("secret"), req.get_param_value("value"));
        sendJson(res, {{"status", "success"}, {"response", true}});
    });
});

}  // namespace

// Without a data file the store lives in memory only. The backend is held by reference and must
// outlive the store.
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
    // Each level is checked for its type because the loaded file is only known to be an object at
    // the top. Another secret finds nothing, just as an unknown key does.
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
    // Held through save() too, which takes no lock itself: parallel writes would otherwise share
    // one temporary file.
    std::lock_guard lock(mutex_);
    // Missing levels are created on the way, and a repeated write replaces the earlier value.
    values_[user][key][secret] = value;
    save();
}

void KeyValueStore::save() const {
    const auto file = backend_.dataFile("kvs.json");
    if (!file) return;
    // Written beside and renamed over, so a crash never leaves half a file.
    const auto temporary = std::filesystem::path(file->string() + ".tmp");
    {
        // The inner block closes the stream, so its buffer is flushed before the rename.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // Bytes that are not valid UTF-8 are replaced in the file; with the default handler dump()
        // would throw.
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

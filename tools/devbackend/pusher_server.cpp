/*
 * Runs a WebSocket server for the Pusher protocol on one io_context, driven by one thread. start()
 * prepares the certificates if TLS is wanted, binds, and spawns accept(), which gives each socket
 * its own connection() coroutine; incoming frames then reach handle(), and answers are queued with
 * Peer::push for a separate writer coroutine. The peers and their channels have no lock because
 * only the socket thread touches them, so broadcast() and dropAll() post their work to the
 * io_context. stop() ends that thread, and the destructor calls it.
 */
#include "devbackend/pusher_server.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <future>
#include <utility>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "devbackend/pusher_socket.h"

namespace kelvra::devbackend {

namespace {

// Not an owner: whoever calls setCurrent() keeps the server alive and resets the pointer. It is
// null until the first call.
std::atomic<PusherServer*> gCurrentPusher{nullptr};

// Gives two lowercase digits for each digest byte, high half first: 0xAF becomes "af", and the 32
// bytes of SHA-256 become 64 characters. The case matters, since authorised() compares the result
// as plain text.
std::string pusherHmacHex(const std::string& secret, const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string pusherFrame(const std::string& event, const nlohmann::json& data, const std::string& channel = {},
                        const std::optional<std::string>& userId = std::nullopt) {
    // The protocol carries `data` as JSON text inside the JSON frame: an empty object goes out as
    // the string "{}". A value that is already a string passes unchanged, so that it is not
    // encoded twice.
    nlohmann::json frame = {{"event", event}, {"data", data.is_string() ? data : nlohmann::json(data.dump())}};
    if (!channel.empty()) frame["channel"] = channel;
    if (userId) frame["user_id"] = *userId;
    return frame.dump();
}

// ---- The test authority and the server's certificate, made at start

struct PemPair {
    std::string certificate;
    std::string key;
};

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

KeyPtr pusherNewKey() { return KeyPtr(EVP_EC_gen("P-256"), &EVP_PKEY_free); }

// With a null issuer and issuerKey the certificate is self-signed: it names itself as issuer and
// is signed with its own key. Otherwise the issuer's subject and key are used.
CertPtr pusherCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool ca, long serial) {
    CertPtr cert(X509_new(), &X509_free);
    // X.509 counts versions from zero, so 2 means version 3, the one that allows the extensions
    // added below.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Validity starts an hour back, so a client whose clock runs slightly behind still accepts it,
    // and ends seven days (604800 seconds) from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer ? issuer : cert.get(), cert.get(), nullptr, nullptr, 0);
    auto add = [&](int nid, const char* value) {
        if (X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value)) {
            // X509_add_ext stores a copy, so the extension made here is still ours to free.
            X509_add_ext(cert.get(), ext, -1);
            X509_EXTENSION_free(ext);
        }
    };
    if (ca) {
        add(NID_basic_constraints, "critical,CA:TRUE");
        add(NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add(NID_basic_constraints, "critical,CA:FALSE");
        // Clients match the host against these names, so both ways of addressing the loopback
        // server are listed.
        add(NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
        add(NID_ext_key_usage, "serverAuth");
    }
    // Signing comes last because the signature covers every field and extension set above; a later
    // change would invalidate it.
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

std::string pusherPem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // `data` points into the BIO's own buffer, so the text must be copied before BIO_free.
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
}

std::string pusherPem(EVP_PKEY* key) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return out;
}

// The authority's certificate, and the server's certificate and key.
std::pair<std::string, PemPair> pusherMakeCertificates() {
    // The authority comes first, since the server's certificate needs its subject and key. The
    // authority's key is not returned and is gone after this call, so nothing more can be signed
    // with it.
    auto caKey = pusherNewKey();
    auto caCert = pusherCertificate(caKey.get(), "Kelvra devbackend test authority", nullptr, nullptr, true, 1);
    auto serverKey = pusherNewKey();
    auto serverCert = pusherCertificate(serverKey.get(), "127.0.0.1", caCert.get(), caKey.get(), false, 2);
    return {pusherPem(caCert.get()), {pusherPem(serverCert.get()), pusherPem(serverKey.get())}};
}

}  // namespace

// ---- Sockets

bool PusherServer::Impl::authorised(const Peer& peer, const std::string& channel, const nlohmann::json& data, std::string& channelData) const {
    // Public channels need no signature; `channelData` then stays as the caller passed it.
    if (!channel.starts_with("private-") && !channel.starts_with("presence-")) return true;
    const std::string auth = data.value("auth", "");
    if (auto it = data.find("channel_data"); it != data.end() && it->is_string()) channelData = it->get<std::string>();
    // This text must be built exactly as in sign(), or valid subscriptions are refused. The socket
    // id in it ties a signature to one connection.
    std::string text = peer.socketId + ":" + channel;
    if (channel.starts_with("presence-")) text += ":" + channelData;
    return auth == options.key + ":" + pusherHmacHex(options.secret, text);
}

void PusherServer::Impl::handle(Peer& peer, const std::string& text) {
    // Parsing without exceptions yields a discarded value for bad JSON, which is not an object, so
    // a malformed frame is ignored and the connection stays open.
    const auto frame = nlohmann::json::parse(text, nullptr, false);
    if (!frame.is_object() || !frame.contains("event") || !frame["event"].is_string()) return;
    const std::string event = frame["event"];
    nlohmann::json data = frame.value("data", nlohmann::json());
    // Clients may send `data` as an object or as JSON text holding one; both end up as an object
    // here. Other text stays a string, and the subscribe and unsubscribe branches then ignore it.
    if (data.is_string()) {
        auto parsed = nlohmann::json::parse(data.get<std::string>(), nullptr, false);
        if (!parsed.is_discarded() && parsed.is_object()) data = parsed;
    }
    if (event == "pusher:ping") {
        peer.push(pusherFrame("pusher:pong", nlohmann::json::object()));
    } else if (event == "pusher:subscribe" && data.is_object()) {
        const std::string channel = data.value("channel", "");
        std::string channelData;
        if (channel.empty() || !authorised(peer, channel, data, channelData)) {
            peer.push(pusherFrame("pusher:error", {{"code", nullptr}, {"message", "Invalid signature"}}));
            return;
        }
        std::optional<std::string> userId;
        // Empty channel data does not parse, so `userId` stays unset and the socket is subscribed
        // without a user id. A numeric id such as 7 is kept as the text "7".
        auto member = nlohmann::json::parse(channelData, nullptr, false);
        if (member.is_object() && member.contains("user_id")) {
            const auto& id = member["user_id"];
            userId = id.is_string() ? id.get<std::string>() : id.dump();
        }
        // Stored before the presence list is built, so that the new subscriber finds itself in it.
        // Subscribing again replaces the earlier user id.
        peer.channels[channel] = userId;
        nlohmann::json presence = nlohmann::json::object();
        if (channel.starts_with("presence-")) {
            nlohmann::json ids = nlohmann::json::array(), hash = nlohmann::json::object();
            for (const auto& other : peers)
                if (auto it = other->channels.find(channel); it != other->channels.end() && it->second) {
                    ids.push_back(*it->second);
                    hash[*it->second] = nlohmann::json::object();
                }
            presence = {{"presence", {{"ids", ids}, {"hash", hash}, {"count", ids.size()}}}};
        }
        peer.push(pusherFrame("pusher_internal:subscription_succeeded", presence, channel));
    } else if (event == "pusher:unsubscribe" && data.is_object()) {
        peer.channels.erase(data.value("channel", ""));
    } else if (event.starts_with("client-")) {
        const std::string channel = frame.value("channel", "");
        auto it = peer.channels.find(channel);
        // A client event needs the sender to be subscribed to the channel itself, and public
        // channels are refused even then.
        if (it == peer.channels.end() || !(channel.starts_with("private-") || channel.starts_with("presence-"))) {
            peer.push(pusherFrame("pusher:error", {{"code", 4301}, {"message", "Client event refused"}}));
            return;
        }
        // Takes `data` from the frame as received, not the unpacked copy, so text is relayed
        // unchanged. The user id comes from the sender's subscription, not from the event, so a
        // sender cannot claim another one here.
        sendToChannel(channel, pusherFrame(event, frame.value("data", nlohmann::json()), channel, it->second), &peer);
    }
}

// For an unknown key the error is only queued: serve() then skips its read loop, and the writer
// empties the outbox before it closes the stream.
void PusherServer::Impl::greet(Peer& peer, bool known) {
    if (!known)
        peer.push(pusherFrame("pusher:error", {{"code", 4001}, {"message", "Application does not exist"}}));
    else
        peer.push(pusherFrame("pusher:connection_established", {{"socket_id", peer.socketId}, {"activity_timeout", 30}}));
}

asio::awaitable<void> PusherServer::Impl::connection(tcp::socket socket) {
    auto peer = std::make_shared<Peer>(ioc);
    const std::uint64_t number = nextSocket++;
    // Two numbers joined by a dot: the first socket gets "1.1014" (1000 + 2 * 7), the second
    // "2.1021". The counter needs no lock, as it is only used on the socket thread.
    peer->socketId = std::to_string(number) + "." + std::to_string(1000 + (number + 1) * 7);
    try {
        if (tlsContext) {
            co_await serveTls(std::move(socket), peer);
        } else {
            PlainWebSocket ws(std::move(socket));
            co_await serve(ws, peer);
        }
    } catch (const std::exception&) {
        // A peer that fails its handshake is simply gone.
    }
}

asio::awaitable<void> PusherServer::Impl::accept() {
    for (;;) {
        beast::error_code failed;
        tcp::socket socket = co_await acceptor->async_accept(asio::redirect_error(use_awaitable, failed));
        if (failed) co_return;
        // Spawned on its own, so a slow handshake does not hold up the next accept.
        asio::co_spawn(ioc, connection(std::move(socket)), asio::detached);
    }
}

PusherServer::PusherServer(Options options) : impl_(std::make_shared<Impl>()) { impl_->options = std::move(options); }

PusherServer::~PusherServer() { stop(); }

int PusherServer::start() {
    auto& impl = *impl_;
    try {
        if (impl.options.tls) {
            auto [ca, server] = pusherMakeCertificates();
            if (!impl.options.caFile.empty()) {
                if (impl.options.caFile.has_parent_path()) std::filesystem::create_directories(impl.options.caFile.parent_path());
                std::ofstream out(impl.options.caFile, std::ios::binary | std::ios::trunc);
                out << ca;
                if (!out) return 0;
            }
            impl.tlsContext.emplace(ssl::context::tls_server);
            impl.tlsContext->use_certificate_chain(asio::buffer(server.certificate));
            impl.tlsContext->use_private_key(asio::buffer(server.key), ssl::context::pem);
        }
        impl.acceptor.emplace(impl.ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"),
                                                      static_cast<unsigned short>(impl.options.port)));
    } catch (const std::exception&) {
        return 0;
    }
    // Read back from the socket, because with port 0 in the options the system has chosen one.
    impl.port = impl.acceptor->local_endpoint().port();
    // Queued before the thread starts, as run() returns at once when the io_context has no work.
    // The thread's own copy of `impl_` keeps the state alive while it runs.
    asio::co_spawn(impl.ioc, impl.accept(), asio::detached);
    impl.thread = std::thread([self = impl_] { self->ioc.run(); });
    return impl.port;
}

void PusherServer::stop() {
    // Not started, or already stopped: nothing to join, so a second call does no harm.
    if (!impl_->thread.joinable()) return;
    impl_->ioc.stop();
    impl_->thread.join();
}

int PusherServer::port() const { return impl_->port; }

std::string PusherServer::sign(const std::string& socketId, const std::string& channel, const std::string& channelData) const {
    std::string text = socketId + ":" + channel;
    if (channel.starts_with("presence-")) text += ":" + channelData;
    return impl_->options.key + ":" + pusherHmacHex(impl_->options.secret, text);
}

void PusherServer::broadcast(const std::string& channel, const std::string& event, const nlohmann::json& data) {
    // The frame is built on the caller's thread and captured by value, so `data` need not outlive
    // the call; only the walk over the peers waits for the socket thread.
    asio::post(impl_->ioc, [impl = impl_, text = pusherFrame(event, data, channel), channel] {
        impl->sendToChannel(channel, text, nullptr);
    });
}

void PusherServer::dropAll() {
    std::promise<void> done;
    auto finished = done.get_future();
    asio::post(impl_->ioc, [impl = impl_, &done] {
        // Closing only makes pending operations fail; each peer leaves the set later, in its own
        // coroutine, so the set does not change during this loop. `drop` is empty once a peer's
        // writer has ended.
        for (const auto& peer : impl->peers)
            if (peer->drop) peer->drop();
        done.set_value();
    });
    // Without a thread nothing would run the posted work, and the wait would never end.
    if (impl_->thread.joinable()) finished.wait();
}

PusherServer* PusherServer::current() { return gCurrentPusher.load(); }
void PusherServer::setCurrent(PusherServer* server) { gCurrentPusher.store(server); }

std::string PusherServer::configuredKey() {
    // An environment variable that is set but empty counts as unset. A missing or malformed file,
    // or a key that is not a string, leads to the fallback below.
    if (const char* env = std::getenv("KELVRA_CHAT_SOCKET_KEY"); env && *env) return env;
    std::filesystem::path resources = KELVRA_SOURCE_RESOURCES_DIR;
    if (const char* dir = std::getenv("KELVRA_RESOURCES"); dir && *dir) resources = dir;
    if (std::ifstream in(resources / "config" / "services.json", std::ios::binary); in) {
        auto parsed = nlohmann::json::parse(in, nullptr, false);
        if (parsed.is_object() && parsed.contains("chatSocketKey") && parsed["chatSocketKey"].is_string())
            return parsed["chatSocketKey"];
    }
    return "k";
}

}  // namespace kelvra::devbackend

// ---- Test controls

#include "devbackend/registry.h"

namespace kelvra::devbackend {
namespace {

// DELETE /_devbackend/pusher: every real-time socket is dropped at once (a lost connection).
const Family kPusherControls("pusher", [](Registry& r) {
    r.del("/_devbackend/pusher", [](Backend&, const httplib::Request&, httplib::Response& res) {
        auto* server = PusherServer::current();
        if (server) server->dropAll();
        // Tells whether a server was there, not whether any socket was connected.
        res.set_content(nlohmann::json{{"dropped", server != nullptr}}.dump(), "application/json");
    });
});

}  // namespace
}  // namespace kelvra::devbackend

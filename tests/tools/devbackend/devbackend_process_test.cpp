// The development backend as the tests and `./kelvra run` use it: a program on a loopback port.

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "devbackend/compression.h"
#include "devbackend_fixture.h"
#include "platform/foundation/digest.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

using nlohmann::json;


// Runs the backend as a separate process and checks its start and stop, error envelopes, faults,
// compression, request journal, key-value store and seeding. Most tests start their own process,
// so they share no state, and talk to it through clientFor, with parse for the bodies. Where a
// test must see partial bytes or the socket error, which an HTTP client hides, it pairs rpcRequest
// with rawExchange. The tests that alter this process, its CPU mask or its environment, put that
// back at their end, since later backends inherit both.
httplib::Client clientFor(const DevBackendProcess& backend) {
    httplib::Client client(backend.host(), backend.port());
    client.set_read_timeout(10, 0);
    return client;
}

// Gives a discarded value instead of throwing, which lets the malformed fault be checked with
// is_discarded.
json parse(const std::string& body) { return json::parse(body, nullptr, false); }

// What one raw HTTP exchange on a fresh connection gave: every byte read, and the error that ended
// the reading (0 for an orderly close).
struct RawExchange {
    std::string received;
    int error = 0;
};

// Opens a plain socket to the loopback port, sends the request text and reads until the peer
// closes or an error occurs. Bytes that arrived before an error are kept, so a caller can judge a
// broken reply by both.
RawExchange rawExchange(int port, const std::string& request) {
    RawExchange result;
    // Close-on-exec keeps the socket out of programs this process starts, which would otherwise
    // hold the connection open.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bounds a read at 10 s. A server that stays silent ends the loop with a timeout error instead
    // of hanging the test.
    timeval timeout{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // errno is saved before close, which may overwrite it. A stopped backend shows up here as
        // ECONNREFUSED.
        result.error = errno;
        close(fd);
        return result;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; the default SIGPIPE
    // would end the whole test program.
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    while (true) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            result.received.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // An interrupted read is no end of the exchange, so it is tried again.
        if (n < 0 && errno == EINTR) continue;
        // recv returns 0 when the peer closed in order and -1 on failure, so a truncated reply
        // ends with 0 and an aborted one with ECONNRESET.
        result.error = n < 0 ? errno : 0;
        break;
    }
    close(fd);
    return result;
}

// Writes a GET by hand with the fault in its header. Connection: close matters, because
// rawExchange reads until the server ends the connection and would otherwise wait for its timeout.
// The query goes in as it is, so it must already be escaped.
std::string rpcRequest(const std::string& query, const std::string& fault) {
    return "GET /apiV9.php?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Devbackend-Fault: " + fault +
           "\r\nConnection: close\r\n\r\n";
}

TEST(DevBackendProcess, StartsOnAFreePortAnswersAndStopsCleanly) {
    // Two at once, so a fixed port would make one of them fail.
    DevBackendProcess first, second;
    EXPECT_NE(first.port(), second.port());
    EXPECT_EQ(first.baseURL(), "http://127.0.0.1:" + std::to_string(first.port()));

    auto client = clientFor(first);
    auto reply = client.Get("/apiV9.php?method=noSuchMethod");
    ASSERT_TRUE(reply) << httplib::to_string(reply.error());
    EXPECT_EQ(reply->status, 200);

    EXPECT_EQ(first.stop(), 0);
    EXPECT_FALSE(first.running());
    EXPECT_EQ(first.stop(), 0);  // a second stop changes nothing
    // port() still gives the old number after the stop, and a refused connection shows that
    // nothing listens there any more.
    EXPECT_EQ(rawExchange(first.port(), rpcRequest("method=x", "")).error, ECONNREFUSED);
    // The other one is unaffected.
    EXPECT_TRUE(clientFor(second).Get("/apiV9.php?method=x"));
}

// Pins this process to one core, then starts and stops a backend twelve times, since a race of
// this kind may not show in a single round.
TEST(DevBackendProcess, AStopRightAfterTheStartIsNotLost) {
    // The stop may come before the server has begun to listen; on one core that is often so.
    cpu_set_t all, one;
    // The full mask is kept so that the last line can restore it; otherwise the rest of the test
    // program would stay on one core.
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);  // the backends started here inherit it
    for (int i = 0; i < 12; ++i) {
        DevBackendProcess backend;
        const auto asked = std::chrono::steady_clock::now();
        EXPECT_EQ(backend.stop(), 0) << "start " << i;
        // The fixture kills a backend that ignores its stop after 10 s, so a limit of 5 s tells a
        // prompt end from a forced one.
        EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5)) << "start " << i;
    }
    sched_setaffinity(0, sizeof all, &all);
}

// Method errors travel inside the envelope with HTTP status 200, while an unknown path gets a real
// 404. A client therefore has to read the status field to see that a method call failed.
TEST(DevBackendProcess, UnknownOrMissingMethodAnswersAFailureEnvelope) {
    DevBackendProcess backend;
    auto client = clientFor(backend);
    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        httplib::Result (*send)(httplib::Client&);
        const char* description;
    };
    const Case cases[] = {
        {"unknown, GET", [](httplib::Client& c) { return c.Get("/apiV9.php?method=noSuchMethod&userID=u1&ulat=-1000.000000"); },
         "Unknown method: noSuchMethod"},
        {"unknown, POST form",
         [](httplib::Client& c) { return c.Post("/apiV9.php?method=alsoUnknown&userID=u1", "a=1&b=2", "application/x-www-form-urlencoded"); },
         "Unknown method: alsoUnknown"},
        {"unknown, POST form past 8 KB with the method in the body",
         [](httplib::Client& c) {
             // The method stands in the form body, not in the address, and its %20 must be decoded
             // to give big One. The 20000 filler characters make sure that a long body is still
             // read for it.
             return c.Post("/apiV9.php?userID=u1", "method=big%20One&list=" + std::string(20000, 'x') + "&c=a+b",
                           "application/x-www-form-urlencoded");
         },
         "Unknown method: big One"},
        {"no method", [](httplib::Client& c) { return c.Get("/apiV9.php?userID=u1"); }, "No method given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto reply = c.send(client);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->get_header_value("Content-Type"), "application/json");
        const json body = parse(reply->body);
        EXPECT_EQ(body["status"], "error");
        EXPECT_EQ(body["description"], c.description);
        EXPECT_FALSE(body.contains("response"));
    }

    // Any other path answers a JSON 404 until a family takes it.
    for (const char* path : {"/styles/unknown/3/4/5.png", "/api/offer", "/chat/api/v1/rooms", "/kvs/read"}) {
        auto reply = client.Get(path);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 404) << path;
        EXPECT_EQ(parse(reply->body)["status"], "error") << path;
    }
}

// Goes through the faults one by one on a single backend, so it also shows that a broken reply
// does not harm the requests after it.
TEST(DevBackendProcess, EachFaultKindBreaksTheReplyAsAsked) {
    DevBackendProcess backend;
    auto client = clientFor(backend);

    // status: the reply keeps its body, under the status asked for; by header or query flag.
    for (const auto& [path, headers] : std::vector<std::pair<std::string, httplib::Headers>>{
             {"/apiV9.php?method=nope", {{"X-Devbackend-Fault", "status=500"}}},
             {"/apiV9.php?method=nope&_fault=status:500", {}},
             {"/apiV9.php?method=nope&_fault=status%3D500", {}}}) {
        SCOPED_TRACE(path);
        // The same fault is written as status=500 in the header and as status:500 or with an
        // escaped equals sign in the query, and the three must act alike.
        auto reply = client.Get(path, headers);
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 500);
        EXPECT_EQ(parse(reply->body)["description"], "Unknown method: nope");
    }

    // malformed: a complete reply whose body is not JSON.
    {
        auto reply = client.Get("/apiV9.php?method=nope", {{"X-Devbackend-Fault", "malformed"}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_TRUE(parse(reply->body).is_discarded()) << reply->body;
        // The length matches the bytes sent, so the damage lies in the content alone and the
        // transfer itself is in order.
        EXPECT_EQ(reply->get_header_value("Content-Length"), std::to_string(reply->body.size()));
    }

    // truncate: the length of the whole body is announced, half of it arrives, then the end.
    {
        // Read over a raw socket, because the HTTP client reports a body that ends early as a
        // failed request and gives no access to the part that came.
        const RawExchange raw = rawExchange(backend.port(), rpcRequest("method=nope", "truncate"));
        EXPECT_EQ(raw.error, 0);
        const auto headerEnd = raw.received.find("\r\n\r\n");
        ASSERT_NE(headerEnd, std::string::npos) << raw.received;
        const std::string head = raw.received.substr(0, headerEnd);
        const auto at = head.find("Content-Length: ");
        ASSERT_NE(at, std::string::npos) << head;
        // The searched text, with its colon and space, is 16 characters long, so the number begins
        // at at + 16.
        const std::size_t announced = std::stoul(head.substr(at + 16));
        // What follows the blank line is body; the 4 is the length of the separator itself.
        const std::size_t arrived = raw.received.size() - headerEnd - 4;
        EXPECT_EQ(announced, std::string(R"({"description":"Unknown method: nope","status":"error"})").size());
        // The whole body is 55 characters, so 55 is announced and 55 / 2 = 27 arrive.
        EXPECT_EQ(arrived, announced / 2);
        EXPECT_FALSE(client.Get("/apiV9.php?method=nope", {{"X-Devbackend-Fault", "truncate"}}));
    }

    // reset: the request is read, then the connection is aborted without a byte of reply.
    {
        const RawExchange raw = rawExchange(backend.port(), rpcRequest("method=nope", "reset"));
        // An orderly close would give 0 here, so this tells an abort from a mere empty answer.
        EXPECT_EQ(raw.error, ECONNRESET);
        EXPECT_EQ(raw.received, "");
        EXPECT_FALSE(client.Get("/apiV9.php?method=nope&_fault=reset"));
    }

    // delay: the reply comes no sooner than asked (only the lower bound is certain), and the
    // faults combine.
    {
        const auto start = std::chrono::steady_clock::now();
        // A comma separates the faults in one list; here the wait and the changed status must both
        // show in the same reply.
        auto reply = client.Get("/apiV9.php?method=nope&_fault=delay:150,status:502");
        const auto elapsed = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 502);
        EXPECT_GE(elapsed, std::chrono::milliseconds(150));
    }

    // An unreadable fault list is refused, so a typo in a test does not pass unnoticed.
    for (const char* spec : {"explode", "delay=soon", "status=42", "delay=999999"}) {
        auto reply = client.Get("/apiV9.php?method=nope", {{"X-Devbackend-Fault", spec}});
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400) << spec;
        EXPECT_EQ(parse(reply->body)["status"], "error") << spec;
    }

    // After all that, it still answers normally.
    auto reply = client.Get("/apiV9.php?method=nope");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(backend.stop(), 0);
}

// Holds one request in a delay of a minute and stops the backend meanwhile. The stop must end with
// status 0 well before that delay is over.
TEST(DevBackendProcess, StopsCleanlyWhileARequestWaitsOnADelay) {
    DevBackendProcess backend;
    // The async policy forces a real thread; a deferred call would send nothing until get(), and
    // the wait below would run out.
    auto waiting = std::async(std::launch::async, [port = backend.port()] {
        return rawExchange(port, rpcRequest("method=nope", "delay=60000"));
    });
    // Stop only once the request has arrived: by a deadline, not a count of looks, since a
    // loaded machine (or a sanitizer build) can take a while to start the other thread.
    auto client = clientFor(backend);
    bool arrived = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!arrived && std::chrono::steady_clock::now() < deadline) {
        auto journal = client.Get("/_devbackend/requests");
        ASSERT_TRUE(journal);
        // Reading the journal does not add to it, so an entry here can only be the delayed
        // request.
        arrived = !parse(journal->body)["requests"].empty();
        if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(arrived);
    // Stopping does not wait the minute out (the fixture would kill it after 10 s: status 137).
    EXPECT_EQ(backend.stop(), 0);
    const RawExchange raw = waiting.get();
    // The interrupted client may see a close or an error, but not the normal reply, which would
    // mean that the delay had been cut short and answered.
    EXPECT_EQ(raw.received.find("HTTP/1.1 200"), std::string::npos);
}

TEST(ReplyCompression, TakesTheCodingTheClientAcceptsBrotliFirst) {
    using devbackend::ContentCoding;
    // The order in the header does not matter: gzip stands before br in the third case and Brotli
    // still wins. A q of 0 refuses a coding, also as 0.0, and for br it overrules the star, which
    // leaves gzip. Names are compared whole and without regard to case, so gzipped is not gzip.
    const std::pair<const char*, ContentCoding> cases[] = {
        {"", ContentCoding::Identity},
        {"identity", ContentCoding::Identity},
        {"deflate, gzip, br, zstd", ContentCoding::Brotli},
        {"gzip", ContentCoding::Gzip},
        {"GZIP ; q=0.5", ContentCoding::Gzip},
        {"br;q=0, gzip", ContentCoding::Gzip},
        {"br; q=0.0, gzip;q=0", ContentCoding::Identity},
        {"*", ContentCoding::Brotli},
        {"*, br;q=0", ContentCoding::Gzip},
        {"brotli, gzipped", ContentCoding::Identity},
    };
    for (const auto& [accept, coding] : cases) {
        EXPECT_EQ(devbackend::preferredCoding(accept), coding) << accept;
    }
    EXPECT_TRUE(devbackend::compressibleType("application/json"));
    // Parameters such as the charset must not keep a type from being recognised.
    EXPECT_TRUE(devbackend::compressibleType("text/html; charset=utf-8"));
    EXPECT_FALSE(devbackend::compressibleType("image/png"));
    EXPECT_FALSE(devbackend::compressibleType("text/event-stream"));
}

TEST(DevBackendProcess, CompressesTextRepliesInTheCodingTheClientTakes) {
    DevBackendProcess backend;
    auto client = clientFor(backend);
    // Asks for the uncompressed text first, as the yardstick for the compressed replies below.
    auto plain = client.Get("/_devbackend/fixtures", {{"Accept-Encoding", "identity"}});
    ASSERT_TRUE(plain);
    // Makes sure the reply is big enough to be worth compressing; the short one at the end of this
    // test is left alone even though br is accepted.
    ASSERT_GT(plain->body.size(), 10000u);
    EXPECT_FALSE(plain->has_header("Content-Encoding"));
    EXPECT_EQ(plain->get_header_value("Content-Type"), "application/json");
    for (const auto& [accept, coding] : std::vector<std::pair<std::string, std::string>>{
             {"deflate, gzip, br", "br"}, {"gzip, deflate", "gzip"}, {"br;q=0, gzip", "gzip"}}) {
        SCOPED_TRACE(accept);
        // The client decodes the reply back to the same body.
        auto raw = client.Get("/_devbackend/fixtures", {{"Accept-Encoding", accept}});
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->get_header_value("Content-Encoding"), coding);
        // Equal bodies show that the compressed bytes decode without loss, while the header
        // checked above shows that compression took place.
        EXPECT_EQ(raw->body, plain->body);
        EXPECT_EQ(raw->get_header_value("Content-Type"), "application/json");
    }
    // A short reply goes as it is.
    auto small = client.Get("/apiV9.php?method=nope", {{"Accept-Encoding", "br"}});
    ASSERT_TRUE(small);
    EXPECT_FALSE(small->has_header("Content-Encoding"));
    EXPECT_EQ(parse(small->body)["status"], "error");
    EXPECT_EQ(backend.stop(), 0);
}

// Sends a GET and a POST, then reads them back from the journal in the order they were sent.
// Whether the requests succeeded is of no interest here, only that they got a reply.
TEST(DevBackendProcess, RecordsWhatClientsSent) {
    DevBackendProcess backend;
    auto client = clientFor(backend);
    const httplib::Headers headers = {{"App-Version", "1.0 (7)"}, {"App-Platform", "ios"}, {"App-Identifier", "app.id"}};
    ASSERT_TRUE(client.Get("/apiV9.php?method=getNothing&spotID=42&userID=u%201&ulat=-1000.000000", headers));
    ASSERT_TRUE(client.Post("/kvs/write?userID=u1", "key=k&value=v", "application/x-www-form-urlencoded"));

    auto reply = client.Get("/_devbackend/requests");
    ASSERT_TRUE(reply);
    const json requests = parse(reply->body)["requests"];
    // Exactly two: the call that reads the journal is not recorded itself.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(parse(reply->body)["received"], 2);
    EXPECT_EQ(requests[0]["target"], "/apiV9.php?method=getNothing&spotID=42&userID=u%201&ulat=-1000.000000");
    // The target keeps the address as it was sent, with u%201, while params holds the decoded
    // value.
    EXPECT_EQ(requests[0]["params"]["userID"], "u 1");
    EXPECT_EQ(requests[0]["headers"]["App-Platform"], "ios");
    EXPECT_EQ(requests[0]["headers"]["App-Version"], "1.0 (7)");
    // The HTTP library adds REMOTE_ADDR to the headers on the server side; the client never sent
    // it, so the journal must leave it out.
    EXPECT_FALSE(requests[0]["headers"].contains("REMOTE_ADDR"));
    EXPECT_EQ(requests[1]["method"], "POST");
    EXPECT_EQ(requests[1]["body"], "key=k&value=v");

    ASSERT_TRUE(client.Delete("/_devbackend/requests"));
    const json cleared = parse(client.Get("/_devbackend/requests")->body);
    EXPECT_TRUE(cleared["requests"].empty());
    // Clearing empties the list and sets the count back to 0 as well.
    EXPECT_EQ(cleared["received"], 0);
}

TEST(DevBackendProcess, KeyValueStoreKeepsValuesPerUserAcrossRestarts) {
    // Declared before the backends, so the directory outlives both and carries the values from the
    // first to the second.
    TempDir data;
    // The store checks each checksum against the texts the application wraps it in; the backend
    // takes them from the environment it inherits.
    ::setenv("KELVRA_KVS_CHECKSUM_PREFIX", "pre<", 1);
    ::setenv("KELVRA_KVS_CHECKSUM_SUFFIX", ">suf", 1);
    // Wraps the covered text in the prefix and suffix set above, so the tests and the backend must
    // agree on them.
    auto checksum = [](const std::string& covered) { return digest::sha256Hex("pre<" + covered + ">suf"); };
    // Form fields of a request for `key`, `secret` and (writes) `value`, with their checksum.
    auto form = [&](const std::string& key, const std::string& secret, const std::optional<std::string>& value = {}) {
        std::string fields = "key=" + key + "&secret=" + secret;
        if (value) fields += "&value=" + httplib::detail::encode_query_param(*value);
        // The checksum covers key, value and secret joined in that order, with the value
        // unescaped. For the settings write with an empty secret, the hashed text is
        // pre<settings{"units":"knots"}>suf.
        return fields + "&checksum=" + checksum(key + value.value_or("") + secret);
    };
    const std::string type = "application/x-www-form-urlencoded";
    {
        // The block ends this backend before the second one opens the same directory.
        DevBackendProcess backend({.dataDir = data.path()});
        auto client = clientFor(backend);
        auto written = client.Post("/kvs/write?userID=alice&ulat=-1000.000000&ulon=-1000.000000",
                                   form("settings", "", R"({"units":"knots"})"), type);
        ASSERT_TRUE(written);
        EXPECT_EQ(parse(written->body), json({{"status", "success"}, {"response", true}}));

        struct Read {
            const char* user;
            const char* key;
            const char* secret;
            json response;
        };
        // A value is found only under the same user, key and secret. Where one of them differs,
        // the answer is still a success, with null as the response, so a missing value is not an
        // error.
        for (const auto& r : {Read{"alice", "settings", "", R"({"units":"knots"})"},
                              Read{"bob", "settings", "", nullptr},      // another user's
                              Read{"alice", "settings", "s1", nullptr},  // another secret
                              Read{"alice", "other", "", nullptr}}) {
            auto reply = client.Post(std::string("/kvs/read?userID=") + r.user, form(r.key, r.secret), type);
            ASSERT_TRUE(reply);
            const json body = parse(reply->body);
            EXPECT_EQ(body["status"], "success") << r.user << " " << r.key;
            // Checked first because indexing a const JSON object with an absent key is undefined,
            // and because null must be a present field here.
            ASSERT_TRUE(body.contains("response"));
            EXPECT_EQ(body["response"], r.response) << r.user << " " << r.key;
        }

        // Incomplete or unproven requests fail in the envelope.
        const std::string forged = "key=settings&secret=&checksum=" + std::string(64, 'a');
        for (const auto& [target, body] : std::vector<std::pair<std::string, std::string>>{
                 {"/kvs/read", form("settings", "")},                          // no user
                 {"/kvs/read?userID=alice", "key=settings&secret="},            // no checksum
                 {"/kvs/read?userID=alice", "key=settings&checksum=abc"},       // not a digest
                 {"/kvs/read?userID=alice", forged},                            // not the right digest
                 {"/kvs/read?userID=alice", form("settings", "s1") + "0"},      // digest of other texts
                 {"/kvs/read?userID=alice", "secret=&checksum=" + checksum("")},  // no key
                 {"/kvs/write?userID=alice", form("settings", "")}}) {          // no value
            auto reply = client.Post(target, body, type);
            ASSERT_TRUE(reply);
            EXPECT_EQ(parse(reply->body)["status"], "error") << target << " " << body;
        }
        EXPECT_EQ(backend.stop(), 0);
    }
    // A new process has nothing in memory, so the value it returns must have come from the
    // directory.
    DevBackendProcess again({.dataDir = data.path()});
    auto reply = clientFor(again).Post("/kvs/read?userID=alice", form("settings", ""), type);
    ASSERT_TRUE(reply);
    EXPECT_EQ(parse(reply->body)["response"], R"({"units":"knots"})");
    ::unsetenv("KELVRA_KVS_CHECKSUM_PREFIX");
    ::unsetenv("KELVRA_KVS_CHECKSUM_SUFFIX");
}

// Two backends with the same seed must agree on the whole fixture set and on the weather, and a
// third with another seed must differ in both.
TEST(DevBackendProcess, TheSeedDecidesTheFixtures) {
    DevBackendProcess a({.seed = 11}), b({.seed = 11}), c({.seed = 12});
    auto fixtures = [](const DevBackendProcess& backend) {
        auto reply = clientFor(backend).Get("/_devbackend/fixtures");
        return reply ? parse(reply->body) : json();
    };
    auto weather = [](const DevBackendProcess& backend) {
        // Place, time and model are fixed in the query, so the seed is the one thing that differs
        // between the answers compared.
        auto reply = clientFor(backend).Get("/_devbackend/weather?lat=36.01&lon=-5.6&time=1718000000&model=3");
        return reply ? parse(reply->body) : json();
    };
    const json fa = fixtures(a);
    // Also guards the comparison below: two empty sets would be equal for any seed.
    ASSERT_GE(fa["spots"].size(), 250u);
    EXPECT_EQ(fa, fixtures(b));
    EXPECT_NE(fa["spots"], fixtures(c)["spots"]);
    EXPECT_EQ(weather(a), weather(b));
    EXPECT_NE(weather(a), weather(c));
    // Without this, two identical error answers would satisfy the equality check on the weather.
    EXPECT_TRUE(weather(a).contains("windSpeed"));
}

}  // namespace
}  // namespace kelvra::testing

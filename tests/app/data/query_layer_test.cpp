/*
 * Exercises the query layer in one process, with no server behind it. Requests are built as
 * wrappers around other requests and checked by the URL, headers and body they end up with; reply
 * bytes go through the envelope parser and come out as an object or an error. The executor tests
 * chain real executors in front of Origin, which answers with its own call count, so an unchanged
 * count shows that a cache answered. The user id getter and the network log are process-wide, so
 * the tests that set them put null back at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/data/klv_api_errors.h"
#include "app/data/kqs_executors.h"
#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "platform/foundation/run_loop.h"
#include "pump.h"

namespace kelvra {
namespace {

using json = nlohmann::json;

std::string text(const net::Data& data) { return std::string(data.begin(), data.end()); }

TEST(KwsRequest, QueryParametersAndEscaping) {
    struct Case {
        const char* base;
        KwsParams params;
        const char* expected;
    };
    // An empty parameter object still leaves a trailing "?", and a base that already has a query
    // is continued with "&". Reserved characters such as & = + # are percent-encoded in names and
    // values, so "x&method=evil" stays one value instead of adding a second parameter. Non-ASCII
    // text is encoded byte by byte as UTF-8. The array under "skip" is left out, and t before n
    // shows that parameters keep the order they were given in.
    const Case cases[] = {
        {"http://h.test/api", KwsParams::object(), "http://h.test/api?"},
        {"http://h.test/api?a=1", {{"b", 2}}, "http://h.test/api?a=1&b=2"},
        {"http://h.test/api", {{"id", "a1B-_.~!*'(),:;@/?$"}}, "http://h.test/api?id=a1B-_.~!*'(),:;@/?$"},
        {"http://h.test/api", {{"q", "x&method=evil"}}, "http://h.test/api?q=x%26method%3Devil"},
        {"http://h.test/api", {{"k=&", "a+b@x.com#f"}}, "http://h.test/api?k%3D%26=a%2Bb@x.com%23f"},
        {"http://h.test/api", {{"t", "é space"}, {"n", 1.5}, {"skip", {1}}}, "http://h.test/api?t=%C3%A9%20space&n=1.5"},
    };
    for (const Case& c : cases) {
        KwsRequestQueryParams request(std::make_shared<KwsRequestURL>(c.base, ""), c.params);
        auto url = request.urlRequest();
        ASSERT_TRUE(url);
        EXPECT_EQ(url->url, c.expected);
    }
    // The RPC request and the injected user id share one query.
    KwsRequestInjectKelvraParams::setSharedGetUserId(nullptr);
    // The method name given as an argument wins over a "method" entry in the parameters: the URL
    // below has getX once and "other" nowhere.
    auto rpc = std::make_shared<KwsKelvraAPIRequest>("http://h.test/api", "getX", KwsParams{{"method", "other"}});
    KwsRequestInjectKelvraParams injected(rpc);
    auto r = injected.urlRequest();
    ASSERT_TRUE(r);
    // With no getter set, userID is still written, with an empty value.
    EXPECT_EQ(r->url, "http://h.test/api?method=getX&userID=");
    EXPECT_EQ(r->headers.value("App-Platform"), "ios");
    EXPECT_EQ(r->timeoutInterval, 60);
    // The getter belongs to the class, not to one request, so the same rpc object now yields
    // another userID. Its value is escaped like any parameter: "u+1" becomes u%2B1.
    KwsRequestInjectKelvraParams::setSharedGetUserId([] { return std::string("u+1"); });
    EXPECT_EQ(KwsRequestInjectKelvraParams(rpc).urlRequest()->url, "http://h.test/api?method=getX&userID=u%2B1");
    KwsRequestInjectKelvraParams::setSharedGetUserId(nullptr);
}

TEST(KwsRequest, Bodies) {
    // One base request is wrapped by each body type below. The wrappers add a body and leave the
    // POST method in place.
    auto base = std::make_shared<KwsRequestMethod>(std::make_shared<KwsRequest>("http://h.test/api", "", KwsParams{{"method", "m"}}), "POST");
    auto form = KwsRequestUrlEncodingAndJsonBody(base, {{"email", "a+b@x.com"}, {"userData", {{"k", "v&w"}}}}).urlRequest();
    ASSERT_TRUE(form);
    // A nested object is first written as compact JSON, {"k":"v&w"}, and that text is then escaped
    // as a single form value. The colon stays as it is, while braces, quotes and the ampersand are
    // encoded.
    EXPECT_EQ(text(form->httpBody), "email=a%2Bb@x.com&userData=%7B%22k%22:%22v%26w%22%7D");
    EXPECT_EQ(form->headers.value("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(form->httpMethod, "POST");

    auto jsonBody = KwsRequestJsonBody(base, {{"a", 1}}).urlRequest();
    ASSERT_TRUE(jsonBody);
    EXPECT_EQ(text(jsonBody->httpBody), R"({"a":1})");
    // A body that cannot be written fails the request instead of sending it without a body.
    EXPECT_FALSE(KwsRequestJsonBody(base, {{"a", std::string("\xff\xfe")}}).urlRequest());
    // NaN has no JSON form, and nlohmann's dump() writes it as null instead of throwing, so
    // catching a failed dump would not be enough to refuse this body.
    EXPECT_FALSE(KwsRequestJsonBody(base, {{"a", std::nan("")}}).urlRequest());
    // Arrays are not skipped in a form body as they are in a query string: this one has to be
    // written as JSON, and its invalid UTF-8 fails the whole request.
    EXPECT_FALSE(KwsRequestUrlEncodingAndJsonBody(base, {{"a", {std::string("\xff")}}}).urlRequest());
}

TEST(KqsKelvraAPIResponse, Envelope) {
    struct Case {
        const char* reply;
        std::optional<json> result;  // none: an error
        // Left empty next to an empty result, it means that some error is expected but its text is
        // not compared, as for the HTML reply.
        std::optional<std::string> errorDescription;
    };
    const std::string unknown = klvAPIUnknownError().description;
    // A successful result is an object in each of these cases: an array of objects is wrapped, so
    // [{"a":1}] becomes {"result":[{"a":1}]}, and an empty array is wrapped too. Arrays of
    // numbers, plain numbers and an absent response give the unknown error even though the status
    // says success. A failure uses the server's description when there is one.
    const Case cases[] = {
        {R"({"status":"success","response":{"a":1}})", json{{"a", 1}}, {}},
        {R"({"status":"success","response":[{"a":1}]})", json{{"result", {{{"a", 1}}}}}, {}},
        {R"({"status":"success","response":[]})", json{{"result", json::array()}}, {}},
        {R"({"status":"success","response":[1,2]})", {}, unknown},
        {R"({"status":"success","response":5})", {}, unknown},
        {R"({"status":"success"})", {}, unknown},
        {R"({"status":"fail"})", {}, unknown},
        {R"({"status":"fail","description":"Bad spot"})", {}, klvAPIErrorWithDescription("Bad spot").description},
        {R"([1])", {}, unknown},
        {"<html>500</html>", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const std::string s = c.reply;
        KqsKelvraAPIResponseFromData parsed(net::Data(s.begin(), s.end()));
        auto result = parsed.result();
        if (c.result) {
            ASSERT_TRUE(result);
            EXPECT_EQ(*result, *c.result);
        } else {
            ASSERT_FALSE(result);
            if (c.errorDescription) {
                EXPECT_EQ(result.error().description, *c.errorDescription);
            }
        }
        EXPECT_EQ(&parsed.response(), &parsed.response());  // parsed once
    }
}

// A reply that is no JSON (a number beyond a double's range included) leaves one network error line
// with the parser's reason, and its result is that error.
TEST(KqsKelvraAPIResponse, AnUnreadableReplyLeavesOneErrorLine) {
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setNetwork(std::make_shared<KlvLog>(log));
    struct Case {
        std::string reply;
        // 1e400 is well-formed JSON but lies above the largest double, about 1.8e308, so it fails
        // by range, while the HTML fails at its first character by grammar.
        const char* reason;
    } cases[] = {{R"({"status":"success","response":{"k":1e400}})", "number overflow"},
                 {"<html>500</html>", "parse error"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        // Emptied for each case, so that the single record counted below belongs to this reply.
        log->clear();
        KqsKelvraAPIResponseFromData parsed(net::Data(c.reply.begin(), c.reply.end()));
        EXPECT_FALSE(parsed.result());
        (void)parsed.result();  // read again: still one line
        const auto records = log->records();
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].level, KlgLogLevel::error);
        EXPECT_TRUE(records[0].message.starts_with("reply is not JSON")) << records[0].message;
        EXPECT_NE(records[0].message.find(c.reason), std::string::npos) << records[0].message;
    }
    KlvLog::setNetwork(nullptr);
}

// Named priorities reach Low, Normal and VeryHigh. VeryLow and High come only from plain numbers
// here, such as 0.1 and 0.7, so the mapping has to work by ranges and not just by the named
// values.
TEST(KwsWebService, QueuePriorities) {
    EXPECT_EQ(KwsQueuePriorityForPriority(KqsQueryPriorityNumber(KqsQueryPriority::low)), OperationQueuePriority::Low);
    EXPECT_EQ(KwsQueuePriorityForPriority(KqsQueryPriorityNumber(KqsQueryPriority::normal)), OperationQueuePriority::Normal);
    EXPECT_EQ(KwsQueuePriorityForPriority(KqsQueryPriorityNumber(KqsQueryPriority::high)), OperationQueuePriority::VeryHigh);
    EXPECT_EQ(KwsQueuePriorityForPriority(0.1f), OperationQueuePriority::VeryLow);
    EXPECT_EQ(KwsQueuePriorityForPriority(0.7f), OperationQueuePriority::High);
}

// --- Executors ---------------------------------------------------------------------------------

struct Reply : KqsObject {
    explicit Reply(int v) : value(v) {}
    // Tells where a reply came from: the call count when Origin made it, the size of the stored
    // blob when SmartQuery loaded it.
    int value;
};
struct OtherReply : KqsObject {};

// Last link of the test chains. It takes whatever query it gets and counts the call before it
// looks at `fail`, so rejected calls are counted as well.
class Origin final : public KqsQueryExecutorI {
public:
    Promise<KqsObjectRef> execute(const KqsQueryRef&) override {
        ++calls;
        if (fail) return Promise<KqsObjectRef>::rejected(Error::make("test", 3, "down"));
        return Promise<KqsObjectRef>::resolved(std::make_shared<Reply>(calls.load()));
    }
    // Atomic because the smart executor is given a background queue and may call from there.
    std::atomic<int> calls{0};
    bool fail = false;
};

class PlainQuery final : public KqsQuery<Reply> {};

// Lookup has to go past "missing", which is never saved, and find the reply under "k". A chain
// that stopped at the first absent key would call the origin again.
class MemoryQuery final : public KqsQuery<Reply>, public KqsCacheableQueryI {
public:
    std::vector<std::string> loadKeys() const override { return {"missing", "k"}; }
    std::vector<std::string> saveKeys() const override { return {"k", "k2"}; }
};

class SmartQuery final : public KqsQuery<Reply>, public KqsSmartCacheableQuery {
public:
    // The size of the blob decides the outcome: no blob is a miss, one byte gives an object of the
    // wrong type, and other sizes give a Reply holding that size.
    KqsObjectRef load(KqsCache& cache) const override {
        auto data = cache.dataForKey("smart");
        if (!data) return nullptr;
        if (data->size() == 1) return std::make_shared<OtherReply>();  // a stored object of another type
        return std::make_shared<Reply>(static_cast<int>(data->size()));
    }
    Result<void> save(const KqsObjectRef& response, KqsCache& cache) const override {
        // Adding 100 keeps blobs saved from Origin's replies away from the one-byte case: reply 2
        // is stored as 102 bytes. The cast is unchecked, so the response must be a Reply.
        cache.save(net::Data(static_cast<std::size_t>(std::static_pointer_cast<const Reply>(response)->value + 100), 'x'),
                   "smart", 600.7);
        return {};
    }
};

// Keeps blobs in a map and never expires them; the time to live is only recorded, for the last
// save. Each access takes the mutex, and a lookup returns a copy, so the blob can be used after
// the lock is gone.
class MapCache final : public KLVPersistentCacheInterface {
public:
    std::optional<store::Blob> dataForKey(const std::string& key) override {
        std::lock_guard lock(mutex);
        auto it = data.find(key);
        return it == data.end() ? std::nullopt : std::optional<store::Blob>(it->second);
    }
    void saveData(const store::Blob& blob, const std::string& key, std::uint64_t t) override {
        std::lock_guard lock(mutex);
        data[key] = blob;
        ttl = t;
    }
    std::mutex mutex;
    std::map<std::string, store::Blob> data;
    std::uint64_t ttl = 0;
};

TEST(KqsExecutors, ChainsAndCaches) {
    auto fail = std::make_shared<KqsQueryFailExecutor>();
    // The fail executor is the next link. A PlainQuery offers nothing to send to the web, so it is
    // handed on and rejected there, which the error domain confirms.
    auto web = std::make_shared<KqsWebQueryExecutor>(fail, nullptr, globalQueue(QualityOfService::Background), nullptr);
    // A query no executor takes ends at the fail executor.
    auto rejected = awaitSettled(web->execute(std::make_shared<PlainQuery>()));
    ASSERT_TRUE(rejected.isRejected());
    EXPECT_EQ(rejected.error()->domain, "KqsQueryFailExecutor.FailError");

    auto origin = std::make_shared<Origin>();
    auto memory = std::make_shared<KqsCacheableQueryExecutor>(origin, nullptr);
    auto query = std::make_shared<MemoryQuery>();
    auto first = awaitSettled(memory->execute(query));
    auto second = awaitSettled(memory->execute(query));
    ASSERT_TRUE(second.isFulfilled());
    EXPECT_EQ(origin->calls, 1);
    // Compares pointers: the second answer is the very object cached by the first call.
    EXPECT_EQ(*first.value(), *second.value());

    auto realm = std::make_shared<MapCache>();
    auto smart = std::make_shared<KqsSmartCacheableExecutor>(origin, std::make_shared<KqsCacheRealm>(realm),
                                                             globalQueue(QualityOfService::Background));
    realm->data["smart"] = store::Blob(1, 'x');  // an object of the wrong type: a miss
    // Origin's count runs on from the memory part, so this call is its second and answers
    // Reply(2), saved as 2 + 100 = 102 bytes. The time to live of 600.7 reaches the cache as the
    // whole number 600.
    auto fresh = awaitSettled(smart->execute(std::make_shared<SmartQuery>()));
    ASSERT_TRUE(fresh.isFulfilled());
    EXPECT_EQ(origin->calls, 2);
    EXPECT_EQ(realm->data["smart"].size(), 102u);  // saved again
    EXPECT_EQ(realm->ttl, 600u);
    auto hit = awaitSettled(smart->execute(std::make_shared<SmartQuery>()));
    EXPECT_EQ(origin->calls, 2);
    // Origin would have answered with its count; 102 is the blob size, so the value came through
    // load().
    EXPECT_EQ(std::static_pointer_cast<const Reply>(*hit.value())->value, 102);

    origin->fail = true;
    // A new query object with the same keys still hits, because entries are found by key and not
    // by query identity.
    auto failed = awaitSettled(memory->execute(std::make_shared<MemoryQuery>()));
    // A new executor does not see what `memory` has stored, so even the same query object reaches
    // the failing origin.
    EXPECT_TRUE(awaitSettled(std::make_shared<KqsCacheableQueryExecutor>(origin, nullptr)->execute(query)).isRejected());
    EXPECT_TRUE(failed.isFulfilled());  // still cached
}

}  // namespace
}  // namespace kelvra

// The REST calls' requests and reply readers, the cursor, and the upload's JPEG steps.

#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_queries.h"
#include "chat_test_support.h"
#include "platform/foundation/json_value.h"

namespace kelvra {
namespace {

using nlohmann::json;

// Takes both steps from query to URL request. A failure is recorded here and gives an empty
// request instead of ending the test, so the caller needs no check of its own.
net::URLRequest requestOf(const KLVChatAPIWebQueryI& query) {
    auto request = query.httpRequestWithBaseURL(chattest::kBaseURL);
    EXPECT_TRUE(request.ok());
    if (!request) return {};
    auto url = (*request)->urlRequest();
    EXPECT_TRUE(url.ok());
    return url ? *url : net::URLRequest();
}

// Cuts the base URL and the slash after it, leaving path and parameters. The URL must be at least
// that long, because substr throws when it starts past the end.
std::string tail(const net::URLRequest& request) { return request.url.substr(std::string(chattest::kBaseURL).size() + 1); }

// Ids are percent-encoded before they enter the URL, so a slash stays inside its path segment:
// "m/2" becomes m%2F2, and "../users/me" cannot lead to another call's path. In the parameters
// "7&x=1" becomes 7%26x%3D1 and adds no parameter x. A limit of 0 leaves the limit parameter out.
TEST(KLVChatQueriesTest, EachCallHasItsMethodPathAndParameters) {
    auto chatInfo = std::make_shared<KLVChatAPIChatInfoQuery>("a b");
    struct Case {
        std::shared_ptr<KLVChatAPIWebQueryI> query;
        const char* method;
        const char* path;
    };
    const Case cases[] = {
        {std::make_shared<KLVChatAPIGetMessagesQuery>("c1", KLVChatAPICursor::zeroCursor()), "GET", "chats/c1/messages?limit=50"},
        {std::make_shared<KLVChatAPIGetMessagesQuery>("c1", KLVChatAPICursor::cursorWithAfterMessageId("77")), "GET",
         "chats/c1/messages?limit=50&last_message_id=77"},
        {std::make_shared<KLVChatAPIGetMessagesQuery>("c1", KLVChatAPICursor::cursorWithBeforeMessageId("7&x=1")), "GET",
         "chats/c1/messages?limit=50&before_message_id=7%26x%3D1"},
        {std::make_shared<KLVChatAPIGetMessagesQuery>("c1", *KLVChatAPICursor::make(std::nullopt, 0, 0)), "GET",
         "chats/c1/messages"},
        {std::make_shared<KLVChatAPIJoinQuery>("c1"), "POST", "chats/c1/join"},
        {std::make_shared<KLVChatAPILeaveQuery>("c1"), "DELETE", "chats/c1/leave"},
        {std::make_shared<KLVChatAPIToggleMuteQuery>("c1"), "PATCH", "chats/c1/mute"},
        {std::make_shared<KLVChatAPIAbuseMessageQuery>("c1", "m/2"), "PATCH", "chats/c1/messages/m%2F2/abuse"},
        {std::make_shared<KLVChatAPIMeQuery>(), "GET", "users/me"},
        {std::make_shared<KLVChatUnreadCountQuery>("c1"), "GET", "chats/c1/messages/unread"},
        {KLVChatUnreadCountQuery::initForAllChats(), "GET", "chats/unread/count"},
        {chatInfo, "GET", "chats/a%20b"},
        {std::make_shared<KLVChatAPIGetMessagesQuery>("../users/me", KLVChatAPICursor::zeroCursor()), "GET",
         "chats/..%2Fusers%2Fme/messages?limit=50"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto request = requestOf(*c.query);
        EXPECT_EQ(request.httpMethod, c.method);
        EXPECT_EQ(tail(request), c.path);
        // Holds for the POST, PATCH and DELETE calls too: everything they say is in the path.
        EXPECT_TRUE(request.httpBody.empty());
    }
}

TEST(KLVChatAPICursorTest, APositionNeedsAMessageId) {
    // Kinds 1 and 2 both need a message id to count from, so make() gives no cursor without one.
    // Kind 0 starts nowhere in particular and needs none.
    EXPECT_FALSE(KLVChatAPICursor::make(std::nullopt, 1, 50));
    EXPECT_FALSE(KLVChatAPICursor::make(std::nullopt, 2, 50));
    EXPECT_EQ(KLVChatAPICursor::make(std::nullopt, 0, 50), KLVChatAPICursor::zeroCursor());
    // The direction is part of a cursor's value, so the same id after and before makes two
    // different cursors.
    EXPECT_NE(KLVChatAPICursor::cursorWithAfterMessageId("1"), KLVChatAPICursor::cursorWithBeforeMessageId("1"));
}

json messages(int count) {
    json list = json::array();
    for (int i = 0; i < count; ++i) list.push_back({{"id", i}, {"text", "m"}});
    return list;
}

// The query asks for 50, so 50 messages mean there may be more and 49 mean the end. When the last
// page happens to be full, one more request follows and gets an empty page, which ends the paging.
TEST(KLVChatQueriesTest, APageHasANextPageOnlyWhenItIsFull) {
    KLVChatAPIGetMessagesQuery query("c1", KLVChatAPICursor::zeroCursor());
    for (const auto& [count, next] : std::vector<std::pair<int, bool>>{{50, true}, {49, false}, {0, false}}) {
        SCOPED_TRACE(count);
        auto response = KLVChatAPIBaseQuery::responseAs<KLVChatAPIGetMessagesResponse>(
            query.parseWebResponse({{"data", {{"messages", messages(count)}}}}));
        EXPECT_EQ(response->existsNextPage, next);
    }
}

TEST(KLVChatQueriesTest, APageKeepsRepliesAndUsersBesideItsMessages) {
    KLVChatAPIGetMessagesQuery query("c1", KLVChatAPICursor::zeroCursor());
    // Only the first message carries its reply inside; the second just names the id, so one
    // referenced message comes out. The text among the messages and the user without an id are
    // dropped.
    const json reply = {{"data",
                         {{"messages",
                           {{{"id", 2}, {"reply_id", 1}, {"reply", {{"id", 1}, {"text", "first"}}}},
                            {{"id", 3}, {"reply_id", 1}},
                            "not a message"}},
                          {"users", {{"u1", {{"id", "u1"}, {"name", "Anna"}}}, {"u2", {{"name", "no id"}}}}}}}};
    auto response = KLVChatAPIBaseQuery::responseAs<KLVChatAPIGetMessagesResponse>(query.parseWebResponse(reply));
    const auto& batch = response->messagesBatch;
    ASSERT_EQ(batch.messages->size(), 2u);
    ASSERT_EQ(batch.refMessages->size(), 1u);
    EXPECT_EQ((*batch.refMessages)[0].text, "first");
    ASSERT_EQ(batch.refUsers->size(), 1u);
    EXPECT_EQ((*batch.refUsers)[0].name, "Anna");
}

// The reader of reply bodies keeps the first kKLVChatMaxListItems elements of every array and
// builds nothing of the rest; length and nesting are bounded as for every outside document.
TEST(KLVChatReplyReaderTest, ListsAreCutAtTheBoundWhileReadAndTheRestIsReadAsItStands) {
    // Builds the array as text, for example [7,7,7], because the reader under test works on the
    // body's characters and not on a parsed value.
    const auto many = [](std::size_t count, const std::string& element) {
        std::string list = "[";
        for (std::size_t i = 0; i < count; ++i) list += (i ? "," : "") + element;
        return list + "]";
    };
    const std::size_t bound = kKLVChatMaxListItems;
    // Where expected is none but the text is not empty, only the dropped count is compared in the
    // loop. What those replies keep is checked after it.
    struct Case {
        const char* name;
        std::string text;
        std::optional<json> expected;  // none: no object
        std::size_t dropped;
    };
    json cut = json::array();
    for (std::size_t i = 0; i < bound; ++i) cut.push_back(json::object());
    const std::vector<Case> cases = {
        {"an empty body", "", std::nullopt, 0},
        {"a small reply", R"({"data":{"messages":[{"id":1}],"users":{"u":{"id":"u"}}}})",
         json{{"data", {{"messages", {{{"id", 1}}}}, {"users", {{"u", {{"id", "u"}}}}}}}}, 0},
        {"exactly the bound", R"({"data":{"messages":)" + many(bound, "{}") + "}}", json{{"data", {{"messages", cut}}}}, 0},
        {"past the bound, with values inside the dropped elements",
         R"({"data":{"messages":)" + many(bound + 3, R"({"id":[1,2,{"x":[3]}]})") + R"(,"next":true}})", std::nullopt, 3},
        {"every array for itself", "[" + many(bound + 1, "7") + "," + many(2, "8") + "," + many(bound + 2, "[]") + "]",
         std::nullopt, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that no case expects, so a reader that never sets the count fails even
        // where 0 is right.
        std::size_t dropped = 99;
        auto read = klvChat_readReply(c.text, &dropped);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(dropped, c.dropped);
        // An empty body is no error: the read succeeds but holds no value, so there is nothing
        // further to compare.
        if (c.text.empty()) {
            EXPECT_FALSE(*read);
            continue;
        }
        ASSERT_TRUE(*read);
        if (c.expected) {
            // The first star opens the result, the second the optional value inside it.
            EXPECT_EQ(**read, *c.expected);
        }
    }
    // What the cut replies keep.
    auto page = *klvChat_readReply(R"({"data":{"messages":)" + many(bound + 3, R"({"id":[1,2,{"x":[3]}]})") + R"(,"next":true}})");
    // Three elements were over the bound and the count was 3, so arrays inside a dropped element
    // are not counted on their own.
    ASSERT_EQ((*page)["data"]["messages"].size(), bound);
    EXPECT_EQ((*page)["data"]["messages"].back(), json::parse(R"({"id":[1,2,{"x":[3]}]})"));
    // This key follows the cut array, which shows that reading goes on at the right place after
    // the dropped elements.
    EXPECT_EQ((*page)["data"]["next"], true);
    // Each array has its own bound: the first loses 1 element, the second none and the third 2,
    // which makes the 3 expected above.
    auto lists = *klvChat_readReply("[" + many(bound + 1, "7") + "," + many(2, "8") + "," + many(bound + 2, "[]") + "]");
    ASSERT_EQ(lists->size(), 3u);
    EXPECT_EQ((*lists)[0].size(), bound);
    EXPECT_EQ((*lists)[1], json::parse("[8,8]"));
    EXPECT_EQ((*lists)[2].size(), bound);

    // An unclosed object, a trailing comma, 300 nested arrays and a body one byte over the length
    // limit. All four must come back as errors of the same domain, not as exceptions.
    for (const std::string& bad : {std::string("{"), std::string("[1,]"), std::string(300, '[') + std::string(300, ']'),
                                  std::string(kMaxJsonBytes + 1, ' ')}) {
        // The count is optional; a caller that doesn't need it leaves the pointer out.
        auto read = klvChat_readReply(bad);
        ASSERT_FALSE(read.ok()) << bad.substr(0, 20);
        EXPECT_EQ(read.error().domain, "kelvra.json");
    }
}

TEST(KLVChatQueriesTest, APageSkipsWhatIsNoMessageWithOneLineAndReadsNoMoreThanTheBound) {
    chattest::ScopedMemoryLog log;
    const std::size_t bound = kKLVChatMaxListItems;
    json list = json::array();
    // Empty objects have neither id nor local id, so they are no messages. Only indexes 1 and 2
    // below become readable ones, and the message at bound + 5 lies behind the cut, so it must not
    // appear.
    for (std::size_t i = 0; i < bound + 10; ++i) list.push_back(json::object());
    list[1] = {{"id", 7}, {"text", "kept"}};
    list[2] = {{"idempotency_key", "ios-9"}, {"text", "a local id is enough"}};
    list[3] = "not a message";
    list[bound + 5] = {{"id", 8}, {"text", "past the bound"}};
    KLVChatAPIGetMessagesQuery query("c1", KLVChatAPICursor::zeroCursor());
    auto response = KLVChatAPIBaseQuery::responseAs<KLVChatAPIGetMessagesResponse>(
        query.parseWebResponse({{"data", {{"messages", list}}}}));
    ASSERT_TRUE(response);
    const auto& messages = *response->messagesBatch.messages;
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].id, "7");
    EXPECT_EQ(messages[1].localId, "ios-9");
    // Counts only within the bound: of that many elements two were readable. The ten behind it are
    // reported separately in the log line.
    EXPECT_EQ(response->unreadableCount, bound - 2);
    // Fullness goes by the elements received, not by the messages read. With two readable messages
    // against a limit of 50, paging would otherwise stop too early.
    EXPECT_TRUE(response->existsNextPage) << "the page was full";
    const auto lines = log.containing("no messages");
    // One line sums up the whole page, so a reply full of unreadable elements doesn't flood the
    // log.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find(std::to_string(bound - 2) + " elements are no messages"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find("10 items over"), std::string::npos) << lines[0].message;
}

TEST(KLVChatQueriesTest, SendWritesTheMessageAsTheServerReadsIt) {
    KLVChatMessage plain;
    plain.localId = "ios-1";
    const auto request = requestOf(KLVChatAPISendMessageQuery("c1", plain));
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(tail(request), "chats/c1/messages");
    EXPECT_EQ(request.value("Content-Type"), "application/json");
    // A missing text is sent as "" but a missing reply as null, and without attachments there is
    // no attaches key. The local id travels as idempotency_key, which the reply carries back.
    EXPECT_EQ(net::stringFromData(request.httpBody), R"({"text":"","reply_id":null,"idempotency_key":"ios-1"})");

    KLVChatMessage photo = plain;
    photo.text = "Attachment";
    photo.replyId = "9";
    // Sending names an uploaded file by its id alone, so the image references may be null.
    photo.attachments.push_back(KLVChatMessageImageAttachment::attachWithId("f-1", nullptr, nullptr));
    EXPECT_EQ(KLVChatAPISendMessageQuery("c1", photo).body().dump(),
              R"({"text":"Attachment","reply_id":"9","idempotency_key":"ios-1","attaches":[{"id":"f-1","type":"image"}]})");

    // The users come as a list here, while a page of messages has them as an object keyed by id;
    // both forms are read.
    auto response = KLVChatAPIBaseQuery::responseAs<KHDChatAPISendMessageResponse>(KLVChatAPISendMessageQuery("c1", plain).parseWebResponse(
        {{"data", {{"message", {{"id", 5}, {"idempotency_key", "ios-1"}}}, {"users", {{{"id", "u1"}}}}}}}));
    EXPECT_EQ((*response->messagesBatch.messages)[0].id, "5");
    EXPECT_EQ(response->messagesBatch.refUsers->size(), 1u);
}

// Reports a size that depends on the quality only.
struct SizeReportingEncoder {
    std::function<std::size_t(double)> size;
    std::vector<double> qualities;
    // Records each quality it is asked for, so a test can count the encodings and follow the
    // steps.
    net::Data operator()(const Image&, double quality) {
        qualities.push_back(quality);
        return net::Data(size(quality), 0xFF);
    }
};

// The bound itself still fits: 2,097,152 bytes need one encoding, and one byte more leads to a
// second at 0.9. Data that never fits is encoded eleven times, from 1.0 down to about 0, and the
// last result is returned although it is too large.
TEST(KLVChatQueriesTest, JPEGQualityFallsByTenthsUntilTheDataFitsTwoMebibytes) {
    const Image image = Image::withColor(Color(0, 0, 1, 1), Size(2, 2), 1);
    struct Case {
        const char* name;
        std::function<std::size_t(double)> size;
        std::size_t encodings;
        std::size_t finalSize;
    };
    const Case cases[] = {
        {"fits at once", [](double) { return 2'097'152u; }, 1, 2'097'152},
        {"fits at 0.9", [](double q) { return q > 0.95 ? 2'097'153u : 100u; }, 2, 100},
        {"never fits", [](double) { return 5'000'000u; }, 11, 5'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared, because std::function keeps its own copy of what it is given: qualities recorded
        // in such a copy would be lost to the test.
        auto encoder = std::make_shared<SizeReportingEncoder>(SizeReportingEncoder{c.size, {}});
        const auto data = KLVChatAPIUploadFileQuery::compressedJPEG(image, [encoder](const Image& i, double q) { return (*encoder)(i, q); });
        EXPECT_EQ(data.size(), c.finalSize);
        ASSERT_EQ(encoder->qualities.size(), c.encodings);
        // Leaves out the last two qualities, which are checked after the loop where rounding
        // matters.
        for (std::size_t i = 0; i + 2 < encoder->qualities.size(); ++i) EXPECT_NEAR(encoder->qualities[i], 1.0 - 0.1 * i, 1e-9);
    }
    // Taking 0.1 from 1.0 nine times in doubles ends slightly above 0.1, not on it. That is why
    // one more step follows and the eleventh encoding runs at about 0.
    auto encoder = std::make_shared<SizeReportingEncoder>(SizeReportingEncoder{[](double) { return 5'000'000u; }, {}});
    KLVChatAPIUploadFileQuery::compressedJPEG(image, [encoder](const Image& i, double q) { return (*encoder)(i, q); });
    EXPECT_GT(encoder->qualities[9], 0.1);  // just above a tenth
    EXPECT_NEAR(encoder->qualities[10], 0.0, 1e-9);
}

TEST(KLVChatQueriesTest, UploadSendsTheLocalImageAsAQuotedFormField) {
    const Image image = Image::withColor(Color(0, 1, 0, 1), Size(2, 2), 1);
    const auto attachment = KLVChatMessageImageAttachment::attachWithImage(image);
    // The encoder is replaced by one that returns four fixed bytes, so the body can be compared in
    // full.
    KLVChatAPIUploadFileQuery query("c1", attachment, [](const Image&, double) { return net::dataFromString("JPEG"); });
    const auto request = requestOf(query);
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(tail(request), "chats/c1/files");
    EXPECT_EQ(request.value("Content-Type"), "multipart/form-data; boundary=unique-consistent-string");
    const std::string body = net::stringFromData(request.httpBody);
    EXPECT_EQ(body,
              "--unique-consistent-string\r\n"
              "Content-Disposition: form-data; name=\"attach\"; filename=\"image.jpg\"\r\n"
              "Content-Type: image/jpeg\r\n\r\n"
              "JPEG\r\n"
              "--unique-consistent-string--\r\n");
    // The length covers the whole body with its boundaries and part headers, not just the image
    // data.
    EXPECT_EQ(request.value("Content-Length"), std::to_string(body.size()));

    auto response = KLVChatAPIBaseQuery::responseAs<KLVChatAPIUploadFileResponse>(query.parseWebResponse(
        {{"data", {{"id", "f-1"}, {"preview", "https://f.test/p.jpg"}, {"url", "https://f.test/o.jpg"}, {"type", "image"}}}}));
    EXPECT_EQ(response->attachment->id, "f-1");
}

TEST(KLVChatQueriesTest, UploadWithoutALocalImageFailsInsteadOfSendingAGet) {
    chattest::ScopedMemoryLog log;
    // This attachment has only URLs, so there is no local image to encode.
    const auto remote = KLVChatMessageImageAttachment::attachWithId("f", KLVImageRefUrl::refWithLink("https://f.test/p.jpg"),
                                                                   KLVImageRefUrl::refWithLink("https://f.test/o.jpg"));
    EXPECT_FALSE(KLVChatAPIUploadFileQuery("c1", remote).httpRequestWithBaseURL(chattest::kBaseURL).ok());
    EXPECT_EQ(log.containing("Unsupported imageRef").size(), 1u);
    // Here the reference is of the right kind but holds no image. It fails at a later check than
    // the remote one, with a log line of its own.
    const KLVChatMessageImageAttachment empty{std::nullopt, nullptr, std::make_shared<KLVImageRefImage>(std::nullopt)};
    EXPECT_FALSE(KLVChatAPIUploadFileQuery("c1", empty).httpRequestWithBaseURL(chattest::kBaseURL).ok());
    EXPECT_EQ(log.containing("Image for upload is nil").size(), 1u);
}

// A text that is no number counts as 0, whereas null or an array gives no response at all.
TEST(KLVChatQueriesTest, UnreadCountReadsNumbersAndNumericTexts) {
    struct Case {
        json data;
        std::optional<std::int64_t> count;
    };
    const Case cases[] = {{7, 7}, {"7", 7}, {"x", 0}, {nullptr, std::nullopt}, {json::array(), std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data.dump());
        auto response = KLVChatAPIBaseQuery::responseAs<KLVChatUnreadCountResponse>(
            KLVChatUnreadCountQuery("c1").parseWebResponse({{"data", c.data}}));
        // Keeps "no response" apart from a count of 0, which the "x" and null cases rely on.
        EXPECT_EQ(response ? std::optional(response->count) : std::nullopt, c.count);
    }
    // Accepts either outcome for a user without an id: no response, or a response whose user is
    // empty.
    EXPECT_FALSE(KLVChatAPIMeQuery().parseWebResponse({{"name", "no id"}}) &&
                 KLVChatAPIBaseQuery::responseAs<KLVChatAPIMeResponse>(KLVChatAPIMeQuery().parseWebResponse({{"name", "no id"}}))->user);
}

}  // namespace
}  // namespace kelvra

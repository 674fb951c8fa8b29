// Reading and writing the chat server's messages, users, attachments and chat information.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/chat/klv_chat_parsers.h"
#include "chat_test_support.h"

namespace kelvra {
namespace {

using nlohmann::json;

// 2019-05-01 10:20:30.456 UTC.
constexpr double kSample = 1556706030.456;
// A fraction of 40 digits, which the date library divides by zero on.
constexpr const char* kLongFractionDate = "2026-12-15 22:16:06.5555555555555555555555555555555555555555";

// A bad id or date costs only that field, never the message. Fractions of one, three and six
// digits are read, while ten and forty digits give no date. Before 1970 the fraction still counts
// forward: 23:00:00.500 on the last day of 1969 is -3600 + 0.5 = -3599.5.
TEST(KLVChatMessageParserTest, ReadsIdsAsTextAndOnlyTheServerDateLayoutAsADate) {
    struct Case {
        const char* name;
        json object;
        std::optional<std::string> id;
        std::optional<double> date;
    };
    const Case cases[] = {
        {"numeric id", {{"id", 123}, {"date", "2019-05-01 10:20:30.456"}}, "123", kSample},
        {"text id", {{"id", "abc"}}, "abc", std::nullopt},
        {"id of another kind", {{"id", json::array()}}, std::nullopt, std::nullopt},
        {"ISO date", {{"id", 1}, {"date", "2019-05-01T10:20:30Z"}}, "1", std::nullopt},
        {"date without milliseconds", {{"date", "2019-05-01 10:20:30"}}, std::nullopt, std::nullopt},
        {"leap day", {{"date", "2024-02-29 23:59:59.999"}}, std::nullopt, 1709251199.999},
        {"no such day", {{"date", "2023-02-29 10:00:00.000"}}, std::nullopt, std::nullopt},
        {"before 1970", {{"date", "1969-12-31 23:00:00.500"}}, std::nullopt, -3599.5},
        {"one-digit fraction", {{"date", "2019-05-01 10:20:30.4"}}, std::nullopt, 1556706030.4},
        {"microseconds", {{"date", "2019-05-01 10:20:30.456789"}}, std::nullopt, kSample},
        // Anyone who can post sets these: each gives no date, and the message stays.
        {"forty-digit fraction", {{"id", "m"}, {"date", kLongFractionDate}}, "m", std::nullopt},
        {"ten-digit fraction", {{"date", "2019-05-01 10:20:30.4567890123"}}, std::nullopt, std::nullopt},
        {"Arabic-Indic digits", {{"date", "\u0662\u0660\u0661\u0669-05-01 10:20:30.456"}}, std::nullopt, std::nullopt},
        {"leading blank", {{"date", " 2019-05-01 10:20:30.456"}}, std::nullopt, std::nullopt},
        {"five-digit year", {{"date", "12019-05-01 10:20:30.456"}}, std::nullopt, std::nullopt},
        {"signed fraction", {{"date", "2019-05-01 10:20:30.-45"}}, std::nullopt, std::nullopt},
    };
    const auto& parser = KLVChatMessageParser::defaultParser();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto message = parser.messageFromBackendObject(c.object);
        ASSERT_TRUE(message);
        EXPECT_EQ(message->id, c.id);
        if (c.date) {
            ASSERT_TRUE(message->createdDate);
            // Milliseconds have no exact binary form, hence the tolerance. It is still narrow
            // enough to show that .456789 is cut to .456, as the remaining 0.000789 would be far
            // outside it.
            EXPECT_NEAR(message->createdDate->seconds, *c.date, 1e-6);
        } else {
            EXPECT_FALSE(message->createdDate);
        }
    }
    // Only a root that is no object gives no message at all.
    EXPECT_FALSE(parser.messageFromBackendObject(json::array()));

    // The two dates are read independently: an unreadable updated_at leaves createdDate in place.
    const auto updated = parser.messageFromBackendObject(
        {{"date", "2019-05-01 10:20:30.456"}, {"updated_at", kLongFractionDate}});
    ASSERT_TRUE(updated && updated->createdDate);
    EXPECT_FALSE(updated->updatedDate);
}

TEST(KLVChatMessageParserTest, SkipsAttachmentsOfAnotherTypeWithOneErrorLine) {
    chattest::ScopedMemoryLog log;
    // Two attachments that differ in type: the image is kept, and the video is left out without
    // losing the message.
    const json object = {{"id", 1},
                         {"attachments",
                          {{{"id", 7}, {"preview", "https://f.test/p.jpg"}, {"url", "https://f.test/o.jpg"}, {"type", "image"}},
                           {{"id", 8}, {"preview", "https://f.test/p.mp4"}, {"url", "https://f.test/o.mp4"}, {"type", "video"}}}}};
    const auto message = KLVChatMessageParser::defaultParser().messageFromBackendObject(object);
    ASSERT_EQ(message->attachments.size(), 1u);
    EXPECT_EQ(message->attachments[0].id, "7");
    // The cast succeeds only for a reference that holds a URL, which tells it from one that holds
    // a local image.
    auto original = std::dynamic_pointer_cast<KLVImageRefUrl>(message->attachments[0].originalImage);
    ASSERT_TRUE(original);
    EXPECT_EQ(original->imageURL(), "https://f.test/o.jpg");
    EXPECT_EQ(log.containing("Can't parse this attachments").size(), 1u);
}

TEST(KLVChatMessageParserTest, WrittenMessageReadsBackWithItsValuesAndServerAttachments) {
    const auto& parser = KLVChatMessageParser::defaultParser();
    KLVChatMessage message;
    message.id = "5";
    message.localId = "ios-X";
    message.text = "Attachment";
    message.createdDate = Date(kSample);
    message.authorId = "cu-1";
    message.attachments.push_back(KLVChatMessageImageAttachment::attachWithId(
        "f-1", KLVImageRefUrl::refWithLink("https://f.test/p.jpg"), KLVImageRefUrl::refWithLink("https://f.test/o.jpg")));

    const auto written = parser.backendObjectFromMessage(message);
    // Absent values are written as null, not left out; reading takes null as absent again, as the
    // replyId check below shows.
    EXPECT_TRUE(written["reply_id"].is_null());
    EXPECT_TRUE(written["updated_at"].is_null());
    EXPECT_EQ(written["date"], "2019-05-01 10:20:30.456");

    // Goes through text, as a stored or sent message does, so a value that exists only in the JSON
    // object in memory would not pass.
    const auto read = parser.messageFromBackendObject(json::parse(written.dump()));
    EXPECT_EQ(read->id, message.id);
    EXPECT_EQ(read->localId, message.localId);
    EXPECT_EQ(read->text, message.text);
    EXPECT_EQ(read->authorId, message.authorId);
    EXPECT_FALSE(read->replyId);
    EXPECT_NEAR(read->createdDate->seconds, kSample, 1e-6);
    // A stored photo message keeps its image, so it is sent again with it.
    ASSERT_EQ(read->attachments.size(), 1u);
    EXPECT_EQ(read->attachments[0].id, "f-1");

    // An image only on this device cannot be written as a server attachment.
    const auto local = parser.backendObjectFromMessage(KLVChatMessage::messageWithImage(Image()));
    // The whole key is missing, not an empty list, because the only attachment has neither a
    // server id nor a URL.
    EXPECT_FALSE(local.contains("attachments"));
}

TEST(KLVChatUserParserTest, NeedsAnIdAndReadsAnAvatarOnlyWhenGiven) {
    const auto& parser = KLVChatUserParser::defaultParser();
    // A user without an id is refused, unlike a message, which is read even when it has no id.
    EXPECT_FALSE(parser.userFromBackendObject({{"name", "Anna"}}));
    EXPECT_FALSE(parser.userFromBackendObject("u"));
    // The numeric id becomes the text "4", and a null avatar counts as none.
    const auto user = parser.userFromBackendObject({{"id", 4}, {"external_id", "u-1"}, {"name", "Anna"}, {"avatar_url", nullptr}});
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, "4");
    EXPECT_FALSE(user->previewAvatarURL);
    const auto written = parser.backendObjectFromUser(*user);
    // Compared as text, so the order of the keys matters too. A plain nlohmann::json object would
    // sort them and put avatar_url first; the written object has to keep the order of insertion.
    EXPECT_EQ(written.dump(), R"({"id":"4","external_id":"u-1","name":"Anna","avatar_url":null})");
}

// Each field is read by itself and falls back to its default. A count of 12.7 is cut to 12 and the
// text "40" gives 40, but -3 counts as not given. For is_muted the number 1 means true, while the
// text "true" does not.
TEST(KLVChatChatInfoParserTest, ReadsDataTolerantly) {
    struct Case {
        const char* name;
        json reply;
        KLVChatInfo expected;
    };
    const Case cases[] = {
        {"no data", json::object(), {}},
        {"full", {{"data", {{"id", 9}, {"title", "Tarifa"}, {"subtitle", "s"}, {"total_users", 12.7}, {"is_muted", 1}}}},
         {"9", "Tarifa", "s", 12, true}},
        {"texts", {{"data", {{"total_users", "40"}, {"is_muted", "true"}}}}, {std::nullopt, std::nullopt, std::nullopt, 40, false}},
        {"negative count", {{"data", {{"total_users", -3}}}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KLVChatChatInfoParser::defaultParser().chatInfoFromBackendObject(c.reply), c.expected);
    }
    const KLVChatInfo info{"1", "t", "s", 3, false};
    // Toggling twice must give back an equal value, so the copies have to carry the id, both texts
    // and the count along.
    EXPECT_EQ(info.copyWithToggleIsMuted().copyWithToggleIsMuted(), info);
    EXPECT_TRUE(info.copyWithIsMuted(true).isMuted);
}

}  // namespace
}  // namespace kelvra

// Messages, references, batches and the users cache.

#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

#include "app/chat/klv_chat_messages_collection.h"
#include "app/chat/klv_chat_models.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

TEST(KLVChatMessageTest, MessagesWrittenInOneSecondGetDistinctLocalIdsOfTheIosForm) {
    // The clock stands still, so createdDate can be compared exactly with Date::now(), and the
    // local ids cannot owe their difference to the time.
    testing::ScopedVirtualClock clock;
    std::set<std::string> ids;
    // Odd rounds make text messages and even rounds image messages, so both factories draw from
    // the same set of ids.
    for (int i = 0; i < 50; ++i) {
        const auto message = i % 2 ? KLVChatMessage::messageWithText("hi") : KLVChatMessage::messageWithImage(Image());
        ASSERT_TRUE(message.localId);
        EXPECT_TRUE(message.localId->starts_with("ios-"));
        // Four characters of prefix and 36 that tell the messages apart.
        EXPECT_EQ(message.localId->size(), 4u + 36u);
        EXPECT_EQ(message.createdDate, Date::now());
        EXPECT_TRUE(message.isPending());
        ids.insert(*message.localId);
    }
    EXPECT_EQ(ids.size(), 50u);
    const auto photo = KLVChatMessage::messageWithImage(Image::withColor(Color(1, 0, 0, 1), Size(2, 2), 1));
    EXPECT_EQ(photo.text, "Attachment");
    ASSERT_EQ(photo.attachments.size(), 1u);
    // Both fields are shared pointers, so this checks that they hold the same image reference, not
    // merely equal pictures.
    EXPECT_EQ(photo.attachments[0].previewImage, photo.attachments[0].originalImage);
    EXPECT_FALSE(photo.attachments[0].id);
}

// 2019-05-01 10:00:00 UTC.
constexpr double kTen = 1556704800.0;

// Sets only the two ids and the date, the values that the equality and hash cases vary.
KLVChatMessageRef ref(std::optional<std::string> id, std::optional<std::string> localId, double time) {
    KLVChatMessage m;
    m.id = std::move(id);
    m.localId = std::move(localId);
    m.createdDate = Date(time);
    return KLVChatMessageRef(m);
}

// Server ids decide when both sides have one; a local id counts when one side still lacks a server
// id. The hash changes with the hour: kTen + 3599 is 10:59:59 and kTen + 3601 is 11:00:01, so one
// id gives two hashes there. Equal references can therefore hash differently, and a hashed set
// joins two copies reliably only within the same hour.
TEST(KLVChatMessageRefTest, EqualityAndHourHashDecideWhetherTwoCopiesAreOneEntry) {
    struct Case {
        const char* name;
        KLVChatMessageRef a, b;
        bool equal, sameHash;
    };
    const Case cases[] = {
        {"same id across the hour", ref("a", {}, kTen + 3599), ref("a", {}, kTen + 3601), true, false},
        {"same id within the hour", ref("a", {}, kTen + 1), ref("a", {}, kTen + 3599), true, true},
        {"pending and server copy", ref({}, "ios-1", kTen + 5), ref("9", "ios-1", kTen + 7), true, true},
        {"ids differ, local ids agree", ref("1", "ios-1", kTen), ref("2", "ios-1", kTen), false, true},
        {"no ids at all", ref({}, {}, kTen), ref({}, {}, kTen), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a.hash() == c.b.hash(), c.sameHash);
    }
    // Both dates lie between 10:00 and 11:00, so hash and equality agree and the second copy is
    // dropped.
    std::unordered_set<KLVChatMessageRef, KLVChatMessageRefHash> set{ref("a", {}, kTen + 1), ref("a", {}, kTen + 3599)};
    EXPECT_EQ(set.size(), 1u);
}

KLVChatUser user(const char* id, const char* name) {
    KLVChatUser u;
    u.id = id;
    u.name = name;
    return u;
}

TEST(KLVChatUsersCacheTest, AddKeepsKnownUsersAndUpdateReplacesOnlyKnownOnes) {
    KLVChatUsersCache cache;
    cache.addUsers({user("1", "Old")});
    cache.addUsers({user("1", "New"), user("2", "Two")});
    EXPECT_EQ(cache.userForId("1")->name, "Old");
    EXPECT_EQ(cache.userForId("2")->name, "Two");

    // Returns the ids it replaced, here only "1"; the unknown user "3" is neither reported nor
    // added.
    EXPECT_EQ(cache.updateUsers({user("3", "Stranger"), user("1", "New")}), std::vector<std::string>{"1"});
    EXPECT_EQ(cache.userForId("1")->name, "New");
    EXPECT_FALSE(cache.userForId("3"));
}

class MapMessagesCache final : public KLVChatMessagesCache {
public:
    std::optional<KLVChatMessage> messageForId(const std::string& id) const override {
        const auto it = messages.find(id);
        return it == messages.end() ? std::nullopt : std::optional(it->second);
    }
    std::map<std::string, KLVChatMessage> messages;
};

TEST(KLVChatMessageTest, LinksResolveReplyAndAuthorButAreNotCopied) {
    auto messages = std::make_shared<MapMessagesCache>();
    KLVChatMessage original;
    original.id = "1";
    original.text = "first";
    messages->messages["1"] = original;
    auto users = std::make_shared<KLVChatUsersCache>();
    users->addUsers({user("u", "Anna")});

    KLVChatMessage reply;
    reply.replyId = "1";
    reply.authorId = "u";
    EXPECT_EQ(reply.updateTime(), 0);
    // The caches are set through a const reference: they are links beside the message's values,
    // and a message that may not be changed can still be linked.
    const KLVChatMessage& held = reply;
    held.setMessagesCache(messages);
    held.setUsersCache(users);
    EXPECT_EQ(held.reply()->text, "first");
    EXPECT_EQ(held.author()->name, "Anna");

    // A copy starts without caches, so it finds neither reply nor author until they are set on it
    // again.
    const KLVChatMessage copy = held;
    EXPECT_FALSE(copy.reply());
    EXPECT_FALSE(copy.author());
}

TEST(KLVChatMessagesBatchBuilderTest, IgnoresAbsentElements) {
    KLVChatMessagesBatchBuilder builder;
    builder.addMessage(std::nullopt);
    builder.addRefUsers(std::nullopt);
    // An absent element does not even start the list, so messages is missing here rather than
    // empty.
    EXPECT_FALSE(builder.build().messages);
    builder.addMessage(KLVChatMessage());
    builder.addRefUsers(user("1", "A"));
    // build() leaves the builder as it was: three calls in a row still see the same message and
    // user.
    EXPECT_EQ(builder.build().messages->size(), 1u);
    EXPECT_EQ(builder.build().refUsers->size(), 1u);
    EXPECT_FALSE(builder.build().refMessages);
}

}  // namespace
}  // namespace kelvra

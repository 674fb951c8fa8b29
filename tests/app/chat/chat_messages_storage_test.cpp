/*
 * Saves chat messages in a Realm file inside a temporary directory and reads them back by chat id.
 * The fixture gives each test a fresh directory, a log held in memory and a store, in that order.
 * The tests save through the store, then check what a read returns and which lines reached the
 * log, since that is where a failed save or open shows.
 */
#include "app/chat/klv_chat_messages_storage.h"

#include <gtest/gtest.h>

#include "chat_test_support.h"

namespace kelvra {
namespace {

class ChatMessagesStorageTest : public ::testing::Test {
protected:
    // The quarter second is exact in binary, so a store that cut dates to whole seconds would fail
    // the exact comparison. No server id is set.
    static KLVChatMessage pending(const std::string& localId, const std::string& text) {
        KLVChatMessage message;
        message.localId = localId;
        message.text = text;
        message.authorId = "5";
        message.createdDate = Date(1'700'000'000.25);
        return message;
    }
    // Sorted, so the tests don't depend on the order in which the store returns messages.
    static std::vector<std::string> texts(const std::vector<KLVChatMessage>& messages) {
        std::vector<std::string> found;
        for (const auto& m : messages) found.push_back(m.localId.value_or("?") + "=" + m.text.value_or("?"));
        std::sort(found.begin(), found.end());
        return found;
    }

    // Members are built in this order and destroyed in reverse: the log is ready before the store
    // exists, and the directory outlives the store.
    testing::TempDir dir{"kelvra-chat-store"};
    chattest::ScopedMemoryLog log;
    KLVChatMessagesStorage storage{dir / "klvChat.realm"};
};

TEST_F(ChatMessagesStorageTest, KeepsOneEntityPerLocalIdAndOnlyTheAskedChatsMessages) {
    storage.saveMessage(pending("ios-A", "first"), "7");
    storage.saveMessage(pending("ios-A", "edited"), "7");
    storage.saveMessage(pending("ios-B", "other"), "7");
    storage.saveMessage(pending("ios-C", "elsewhere"), "8");
    EXPECT_EQ(texts(storage.messagesForChatId("7")), (std::vector<std::string>{"ios-A=edited", "ios-B=other"}));
    EXPECT_EQ(texts(storage.messagesForChatId("8")), (std::vector<std::string>{"ios-C=elsewhere"}));

    // Removing an id that was never saved changes nothing and, as the last check shows, logs
    // nothing about the realm.
    storage.removeMessageWithLocalId("ios-unknown");
    storage.removeMessageWithLocalId("ios-A");
    EXPECT_EQ(texts(storage.messagesForChatId("7")), (std::vector<std::string>{"ios-B=other"}));
    EXPECT_TRUE(log.containing("realm").empty());
}

TEST_F(ChatMessagesStorageTest, AMessageReadsBackWithoutIdStatusOrLocalImagesButWithItsServerAttachment) {
    auto message = pending("ios-A", "photo");
    message.status = KLVChatMessage::kStatusLocal;
    message.replyId = "r1";
    message.attachments.push_back(KLVChatMessageImageAttachment::attachWithId(
        "f1", KLVImageRefUrl::refWithURL("https://img.test/p.jpg"), KLVImageRefUrl::refWithURL("https://img.test/o.jpg")));
    storage.saveMessage(message, "7");

    // A fresh store over the same file: nothing is cached in between.
    auto back = KLVChatMessagesStorage(storage.fileURL()).messagesForChatId("7");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_FALSE(back[0].id);
    // Saved as kStatusLocal, read as 0: the status is not kept.
    EXPECT_EQ(back[0].status, 0);
    EXPECT_EQ(back[0].replyId, "r1");
    EXPECT_EQ(back[0].authorId, "5");
    ASSERT_TRUE(back[0].createdDate);
    EXPECT_DOUBLE_EQ(back[0].createdDate->seconds, 1'700'000'000.25);
    ASSERT_EQ(back[0].attachments.size(), 1u);
    EXPECT_EQ(back[0].attachments[0].id, "f1");
}

TEST_F(ChatMessagesStorageTest, FailuresAreLoggedAndLoseNothingElse) {
    storage.saveMessage(pending("ios-A", "kept"), "7");
    // Text that is no UTF-8 cannot be written as JSON: the entity is stored without it and left out.
    storage.saveMessage(pending("ios-B", std::string("bad \xff text")), "7");
    EXPECT_EQ(texts(storage.messagesForChatId("7")), (std::vector<std::string>{"ios-A=kept"}));
    EXPECT_EQ(log.containing("Can't serialize message").size(), 1u);

    // A directory where the file should be.
    KLVChatMessagesStorage broken(dir.path());
    broken.saveMessage(pending("ios-C", "lost"), "7");
    EXPECT_TRUE(broken.messagesForChatId("7").empty());
    EXPECT_FALSE(log.containing("Can't open realm").empty());
}

}  // namespace
}  // namespace kelvra

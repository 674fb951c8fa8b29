// The message table's rows: the height cache keyed by exact width, equality across kinds, and the
// outgoing row's upload state.

#include <gtest/gtest.h>

#include "app/chat/room/chat_room_view_models.h"

namespace kelvra {
namespace {

// Height 0.0 means the width was never measured. A lookup hits only on the very same width, so 320
// and 320.5 keep separate heights and neither answers for the other.
TEST(ChatViewModelTest, HeightCacheIsKeyedByTheExactWidthAndKeepsSinglePrecision) {
    ChatRoomMessageViewModel row;
    EXPECT_EQ(row.cachedHeightForWidth(320), 0.0) << "a new row has measured nothing";

    row.setCachedHeightForWidth(320, 57.3);
    // 57.3 has no exact binary form. Stored as a float and read back as a double it becomes
    // 57.29999923706055, so comparing with plain 57.3 would fail here. The 80 and 44 used below
    // are exact in either precision.
    EXPECT_EQ(row.cachedHeightForWidth(320), 57.29999923706055);
    EXPECT_EQ(row.cachedHeightForWidth(320.5), 0.0);

    row.setCachedHeightForWidth(320, 80);
    row.setCachedHeightForWidth(320.5, 44);
    EXPECT_EQ(row.cachedHeightForWidth(320), 80.0) << "a new height replaces the old one";
    EXPECT_EQ(row.cachedHeightForWidth(320.5), 44.0);
}

TEST(ChatViewModelTest, RowsAreEqualByEventIdWhateverTheirKind) {
    ChatRoomMessageViewModel message;
    message.eventID = "m1";
    ChatRoomOutgoingMessageViewModel outgoing;
    outgoing.eventID = "m1";
    ChatRoomUserEntranceStatusViewModel notice;
    notice.eventID = "m1";
    ChatRoomMessageViewModel other;
    other.eventID = "m2";

    EXPECT_TRUE(message.isEqual(outgoing));
    EXPECT_TRUE(notice.isEqual(message));
    // Rows that compare equal must also hash equal, or a hashed lookup would miss a row whose kind
    // has changed.
    EXPECT_EQ(message.hash(), outgoing.hash());
    EXPECT_FALSE(message.isEqual(other));
}

TEST(ChatViewModelTest, OutgoingRowIsUploadedOnceItHasAnImageURLAndRecordsProgress) {
    ChatRoomOutgoingMessageViewModel row;
    std::vector<std::pair<std::int64_t, std::int64_t>> steps;
    row.setProgressBlock([&steps](std::int64_t loaded, std::int64_t total) { steps.emplace_back(loaded, total); });

    row.reportProgress(100, 100);
    EXPECT_FALSE(row.isUploaded()) << "all bytes sent is not the same as uploaded";
    EXPECT_EQ(row.loadedBytes(), 100);
    EXPECT_EQ(row.totalBytes(), 100);
    EXPECT_EQ(steps, (std::vector<std::pair<std::int64_t, std::int64_t>>{{100, 100}}));

    row.imageURL = "https://chat.test/files/1.jpg";
    // With the byte count cleared, only the image URL is left to make the row count as uploaded.
    row.setLoadedBytes(std::nullopt);
    EXPECT_TRUE(row.isUploaded());
}

}  // namespace
}  // namespace kelvra

/*
 * Looks up row heights by exact width and moves an outgoing photo's state through one mutex, so
 * that an upload thread's progress report and a main-thread getter do not touch a field at the
 * same moment.
 */
#include "app/chat/room/chat_room_view_models.h"

namespace kelvra {

// 0 stands for a width not measured yet, so a stored height of 0 looks the same to the caller.
double ChatViewModel::cachedHeightForWidth(double width) const {
    const auto found = cachedSizes_.find(width);
    return found == cachedSizes_.end() ? 0.0 : static_cast<double>(found->second);
}

void ChatViewModel::setCachedHeightForWidth(double width, double height) {
    // Measuring again at the same width replaces the old value. The narrowing shows on reading:
    // 44.1 comes back as about 44.0999985.
    cachedSizes_[width] = static_cast<float>(height);
}

std::optional<Image> ChatRoomOutgoingMessageViewModel::outgoingImage() const { return p_get(outgoingImage_); }
void ChatRoomOutgoingMessageViewModel::setOutgoingImage(std::optional<Image> image) { p_set(outgoingImage_, std::move(image)); }
std::optional<std::int64_t> ChatRoomOutgoingMessageViewModel::loadedBytes() const { return p_get(loadedBytes_); }
void ChatRoomOutgoingMessageViewModel::setLoadedBytes(std::optional<std::int64_t> bytes) { p_set(loadedBytes_, bytes); }
std::optional<std::int64_t> ChatRoomOutgoingMessageViewModel::totalBytes() const { return p_get(totalBytes_); }
void ChatRoomOutgoingMessageViewModel::setTotalBytes(std::optional<std::int64_t> bytes) { p_set(totalBytes_, bytes); }

ChatRoomOutgoingMessageViewModel::ProgressBlock ChatRoomOutgoingMessageViewModel::progressBlock() const {
    return p_get(progressBlock_);
}
void ChatRoomOutgoingMessageViewModel::setProgressBlock(ProgressBlock block) { p_set(progressBlock_, std::move(block)); }

ChatRoomOutgoingMessageViewModel::UploadCompletedBlock ChatRoomOutgoingMessageViewModel::uploadCompletedBlock() const {
    return p_get(uploadCompletedBlock_);
}
void ChatRoomOutgoingMessageViewModel::setUploadCompletedBlock(UploadCompletedBlock block) {
    p_set(uploadCompletedBlock_, std::move(block));
}

void ChatRoomOutgoingMessageViewModel::reportProgress(std::int64_t loadedBytes, std::int64_t totalBytes) {
    ProgressBlock block;
    {
        std::lock_guard lock(mutex_);
        // Assigned directly, because the setters would lock this non-recursive mutex a second
        // time.
        loadedBytes_ = loadedBytes;
        totalBytes_ = totalBytes;
        block = progressBlock_;
    }
    // Calling the copy after unlocking lets the block use the getters or replace itself without a
    // deadlock.
    if (block) block(loadedBytes, totalBytes);
}

}  // namespace kelvra

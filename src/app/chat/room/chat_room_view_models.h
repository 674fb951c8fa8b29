#pragma once
// The rows of the chat room's message table: a common base with the row's identity, its time and
// the heights already measured for it, and three kinds of row (a message, a photo the device user
// is sending, a notice that a user joined or left). Rows are held through shared pointers: the
// presenter owns the list and hands it to the screen; cells keep the row they show.
//
// Two rows are equal when their `eventID`s are, whatever their kinds, so a cell can tell whether
// the row it shows is still the one an upload callback belongs to.
// Threads: main thread, except the outgoing row's own fields, which an upload may report from
// another thread (they are guarded).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/foundation/date.h"
#include "platform/graphics/image.h"

namespace kelvra {

// A long message text is shown this many characters at a time: the cell shows the start and a
// "show more" link that shows the next part.
inline constexpr std::size_t kChatMessageShownTextStep = 4000;

class ChatViewModel {
public:
    ChatViewModel() = default;
    virtual ~ChatViewModel() = default;

    // The message's server id, or its local id while it has none.
    std::string eventID;
    // Creation time of the message; none when it is not known (no time is shown).
    std::optional<Date> date;

    // The height measured earlier for exactly this width (no rounding of the width), or 0. Heights
    // are kept at single precision.
    double cachedHeightForWidth(double width) const;
    void setCachedHeightForWidth(double width, double height);
    const std::map<double, float>& cachedSizes() const { return cachedSizes_; }
    // Forgets every height (the row's look changed).
    void clearCachedHeights() { cachedSizes_.clear(); }

    std::size_t hash() const { return std::hash<std::string>{}(eventID); }
    // Same object, or any row (of any kind) with the same `eventID`.
    bool isEqual(const ChatViewModel& other) const { return this == &other || eventID == other.eventID; }
    bool operator==(const ChatViewModel& other) const { return isEqual(other); }

private:
    std::map<double, float> cachedSizes_;
};

class ChatRoomMessageViewModel : public ChatViewModel {
public:
    enum Type : std::int32_t { kTypeIncoming = 0, kTypeOutgoing = 1 };

    // The author's application user id (opens the profile).
    std::string authorID;
    std::string authorDisplayName;
    std::string text;
    // Copying the row copies this address instead of the text. The builder never sets it.
    std::optional<std::string> imageURL;
    // Pixel size of the image; when both are set the cell sizes the image from them.
    std::optional<double> imageWidth;
    std::optional<double> imageHeight;
    std::shared_ptr<KLVImageRefI> avatarImageRef;
    // A row with a preview is a photo row.
    std::shared_ptr<KLVImageRefI> previewImageRef;
    // The full picture for the photo viewer.
    std::shared_ptr<KLVImageRefI> originalImageRef;
    // 0: another user's message (left); 1: the device user's (right).
    std::int32_t type = kTypeIncoming;
    // Characters of `text` shown before the "show more" link of a long text.
    std::size_t shownTextLength = kChatMessageShownTextStep;

    bool isOutgoing() const { return type == kTypeOutgoing; }
};

// A photo the device user is sending; the cell showing it follows the upload. The fields below
// are read and written under a lock, since an upload reports from another thread.
class ChatRoomOutgoingMessageViewModel : public ChatRoomMessageViewModel {
public:
    using ProgressBlock = std::function<void(std::int64_t loadedBytes, std::int64_t totalBytes)>;
    // The uploaded image's address, none when the upload failed.
    using UploadCompletedBlock = std::function<void(const std::optional<std::string>& imageURL)>;

    std::optional<Image> outgoingImage() const;
    void setOutgoingImage(std::optional<Image> image);
    std::optional<std::int64_t> loadedBytes() const;
    std::optional<std::int64_t> totalBytes() const;
    // Records the progress and calls the progress block (outside the lock) with it.
    void reportProgress(std::int64_t loadedBytes, std::int64_t totalBytes);
    void setLoadedBytes(std::optional<std::int64_t> loadedBytes);
    void setTotalBytes(std::optional<std::int64_t> totalBytes);
    ProgressBlock progressBlock() const;
    void setProgressBlock(ProgressBlock block);
    UploadCompletedBlock uploadCompletedBlock() const;
    void setUploadCompletedBlock(UploadCompletedBlock block);

    // YES once `imageURL` is set, whatever the byte counts say.
    bool isUploaded() const { return imageURL.has_value(); }

private:
    template <typename T>
    T p_get(const T& field) const {
        std::lock_guard lock(mutex_);
        return field;
    }
    template <typename T>
    void p_set(T& field, T value) {
        std::lock_guard lock(mutex_);
        field = std::move(value);
    }

    mutable std::mutex mutex_;
    std::optional<Image> outgoingImage_;
    std::optional<std::int64_t> loadedBytes_;
    std::optional<std::int64_t> totalBytes_;
    ProgressBlock progressBlock_;
    UploadCompletedBlock uploadCompletedBlock_;
};

// A notice that a user joined or left the room.
class ChatRoomUserEntranceStatusViewModel : public ChatViewModel {
public:
    std::string userID;
    std::string userDisplayName;
    bool isJoined = false;
};

using ChatViewModelRef = std::shared_ptr<ChatViewModel>;
using ChatViewModels = std::vector<ChatViewModelRef>;

}  // namespace kelvra

#pragma once
// One chat message as a speech bubble: other users' messages on the left under the author's round
// avatar, the device user's own on the right. The bubble holds the author's name, the time, and
// either the text or a photo (a spinner while the preview loads, a round progress view while an
// outgoing photo uploads). A long press offers "chat_report_abuse" in the shared edit menu.
//
// The screen sets the three blocks on every message cell (or binds a ChatRoomCellDelegate through
// chat_room_cell_sizer.h) and observes kChatRoomCellImageSelectedNotification for photo taps.
// Main thread only; upload reports may arrive on any thread through the row's blocks, which the
// row's uploader is expected to hop to the main queue (the cell touches views).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/chat/room/cells/chat_room_cell.h"
#include "app/chat/room/views/chat_avatar_view.h"
#include "app/ui_foundation/small_views/klv_round_progress_view.h"
#include "platform/foundation/date.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/edit_menu.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"

namespace kelvra {


// Posted with the message cell as its object when its photo is tapped.
inline constexpr const char* kChatRoomCellImageSelectedNotification = "chatRoomCellImageSelected";
// The long-press menu item's title key.
inline constexpr const char* kChatReportAbuseKey = "chat_report_abuse";
// The title key of the link after the start of a long text.
inline constexpr const char* kChatShowMoreKey = "chat_show_more";

// A web address found in a message text: its UTF-16 range and the address to open.
struct ChatTextLink {
    TextRange range;
    std::string url;
    friend bool operator==(const ChatTextLink&, const ChatTextLink&) = default;
};

// State of a message cell's photo area.
enum ChatRoomCellImageState : std::uint64_t {
    kChatImageStateNoImage = 1,
    kChatImageStatePreviewFailed = 2,
    kChatImageStatePreviewLoading = 3,
    kChatImageStatePreviewShown = 4,
    kChatImageStateUploading = 7,
    kChatImageStateUploaded = 8,
};

class ChatRoomMessageCell : public ChatRoomCell, public EditMenuTarget {
public:
    static constexpr const char* kReuseIdentifier = "ChatRoomMessageCell";
    using RowBlock = std::function<void(const std::shared_ptr<ChatRoomMessageViewModel>& row)>;

    ChatRoomMessageCell();
    ~ChatRoomMessageCell() override;

    // --- The row.
    void setViewModel(ChatViewModelRef viewModel) override;
    // The row when it is a message row (either kind), else none.
    const std::shared_ptr<ChatRoomMessageViewModel>& chatViewModel() const { return chatViewModel_; }
    bool isIncoming() const { return isIncoming_; }
    bool isShowingImage() const { return isShowingImage_; }

    // --- Measuring and layout.
    // Width: the larger of the name line and the body; height: name + body + 24 (incoming) or
    // + 40 (own), + 5.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void layoutSubviewsWithWidth(double width);
    // The name line and the body for an available bubble content width.
    Size nickSizeThatFits(double availableWidth) const;
    Size messageOrImageSizeThatFits(double availableWidth) const;

    // --- Actions.
    void setAbuseTapBlock(RowBlock block) { abuseTapBlock_ = std::move(block); }
    void setOnAuthorTapBlock(RowBlock block) { onAuthorTapBlock_ = std::move(block); }
    void setShowMoreTapBlock(RowBlock block) { showMoreTapBlock_ = std::move(block); }
    // The abuse block with the row, when set.
    void abuse();
    // The author block with the row, when set.
    void didPressOnAuthor();
    // Posts kChatRoomCellImageSelectedNotification with the cell.
    void imageSelected();
    // The "show more" block with the row, when set (the owner shows more of the row's text).
    void showMore();

    // --- The photo area.
    std::uint64_t imageState() const { return imageState_; }
    // Stores the state and updates the progress view and the spinner.
    void setImageState(std::uint64_t state);
    // The first report widens the progress view to 90 x 60; progress = loaded / total (0 for a
    // total of 0).
    void setProgress(std::uint64_t loadedBytes, std::uint64_t totalBytes);
    void setOutgoingImageUploaded();

    // --- Long-press menu. A touch that begins on the cell puts the single "chat_report_abuse"
    // item (action "abuse:") into the shared edit menu (EditMenu::shared()); as a menu target the
    // cell answers YES for "abuse:" only, and choosing it reports at once.
    static constexpr std::string_view kAbuseAction = "abuse:";
    void touchesBegan(const TouchSet& touches, const Event* event) override;
    bool canBecomeFirstResponder() const { return true; }
    bool canPerformAction(std::string_view action) const override { return action == kAbuseAction; }
    void performAction(std::string_view action) override;

    void prepareForReuse() override;
    std::string debugName() const override { return "ChatRoomMessageCell"; }

    // --- A long text. The text view shows the row's `shownTextLength` first characters, ended at a
    // blank of their last tenth when there is one, then "…" and, on a line of its own, the
    // "chat_show_more" link; a tap on the link calls the show-more block. shownTextEnd: the byte
    // length of the start shown (the whole text when it fits, or when only blanks follow).
    static std::size_t shownTextEnd(const std::string& text, std::size_t characters);
    // Where the link is in the text view's text; none while the whole text shows.
    const std::optional<TextRange>& showMoreRange() const { return showMoreRange_; }

    // --- Links. Addresses starting "http://", "https://" or "www." (run to the next blank, less
    // trailing punctuation) are underlined; a tap on one opens it with the system opener ("www."
    // addresses as https). The text itself stays plain text.
    static std::vector<ChatTextLink> detectLinks(const std::string& text);
    const std::vector<ChatTextLink>& links() const { return links_; }
    // Opens the link under a point of the text view (or shows more for the "show more" link);
    // returns whether there was one.
    bool openLinkAtPoint(Point point);

    // --- Time label: incoming rows always date and time; own rows the time only while less than a
    // day old (now - date < 86400 s), date and time afterwards; in the session's clock. A row
    // without a date shows no time.
    static std::string timeTextForDate(Date date, bool incoming, Date now);

    // --- Parts (read by the screen and tests).
    const std::shared_ptr<ImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<Label>& nicknameLabel() const { return nicknameLabel_; }
    const std::shared_ptr<Label>& dateLabel() const { return dateLabel_; }
    const std::shared_ptr<TextView>& messageView() const { return messageView_; }
    const std::shared_ptr<ImageView>& cellImageView() const { return cellImageView_; }
    const std::shared_ptr<KLVRoundProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<ActivityIndicator>& activityView() const { return activityView_; }
    const std::shared_ptr<ChatAvatarView>& avatarView() const { return avatarView_; }
    const TextAttributes& messageAttributes() const { return messageAttributes_; }

private:
    void updateViewToNewModel();
    void updateUploadedImage();
    void updateUploadingImage();
    void cancelPreviewLoading();
    std::shared_ptr<ChatRoomOutgoingMessageViewModel> outgoingRow() const;

    std::optional<Image> incomingBG_;
    std::optional<Image> outgoingBG_;
    Color dateLabelIncomingColor_;
    Color dateLabelOutgoingColor_;
    TextAttributes messageAttributes_;

    std::shared_ptr<ImageView> bgImageView_;
    std::shared_ptr<Label> nicknameLabel_;
    std::shared_ptr<Label> dateLabel_;
    std::shared_ptr<TextView> messageView_;
    std::shared_ptr<ImageView> cellImageView_;
    std::shared_ptr<KLVRoundProgressView> progressView_;
    std::shared_ptr<ActivityIndicator> activityView_;
    std::shared_ptr<ChatAvatarView> avatarView_;

    std::shared_ptr<ChatRoomMessageViewModel> chatViewModel_;
    bool isIncoming_ = false;
    bool isShowingImage_ = false;
    std::uint64_t imageState_ = kChatImageStateNoImage;
    std::vector<ChatTextLink> links_;
    std::optional<TextRange> showMoreRange_;
    RowBlock abuseTapBlock_;
    RowBlock onAuthorTapBlock_;
    RowBlock showMoreTapBlock_;
};

}  // namespace kelvra

/*
 * Draws one chat message as a bubble with author, time and either text or a photo, and passes taps
 * on. Setting a row decides the bubble's side and the photo mode and refills the subviews. Height
 * and frames are then worked out from what the subviews hold, through the same two measuring
 * functions, so that the row's height matches its layout. Photos come from a preview reference or,
 * for an upload, from the row itself with progress callbacks; both paths go through one image
 * state. Late answers check that the cell still shows their row before they touch it.
 */
#include "app/chat/room/cells/chat_room_message_cell.h"

#include <algorithm>
#include <cmath>

#include "app/categories/localized_string.h"
#include "app/core/yq_session_clock_texts.h"
#include "app/styles/fonts.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/text.h"
#include "platform/graphics/text_layout.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

namespace {

// The share of the table's width open to text or photo: a width of 320 leaves 224.
constexpr double kChatBubbleContentShare = 0.7;
constexpr double kChatAvatarSide = 30;
constexpr double kChatPhotoMinSide = 100;
constexpr double kChatOwnTimeOnlyAge = 86400;
// Stands for "no limit" when a label is asked for its fitting size.
constexpr double kChatUnlimited = 1e7;
// The author's name, and the "show more" link.
const Color kChatNameColor = Color::fromHex(0x00ACE8);

bool chatIsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// The outer 15 points on each side aren't stretched, so the corners keep their shape whatever the
// bubble's size.
std::optional<Image> chatBubbleImage(std::string_view name) {
    return Image::namedOrPlaceholder(name).resizable(EdgeInsets(15, 15, 15, 15), ImageResizingMode::Stretch);
}

Size chatCeilSize(Size size) {
    return Size(std::ceil(size.width), std::ceil(size.height));
}

bool chatViewIsIn(const View& view, const View& parent) {
    return view.superview() == &parent;
}

// Runs on the main queue: at once when already there.
void chatOnMain(std::function<void()> task) {
    if (MainQueue::shared().isCurrent()) {
        task();
    } else {
        MainQueue::shared().async(std::move(task));
    }
}

}  // namespace

ChatRoomMessageCell::ChatRoomMessageCell()
    : ChatRoomCell(kReuseIdentifier),
      incomingBG_(chatBubbleImage("incomingMessageBG")),
      outgoingBG_(chatBubbleImage("outgoingMessageBG")),
      dateLabelIncomingColor_(Color::fromHex(0x444444)),
      dateLabelOutgoingColor_(Color(0, 0, 0, 0.5)),
      bgImageView_(View::create<ImageView>()),
      nicknameLabel_(View::create<Label>()),
      dateLabel_(View::create<Label>()),
      messageView_(View::create<TextView>()),
      cellImageView_(View::create<ImageView>()),
      progressView_(View::create<KLVRoundProgressView>(Rect(0, 0, 60, 60))),
      activityView_(View::create<ActivityIndicator>()),
      avatarView_(View::create<ChatAvatarView>()) {
    setBackgroundColor(Color::clearColor());

    messageAttributes_.foregroundColor = Color::fromHex(0x132E42);
    messageAttributes_.font = ztmFontOfSize(16);
    ParagraphStyle paragraph;
    paragraph.lineSpacing = 1.2;
    messageAttributes_.paragraphStyle = paragraph;

    nicknameLabel_->setNumberOfLines(1);
    if (auto font = ztmMediumFontOfSize(14)) nicknameLabel_->setFont(*font);
    nicknameLabel_->setTextColor(kChatNameColor);
    nicknameLabel_->setUserInteractionEnabled(true);

    dateLabel_->setNumberOfLines(1);
    if (auto font = ztmFontOfSize(11)) dateLabel_->setFont(*font);

    // With no insets and no padding the text starts at the view's own origin, so measured sizes
    // and tapped points need no correction.
    messageView_->setTextContainerInset(EdgeInsets());
    messageView_->setLineFragmentPadding(0);
    messageView_->setEditable(false);
    messageView_->setBackgroundColor(Color::clearColor());

    cellImageView_->setContentMode(ContentMode::ScaleAspectFit);
    cellImageView_->setClipsToBounds(true);
    cellImageView_->layer().setCornerRadius(8);
    cellImageView_->setHidden(true);
    cellImageView_->setUserInteractionEnabled(true);

    progressView_->setUserInteractionEnabled(false);
    activityView_->setHidden(true);
    avatarView_->setUserInteractionEnabled(true);

    // The recognizers live in subviews that the cell owns for its whole life.
    auto onAuthor = [this](GestureRecognizer&) { didPressOnAuthor(); };
    nicknameLabel_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(onAuthor));
    avatarView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(onAuthor));
    messageView_->addGestureRecognizer(std::make_shared<TapGestureRecognizer>(
        [this](GestureRecognizer& tap) { openLinkAtPoint(tap.locationInView(messageView_.get())); }));
    cellImageView_->addGestureRecognizer(
        std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { imageSelected(); }));

    // The background goes in first so that name, time and text lie above it. The avatar and the
    // photo views are added later, by the rows that need them.
    addSubview(bgImageView_);
    addSubview(nicknameLabel_);
    addSubview(dateLabel_);
    addSubview(messageView_);
}

ChatRoomMessageCell::~ChatRoomMessageCell() {
    cancelPreviewLoading();
}

// The row's class decides here, not its type field, which only sets the bubble's side in
// setViewModel.
std::shared_ptr<ChatRoomOutgoingMessageViewModel> ChatRoomMessageCell::outgoingRow() const {
    return std::dynamic_pointer_cast<ChatRoomOutgoingMessageViewModel>(chatViewModel_);
}

void ChatRoomMessageCell::cancelPreviewLoading() {
    if (chatViewModel_ && chatViewModel_->previewImageRef) chatViewModel_->previewImageRef->cancelLoading();
}

void ChatRoomMessageCell::setViewModel(ChatViewModelRef viewModel) {
    // Has to come first: it reaches the old row's preview through chatViewModel_, which is
    // replaced below.
    cancelPreviewLoading();
    ChatRoomCell::setViewModel(std::move(viewModel));
    // Read from the member, as the argument has been moved away. A null row, or one that is no
    // message, gives null here, and name, text and time then come out empty.
    chatViewModel_ = std::dynamic_pointer_cast<ChatRoomMessageViewModel>(viewModel_);
    if (chatViewModel_) {
        // A row of neither type, or none at all, leaves the side as it was.
        if (chatViewModel_->type == ChatRoomMessageViewModel::kTypeIncoming) isIncoming_ = true;
        if (chatViewModel_->type == ChatRoomMessageViewModel::kTypeOutgoing) isIncoming_ = false;
    }
    // An upload counts as a photo even when it has no preview reference.
    isShowingImage_ = outgoingRow() != nullptr || (chatViewModel_ && chatViewModel_->previewImageRef);
    updateViewToNewModel();
}

void ChatRoomMessageCell::updateViewToNewModel() {
    bgImageView_->setImage(isIncoming_ ? incomingBG_ : outgoingBG_);
    dateLabel_->setTextColor(isIncoming_ ? dateLabelIncomingColor_ : dateLabelOutgoingColor_);

    if (isIncoming_) {
        if (!chatViewIsIn(*avatarView_, *this)) addSubview(avatarView_);
    } else {
        avatarView_->removeFromSuperview();
    }

    if (isShowingImage_) {
        for (const std::shared_ptr<View>& view : {std::static_pointer_cast<View>(cellImageView_),
                                                  std::static_pointer_cast<View>(progressView_),
                                                  std::static_pointer_cast<View>(activityView_)}) {
            if (!chatViewIsIn(*view, *this)) addSubview(view);
        }
    } else if (chatViewIsIn(*cellImageView_, *this)) {
        // The three views are added together above, so finding the image view here stands for all
        // of them.
        cellImageView_->removeFromSuperview();
        progressView_->removeFromSuperview();
        activityView_->removeFromSuperview();
    }

    const std::string name = chatViewModel_ ? chatViewModel_->authorDisplayName : std::string();
    nicknameLabel_->setText(name);
    const std::string noText;
    const std::string& text = chatViewModel_ ? chatViewModel_->text : noText;
    // A byte offset into the UTF-8 text, fit for substr and text.size() but not for the link
    // ranges, which count UTF-16 units.
    const std::size_t shownEnd = chatViewModel_ ? shownTextEnd(text, chatViewModel_->shownTextLength) : 0;
    const std::string shown = text.substr(0, shownEnd);
    AttributedString attributed(shown, messageAttributes_);
    // Only the shown part is searched, so that no range reaches past the attributed text.
    links_ = detectLinks(shown);
    TextAttributes linkLook;
    linkLook.underlineStyle = UnderlineStyle::Single;
    for (const ChatTextLink& link : links_) attributed.addAttributes(linkLook, link.range);
    showMoreRange_.reset();
    if (shownEnd < text.size()) {
        // Only the start of a long text is laid out and drawn; the rest comes a part at a time.
        attributed.append(AttributedString("\u2026\n", messageAttributes_));
        TextAttributes moreLook = messageAttributes_;
        moreLook.foregroundColor = kChatNameColor;
        // Taken after the ellipsis and line break are in, so the range covers the link's words
        // alone.
        const std::size_t at = attributed.length();
        attributed.append(AttributedString(YQLocalizedString::stringForKey(kChatShowMoreKey), moreLook));
        showMoreRange_ = TextRange{at, attributed.length() - at};
    }
    messageView_->setAttributedText(std::move(attributed));
    messageView_->setHidden(isShowingImage_);
    avatarView_->setNickname(name);
    // Sizing cells never load pictures.
    avatarView_->setAvatarRef(chatViewModel_ && !isForCalculateLayout() ? chatViewModel_->avatarImageRef : nullptr);

    // Takes away the former row's picture at once, since the new one may come much later or not at
    // all.
    cellImageView_->setImage(std::nullopt);
    if (isShowingImage_) {
        cellImageView_->setHidden(false);
        if (!isForCalculateLayout()) {
            if (outgoingRow()) {
                updateUploadingImage();
            } else {
                updateUploadedImage();
            }
        }
    } else {
        cellImageView_->setHidden(true);
        setImageState(kChatImageStateNoImage);
    }

    // The time's form is settled against the present moment and stays until this runs again; a
    // visible row doesn't change as it ages.
    dateLabel_->setText(chatViewModel_ && chatViewModel_->date ? timeTextForDate(*chatViewModel_->date, isIncoming_, Date::now())
                                                               : std::string());
    setNeedsLayout();
}

void ChatRoomMessageCell::updateUploadedImage() {
    // Set before the request: if the reference answers at once, a later call would put the loading
    // state over the result.
    setImageState(kChatImageStatePreviewLoading);
    auto row = chatViewModel_;
    if (!row || !row->previewImageRef) return;
    std::weak_ptr<View> weakSelf = weak_from_this();
    std::weak_ptr<ChatRoomMessageViewModel> weakRow = row;
    // A reference that answers after the cell moved on to another row is ignored.
    auto stillShowing = [weakSelf, weakRow]() -> std::shared_ptr<ChatRoomMessageCell> {
        // The weak pointer is to the View base, hence the cast back; it gives null once the cell
        // is gone.
        auto cell = std::static_pointer_cast<ChatRoomMessageCell>(weakSelf.lock());
        auto shownRow = weakRow.lock();
        return cell && shownRow && cell->chatViewModel_ == shownRow ? cell : nullptr;
    };
    row->previewImageRef->imageWithSuccessBlock(
        [stillShowing](const std::optional<Image>& image) {
            if (auto cell = stillShowing()) {
                cell->cellImageView_->setBackgroundColor(std::nullopt);
                cell->cellImageView_->setImage(image);
                cell->setImageState(kChatImageStatePreviewShown);
            }
        },
        [stillShowing](const Error&) {
            if (auto cell = stillShowing()) cell->setImageState(kChatImageStatePreviewFailed);
        });
}

void ChatRoomMessageCell::updateUploadingImage() {
    // Needs an upload row, which updateViewToNewModel makes sure of before it calls; the pointer
    // isn't checked here.
    auto row = outgoingRow();
    cellImageView_->setImage(row->outgoingImage());
    // A finished upload needs only its picture, so no callbacks are set for it.
    if (row->isUploaded()) {
        setImageState(kChatImageStateUploaded);
        return;
    }
    setImageState(kChatImageStateUploading);

    std::weak_ptr<View> weakSelf = weak_from_this();
    std::weak_ptr<ChatRoomOutgoingMessageViewModel> weakRow = row;
    // The cell still shows a row equal to this upload's row.
    auto showingRow = [weakSelf, weakRow]()
        -> std::pair<std::shared_ptr<ChatRoomMessageCell>, std::shared_ptr<ChatRoomOutgoingMessageViewModel>> {
        auto cell = std::static_pointer_cast<ChatRoomMessageCell>(weakSelf.lock());
        auto upload = weakRow.lock();
        if (!cell || !upload || !cell->chatViewModel_ || !cell->chatViewModel_->isEqual(*upload)) return {};
        return {cell, upload};
    };
    // The uploading state has just wiped the progress, so the counts kept in the row are put back.
    // This runs as a separate main-queue operation, because setProgress may force a layout and the
    // row is still being filled in here.
    OperationQueue::mainQueue().addOperation([showingRow] {
        auto [cell, upload] = showingRow();
        if (!cell) return;
        // Negative counts are raised to 0 before the cast, which would turn -1 into a huge
        // unsigned number. Unknown counts become 0 as well.
        cell->setProgress(static_cast<std::uint64_t>(std::max<std::int64_t>(0, upload->loadedBytes().value_or(0))),
                          static_cast<std::uint64_t>(std::max<std::int64_t>(0, upload->totalBytes().value_or(0))));
    });
    row->setProgressBlock([showingRow](std::int64_t loaded, std::int64_t total) {
        chatOnMain([showingRow, loaded, total] {
            auto [cell, upload] = showingRow();
            if (!cell) return;
            cell->setProgress(static_cast<std::uint64_t>(std::max<std::int64_t>(0, loaded)),
                              static_cast<std::uint64_t>(std::max<std::int64_t>(0, total)));
            // Kept in the row so that a cell given this row later can start from these counts.
            // They are stored only while a cell shows the row.
            upload->setLoadedBytes(loaded);
            upload->setTotalBytes(total);
        });
    });
    row->setUploadCompletedBlock([showingRow](const std::optional<std::string>&) {
        chatOnMain([showingRow] {
            auto [cell, upload] = showingRow();
            if (!cell) return;
            cell->setOutgoingImageUploaded();
            // The counts have no use after the upload, and clearing them leaves no old progress in
            // the row.
            upload->setLoadedBytes(std::nullopt);
            upload->setTotalBytes(std::nullopt);
        });
    });
}

void ChatRoomMessageCell::setProgress(std::uint64_t loadedBytes, std::uint64_t totalBytes) {
    // No file size means the first report since setImageState entered the uploading state, and
    // only that one widens the view.
    if (!progressView_->fileSize()) {
        // A layout still pending is not part of the widening.
        layoutIfNeeded();
        ViewAnimation::animate(0.2, [this] {
            Rect frame = progressView_->frame();
            frame.size = Size(90, 60);
            progressView_->setFrame(frame);
            // The new frame keeps its origin, so the view would grow to one side. Laying out
            // inside the animation moves its centre back to the photo's centre as part of the same
            // movement.
            setNeedsLayout();
            layoutIfNeeded();
        });
    }
    const double total = static_cast<double>(totalBytes);
    if (progressView_->fileSize() != total) progressView_->setFileSize(total);
    // A total of 0 would mean a division by zero, so it shows as no progress; 30 of 120 bytes
    // gives 0.25.
    progressView_->setProgress(totalBytes == 0 ? 0.0 : static_cast<double>(loadedBytes) / total);
}

void ChatRoomMessageCell::setOutgoingImageUploaded() {
    setImageState(kChatImageStateUploaded);
}

void ChatRoomMessageCell::setImageState(std::uint64_t state) {
    imageState_ = state;
    const bool uploading = state == kChatImageStateUploading;
    progressView_->setHidden(!uploading);
    // Clearing the file size is also what lets the next setProgress see itself as the first one.
    if (uploading) {
        progressView_->setProgress(std::nullopt);
        progressView_->setFileSize(std::nullopt);
    }
    if (progressView_->uploading() != uploading) progressView_->setUploading(uploading);
    if (state == kChatImageStatePreviewFailed || state == kChatImageStatePreviewLoading) {
        activityView_->setHidden(false);
        activityView_->startAnimating();
    } else if (activityView_->isAnimating()) {
        activityView_->stopAnimating();
        activityView_->setHidden(true);
    }
}

// The block gets the row shown at that moment, which is null when the cell holds no message row.
// The author and "show more" blocks work alike.
void ChatRoomMessageCell::abuse() {
    if (abuseTapBlock_) abuseTapBlock_(chatViewModel_);
}

void ChatRoomMessageCell::didPressOnAuthor() {
    if (onAuthorTapBlock_) onAuthorTapBlock_(chatViewModel_);
}

void ChatRoomMessageCell::showMore() {
    if (showMoreTapBlock_) showMoreTapBlock_(chatViewModel_);
}

void ChatRoomMessageCell::imageSelected() {
    // Posted in whatever image state the cell is, loading and failed included, with the cell as
    // the object.
    NotificationCenter::defaultCenter().post(kChatRoomCellImageSelectedNotification,
                                             std::static_pointer_cast<ChatRoomMessageCell>(sharedFromThis()));
}

void ChatRoomMessageCell::touchesBegan(const TouchSet& touches, const Event* event) {
    // The menu is shared, so this cell's item is put in at each touch, before the base class
    // handles the touch.
    EditMenu::shared().setMenuItems(
        {EditMenuItem{YQLocalizedString::stringForKey(kChatReportAbuseKey), std::string(kAbuseAction)}});
    ChatRoomCell::touchesBegan(touches, event);
}

void ChatRoomMessageCell::performAction(std::string_view action) {
    if (action == kAbuseAction) abuse();
}

void ChatRoomMessageCell::prepareForReuse() {
    ChatRoomCell::prepareForReuse();
    // The row itself stays set, so the next setViewModel cancels the same reference once more.
    cancelPreviewLoading();
}

// --- Measuring and layout ---------------------------------------------------------------------------

Size ChatRoomMessageCell::nickSizeThatFits(double availableWidth) const {
    // Without a name the line still has to hold the time, so it takes the time label's height and
    // no width.
    if (nicknameLabel_->text().empty()) {
        return Size(0, std::ceil(dateLabel_->sizeThatFits(Size(kChatUnlimited, kChatUnlimited)).height));
    }
    const Size fitting = nicknameLabel_->sizeThatFits(Size(availableWidth, kChatUnlimited));
    // The 4 extra points become the gap before the time, which layoutSubviewsWithWidth places
    // right at the end of this width.
    const double width = std::ceil(static_cast<float>(fitting.width)) + 4;
    // Leaves 70 points for the time: of 224 available a name gets at most 154, and one that fits
    // in 99.2 gets 104.
    return Size(std::min(width, availableWidth - 70), std::ceil(fitting.height));
}

Size ChatRoomMessageCell::messageOrImageSizeThatFits(double availableWidth) const {
    // The text's used size (the platform text view would answer the whole width): the bubble
    // shrinks to a short message. The text view has no insets or padding.
    const AttributedString& text = messageView_->attributedText();
    // An empty text still takes the height of one line, so the bubble doesn't collapse.
    Size size = text.empty() ? Size(0, messageAttributes_.effectiveFont().lineHeight())
                             : measureText(text, Size(availableWidth, kUnlimitedTextExtent)).size;
    if (isShowingImage_) {
        if (chatViewModel_ && chatViewModel_->imageWidth && chatViewModel_->imageHeight) {
            double width = *chatViewModel_->imageWidth;
            double height = *chatViewModel_->imageHeight;
            // The width is limited first, then the height. Shrinking for the height only makes the
            // photo narrower, so the first limit still holds. With 224 available, 800 by 600
            // becomes 224 by 168; 400 by 2000 becomes 224 by 1120, then 89.6 by 448.
            if (width > availableWidth && width > 0) {
                height = height * availableWidth / width;
                width = availableWidth;
            }
            const double maxHeight = 2 * availableWidth;
            if (height > maxHeight && height > 0) {
                width = width * maxHeight / height;
                height = maxHeight;
            }
            size = Size(width, height);
        }
        // Raises 89.6 by 448 to 100 by 448; the image view fits the picture inside without
        // distorting it. A photo of unknown size starts from the text's size, so with no text it
        // gets 100 by 100.
        size = Size(std::max(size.width, kChatPhotoMinSide), std::max(size.height, kChatPhotoMinSide));
    }
    return chatCeilSize(size);
}

Size ChatRoomMessageCell::sizeThatFits(Size size) const {
    const double available = kChatBubbleContentShare * size.width;
    const Size nick = nickSizeThatFits(available);
    const Size body = messageOrImageSizeThatFits(available);
    // Must agree with layoutSubviewsWithWidth: the bubble adds 25 to name and body, and the margin
    // comes above and below it. Incoming that is 25 + 2 + 2 = 29, outgoing 25 + 10 + 10 = 45. A
    // name of 17 over a text of 20 thus gives 66 or 82.
    return Size(std::max(nick.width, body.width), nick.height + body.height + (isIncoming_ ? 24 : 40) + 5);
}

void ChatRoomMessageCell::layoutSubviews() {
    ChatRoomCell::layoutSubviews();
    layoutSubviewsWithWidth(bounds().size.width);
}

void ChatRoomMessageCell::layoutSubviewsWithWidth(double width) {
    nicknameLabel_->sizeToFit();
    const double available = kChatBubbleContentShare * width;
    const Size nick = nickSizeThatFits(available);
    const Size body = messageOrImageSizeThatFits(available);
    const Size date = chatCeilSize(dateLabel_->sizeThatFits(Size(kChatUnlimited, kChatUnlimited)));

    const double margin = isIncoming_ ? 2 : 10;
    // The wider of the name line and the body sets the width: name 104, time 30 and body 60 give
    // 139, and a bubble 169 wide.
    const double content = std::max(nick.width + date.width + 5, body.width);

    // An outgoing bubble is placed from the right edge: in a width of 320, one 169 wide starts at
    // 320 - 169 - 10 = 141.
    double bubbleX = width - (content + 30) - margin;
    if (isIncoming_) {
        // The avatar stands at the bottom of the cell, level with the bubble's lower edge, so it
        // depends on the cell's real height and not on the width passed in.
        const Rect avatar(5, bounds().size.height - kChatAvatarSide - margin, kChatAvatarSide, kChatAvatarSide);
        avatarView_->setFrame(avatar);
        bubbleX = avatar.origin.x + avatar.size.width + margin;
    }
    // The 25 is made up of 10 above the name, 5 between name and body and 10 below the body.
    const Rect bubble(bubbleX, margin, content + 30, nick.height + body.height + 25);
    bgImageView_->setFrame(bubble);

    const Rect name(bubble.origin.x + 10 + (isIncoming_ ? 5 : 0), margin + 10, nick.width, nick.height);
    nicknameLabel_->setFrame(name);
    dateLabel_->setFrame(Rect(name.origin.x + name.size.width, name.origin.y + (name.size.height - date.height) / 2,
                              date.width, date.height));
    const double nameBottom = name.origin.y + name.size.height;
    messageView_->setFrame(Rect(name.origin.x, nameBottom + 5, body.width, body.height + 2));
    const Rect photo(name.origin.x + 1, nameBottom + 7, body.width, body.height);
    cellImageView_->setFrame(photo);

    const Point photoCenter(photo.origin.x + photo.size.width / 2, photo.origin.y + photo.size.height / 2);
    activityView_->sizeToFit();
    // Comes after sizeToFit, so that the final size is the one centred on the photo.
    activityView_->setCenter(photoCenter);
    progressView_->setCenter(photoCenter);
    progressView_->setNeedsDisplay();
}

// --- A long text ----------------------------------------------------------------------------------------

std::size_t ChatRoomMessageCell::shownTextEnd(const std::string& text, std::size_t characters) {
    // Where character number `characters` starts (UTF-8 lead bytes counted).
    std::size_t end = 0;
    for (std::size_t count = 0; end < text.size(); ++end) {
        // Continuation bytes are passed over without counting, so the cut falls on a lead byte and
        // never inside a character. For "a", a two-byte letter and "b", two characters end at byte
        // 3. A shorter text runs to its end.
        if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
        if (count == characters) break;
        ++count;
    }
    // When only blanks would be left out the whole text is shown, so "show more" doesn't appear
    // with nothing behind it.
    if (std::find_if_not(text.begin() + static_cast<std::ptrdiff_t>(end), text.end(), chatIsBlank) == text.end())
        return text.size();
    // A word is not cut where a blank ends the last tenth.
    const std::size_t blank = text.find_last_of(" \n\t\r", end);
    // With the cut at byte 200 a blank at 185 moves it there, while one at 150 is too far back and
    // the word is cut at 200. The search includes the cut itself, so a cut right before a blank
    // stays.
    if (blank != std::string::npos && blank >= end - end / 10) end = blank;
    while (end > 0 && chatIsBlank(text[end - 1])) --end;
    return end;
}

// --- Links ---------------------------------------------------------------------------------------------

std::vector<ChatTextLink> ChatRoomMessageCell::detectLinks(const std::string& text) {
    static const std::u16string prefixes[] = {u"https://", u"http://", u"www."};
    static const std::u16string trailing = u".,;:!?)]}'\"";
    const std::u16string utf16 = text::toUtf16(text);
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r'; };
    std::vector<ChatTextLink> links;
    std::size_t i = 0;
    while (i < utf16.size()) {
        // A prefix counts only at the start of a word or after an opening bracket, not in the
        // middle of other letters.
        const bool wordStart = i == 0 || isBlank(utf16[i - 1]) || utf16[i - 1] == u'(';
        const std::u16string* prefix = nullptr;
        if (wordStart) {
            for (const auto& p : prefixes) {
                // The strict comparison asks for at least one unit after the prefix. Only the
                // text's letters are lowered, since the prefixes are already in lower case.
                if (utf16.size() - i > p.size() && std::equal(p.begin(), p.end(), utf16.begin() + i, [](char16_t a, char16_t b) {
                        return a == (b >= u'A' && b <= u'Z' ? b - u'A' + u'a' : b);
                    })) {
                    prefix = &p;
                    break;
                }
            }
        }
        if (!prefix) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < utf16.size() && !isBlank(utf16[end])) ++end;
        while (end > i + prefix->size() && trailing.find(utf16[end - 1]) != std::u16string::npos) --end;
        if (end > i + prefix->size()) {
            std::string url = text::fromUtf16(std::u16string_view(utf16).substr(i, end - i));
            // Only the address to open gets the scheme; the range still covers the text as
            // written.
            if (*prefix == u"www.") url = "https://" + url;
            links.push_back({TextRange{i, end - i}, std::move(url)});
        }
        // Goes on right behind the link, so its inside isn't searched again; dropped marks are
        // looked at as plain text.
        i = std::max(end, i + 1);
    }
    return links;
}

bool ChatRoomMessageCell::openLinkAtPoint(Point point) {
    if (links_.empty() && !showMoreRange_) return false;
    // The point has to be in the text view's coordinates, as the tap handler passes it. The answer
    // is compared with ranges in the same attributed text.
    const std::size_t position =
        positionForPoint(messageView_->attributedText(), messageView_->bounds().size, TextLayoutOptions{}, point);
    if (showMoreRange_ && position >= showMoreRange_->location && position <= showMoreRange_->end()) {
        showMore();
        return true;
    }
    for (const ChatTextLink& link : links_) {
        // The nearest caret position: inside the link, or at either of its ends.
        if (position >= link.range.location && position <= link.range.end()) {
            Application::shared().openExternalURL(link.url);
            return true;
        }
    }
    return false;
}

// --- Time label ---------------------------------------------------------------------------------------

std::string ChatRoomMessageCell::timeTextForDate(Date date, bool incoming, Date now) {
    // Own messages less than 24 hours old show the time alone, even if sent yesterday: 23 hours
    // gives the time, exactly 24 the date too. Incoming ones get both at whatever age. A date
    // ahead of now has a negative age and counts as recent.
    const bool timeOnly = !incoming && now.timeIntervalSince(date) < kChatOwnTimeOnlyAge;
    return timeOnly ? klvLocalTimeText(date) : klvLocalDateAndTimeText(date);
}

}  // namespace kelvra

/*
 * Runs the chat room screen: a table of rows, an input bar that follows the keyboard, a title, a
 * drop-down menu and an error banner. Rows arrive through setViewModels and are kept in messages_,
 * from which the table's data source reads; what the user does goes out to presenter_. viewDidLoad
 * builds the fixed views, and viewWillLayoutSubviews then places them by hand from the bounds, the
 * navigation bar and keyboardRect_. shouldScrollToBottom_ and isDragging_ link scrolling to
 * updates: a drag by the user decides whether new rows pull the table to its end. Blocks given to
 * controls, timers and notices hold the screen weakly.
 */
#include "app/chat/room/chat_room_view.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/chat/room/views/chat_nickname_input_view.h"
#include "app/chat/room/views/chat_title_view.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/new_button.h"
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"
#include "app/ui_foundation/small_views/yq_dropdown_menu.h"
#include "app/ui_foundation/ztm_view_controller.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/foundation/timer.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/edit_menu.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/growing_input_bar.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/text_input.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

constexpr std::uint32_t kChatMenuItemHex = 0x354757;

// Without a session, or without a nickname in it, this is empty, and an empty name makes sending
// and adding a photo ask for a nickname first.
std::string sessionChatName() {
    auto session = YQSession::session();
    return session ? session->chatNickname().value_or("") : std::string();
}

// How much of a long text each row shows stays when the rows are made again (a new message, a
// page of history).
void keepShownTextLengths(const ChatViewModels& from, const ChatViewModels& to) {
    // Lengths are keyed by eventID because the new list may hold fresh row objects for the same
    // messages. Rows at or below the first step are left out, and of several rows with one eventID
    // the first one's length is kept.
    std::unordered_map<std::string, std::size_t> shown;
    for (const auto& row : from) {
        const auto message = std::dynamic_pointer_cast<ChatRoomMessageViewModel>(row);
        if (message && message->shownTextLength > kChatMessageShownTextStep) shown.emplace(message->eventID, message->shownTextLength);
    }
    if (shown.empty()) return;
    for (const auto& row : to) {
        const auto message = std::dynamic_pointer_cast<ChatRoomMessageViewModel>(row);
        const auto it = message ? shown.find(message->eventID) : shown.end();
        // Taking the larger value means a row that already shows more is not shortened, and a row
        // object present in both lists is left as it is.
        if (it != shown.end()) message->shownTextLength = std::max(message->shownTextLength, it->second);
    }
}

}  // namespace

// The name source is stored as a function and called at each send or photo request, so a nickname
// entered in the meantime counts without this screen being told.
ChatRoomView::ChatRoomView() : chatNameSource_(sessionChatName) {}

// The observers were added under this object's address, so they have to go before the address can
// belong to something else.
ChatRoomView::~ChatRoomView() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (typingTimer_) typingTimer_->invalidate();
}

// The light colour theme in force, or none in the other themes.
std::shared_ptr<const KLVColorTheme> ChatRoomView::lightColorTheme() {
    auto theme = colorTheme();
    return theme && theme->type == KLVColorThemeType::Light ? theme : nullptr;
}

// Needs a shared_ptr that already owns the screen: shared_from_this() throws in the constructor
// and in the destructor, so the set-up that hands out weak references is done in viewDidLoad.
std::shared_ptr<ChatRoomView> ChatRoomView::self() {
    return std::static_pointer_cast<ChatRoomView>(shared_from_this());
}

// ---- Loading and appearing

void ChatRoomView::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::fromHex(0xF5F5F5));
    if (bgGradientLayer()) bgGradientLayer()->setHidden(true);  // the plain colour shows, not the gradient
    keyboardRect_ = Rect();
    // The order of these calls is also the stacking order: the input bar is added after the table,
    // and the error banner, added last, covers them both.
    setupTitleview();
    setupNavBar();
    setupTableView();
    setupTextComposer();

    // The notification centre keeps these blocks, so they capture a weak pointer; a strong one
    // would keep the screen alive and its destructor, which removes the observers, would not run.
    std::weak_ptr<ChatRoomView> weak = self();
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, KeyboardNotification::WillChangeFrame, [weak](const Notification& n) {
        if (auto s = weak.lock()) s->keyboardWillChangeFrame(n);
    });
    center.addObserver(this, kChatRoomCellImageSelectedNotification, [weak](const Notification& n) {
        if (auto s = weak.lock()) s->chatImageSelected(n);
    });
    center.addObserver(this, TextViewNotification::DidChange, [weak](const Notification& n) {
        auto s = weak.lock();
        // The change notice is observed for every text view, so the sender is compared with this
        // screen's own field. Without that, typing in another view would be reported here as
        // typing in the room.
        if (s && s->textInputView_ && n.sender == s->textInputView_->textViewPtr().get()) s->textDidUpdate(true);
    });

    // The table and the input bar exist by now, so the presenter may hand over rows from inside
    // this call.
    if (presenter_) presenter_->viewDidLoad();
    // Until the user drags away from the end, later batches of rows scroll the table to the newest
    // one.
    shouldScrollToBottom_ = true;
    setupChatDownButton();
    p_setupGlobalErrorView();
}

void ChatRoomView::viewWillAppear(bool animated) {
    KLVBaseViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) {
        // The bar is opaque while this screen shows, and viewWillDisappear turns it translucent
        // again for the next one. The 1 x 1 image is a plain colour stretched over the bar; a
        // theme that is not light, or that lacks the colour, gets the fixed dark one.
        nav->navigationBar().setTranslucent(false);
        const auto light = lightColorTheme();
        const Color bar = light ? colorOf(light->mainBgColor).value_or(Color::fromHex(0x27465A)) : Color::fromHex(0x27465A);
        nav->navigationBar().setBackgroundImage(imageWithColor(bar, Size(1, 1)));
    }
}

void ChatRoomView::viewDidAppear(bool animated) {
    KLVBaseViewController::viewDidAppear(animated);
    // A screen without a room ID publishes nothing; viewWillDisappear clears the ID in either
    // case.
    if (!roomID_.empty()) ZTMViewController::setCurrentViewControllerID(roomID_);
}

void ChatRoomView::viewWillDisappear(bool animated) {
    KLVBaseViewController::viewWillDisappear(animated);
    if (auto* nav = navigationController()) nav->navigationBar().setTranslucent(true);
    ZTMViewController::setCurrentViewControllerID(std::nullopt);
}

void ChatRoomView::setupTitleview() {
    // setChatName calls this again once the view is loaded, so an existing title view is reused
    // and not replaced.
    if (!titleView_) titleView_ = View::create<ChatTitleView>();
    titleView_->setInterlineSpacing(1);
    titleView_->setFirstLineText(chatName_);
    if (const auto light = lightColorTheme()) {
        titleView_->setFirstLineText(text::uppercase(chatName_));
        if (auto font = ztmMediumFontOfSize(14)) titleView_->firstLineLabel().setFont(*font);
        if (const auto tint = colorOf(light->mainTintColor)) {
            titleView_->firstLineLabel().setTextColor(*tint);
            titleView_->secondLineLabel().setTextColor(*tint);
        }
    }
    // The fitting size depends on the text and the font set above, so this comes after both.
    titleView_->sizeToFit();
    navigationItem().setTitleView(titleView_);
}

void ChatRoomView::setupNavBar() {
    rightBarButton_ = View::create<KLVNewButton>();
    rightBarButton_->setFrame(Rect(0, 0, 35, 35));
    rightBarButton_->setHitSlop(EdgeInsets(10, 10, 10, 10));
    const auto light = lightColorTheme();
    const Color tint = light ? colorOf(light->mainTintColor).value_or(Color::whiteColor()) : Color::whiteColor();
    rightBarButton_->setTintColor(tint);
    rightBarButton_->setImage(imageNamed("iconDropdownMenu", makeColor(tint)), ControlState::Normal);
    std::weak_ptr<ChatRoomView> weak = self();
    rightBarButton_->addAction([weak](Control&, unsigned) { if (auto s = weak.lock()) s->didDropdownMenuButtonPressed(); },
                               ControlEvent::TouchUpInside);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(rightBarButton_));
}

void ChatRoomView::setupTableView() {
    tableInsets_ = EdgeInsets(10, 0, 10, 0);
    tableView_ = View::create<TableView>();
    auto me = self();
    // These pointers share the screen's ownership count but point at its data source and delegate
    // bases. A new shared_ptr made from the raw pointer would have a count of its own and delete
    // the screen a second time.
    tableView_->setDataSource(std::shared_ptr<TableViewDataSource>(me, static_cast<TableViewDataSource*>(this)));
    tableView_->setDelegate(std::shared_ptr<TableViewDelegate>(me, static_cast<TableViewDelegate*>(this)));
    const auto light = lightColorTheme();
    tableView_->setBackgroundColor(light ? colorOf(light->additionalSubstrateColor2).value_or(Color::fromHex(0xEDF0F1))
                                         : Color::fromHex(0xEDF0F1));
    tableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    tableView_->registerClass<ChatRoomMessageCell>(ChatRoomMessageCell::kReuseIdentifier);
    tableView_->registerClass<ChatRoomUserEntranceStateCell>(ChatRoomUserEntranceStateCell::kReuseIdentifier);
    tableView_->setContentInset(tableInsets_);
    // viewWillLayoutSubviews already keeps the table clear of the navigation bar and the bottom
    // safe area; automatic insets would count those distances again.
    tableView_->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    std::weak_ptr<ChatRoomView> weak = me;
    tableView_->addGestureRecognizer(std::make_shared<LongPressGestureRecognizer>([weak](GestureRecognizer& press) {
        auto s = weak.lock();
        // The recognizer reports several states during one press. Acting on the first alone opens
        // the menu once, not again when the finger moves or lifts.
        if (!s || press.state() != GestureRecognizerState::Began) return;
        const Point at = press.locationInView(s->tableView_.get());
        if (const auto path = s->tableView_->indexPathForRowAtPoint(at)) s->showEditMenuForRowAtIndexPath(*path);
    }));
    view()->addSubview(tableView_);
}

void ChatRoomView::setupTextComposer() {
    textInputView_ = View::create<GrowingInputBar>();
    textInputView_->setFrame(Rect(0, 150, view()->bounds().width(), 40));
    std::weak_ptr<ChatRoomView> weak = self();
    // Builds a button handler from a member function, so the three buttons below share one weak
    // capture and one check that the screen still exists.
    const auto on = [weak](void (ChatRoomView::*method)()) {
        return [weak, method](Control&, unsigned) {
            if (auto s = weak.lock()) ((*s).*method)();
        };
    };
    const Color tint = Color::blackColor().withAlpha(0.65);
    textInputView_->leftButton().setImage(imageNamed("addPhotoIcon", makeColor(tint)), ControlState::Normal);
    textInputView_->leftButton().setTintColor(tint);
    textInputView_->leftButton().addAction(on(&ChatRoomView::didSelectChatSheet), ControlEvent::TouchUpInside);
    textInputView_->rightButton().addAction(on(&ChatRoomView::didCommitTextEditing), ControlEvent::TouchUpInside);
    textInputView_->reportButton().addAction(on(&ChatRoomView::didPressOnReportButton), ControlEvent::TouchUpInside);
    textInputView_->sizeToFit();
    view()->addSubview(textInputView_);
    textInputView_->textView().setDelegate(std::shared_ptr<TextViewDelegate>(self(), static_cast<TextViewDelegate*>(this)));
}

void ChatRoomView::setupChatDownButton() {
    chatDownButton_ = Button::withType(Button::Type::Custom);
    if (auto theme = KLVAppTheme::defaultTheme()) chatDownButton_->layer().setCornerRadius(theme->contentCornerRadius());
    chatDownButton_->setClipsToBounds(true);
    const Color tint = Color::fromHex(0x294658);
    chatDownButton_->setImage(imageNamed("icon_chat_down", makeColor(tint)), ControlState::Normal);
    chatDownButton_->setTintColor(tint);
    chatDownButton_->setBackgroundImage(imageWithColor(Color::whiteColor(), Size(1, 1)), ControlState::Normal);
    chatDownButton_->setBackgroundImage(imageWithColor(Color::whiteColor(), Size(1, 1)), ControlState::Highlighted);
    chatDownButton_->setImageEdgeInsets(EdgeInsets(8, 8, 8, 8));
    // It starts transparent and fades in once a drag by the user has left the end of the rows.
    chatDownButton_->setAlpha(0);
    std::weak_ptr<ChatRoomView> weak = self();
    chatDownButton_->addAction([weak](Control&, unsigned) { if (auto s = weak.lock()) s->didTapChatDownButton(); },
                               ControlEvent::TouchUpInside);
    view()->addSubview(chatDownButton_);
}

void ChatRoomView::p_setupGlobalErrorView() {
    globalErrorView_ = View::create<KLVInfoBannerCell>();
    globalErrorView_->setHidden(true);
    view()->addSubview(globalErrorView_);
}

// ---- Layout

void ChatRoomView::viewWillLayoutSubviews() {
    KLVBaseViewController::viewWillLayoutSubviews();
    const Rect bounds = view()->bounds();
    const double W = bounds.width(), H = bounds.height();
    const double K = keyboardRect_.height();
    double N = 0;
    // N is the lower edge of the navigation bar, the top of the room's content; it stays 0 when
    // there is no bar or the bar is hidden.
    if (auto* nav = navigationController(); nav && !nav->isNavigationBarHidden()) N = nav->navigationBar().frame().maxY();
    if (dropdownMenu_) dropdownMenu_->setFrame(Rect(0, N, W, dropdownMenu_->bounds().height()));

    const EdgeInsets safe = view()->safeAreaInsets();
    // The bottom safe area counts only while the keyboard is closed, because an open keyboard
    // already covers it. The side insets count only in landscape: a view 800 x 400 with 44 on
    // either side leaves 712 for the bar and the table.
    const double B = K == 0 ? safe.bottom : 0;
    const bool landscape = W > H;
    const double L = landscape ? safe.left : 0, R = landscape ? safe.right : 0;

    if (textInputView_) {
        const double barHeight = textInputView_->appropriateHeight() + 1;
        // With a height of 800 and a bar of 41, an open keyboard of 300 puts the bar at 800 - 41 -
        // 300 = 459. With the keyboard closed and a bottom safe area of 34 it sits at 725.
        textInputView_->setFrame(Rect(L, H - barHeight - K - (K == 0 ? B : 0), W - R - L, barHeight));
    }
    if (tableView_) {
        const double oldHeight = tableView_->bounds().height();
        const double oldWidth = tableView_->bounds().width();
        // The content position at the table's lower edge is taken before the frame changes, so
        // that the same content can be put back at that edge when the keyboard opens or closes.
        double end = tableView_->contentOffset().y + oldHeight;
        const double barHeight = textInputView_ ? textInputView_->frame().height() : 0;
        // This needs the bar's new frame from above. With N = 88, a height of 800, a bar of 41 and
        // a keyboard of 300, the table is 800 - 88 - 41 - 300 = 371 high and ends at 459, where
        // the bar begins.
        tableView_->setFrame(Rect(bounds.minX() + L, bounds.minY() + N, W - (L + R), H - (N + B) - barHeight - K));
        // Row heights belong to a width: a new width measures again (or reads the rows' caches).
        if (tableView_->bounds().width() != oldWidth) tableView_->reloadData();
        tableView_->layoutIfNeeded();
        const double newHeight = tableView_->bounds().height();
        const EdgeInsets inset = tableView_->contentInset();
        const double contentHeight = tableView_->contentSize().height;
        // An end of 0 means there was neither height nor offset to keep, as before the first
        // layout; the end of the content is used instead, so the room opens on its newest rows.
        if (end == 0) end = contentHeight + inset.bottom;
        // A table that shrinks from 637 to 371 at offset 1000 had its lower edge at 1637 and moves
        // to offset 1266. The two limits keep the result between the top inset and the last
        // scrollable position.
        double offset = std::max(end - newHeight, -inset.top);
        offset = std::min(offset, contentHeight - newHeight + inset.bottom);
        // Content that fits in the table keeps its offset; the upper limit could otherwise push
        // short content down from the top.
        if (contentHeight > newHeight) tableView_->setContentOffset(Point(0, offset));
    }
    if (chatDownButton_ && tableView_)
        chatDownButton_->setFrame(Rect(W - kChatDownButtonSide - kChatDownButtonMargin - R,
                                       tableView_->frame().maxY() - kChatDownButtonSide - kChatDownButtonMargin - B,
                                       kChatDownButtonSide, kChatDownButtonSide));
    if (globalErrorView_) globalErrorView_->setFrame(bounds);
}

void ChatRoomView::layoutForKeyboard() {
    view()->setNeedsLayout();
    // Called directly so that the frames change inside the animation block of
    // keyboardWillChangeFrame. Marking the view alone would leave the change to a later layout
    // pass, outside the animation.
    viewWillLayoutSubviews();
}

void ChatRoomView::keyboardWillChangeFrame(const Notification& notification) {
    // A notice without an end frame gives an empty rectangle, which the layout treats as a closed
    // keyboard.
    keyboardRect_ = keyboardFrameFromUserInfo(notification.userInfo, KeyboardNotification::FrameEndKey).value_or(Rect());
    const Rect frame = view()->window() ? view()->convertRectToView(view()->bounds(), nullptr) : view()->frame();
    // A closing keyboard still has its height but lies below the view. With the view's lower edge
    // at 800, a keyboard whose top is at 800 counts as 0 high, and one whose top is at 500 keeps
    // its height.
    if (keyboardRect_.minY() >= frame.maxY()) keyboardRect_.size.height = 0;
    // Used when the notice carries no numeric duration.
    double duration = 0.25;
    if (const auto it = notification.userInfo.find(KeyboardNotification::AnimationDurationKey);
        notification.userInfo.is_object() && it != notification.userInfo.end() && it->is_number())
        duration = static_cast<float>(it->get<double>());
    std::weak_ptr<ChatRoomView> weak = self();
    ViewAnimation::animate(duration, [weak] { if (auto s = weak.lock()) s->layoutForKeyboard(); });
}

// ---- Rows

void ChatRoomView::setViewModels(const ChatViewModels& viewModels) {
    const bool hadRows = !messages_.empty();
    // Has to run while messages_ still holds the old rows, and before a reload measures the new
    // ones at the wrong length.
    keepShownTextLengths(messages_, viewModels);
    messages_ = viewModels;
    // Rows that come before the view is loaded are just stored; the table reads them from
    // messages_ once it exists.
    if (!tableView_) return;
    if (!hadRows) {
        tableView_->reloadData();
        // The first rows appear at their end without a visible scroll from the top.
        scrollTableToBottomAnimated(false);
        return;
    }
    tableView_->layoutIfNeeded();  // the content size of the rows on screen
    const double contentHeight = tableView_->contentSize().height;
    const double offset = tableView_->contentOffset().y;
    // kNearEndDistance lets a table that is almost at its end count as being there, so a small gap
    // does not stop it from following new messages.
    const bool atEnd = tableView_->bounds().height() + offset >= contentHeight - kNearEndDistance;
    if (shouldScrollToBottom_ || atEnd) {
        tableView_->reloadData();
        scrollTableToBottomAnimated(true);
        return;
    }
    tableView_->reloadData();
    tableView_->layoutIfNeeded();
    // Keeps the distance to the end of the content, so a page of history added on top does not
    // move the rows in view. With 2000 of content at offset 300, growth to 3000 gives 3000 - (2000
    // - 300) = 1300.
    tableView_->setContentOffset(Point(0, tableView_->contentSize().height - (contentHeight - offset)), false);
}

void ChatRoomView::scrollTableToBottomAnimated(bool animated) {
    // Before the first layout the table has no size; the layout then anchors the end in view.
    if (!tableView_ || messages_.empty() || tableView_->bounds().height() <= 0) return;
    // The last row's bottom at the table's bottom, also for a row taller than the table (a long
    // message ends with its "show more" link).
    const Rect last = tableView_->rectForRowAtIndexPath(IndexPath::forItem(static_cast<long>(messages_.size()) - 1, 0));
    // The target is the last row's lowest strip, 1 high: for a row from 1500 to 2300 it starts at
    // 2299. Asking for the entire row would be ambiguous when it is taller than the table.
    tableView_->scrollRectToVisible(Rect(last.minX(), last.maxY() - 1, last.width(), 1), animated);
}

ChatViewModelRef ChatRoomView::viewModelForIndexPath(const IndexPath& indexPath) const {
    const long row = indexPath.item;
    // An index outside the list gives null, and the callers check for it, since an index path can
    // outlive the rows it was made for.
    return row >= 0 && row < static_cast<long>(messages_.size()) ? messages_[static_cast<std::size_t>(row)] : nullptr;
}

long ChatRoomView::numberOfRowsInSection(TableView&, long) { return static_cast<long>(messages_.size()); }

std::shared_ptr<TableViewCell> ChatRoomView::cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    auto row = viewModelForIndexPath(indexPath);
    // The table must get a cell even when the row is gone; this one is returned without a row, and
    // heightForRowAtIndexPath gives it a height of 0.
    if (!row) return tableView.dequeueReusableCell(ChatRoomMessageCell::kReuseIdentifier, indexPath);
    auto cell = tableView.dequeueReusableCell(chatRoomCellReuseIdentifierForRow(*row), indexPath);
    if (auto chatCell = std::dynamic_pointer_cast<ChatRoomCell>(cell)) {
        // A reused cell last served another row, so both the row and the delegate are set on every
        // dequeue.
        chatCell->setViewModel(row);
        bindChatRoomCellDelegate(*chatCell, std::shared_ptr<ChatRoomCellDelegate>(self(), static_cast<ChatRoomCellDelegate*>(this)));
    }
    return cell;
}

std::optional<double> ChatRoomView::heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    auto row = viewModelForIndexPath(indexPath);
    if (!row) return 0.0;
    return sizer_.heightForRow(row, tableView.bounds().width());
}

void ChatRoomView::didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) {
    tableView.deselectRowAtIndexPath(indexPath, false);
    // A tap on a row also closes the keyboard.
    if (textInputView_) textInputView_->endEditing(true);
}

void ChatRoomView::willDisplayCell(TableView&, TableViewCell&, const IndexPath& indexPath) {
    if (presenter_) presenter_->viewWillDisplayCellAtIndex(indexPath);
}

void ChatRoomView::chatRoomCellDidRequestAbuse(const std::shared_ptr<ChatRoomMessageViewModel>& row) {
    if (presenter_) presenter_->chatRoomViewDidTapAbuseOnMessageViewModel(row);
    KLVLogEventOnBothLoggers("chatReportAbuse");
}

void ChatRoomView::chatRoomCellDidTapAuthor(const std::shared_ptr<ChatRoomMessageViewModel>& row) {
    if (presenter_) presenter_->chatRoomViewDidTapOnAuthorInMessageViewModel(row);
}

void ChatRoomView::chatRoomCellDidTapShowMore(const std::shared_ptr<ChatRoomMessageViewModel>& row) {
    // The search compares pointers, so a row object that setViewModels has since replaced is not
    // found and the tap is ignored.
    const auto it = std::find(messages_.begin(), messages_.end(), std::static_pointer_cast<ChatViewModel>(row));
    if (!row || it == messages_.end()) return;
    // The length is capped before the step is added, so a very large value cannot wrap round. The
    // cap is in bytes, which are at least as many as the characters, so it does not shorten what
    // is shown.
    row->shownTextLength = std::min(row->shownTextLength, row->text.size()) + kChatMessageShownTextStep;
    // The cached heights belong to the shorter text; the reload below would otherwise give the
    // longer text too little room.
    row->clearCachedHeights();
    if (tableView_)
        tableView_->reloadRowsAtIndexPaths({IndexPath::forItem(it - messages_.begin(), 0)}, TableViewRowAnimation::None);
}

void ChatRoomView::chatImageSelected(const Notification& notification) {
    auto cell = notification.objectAs<ChatRoomMessageCell>();
    if (!cell || !tableView_ || !presenter_) return;
    // The notice is observed for message cells in general, so a cell that has no index path in
    // this table is ignored.
    const auto path = tableView_->indexPathForCell(*cell);
    if (!path) return;
    if (auto row = std::dynamic_pointer_cast<ChatRoomMessageViewModel>(viewModelForIndexPath(*path)))
        presenter_->chatRoomViewSelectedImageFromModel(row, std::nullopt, Rect());
}

bool ChatRoomView::showEditMenuForRowAtIndexPath(const IndexPath& indexPath) {
    auto row = viewModelForIndexPath(indexPath);
    auto cell = tableView_ ? tableView_->cellForRowAtIndexPath(indexPath) : nullptr;
    // A row that has scrolled out of view may have no cell, and then there is nothing to attach
    // the menu to.
    if (!row || !cell) return false;
    // Held weakly, since setViewModels may drop the row while the menu is open; Copy then does
    // nothing.
    std::weak_ptr<ChatViewModel> weakRow = row;
    // Kept in a member because the menu is handed weak pointers: a local target would be gone when
    // this method returns, and Copy with it.
    copyTarget_ = EditMenuActions::make([](std::string_view action) { return action == EditMenuAction::Copy; },
                                        [weakRow](std::string_view action) {
                                            auto r = weakRow.lock();
                                            if (r && action == EditMenuAction::Copy) copyRow(*r);
                                        });
    std::vector<std::weak_ptr<EditMenuTarget>> targets;
    if (auto menuCell = std::dynamic_pointer_cast<EditMenuTarget>(cell)) targets.push_back(menuCell);
    targets.push_back(copyTarget_);
    return EditMenu::shared().showMenu(*cell, cell->bounds(), std::move(targets));
}

void ChatRoomView::copyRow(const ChatViewModel& row) {
    const auto* message = dynamic_cast<const ChatRoomMessageViewModel*>(&row);
    if (!message) return;
    // A photo message copies its image address, a text message its text.
    Pasteboard::general().setString(message->imageURL.value_or(message->text));
}

// ---- Scrolling

void ChatRoomView::scrollViewWillBeginDragging(ScrollView& scrollView) {
    isDragging_ = true;
    startDraggindPoint_ = scrollView.bounds().origin;
}

void ChatRoomView::scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {
    // isDragging_ covers the coasting after a flick too. A drag that will coast leaves it set, and
    // scrollViewDidEndDecelerating clears it.
    if (!willDecelerate) isDragging_ = false;
}

void ChatRoomView::scrollViewDidEndDecelerating(ScrollView&) { isDragging_ = false; }

void ChatRoomView::scrollViewDidScroll(ScrollView& scrollView) {
    // Scrolls made by the code, such as those in setViewModels and the layout, stop here, so they
    // change neither shouldScrollToBottom_ nor the button.
    if (!isDragging_) return;
    // The menu closes under a finger that has moved far enough from where the drag began; coasting
    // does not close it.
    if (dropdownMenu_ && scrollView.isDragging() && !scrollView.isDecelerating() &&
        std::abs(scrollView.bounds().minY() - startDraggindPoint_.y) > kMenuCloseDragDistance)
        hideDropdownMenu();
    // Unlike the check in setViewModels, this one allows no gap: a table 600 high over 2000 of
    // content is at its end from offset 1400 on.
    const bool atEnd = scrollView.bounds().height() + scrollView.contentOffset().y >= scrollView.contentSize().height;
    shouldScrollToBottom_ = atEnd;
    if (atEnd) hideChatDownButton();
    else showChatDownButton();
}

void ChatRoomView::showChatDownButton() { fadeChatDownButton(1); }
void ChatRoomView::hideChatDownButton() { fadeChatDownButton(0); }

void ChatRoomView::fadeChatDownButton(double alpha) {
    // One fade runs at a time. A request made meanwhile is dropped, not queued; during a drag the
    // next scroll report asks again.
    if (isChatDownButtonAnimating_ || !chatDownButton_) return;
    isChatDownButtonAnimating_ = true;
    std::weak_ptr<ChatRoomView> weak = self();
    auto button = chatDownButton_;
    ViewAnimation::animate(kFadeDuration, [button, alpha] { button->setAlpha(alpha); }, [weak](bool) {
        if (auto s = weak.lock()) s->isChatDownButtonAnimating_ = false;
    });
}

void ChatRoomView::didTapChatDownButton() {
    scrollTableToBottomAnimated(true);
    hideChatDownButton();
}

// ---- Typing and sending

bool ChatRoomView::canPressRightButton() const {
    return textInputView_ && GrowingInputBar::canSend(textInputView_->textViewPtr()->text());
}

void ChatRoomView::textDidUpdate(bool animated) {
    if (!textInputView_) return;
    if (!textInputView_->textViewPtr()->text().empty()) {
        if (presenter_) presenter_->chatRoomViewDidStartEditingMessage();
        // Each change restarts the timer, so it fires kTypingTimeout after the last one and not
        // after the first.
        if (typingTimer_) typingTimer_->invalidate();
        std::weak_ptr<ChatRoomView> weak = self();
        typingTimer_ = Timer::scheduled(kTypingTimeout, false, MainQueue::shared(), [weak] {
            if (auto s = weak.lock()) s->p_didEndTypingByTimer();
        });
    } else if (presenter_) {
        // An emptied field ends typing at once, without waiting for the timer.
        presenter_->chatRoomViewDidEndEditingMessage();
    }
    const bool enabled = canPressRightButton();
    textInputView_->rightButton().setEnabled(enabled);
    textInputView_->editorRightButton().setEnabled(enabled);
    // The new text may need a taller or shorter bar. The layout is marked here and carried out
    // inside the bounce below, which is what animates the change; without animation it waits for
    // the next pass.
    view()->setNeedsLayout();
    if (!animated) return;
    std::weak_ptr<ChatRoomView> weak = self();
    GrowingInputBar::animateWithBounce([weak] {
        auto s = weak.lock();
        if (!s) return;
        s->view()->layoutIfNeeded();
        s->textInputView_->scrollTextViewToCaret();
    });
}

void ChatRoomView::p_didEndTypingByTimer() {
    // The end of typing is also reported when the field is emptied or loses focus, with no check
    // between the three, so the presenter may hear it more than once for one message.
    if (presenter_) presenter_->chatRoomViewDidEndEditingMessage();
}

void ChatRoomView::textViewDidBeginEditing(TextView&) {
    if (presenter_) presenter_->chatRoomViewDidStartEditingMessage();
}

void ChatRoomView::textViewDidEndEditing(TextView&) {
    if (presenter_) presenter_->chatRoomViewDidEndEditingMessage();
}

void ChatRoomView::didCommitTextEditing() {
    if (!textInputView_) return;
    // The text is taken before the nickname prompt opens, and the prompt's block carries this
    // copy, so what was in the field when the button was pressed is what gets sent.
    const std::string text = GrowingInputBar::trimmed(textInputView_->textViewPtr()->text());
    if (!chatNameSource_().empty()) {
        p_didSendMessageButtonPressedWithText(text);
        return;
    }
    std::weak_ptr<ChatRoomView> weak = self();
    showNicknamePromptViewWithCompletion([weak, text] {
        if (auto s = weak.lock()) s->p_didSendMessageButtonPressedWithText(text);
    });
}

void ChatRoomView::p_didSendMessageButtonPressedWithText(const std::string& text) {
    if (presenter_) presenter_->chatRoomViewDidSendMessageButtonPressedWithText(text);
    // The presenter gets the text first. Clearing the field then brings the change notice, through
    // which textDidUpdate reports the end of typing.
    if (textInputView_) textInputView_->textView().setText("");
}

void ChatRoomView::restoreMessageText(const std::string& text) {
    if (!textInputView_ || text.empty()) return;
    // Restored text goes before what has been typed since: "hello" put back over "bye" gives
    // "hello", a line break and "bye".
    const std::string typed = textInputView_->textViewPtr()->text();
    // The field's change notice then updates the send button, as for typing.
    textInputView_->textView().setText(typed.empty() ? text : text + "\n" + typed);
}

void ChatRoomView::didSelectChatSheet() {
    // The keyboard is closed first, so it does not stay up under the prompt or whatever the
    // presenter opens.
    if (textInputView_ && textInputView_->textView().isFirstResponder()) textInputView_->textView().resignFirstResponder();
    if (!chatNameSource_().empty()) {
        p_didTapOnAddPhotoButton();
        return;
    }
    std::weak_ptr<ChatRoomView> weak = self();
    showNicknamePromptViewWithCompletion([weak] {
        if (auto s = weak.lock()) s->p_didTapOnAddPhotoButton();
    });
}

void ChatRoomView::p_didTapOnAddPhotoButton() {
    if (presenter_) presenter_->chatRoomViewDidTapOnAddPhotoButton();
}

void ChatRoomView::didPressOnReportButton() {
    if (presenter_) presenter_->chatRoomViewdDidTapOnAddReportButton();
}

void ChatRoomView::showNicknamePromptViewWithCompletion(std::function<void()> completion) {
    auto window = Application::shared().keyWindow();
    // With no key window, the prompt falls back on the window this screen is in.
    if (!window) window = view()->window() ? std::static_pointer_cast<Window>(view()->window()->shared_from_this()) : nullptr;
    auto prompt = YQModalPromptView::createWithWindow<ChatNicknameInputView>(window);
    prompt->setContentInset(EdgeInsets(70, 30, 50, 30));
    prompt->setHideOnTapDisabled(true);
    std::weak_ptr<ChatRoomView> weak = self();
    // The prompt stores both blocks, so a strong pointer to it inside them would keep it alive for
    // good.
    std::weak_ptr<ChatNicknameInputView> weakPrompt = prompt;
    prompt->setCompletionBlock([weak, weakPrompt, completion = std::move(completion)](const std::string& entered) {
        const std::string nickname = GrowingInputBar::trimmed(entered);
        auto s = weak.lock();
        // A blank nickname returns before the prompt is hidden, so the user can go on typing.
        if (nickname.empty() || !s) return;
        // The presenter learns the nickname before the completion runs, because the completion
        // sends the waiting message or starts adding the photo.
        if (s->presenter_) s->presenter_->chatRoomViewDidEnterNickname(nickname);
        if (completion) completion();
        if (auto p = weakPrompt.lock()) p->hide();
        s->nicknamePrompt_.reset();
        KLVEventLoggerNew::logger()->logEvent(std::string("chat_nickname_entered"));
    });
    // Cancelling drops the completion. An unsent message stays in the input field, which is
    // cleared only on sending.
    prompt->setCancelBlock([weak, weakPrompt] {
        if (auto p = weakPrompt.lock()) p->hide();
        if (auto s = weak.lock()) s->nicknamePrompt_.reset();
        KLVEventLoggerNew::logger()->logEvent(std::string("chat_nickname_input_canceled"));
    });
    nicknamePrompt_ = prompt;
    prompt->show();
    KLVEventLoggerNew::logger()->logEvent(std::string("chat_show_nickname_input"));
}

// ---- Title

void ChatRoomView::setChatName(const std::optional<std::string>& name) {
    chatName_ = name.value_or("");
    // Before the view is loaded the name is just kept; viewDidLoad builds the title from it.
    if (isViewLoaded()) setupTitleview();
}

void ChatRoomView::setUsersInChatTitle(const std::string& text) {
    usersInChatTitle_ = text;
    if (!titleView_) return;
    titleView_->setSecondLineTitle(text);
    titleView_->sizeToFit();
}

void ChatRoomView::setTypingUserNames(const std::optional<std::vector<std::string>>& names) {
    if (!titleView_) return;
    // No list is handled as an empty one, which takes the typing names off the title.
    titleView_->setTypingUsers(names.value_or(std::vector<std::string>{}));
    titleView_->sizeToFit();
}

// ---- Drop-down menu

void ChatRoomView::didDropdownMenuButtonPressed() {
    // dropdownMenu_ doubles as the open state: it is set while the menu is open and reset as soon
    // as closing starts.
    if (!dropdownMenu_) showDropdownMenu();
    else hideDropdownMenu();
}

void ChatRoomView::showDropdownMenu() {
    if (dropdownMenu_) dropdownMenu_->removeFromSuperview();
    auto menu = View::create<YQDropdownMenuView>();
    menu->setAnimationDurtaion(kMenuAnimationDuration);
    std::weak_ptr<ChatRoomView> weak = self();
    std::weak_ptr<ChatRoomViewDelegate> weakPresenter = presenter_;
    const auto addItem = [&](const std::string& key, std::function<void(ChatRoomView&, ChatRoomViewDelegate&)> action) {
        auto item = View::create<YQDropdownMenuItemView>();
        item->setBackgroundColor(Color::fromHex(kChatMenuItemHex, 0.9));
        item->setHighlightedBackgroundColor(Color::fromHex(kChatMenuItemHex, 0.7));
        if (auto font = ztmFontOfSize(14)) item->setTitleFont(*font);
        item->setTitle(localizedString(key));
        // An action runs only if both the screen and the presenter still exist at the time of the
        // tap.
        item->setTapBlock([weak, weakPresenter, action = std::move(action)] {
            auto s = weak.lock();
            auto p = weakPresenter.lock();
            if (s && p) action(*s, *p);
        });
        menu->addDropdownMenuItemView(item);
    };
    addItem("chat_leaveChatTitle", [](ChatRoomView&, ChatRoomViewDelegate& p) { p.chatRoomViewDidLeaveChatButtonPressed(); });
    // The mute state is read as the menu is built. Each opening builds a new menu, so the title
    // follows a change the next time it opens.
    const bool muted = presenter_ && presenter_->isChatMuted();
    addItem(muted ? "chat_unmuteChatTitle" : "chat_muteChatTitle", [](ChatRoomView& s, ChatRoomViewDelegate& p) {
        p.chatRoomViewDidChangeNotificationButtonPressed();
        s.hideDropdownMenu();
    });
    addItem("title_open_spot", [](ChatRoomView& s, ChatRoomViewDelegate& p) {
        p.chatRoomViewDidSpotButtonPressed();
        s.hideDropdownMenu();
    });
    // The rows are 90% opaque over the room's own background, never over the messages: the
    // container that slides with them is backed by the colour the messages lie on.
    const auto ground = tableView_ ? tableView_->backgroundColor() : std::nullopt;
    menu->itemsContainerView()->setBackgroundColor(ground ? *ground : Color::fromHex(0xF5F5F5));
    // Set before the layout call below, which places the menu under the navigation bar through
    // this member.
    dropdownMenu_ = menu;
    view()->addSubview(menu);
    menu->setFrame(Rect(Point(0, 0), menu->sizeThatFits(Size(view()->bounds().width(), 0))));
    // The menu starts in its hidden position without animation. The layout then gives it its final
    // top edge, and showToOriginY slides it there.
    menu->hideAnimated(false);
    view()->setNeedsLayout();
    viewWillLayoutSubviews();
    menu->showToOriginY(menu->frame().minY(), true);
    auto button = rightBarButton_;
    if (button)
        ViewAnimation::animate(kMenuAnimationDuration,
                               [button] { button->setTransform(AffineTransform::rotation(kMenuButtonOpenRotation)); });
}

void ChatRoomView::hideDropdownMenu() {
    // The member is emptied before the animation starts, so the layout leaves the closing menu
    // alone and a new press opens a fresh one. The old view is removed when its slide ends.
    auto menu = std::move(dropdownMenu_);
    dropdownMenu_.reset();
    if (menu) {
        std::weak_ptr<YQDropdownMenuView> weakMenu = menu;
        menu->hideAnimated(true, [weakMenu] {
            if (auto m = weakMenu.lock()) m->removeFromSuperview();
        });
    }
    auto button = rightBarButton_;
    if (button) ViewAnimation::animate(kMenuAnimationDuration, [button] { button->setTransform(AffineTransform()); });
}

// ---- Error banner

void ChatRoomView::showGlobalError(const std::string& text) {
    if (!globalErrorView_) return;
    auto model = KLVInfoBannerViewModel::infoBannerForError(text, KLVInfoBannerCellStyle::mainOverlayStyle());
    std::weak_ptr<ChatRoomView> weak = self();
    // The banner belongs to the screen and is given the model that holds this block; a strong
    // capture would tie the screen to itself.
    model->actionCallback = [weak](const std::shared_ptr<KLVInfoBannerViewModel>&, KLVInfoBannerCell&) {
        auto s = weak.lock();
        if (s && s->presenter_) s->presenter_->viewDidPressOnRetryButton();
    };
    globalErrorView_->setViewModel(model);
    auto banner = globalErrorView_;
    // Made transparent before it is unhidden, so it does not flash at full strength ahead of the
    // fade.
    banner->setAlpha(0);
    banner->setHidden(false);
    ViewAnimation::animate(kBannerFadeDuration, [banner] { banner->setAlpha(1); });
}

void ChatRoomView::hideGlobalError() {
    if (!globalErrorView_ || globalErrorView_->isHidden()) return;
    auto banner = globalErrorView_;
    // Hidden only after the fade has run. The banner's frame covers the whole view, and a view
    // that is hidden lets touches through to the room below.
    ViewAnimation::animate(kBannerFadeDuration, [banner] { banner->setAlpha(0); }, [banner](bool) { banner->setHidden(true); });
}

// ---- Presenting

void ChatRoomView::presentPhotosViewer(const std::shared_ptr<KLVPhotosViewerViewController>& viewer) {
    if (viewer) presentViewController(viewer, true);
}

void ChatRoomView::popChatRoomScreen() {
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

}  // namespace kelvra

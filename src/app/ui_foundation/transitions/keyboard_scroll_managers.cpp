/*
 * Keeps content reachable while the keyboard is up, in two ways. The scroll view manager adds the
 * height the keyboard covers to the bottom insets and remembers it, so that hiding takes back the
 * same amount. The collection view manager finds the visible cell holding the keyboard focus and,
 * after a short delay, scrolls to it together with the buttons below that fit. Both refer to their
 * view weakly and do nothing once it is gone; notifications reach them only after startObserving.
 */
#include "app/ui_foundation/transitions/keyboard_scroll_managers.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/timer.h"
#include "platform/ui/button.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/responder.h"

namespace kelvra {

// --- Scroll view

std::shared_ptr<KLVScrollViewKeyboardManager> KLVScrollViewKeyboardManager::initWithScrollView(
    const std::shared_ptr<ScrollView>& scrollView) {
    return std::make_shared<KLVScrollViewKeyboardManager>(scrollView);
}

KLVScrollViewKeyboardManager::~KLVScrollViewKeyboardManager() { stopObserving(); }

void KLVScrollViewKeyboardManager::startObserving() {
    // The manager must already be owned by a shared pointer, as initWithScrollView arranges;
    // shared_from_this fails otherwise, so this cannot be called from a constructor.
    auto self = shared_from_this();
    auto& center = NotificationCenter::defaultCenter();
    // Dropping earlier registrations first lets this be called repeatedly without handling a
    // notification twice.
    center.removeObserver(this);
    center.addObserver<KLVScrollViewKeyboardManager>(
        self, KeyboardNotification::WillShow,
        [](KLVScrollViewKeyboardManager& m, const Notification& n) { m.p_keyboardWillShow(n); });
    center.addObserver<KLVScrollViewKeyboardManager>(
        self, KeyboardNotification::WillHide,
        [](KLVScrollViewKeyboardManager& m, const Notification& n) { m.p_keyboardWillHide(n); });
}

// Removes by plain pointer, which also works from the destructor, where shared_from_this no longer
// does.
void KLVScrollViewKeyboardManager::stopObserving() { NotificationCenter::defaultCenter().removeObserver(this); }

// Adds a difference instead of setting a value, so insets set by other code survive. Content and
// indicators each start from their own current inset, as the two may differ.
void KLVScrollViewKeyboardManager::addToBottomInsets(double delta) {
    auto scrollView = scrollView_.lock();
    if (!scrollView || delta == 0) return;
    EdgeInsets content = scrollView->contentInset();
    content.bottom += delta;
    scrollView->setContentInset(content);
    EdgeInsets indicators = scrollView->scrollIndicatorInsets();
    indicators.bottom += delta;
    scrollView->setScrollIndicatorInsets(indicators);
}

void KLVScrollViewKeyboardManager::p_keyboardWillShow(const Notification& notification) {
    auto scrollView = scrollView_.lock();
    if (!scrollView) return;
    const auto end = keyboardFrameFromUserInfo(notification.userInfo, KeyboardNotification::FrameEndKey);
    if (!end) return;
    // From window coordinates into those of the scroll view's frame.
    const Rect keyboard = scrollView->superview() ? scrollView->superview()->convertRectFromView(*end, nullptr) : *end;
    // A view ending at 800 with the keyboard's top at 500 is covered by 300. A keyboard entirely
    // below the view would give a negative number, hence the floor of 0.
    const double overlap = std::max(scrollView->frame().maxY() - keyboard.minY(), 0.0);
    // The notification can come again while the keyboard is up, for instance when its height
    // changes. Going from 300 to 340 adds only the missing 40.
    addToBottomInsets(overlap - currentBottomInset_);
    currentBottomInset_ = overlap;
}

void KLVScrollViewKeyboardManager::p_keyboardWillHide(const Notification& /*notification*/) {
    // Clearing the remembered amount afterwards makes a second hide change nothing.
    addToBottomInsets(-currentBottomInset_);
    currentBottomInset_ = 0;
}

// --- Collection view

std::shared_ptr<KLVCollectionViewFirstResponderScrollManager>
KLVCollectionViewFirstResponderScrollManager::initWithCollectionView(const std::shared_ptr<CollectionView>& collectionView) {
    return std::make_shared<KLVCollectionViewFirstResponderScrollManager>(collectionView);
}

KLVCollectionViewFirstResponderScrollManager::~KLVCollectionViewFirstResponderScrollManager() { stopObserving(); }

void KLVCollectionViewFirstResponderScrollManager::startObserving() {
    auto& center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    center.addObserver<KLVCollectionViewFirstResponderScrollManager>(
        shared_from_this(), KeyboardNotification::WillShow,
        [](KLVCollectionViewFirstResponderScrollManager& m, const Notification& n) { m.p_keyboardWillShow(n); });
}

void KLVCollectionViewFirstResponderScrollManager::stopObserving() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

// The focus may be on the cell itself or on a view nested in it at any depth, such as a text
// field.
bool KLVCollectionViewFirstResponderScrollManager::cellIsFirstResponder(View& cell) {
    if (auto* responder = dynamic_cast<KeyResponder*>(&cell); responder && responder->isFirstResponder()) return true;
    KeyResponder* current = currentFirstResponder();
    return current && current->responderView().isDescendantOf(&cell);
}

void KLVCollectionViewFirstResponderScrollManager::p_keyboardWillShow(const Notification& /*notification*/) {
    auto collectionView = collectionView_.lock();
    if (!collectionView) return;
    std::shared_ptr<CollectionViewCell> active;
    for (const auto& cell : collectionView->visibleCells()) {
        if (cell && cellIsFirstResponder(*cell)) {
            active = cell;
            break;
        }
    }
    if (!active) return;
    auto self = shared_from_this();
    // The block keeps the manager and the cell alive until it runs, but looks the collection view
    // up again because that may be gone by then. The rectangle is computed inside the block, from
    // the insets and frames in force after the delay.
    dispatchAfter(kScrollDelay, MainQueue::shared(), [self, active] {
        auto view = self->collectionView_.lock();
        if (!view) return;
        view->scrollRectToVisible(rectToShow(*view, *active), true);
    });
}

namespace {

// Searches depth first. A hidden view rules out everything inside it, while a disabled button does
// not count but its subviews are still searched.
bool holdsButton(const View& view) {
    for (const auto& sub : view.subviews()) {
        if (!sub || sub->isHidden()) continue;
        if (auto* button = dynamic_cast<const Button*>(sub.get()); button && button->isEnabled()) return true;
        if (holdsButton(*sub)) return true;
    }
    return false;
}

}  // namespace

Rect KLVCollectionViewFirstResponderScrollManager::rectToShow(CollectionView& collectionView, const View& activeCell) {
    const Rect frame = activeCell.frame();
    Rect rect(frame.origin.x, frame.origin.y - kMargin, frame.size.width, frame.size.height + 2 * kMargin);
    // The area left above the keyboard.
    const EdgeInsets insets = collectionView.adjustedContentInset();
    const double visibleHeight = collectionView.bounds().size.height - insets.top - insets.bottom;
    // Rows below the field, top to bottom: the rectangle reaches down to the lowest button that fits with it.
    std::vector<std::shared_ptr<CollectionViewCell>> below;
    for (const auto& cell : collectionView.visibleCells()) {
        // The half-point tolerance admits a row that starts at 99.6 when the field's cell ends at
        // 100.
        if (cell && cell.get() != &activeCell && cell->frame().minY() >= frame.maxY() - 0.5) below.push_back(cell);
    }
    std::sort(below.begin(), below.end(), [](const auto& a, const auto& b) { return a->frame().minY() < b->frame().minY(); });
    for (const auto& cell : below) {
        const double bottom = cell->frame().maxY();
        // Once one row ends too far down, the search stops, so the active cell is not pushed out
        // to reveal a button. With the rectangle starting at 90 and 300 visible, a button row
        // ending at 350 extends the height to 260; one ending at 400 would need 310.
        if (bottom - rect.minY() > visibleHeight) break;
        // Rows without a button do not extend the rectangle themselves, but are covered when a
        // button row further down fits.
        if (holdsButton(*cell)) rect.size.height = std::max(rect.size.height, bottom - rect.minY());
    }
    return rect;
}

}  // namespace kelvra

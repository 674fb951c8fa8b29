#pragma once
// Two observers that keep text input visible above the on-screen keyboard in list screens. They
// only adjust, inside the keyboard's own animation: neither animates on its own account.
//
// KLVScrollViewKeyboardManager adds the part of a scroll view that the keyboard covers to its
// bottom content and indicator insets, and takes it away when the keyboard hides. Only the
// difference to what it added before is applied, so repeated show notifications never add up and
// the screen's own insets are kept.
//
// KLVCollectionViewFirstResponderScrollManager scrolls a collection view so that the visible cell
// holding the active text input shows, with 40 points above and below, 0.05 s after the keyboard
// begins to show; the form's button under the field (a send or log-in row) comes along when both
// fit above the keyboard.
//
// Both hold their view weakly and observe nothing until startObserving. Main thread only.

#include <memory>

#include "platform/ui/collection_view.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

struct Notification;

class KLVScrollViewKeyboardManager : public std::enable_shared_from_this<KLVScrollViewKeyboardManager> {
public:
    static std::shared_ptr<KLVScrollViewKeyboardManager> initWithScrollView(const std::shared_ptr<ScrollView>& scrollView);
    explicit KLVScrollViewKeyboardManager(std::weak_ptr<ScrollView> scrollView) : scrollView_(std::move(scrollView)) {}
    ~KLVScrollViewKeyboardManager();

    std::shared_ptr<ScrollView> scrollView() const { return scrollView_.lock(); }
    // How much this manager has added to the bottom insets now (0 while the keyboard is hidden).
    double currentBottomInset() const { return currentBottomInset_; }

    void startObserving();
    void stopObserving();

    void p_keyboardWillShow(const Notification& notification);
    void p_keyboardWillHide(const Notification& notification);

private:
    void addToBottomInsets(double delta);

    std::weak_ptr<ScrollView> scrollView_;
    double currentBottomInset_ = 0;
};

class KLVCollectionViewFirstResponderScrollManager
    : public std::enable_shared_from_this<KLVCollectionViewFirstResponderScrollManager> {
public:
    static constexpr double kScrollDelay = 0.05;
    static constexpr double kMargin = 40;

    static std::shared_ptr<KLVCollectionViewFirstResponderScrollManager> initWithCollectionView(
        const std::shared_ptr<CollectionView>& collectionView);
    explicit KLVCollectionViewFirstResponderScrollManager(std::weak_ptr<CollectionView> collectionView)
        : collectionView_(std::move(collectionView)) {}
    ~KLVCollectionViewFirstResponderScrollManager();

    std::shared_ptr<CollectionView> collectionView() const { return collectionView_.lock(); }

    void startObserving();
    void stopObserving();

    void p_keyboardWillShow(const Notification& notification);

    // Whether the cell holds the first responder (it is one, or its editor lies inside it).
    static bool cellIsFirstResponder(View& cell);
    // The part of the list to bring into view for the cell being typed in: its frame with the
    // margin above and below, grown down over the rows under it as far as the lowest one holding a
    // button, as long as all of it fits into the area above the keyboard.
    static Rect rectToShow(CollectionView& collectionView, const View& activeCell);

private:
    std::weak_ptr<CollectionView> collectionView_;
};

}  // namespace kelvra

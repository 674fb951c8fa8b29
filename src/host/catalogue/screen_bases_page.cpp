// The catalogue page of the screen bases: a side-menu container holding the application's
// navigation controller with base screens. Each screen reports what the bases decided (its button,
// the pop gesture, the side-menu pan, where its background layer lies) and offers pushes, a
// presented stack, a theme switch and a ping that fans out to every live screen.

#include "host/catalogue/screen_bases_page.h"

#include <algorithm>
#include <string>

#include "app/styles/app_theme.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/control_design.h"
#include "app/ui_foundation/delegate_proxies.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/search_bar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/label.h"
#include "platform/ui/segmented_control.h"

namespace kelvra::catalogue {

namespace {

// White stands in when the theme sets no tint. The theme itself has to exist, as it is read
// without a check.
Color tintOf(KLVBaseViewController& screen) {
    auto theme = screen.colorTheme();
    return theme->mainTintColor ? *theme->mainTintColor : Color::whiteColor();
}

}  // namespace

// One list for the whole process, made on first use and returned by reference, so screens in
// different stacks hear the same ping.
KLVMultidelegateProxy<ScreenBasesPingListener>& screenBasesPingListeners() {
    static KLVMultidelegateProxy<ScreenBasesPingListener> listeners;
    return listeners;
}

// --- A base screen of the demo stack.

ScreenBasesDemoScreen::ScreenBasesDemoScreen(int level, std::string title) : level_(level), title_(std::move(title)) {}

void ScreenBasesDemoScreen::viewDidLoad() {
    // A backdrop laid down before the base adds its background: the layer sits above it, at 1.
    view()->addSubview(View::create<View>());
    KLVBaseViewController::viewDidLoad();
    // A given title wins; without one the first level gets the page's name and the others their
    // number, such as "Level 2".
    setTitle(!title_.empty() ? title_ : level_ == 0 ? "Screen bases" : "Level " + std::to_string(level_));

    status_ = View::create<Label>();
    // Zero lifts the line limit; the status text has five lines and may wrap into more.
    status_->setNumberOfLines(0);
    view()->addSubview(status_);

    // Only a screen of level 0 has these two controls. On other levels both pointers stay null,
    // and layout tests just the search bar for the pair.
    if (level_ == 0) {
        searchBar_ = View::create<KLVSearchBar>();
        searchBar_->setPlaceholder("Search spots");
        view()->addSubview(searchBar_);
        segments_ = View::create<SegmentedControl>(std::vector<std::string>{"SPOTS", "STATIONS", "USERS"});
        segments_->setSelectedSegmentIndex(0);
        klvConfigureDefaultDesign(*segments_);
        view()->addSubview(segments_);
    }

    // The view tree owns the buttons and the buttons own their actions, so a strong pointer here
    // would keep the screen alive through its own views. The call also requires the screen to be
    // owned by a shared pointer already.
    std::weak_ptr<ScreenBasesDemoScreen> weak =
        std::static_pointer_cast<ScreenBasesDemoScreen>(shared_from_this());
    // Makes a button and appends it to the list that layout walks, so the order of these calls is
    // the order from top to bottom. A tap does nothing once the screen is gone.
    auto add = [&](const std::string& title, std::function<void(ScreenBasesDemoScreen&)> action) {
        auto button = Button::withType(Button::Type::Custom);
        button->setTitle(title, ControlState::Normal);
        if (auto font = ztmFontOfSize(14)) button->titleLabel().setFont(*font);
        button->layer().setBorderWidth(1);
        button->layer().setCornerRadius(6);
        button->addAction(
            [weak, action](Control&, unsigned) {
                if (auto self = weak.lock()) action(*self);
            },
            ControlEvent::TouchUpInside);
        view()->addSubview(button);
        buttons_.push_back(button);
    };
    add("Push a screen", [](ScreenBasesDemoScreen& s) { s.pushScreen(false, true); });
    add("Push with a close button", [](ScreenBasesDemoScreen& s) { s.pushScreen(true, true); });
    add("Present a stack", [](ScreenBasesDemoScreen& s) { s.presentStack(true); });
    // Reaches each registered screen, this one included, so its own ping count rises as well.
    add("Ping every screen", [](ScreenBasesDemoScreen&) {
        screenBasesPingListeners().forEach([](ScreenBasesPingListener& l) { l.ping(); });
    });
    add("Switch colour theme", [](ScreenBasesDemoScreen&) {
        // A toggle: from the main theme it turns the light one on, from any other it turns the
        // light one off.
        KLVAppTheme::setLightColorThemeEnabled(KLVAppTheme::colorTheme()->type == KLVColorThemeType::Main);
    });

    // The downcast comes first because the listener interface is a separate base of this class and
    // cannot be reached directly from the type shared_from_this returns.
    screenBasesPingListeners().addTarget(std::static_pointer_cast<ScreenBasesPingListener>(
        std::static_pointer_cast<ScreenBasesDemoScreen>(shared_from_this())));
    NotificationCenter::defaultCenter().addObserver(this, kKLVAppColorThemeDidChangeNotification,
                                                    [weak](const Notification&) {
                                                        // After the base has rebuilt its background.
                                                        MainQueue::shared().async([weak] {
                                                            // Checked again because the screen may have been
                                                            // destroyed between the notification and this turn
                                                            // of the main queue.
                                                            auto self = weak.lock();
                                                            if (!self) return;
                                                            // The bar follows at once on this page.
                                                            self->setNavBarType(self->navBarType());
                                                            self->refresh();
                                                        });
                                                    });
}

// The observer is registered under this object's raw address, so it must be removed before the
// address becomes invalid.
ScreenBasesDemoScreen::~ScreenBasesDemoScreen() { NotificationCenter::defaultCenter().removeObserver(this); }

void ScreenBasesDemoScreen::viewDidAppear(bool animated) {
    KLVBaseViewController::viewDidAppear(animated);
    // Stack depth, presentation and gesture states are read once the screen is in place. This also
    // updates the count when the screen reappears after one above it is popped.
    refresh();
}

void ScreenBasesDemoScreen::viewWillLayoutSubviews() {
    KLVBaseViewController::viewWillLayoutSubviews();
    View& root = *view();
    const Rect b = root.bounds();
    const double x = 20, w = b.width() - 40;
    double y = root.safeAreaInsets().top + 16;
    // The height depends on the current text and width, and everything below is placed from it, so
    // a longer status pushes the controls down.
    const double statusHeight = status_->sizeThatFits(Size(w, 1000)).height;
    status_->setFrame(Rect(x, y, w, statusHeight));
    y += statusHeight + 16;
    if (searchBar_) {
        // Eight points wider than the other controls on each side.
        searchBar_->setFrame(Rect(x - 8, y, w + 16, SearchBar::kHeight));
        y += SearchBar::kHeight + 4;
        segments_->setFrame(Rect(x, y, w, 32));
        y += 32 + 16;
    }
    for (const auto& button : buttons_) {
        button->setFrame(Rect(x, y, w, 44));
        y += 44 + 10;
    }
}

void ScreenBasesDemoScreen::ping() {
    ++pings_;
    refresh();
}

// Gives the layer's position among the subviews, and 0 also when the view is not loaded or there
// is no layer. If the layer is not a direct subview, the result equals the number of subviews.
// Asking for the view only if loaded avoids loading it just for a report.
std::size_t ScreenBasesDemoScreen::backgroundIndex() const {
    View* root = viewIfLoaded();
    if (!root || !bgGradientLayer()) return 0;
    const auto& subs = root->subviews();
    return static_cast<std::size_t>(std::find(subs.begin(), subs.end(), bgGradientLayer()) - subs.begin());
}

void ScreenBasesDemoScreen::refresh() {
    // Without the label the view has not been set up yet, and there is nothing to update.
    if (!status_) return;
    NavigationController* nav = navigationController();
    const std::size_t depth = nav ? nav->viewControllers().size() : 0;
    std::string pan = "none";
    // Climbs from the navigation controller to the nearest side-menu container and stops there.
    // "none" remains when there is no such parent or it has no recognizer, which differs from
    // "off", a recognizer that is disabled.
    for (ViewController* p = nav ? nav->parentViewController() : nullptr; p; p = p->parentViewController()) {
        if (auto* menu = dynamic_cast<KLVSideMenuPanContainer*>(p)) {
            if (auto* recognizer = menu->sideMenuPanGestureRecognizer())
                pan = recognizer->isEnabled() ? "on" : "off";
            break;
        }
    }
    const auto* pop = nav ? nav->interactivePopGestureRecognizer() : nullptr;
    std::string text;
    text += "Stack of " + std::to_string(depth) + (depth == 1 ? " screen" : " screens") +
            (presentingViewController() ? ", presented" : "") + "\n";
    text += std::string("Button: ") + (canUseCloseButton() ? "close" : "back") + "\n";
    // A missing pop gesture is reported as "off", the same as a disabled one.
    text += std::string("Pop gesture: ") + (pop && pop->isEnabled() ? "on" : "off") + " · side-menu pan: " + pan +
            "\n";
    text += "Background at index " + std::to_string(backgroundIndex()) + " of " +
            std::to_string(view()->subviews().size()) + ", type " +
            std::to_string(bgGradientLayer() ? bgGradientLayer()->bgType() : 0) + "\n";
    text += "Listeners: " + std::to_string(screenBasesPingListeners().snapshot().size()) +
            " · pings here: " + std::to_string(pings_);
    status_->setText(text);
    if (auto font = ztmFontOfSize(13)) status_->setFont(*font);
    // Colours are applied on every refresh, which is how the label and buttons follow a theme
    // switch.
    const Color tint = tintOf(*this);
    status_->setTextColor(tint);
    for (const auto& button : buttons_) {
        button->layer().setBorderColor(tint);
        button->setTitleColor(tint, ControlState::Normal);
        button->setTitleColor(tint.withAlpha(0.4), ControlState::Highlighted);
    }
    // The new text may have another height, so the controls under it have to be placed again.
    view()->setNeedsLayout();
}

void ScreenBasesDemoScreen::pushScreen(bool forcedClose, bool animated) {
    NavigationController* nav = navigationController();
    if (!nav) return;
    // The current stack size becomes the new level: with only the first screen present it is 1,
    // and the title reads "Level 1".
    auto next = std::make_shared<ScreenBasesDemoScreen>(static_cast<int>(nav->viewControllers().size()));
    // Set before the push, so the choice is known when the new screen loads its view and its
    // button is decided.
    next->setForcedCloseButton(forcedClose);
    nav->pushViewController(next, animated);
}

void ScreenBasesDemoScreen::presentStack(bool animated) {
    // Level 1 leaves out the search bar and segments, and the given title replaces "Level 1".
    auto stack = YQNavigationController::create(std::make_shared<ScreenBasesDemoScreen>(1, "Presented stack"));
    presentViewController(stack, animated);
}

// --- The side-menu container.

ScreenBasesSideMenu::ScreenBasesSideMenu() {
    // The handler captures this object directly, so the recognizer must not deliver events after
    // the container is gone.
    pan_ = std::make_shared<PanGestureRecognizer>([this](GestureRecognizer& g) { handlePan(g); });
    // Created here and not in loadView, so the stack can be reached before the container's view
    // exists.
    navigation_ = YQNavigationController::create(std::make_shared<ScreenBasesDemoScreen>(0));
}

void ScreenBasesSideMenu::loadView() {
    auto root = View::create<View>();
    root->setBackgroundColor(Color::fromHex(0x142835));
    menu_ = View::create<Label>();
    menu_->setNumberOfLines(0);
    menu_->setText("SIDE MENU\n\nOpens with a swipe while the stack holds one screen.");
    menu_->setTextColor(Color::whiteColor());
    if (auto font = ztmFontOfSize(14)) menu_->setFont(*font);
    // Added before the stack's view, which covers it until a pan moves the stack aside.
    root->addSubview(menu_);
    setView(root);
    // The child is attached first, then its view is added, and only then is it told that the move
    // is complete.
    addChildViewController(navigation_);
    root->addSubview(navigation_->view());
    navigation_->didMoveToParentViewController(this);
    // The recognizer sits on the stack's view, so a swipe starts on the visible screen and also
    // works on the part still showing while the menu is open.
    navigation_->view()->addGestureRecognizer(pan_);
}

void ScreenBasesSideMenu::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The catalogue's own bar gives way to the stack's.
    if (auto* outer = navigationController()) outer->setNavigationBarHidden(true, false);
}

void ScreenBasesSideMenu::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    const Rect b = view()->bounds();
    menu_->setFrame(Rect(24, view()->safeAreaInsets().top + 60, kMenuWidth - 48, 120));
    // The stack keeps its full width and is shifted by the offset, so its right part leaves the
    // container instead of its content being squeezed.
    navigation_->view()->setFrame(Rect(offset_, 0, b.width(), b.height()));
}

void ScreenBasesSideMenu::handlePan(GestureRecognizer& g) {
    auto& pan = static_cast<PanGestureRecognizer&>(g);
    // The translation is set back to zero on each event, so dx is the movement since the last one
    // and can be added to the offset.
    const double dx = pan.translationInView(view().get()).x;
    pan.setTranslation(Point(), view().get());
    switch (pan.state()) {
        case GestureRecognizerState::Began:
        // The clamp keeps the stack between closed and fully open, however far the finger travels.
        case GestureRecognizerState::Changed: offset_ = std::clamp(offset_ + dx, 0.0, kMenuWidth); break;
        // Any other state settles the menu: past half its width it opens, at exactly half or less
        // it closes.
        default: offset_ = offset_ > kMenuWidth / 2 ? kMenuWidth : 0; break;
    }
    view()->setNeedsLayout();
    // Lays out at once, so the stack follows the finger within the same event.
    view()->layoutIfNeeded();
}

}  // namespace kelvra::catalogue

namespace kelvra::catalogue {

// Lends the recognizer without passing ownership; the status text reads from it whether the pan is
// enabled.
GestureRecognizer* ScreenBasesSideMenu::sideMenuPanGestureRecognizer() { return pan_.get(); }

namespace {
// Null when the page is not this container or its top screen is of another type; the scenes then
// do nothing.
ScreenBasesDemoScreen* topScreen(ViewController& page) {
    auto* menu = dynamic_cast<ScreenBasesSideMenu*>(&page);
    if (!menu) return nullptr;
    return dynamic_cast<ScreenBasesDemoScreen*>(menu->navigation()->topViewController().get());
}
}  // namespace

Page screenBasesPage() {
    Page page;
    page.name = "screen-bases";
    page.title = "Screen bases";
    page.description = "base screens in the application's navigation controller inside a side menu";
    page.make = [] { return std::make_shared<ScreenBasesSideMenu>(); };
    page.scenes = {
        {"push", "a pushed base screen with its back button",
         [](ViewController& p) {
             // Scenes skip animation, so the pushed screen or presented stack is in its final
             // place without a transition.
             if (auto* s = topScreen(p)) s->pushScreen(false, false);
         }},
        {"present", "a presented stack whose first screen has a close button",
         [](ViewController& p) {
             if (auto* s = topScreen(p)) s->presentStack(false);
         }},
    };
    return page;
}

}  // namespace kelvra::catalogue

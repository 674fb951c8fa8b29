/*
 * Gives a screen its gradient background, title view, navigation bar look and close or back
 * button, and recolours them when the app's colour theme changes. viewDidLoad adds the gradient
 * and picks the button; viewWillAppear sets the bar again, because the bar belongs to the
 * navigation controller and is shared by the screens of the stack. The theme is read once and kept
 * in colorTheme_, so a theme change has to clear that copy before anything is recoloured. The
 * blocks behind the buttons and the queued title sizing hold weak pointers, whereas the queued
 * theme update holds the screen itself.
 */
#include "app/ui_foundation/base_view_controller.h"

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/text.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

#include <algorithm>
#include <cmath>

namespace kelvra {

namespace {

std::shared_ptr<const KLVColorTheme> themeFor(bool useDefaultTheme) {
    return useDefaultTheme ? KLVColorTheme::mainColorTheme() : KLVAppTheme::colorTheme();
}
}  // namespace

// --- Background

KLVGradientBackgroundLayer::KLVGradientBackgroundLayer() {
    setLocations({0, 1});
    setStartPoint(Point(0.5, 0));
    setEndPoint(Point(0.5, 1));
    setBackgroundColor(Color::blackColor());
    setUserInteractionEnabled(false);
    applyColors();
}

void KLVGradientBackgroundLayer::setBgType(unsigned type) {
    // A new layer is type 0 and was coloured by its constructor, so setting type 0 on it does
    // nothing here.
    if (type == bgType_) return;
    bgType_ = type;
    applyColors();
}

void KLVGradientBackgroundLayer::applyColors() {
    auto theme = themeFor(useDefaultTheme_);
    switch (bgType_) {
        case 0: setColors({colorOrBlack(theme->mainBgColor2), colorOrBlack(theme->mainBgColor)}); break;
        case 1: setColors({colorOrBlack(theme->mainLightBgColor), colorOrBlack(theme->mainBgColor)}); break;
        case 2: setColors({colorOrBlack(theme->sideMenuBgColor), colorOrBlack(theme->sideMenuBgColor2)}); break;
        // A type above 2 keeps the linear colours of the type before it; drawRect then paints them
        // without a glow.
        default: break;
    }
    setNeedsDisplay();
}

std::pair<Color, Color> KLVGradientBackgroundLayer::glowColors() const {
    auto theme = themeFor(useDefaultTheme_);
    // Read from the theme at each call, unlike the linear colours, which stay as applyColors last
    // set them.
    return {colorOrBlack(bgType_ == 0 ? theme->mainBgColor2 : theme->mainLightBgColor), colorOrBlack(theme->mainBgColor)};
}

bool KLVGradientBackgroundLayer::drawsOpaqueContent() const {
    const auto opaque = [](const Color& c) { return c.alpha >= 1; };
    if (bgType_ <= 1) {
        const auto [inner, outer] = glowColors();
        // The glow covers the whole layer: only its colours show.
        if (opaque(inner) && opaque(outer)) return true;
    }
    // Reached by the linear types and by a glow with a translucent colour. Opaque linear colours
    // are enough even then, since the glow is painted over them. The empty check matters because
    // all_of is true for an empty list, which would declare a layer without colours opaque.
    return !colors().empty() && std::all_of(colors().begin(), colors().end(), opaque);
}

void KLVGradientBackgroundLayer::drawRect(const Rect& rect) {
    GraphicsContext* c = currentGraphicsContext();
    if (!c) return;
    const Rect b = bounds();
    if (bgType_ > 1) {
        GradientLayer::drawRect(rect);
        return;
    }
    const auto [inner, outer] = glowColors();
    // An opaque glow over the whole layer, edges on whole pixels, hides the linear gradient under it.
    const double scale = c->scale();
    // True when a coordinate falls on a device pixel edge: at scale 2, 10.5 gives 21 and passes,
    // 10.25 gives 20.5 and does not. The tolerance absorbs floating-point rounding.
    auto whole = [&](double v) { return std::abs(v * scale - std::round(v * scale)) < 1e-6; };
    // The linear gradient may be skipped only if the glow fills each pixel completely. With an
    // edge between two pixels the glow could cover the border pixels in part, and whatever lies
    // below would show through.
    const bool glowCovers = inner.alpha >= 1 && outer.alpha >= 1 && c->isPixelAlignedTranslation() && whole(b.minX()) &&
                            whole(b.minY()) && whole(b.maxX()) && whole(b.maxY());
    if (!glowCovers) GradientLayer::drawRect(rect);
    const Point centre(b.maxX() - 30, b.minY() + 30);
    // For bounds of 390 × 844 at the origin the centre is (360, 30) and the radius 1.2 × 390 =
    // 468, so the lower part of the layer lies outside the circle.
    const double radius = std::min(1.2 * b.width(), 1.2 * b.height());
    c->save();
    c->clipToRect(b);
    // DrawsAfterEnd carries the outer colour on beyond the radius up to the clip. Without it the
    // area outside the circle would stay unpainted, and glowCovers would be wrong to skip the
    // linear gradient.
    c->drawRadialGradient(Gradient{{inner, outer}, {0, 1}}, centre, 0, centre, radius, GradientDrawing::DrawsAfterEnd);
    c->restore();
}

// --- Screen

KLVBaseViewController::KLVBaseViewController() {
    // The observer is registered under the raw this pointer and its block captures this, so the
    // destructor has to remove it before the memory goes away.
    NotificationCenter::defaultCenter().addObserver(
        this, kKLVAppColorThemeDidChangeNotification, [this](const Notification&) {
            // The queued work keeps the screen alive until it has run.
            auto self = std::static_pointer_cast<KLVBaseViewController>(weak_from_this().lock());
            // The lock fails once the last owner has let go, so a notification that arrives during
            // destruction queues nothing.
            if (!self) return;
            MainQueue::shared().async([self] { self->didUpdateColorTheme(); });
        });
}

KLVBaseViewController::~KLVBaseViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

// The first call fixes the theme until didUpdateColorTheme clears it. ensureTitleView already
// calls this, so setUseDefaultTheme has to come before the first title as well as before
// viewDidLoad.
std::shared_ptr<const KLVColorTheme> KLVBaseViewController::colorTheme() {
    if (!colorTheme_) colorTheme_ = themeFor(useDefaultTheme_);
    return colorTheme_;
}

void KLVBaseViewController::ensureTitleView() {
    // Built once and reused by later titles, so a colour given through setTitleColor survives a
    // change of title.
    if (navBarTitleView_) return;
    navBarTitleView_ = View::create<KLVNavBarTitleView>();
    Label& label = navBarTitleView_->label();
    if (auto font = ztmSemiboldFontOfSize(14)) label.setFont(*font);
    label.setTextColor(colorOrBlack(colorTheme()->mainTintColor));
    label.setUserInteractionEnabled(true);
    label.setNumberOfLines(3);
    // With the 14 point font a long title may shrink to 1.4 points before it is cut off.
    label.setMinimumScaleFactor(0.1);
    label.setAdjustsFontSizeToFitWidth(true);
    label.setTextAlignment(TextAlignment::Center);
    navBarTitleView_->setImageMaxSize(Size(23, 23));
}

void KLVBaseViewController::installTitleView() {
    // The slot is emptied first, so the item goes from no title view to this one even if it
    // already held it. Before any title is set, navBarTitleView_ is null and the slot stays empty.
    navigationItem().setTitleView(nullptr);
    navigationItem().setTitleView(navBarTitleView_);
}

void KLVBaseViewController::setTitle(const std::string& title) {
    ensureTitleView();
    std::string upper = text::uppercase(title);
    navBarTitleView_->label().setText(upper);
    installTitleView();
    // The base class gets the upper-case text too: after setTitle("Profile") both the label and
    // the platform title hold "PROFILE".
    ViewController::setTitle(upper);
}

void KLVBaseViewController::setAttributedTitle(const AttributedString& title) {
    ensureTitleView();
    navBarTitleView_->label().setAttributedText(title);
    installTitleView();
    std::weak_ptr<KLVNavBarTitleView> weak = navBarTitleView_;
    // Sizing waits for a later turn of the main queue; the weak pointer lets the title view go in
    // the meantime.
    MainQueue::shared().async([weak] {
        if (auto view = weak.lock()) view->sizeToFit();
    });
}

Color KLVBaseViewController::titleColor() const {
    return navBarTitleView_ ? navBarTitleView_->label().textColor() : Color::blackColor();
}

void KLVBaseViewController::setTitleColor(const Color& color) {
    // Without a title view the colour is dropped, not remembered, so set a title first.
    if (navBarTitleView_) navBarTitleView_->label().setTextColor(color);
}

// viewDidLoad and viewWillAppear both set type 0, so a subclass that wants another look has to set
// it after calling the base version of viewWillAppear.
void KLVBaseViewController::setNavBarType(unsigned type) {
    navBarType_ = type;
    updateNavBarDesign();
}

void KLVBaseViewController::updateNavBarDesign() {
    NavigationController* nav = navigationController();
    // A type above 3 is stored but leaves the bar untouched. Without a navigation controller the
    // type is only stored.
    if (!nav || navBarType_ > 3) return;
    NavigationBar& bar = nav->navigationBar();
    switch (navBarType_) {
        case 0:
            bar.setBackgroundImage(imageWithColor(Color::clearColor()));
            // The other types leave the shadow as it is, so after type 0 they show the clear one.
            bar.setShadowImage(imageWithColor(Color::clearColor()));
            break;
        case 1:
            // Taken from the main theme even when the user has chosen another one.
            bar.setBackgroundImage(
                imageWithColor(colorOrBlack(KLVColorTheme::mainColorTheme()->solidNavigationBarColor).withAlpha(0.9)));
            break;
        case 2: bar.setBackgroundImage(imageWithColor(colorOrBlack(KLVAppTheme::colorTheme()->substrateColor))); break;
        case 3: bar.setBackgroundImage(imageWithColor(Color(0, 0, 0, 0.25))); break;
        default: break;
    }
    bar.setTintColor(colorOrBlack(colorTheme()->mainTintColor));
    bar.setTranslucent(true);
}

bool KLVBaseViewController::canUseCloseButton() const {
    NavigationController* nav = navigationController();
    // A screen outside a stack counts as first. The root of a presented stack gets a close button;
    // a screen pushed on top of it gets a back button unless the close button is forced.
    bool first = !nav || (!nav->viewControllers().empty() && nav->viewControllers().front().get() == this);
    if (!first) return forcedCloseButton_;
    return presentingViewController() != nullptr || forcedCloseButton_;
}

void KLVBaseViewController::updateCloseButton() {
    auto theme = colorTheme();
    // The screen owns its navigation item and, through it, the button and this block. A strong
    // pointer here would close that circle and keep the screen alive for good.
    auto weak = std::weak_ptr<ViewController>(weak_from_this());
    auto dismissAction = [weak] {
        if (auto self = weak.lock()) static_cast<KLVBaseViewController&>(*self).dismiss();
    };
    if (closeButtonStyle_ == 2) {
        auto item = BarButtonItem::withTitle(localizedString("cmn_button_title_not_now"),
                                             BarButtonItem::Style::Plain,
                                             [dismissAction](BarButtonItem&) { dismissAction(); });
        item->setTintColor(colorOrBlack(theme->mainTintColor));
        navigationItem().setRightBarButtonItem(item);
    } else {
        Color background = closeButtonStyle_ == 1 ? colorOrBlack(theme->mainBlueColor).withAlpha(0.9)
                                                  : Color(0, 0, 0, 0.19);
        // Outside the main theme this replaces the colour chosen by style, so styles 0 and 1 look
        // the same there.
        if (theme->type != KLVColorThemeType::Main) background = colorOrBlack(theme->closeButtonBgColor);
        auto button = Button::withType(Button::Type::Custom);
        button->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
        // Clips the square background image to the rounded corners of the layer.
        button->setClipsToBounds(true);
        button->setTintColor(colorOrBlack(theme->mainTintColor));
        button->setContentEdgeInsets(EdgeInsets(9, 9, 9, 9));
        button->setBackgroundImage(imageWithColor(background), ControlState::Normal);
        // Drawn as a template: the icon's shape in the tint colour.
        button->setImage(Image::namedOrPlaceholder("cmn_close").tinted(colorOrBlack(theme->mainTintColor)),
                         ControlState::Normal);
        button->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
        button->sizeToFit();
        button->addAction([dismissAction](Control&, unsigned) { dismissAction(); }, ControlEvent::TouchUpInside);
        navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(button));
    }
    // Hides the system's back button, which could otherwise appear beside the custom one.
    navigationItem().setHidesBackButton(true, false);
}

void KLVBaseViewController::setupBackButton() {
    auto weak = std::weak_ptr<ViewController>(weak_from_this());
    navigationItem().setLeftBarButtonItem(BarButtonItem::withImage(
        Image::namedOrPlaceholder("cmn_back"), BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
            if (auto self = weak.lock()) static_cast<KLVBaseViewController&>(*self).pop();
        }));
    navigationItem().setHidesBackButton(true, false);
}

void KLVBaseViewController::setCloseButtonStyle(int style) {
    if (style == closeButtonStyle_) return;
    // Style 2 sits on the right and the others on the left, so a move to or from it clears both
    // sides; otherwise the old button would stay. Between styles 0 and 1 the new left item simply
    // replaces the old one.
    if (style == 2 || closeButtonStyle_ == 2) {
        navigationItem().setLeftBarButtonItem(nullptr);
        navigationItem().setRightBarButtonItem(nullptr);
    }
    closeButtonStyle_ = style;
    if (canUseCloseButton()) updateCloseButton();
}

void KLVBaseViewController::setForcedCloseButton(bool forced) {
    if (forced == forcedCloseButton_) return;
    forcedCloseButton_ = forced;
    if (forced)
        updateCloseButton();
    else
        setupBackButton();
}

void KLVBaseViewController::pop() {
    if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void KLVBaseViewController::dismiss() { dismissViewControllerAnimated(true); }

void KLVBaseViewController::reloadTitleViewIfNeeded() {
    const auto& current = navigationItem().titleView();
    // A title view that someone else put into the item is left alone; only an empty slot or our
    // own view is set again.
    if (current && current != navBarTitleView_) return;
    installTitleView();
    if (!navBarTitleView_) return;
    std::weak_ptr<KLVNavBarTitleView> weak = navBarTitleView_;
    MainQueue::shared().async([weak] {
        if (auto view = weak.lock()) view->sizeToFit();
    });
}

void KLVBaseViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (auto* nav = navigationController())
        if (auto* pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(false);
    view()->setBackgroundColor(colorOrBlack(colorTheme()->mainBgColor));
    bgGradientLayer_ = View::create<KLVGradientBackgroundLayer>();
    bgGradientLayer_->setUseDefaultTheme(useDefaultTheme_);
    bgGradientLayer_->setNeedsDisplay();
    // Added while the view loads, so content added later lies above it. It gets its size in
    // viewDidLayoutSubviews.
    view()->addSubview(bgGradientLayer_);
    setNavBarType(0);
    if (canUseCloseButton())
        updateCloseButton();
    else
        setupBackButton();
}

void KLVBaseViewController::viewWillAppear(bool animated) {
    setNavBarType(0);
    ViewController::viewWillAppear(animated);
    // The stack may have been set up after viewDidLoad: switch its pop gesture off here too.
    if (auto* nav = navigationController())
        if (auto* pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(false);
    reloadTitleViewIfNeeded();
}

void KLVBaseViewController::viewWillLayoutSubviews() {
    ViewController::viewWillLayoutSubviews();
    reloadTitleViewIfNeeded();
}

void KLVBaseViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    if (bgGradientLayer_) bgGradientLayer_->setFrame(view()->bounds());
}

void KLVBaseViewController::didUpdateColorTheme() {
    // Cleared before the check below, so a screen whose view is not loaded yet picks up the new
    // theme when it does load.
    colorTheme_.reset();
    if (!isViewLoaded()) return;
    View& root = *view();
    unsigned type = bgGradientLayer_ ? bgGradientLayer_->bgType() : 0;
    std::size_t index = root.subviews().size();
    if (bgGradientLayer_) {
        const auto& subs = root.subviews();
        auto it = std::find(subs.begin(), subs.end(), bgGradientLayer_);
        if (it != subs.end()) {
            // The position is taken before the removal, which changes the list. With the gradient
            // first among three subviews, index 0 is kept and the new layer goes back under the
            // content.
            index = static_cast<std::size_t>(it - subs.begin());
            bgGradientLayer_->removeFromSuperview();
        }
        bgGradientLayer_.reset();
    }
    bgGradientLayer_ = View::create<KLVGradientBackgroundLayer>();
    root.insertSubview(bgGradientLayer_, std::min(index, root.subviews().size()));
    bgGradientLayer_->setUseDefaultTheme(useDefaultTheme_);
    // A new layer starts as type 0, so the old layer's type is carried over here.
    bgGradientLayer_->setBgType(type);
    bgGradientLayer_->setFrame(root.bounds());
    bgGradientLayer_->setNeedsDisplay();
    // A theme change replaces a colour set through setTitleColor.
    if (navBarTitleView_) navBarTitleView_->label().setTextColor(colorOrBlack(colorTheme()->mainTintColor));
    if (canUseCloseButton()) updateCloseButton();
    // The bar is shared by the stack: the screen on top gives it its design (and its tint, the back
    // button's colour) in the new theme; the others give it theirs when they come back on top.
    if (auto* nav = navigationController(); nav && nav->topViewController().get() == this) updateNavBarDesign();
}

std::shared_ptr<ViewController> KLVStandInScreen(const std::string& title) {
    // The screen needs a shared owner: weak_from_this, used by the theme observer and the buttons,
    // finds nothing without one.
    auto screen = std::make_shared<KLVBaseViewController>();
    screen->setTitle(title);
    return screen;
}

}  // namespace kelvra

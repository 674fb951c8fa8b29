/*
 * Gives a screen a title label, a navigation bar look and lifecycle breadcrumbs. The first
 * setTitle creates the label, which then serves as the navigation item's title view and carries
 * the title colour. The look is a number stored in the controller and applied to the bar of the
 * navigation controller, which other screens on the stack share; loading the view and each coming
 * appearance set it back to 0. The content identifier is a single value shared by all instances.
 */
#include "app/ui_foundation/ztm_view_controller.h"

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "platform/foundation/format.h"
#include "platform/services/crash_reporter.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

#include <algorithm>

namespace kelvra {

namespace {
// Built on first use, so it does not depend on static initialisation order; returned by reference
// so that the setter and the getter reach the same value.
std::optional<std::string>& currentID() {
    static std::optional<std::string> id;
    return id;
}

// The line is a fixed number handed in by each hook, not a position in this source; changing one
// changes the logged text.
void breadcrumb(const char* method, int line) {
    CrashReporter::shared()->log(stringWithFormat("%s line %d $  ", {method, line}));
}
}  // namespace

// The reference follows later changes; copy the value to keep it.
const std::optional<std::string>& ZTMViewController::currentViewControllerID() { return currentID(); }
void ZTMViewController::setCurrentViewControllerID(std::optional<std::string> id) { currentID() = std::move(id); }

void ZTMViewController::setTitle(const std::string& title) {
    if (!titleNavBarLabel_) {
        titleNavBarLabel_ = View::create<Label>();
        if (auto font = ztmSemiboldFontOfSize(14)) titleNavBarLabel_->setFont(*font);
        titleNavBarLabel_->setTextColor(Color::whiteColor());
        titleNavBarLabel_->setText(this->title());
        titleNavBarLabel_->setUserInteractionEnabled(true);
        titleNavBarLabel_->setNumberOfLines(3);
        titleNavBarLabel_->setMinimumScaleFactor(0.1);
        titleNavBarLabel_->setAdjustsFontSizeToFitWidth(true);
        titleNavBarLabel_->setTextAlignment(TextAlignment::Center);
    }
    titleNavBarLabel_->setText(title);
    // Sized to its text within the bar's usual title width, keeping its origin, at least 40 high.
    Rect frame = titleNavBarLabel_->frame();
    // Text that measures 130 by 17 gets a 130 by 40 frame, while three lines measuring 200 by 52
    // keep their 52.
    Size fit = titleNavBarLabel_->sizeThatFits(Size(220, 1000));
    frame.size = Size(fit.width, std::max(40.0, fit.height));
    titleNavBarLabel_->setFrame(frame);
    // The label is taken out and put back at each call, so the navigation item receives it anew
    // with its new frame.
    navigationItem().setTitleView(nullptr);
    titleNavBarLabel_->removeFromSuperview();
    navigationItem().setTitleView(titleNavBarLabel_);
    ViewController::setTitle(title);
}

Color ZTMViewController::titleColor() const {
    return titleNavBarLabel_ ? titleNavBarLabel_->textColor() : Color::whiteColor();
}

// Needs an earlier setTitle: without a label the colour is not kept, and the label starts out
// white.
void ZTMViewController::setTitleColor(const Color& color) {
    if (titleNavBarLabel_) titleNavBarLabel_->setTextColor(color);
}

void ZTMViewController::setNavBarType(unsigned type) {
    // Stored even when no bar can be reached; a value above 3 is stored too but leaves the bar as
    // it is.
    navBarType_ = type;
    updateNavBarDesign();
}

void ZTMViewController::updateNavBarDesign() {
    NavigationController* nav = navigationController();
    if (!nav || navBarType_ > 3) return;
    NavigationBar& bar = nav->navigationBar();
    const Color solid = colorOrBlack(KLVColorTheme::mainColorTheme()->solidNavigationBarColor);
    switch (navBarType_) {
        case 0:
            // The looks do not undo one another: the clear shadow image set here stays on the bar
            // when types 1 to 3 follow.
            bar.setBackgroundImage(imageWithColor(Color::clearColor()));
            bar.setShadowImage(imageWithColor(Color::clearColor()));
            bar.setTintColor(Color::whiteColor());
            bar.setTranslucent(true);
            break;
        case 1:
            bar.setBackgroundImage(imageWithColor(solid.withAlpha(0.9)));
            bar.setTintColor(Color::whiteColor());
            bar.setTranslucent(true);
            break;
        case 2:
            bar.setBackgroundImage(imageWithColor(colorOrBlack(KLVAppTheme::colorTheme()->substrateColor)));
            bar.setTintColor(Color::whiteColor());
            bar.setTranslucent(true);
            break;
        case 3:
            bar.setBackgroundImage(imageWithColor(solid.withAlpha(1)));
            bar.setTintColor(Color::whiteColor());
            bar.setAlpha(1.0);
            bar.setTranslucent(false);
            break;
        default: break;
    }
}

void ZTMViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The recogniser belongs to the navigation controller, so swiping back stays off for its other
    // screens too until something enables it again.
    if (auto* nav = navigationController())
        if (auto* pop = nav->interactivePopGestureRecognizer()) pop->setEnabled(false);
    setNavBarType(0);
    breadcrumb("-[ZTMViewController viewDidLoad]", 41);
}

void ZTMViewController::viewWillAppear(bool animated) {
    breadcrumb("-[ZTMViewController viewWillAppear:]", 87);
    // Discards a type chosen earlier, so a subclass that wants another look must set it after
    // calling this method.
    setNavBarType(0);
    ViewController::viewWillAppear(animated);
}

void ZTMViewController::viewDidDisappear(bool animated) {
    breadcrumb("-[ZTMViewController viewDidDisappear:]", 95);
    ViewController::viewDidDisappear(animated);
}

void ZTMViewController::viewWillDisappear(bool animated) {
    breadcrumb("-[ZTMViewController viewWillDisappear:]", 102);
    ViewController::viewWillDisappear(animated);
}

void ZTMViewController::viewDidAppear(bool animated) {
    breadcrumb("-[ZTMViewController viewDidAppear:]", 109);
    ViewController::viewDidAppear(animated);
}

}  // namespace kelvra

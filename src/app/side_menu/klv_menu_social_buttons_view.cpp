/*
 * The view turns each entry of kImages into a button whose tag is the entry's index, and a press
 * carries that tag to the delegate. The handler maps the tag to a pair of links and opens the
 * first one the system accepts. The view holds its delegate weakly, so whoever creates the handler
 * must keep it alive.
 */
#include "app/side_menu/klv_menu_social_buttons_view.h"

#include <algorithm>

#include "app/categories/foundation_helpers.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "platform/ui/application.h"
#include "platform/ui/image_view.h"

namespace kelvra {
namespace {

// The order is tied to the cases in linksForTag: a fourth image would get tag 3, for which no
// links exist until a case is added.
constexpr const char* kImages[] = {"menu_fb_icon", "menu_instagram_icon", "menu_twitter_icon"};

// The maker's pages.
constexpr const char* kFacebookPageID = "100000000000001";
constexpr const char* kInstagramAccount = "kelvrapro";
constexpr const char* kTwitterAccount = "kelvrapro";

}  // namespace

KLVMenuSocialButtonsView::KLVMenuSocialButtonsView() {
    // Without a theme or a main tint the colour stays empty, and the buttons are built with no
    // tint of their own.
    if (auto theme = KLVAppTheme::colorTheme(); theme && theme->mainTintColor) iconsColor_ = *theme->mainTintColor;
    p_setupButtons();
}

void KLVMenuSocialButtonsView::setIconsColor(std::optional<Color> color) {
    if (color == iconsColor_) return;
    iconsColor_ = std::move(color);
    if (!buttons_.empty()) p_setupButtons();
}

void KLVMenuSocialButtonsView::p_setupButtons() {
    std::vector<std::shared_ptr<Button>> made;
    for (std::size_t i = 0; i < std::size(kImages); ++i) {
        auto button = View::create<Button>();
        // Template rendering draws the icon's shape in the tint colour; otherwise iconsColor_
        // would not show.
        button->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
        button->imageView().setTintColor(iconsColor_);
        button->setTintColor(iconsColor_);
        button->setImage(imageNamed(kImages[i]), ControlState::Normal);
        button->setTag(static_cast<long>(i));
        // The button stores its own action, so capturing the shared pointer would make the button
        // own itself and never be freed.
        Button* raw = button.get();
        button->addAction([this, raw](Control&, unsigned) { p_didPressOnButton(*raw); }, ControlEvent::TouchUpInside);
        addSubview(button);
        made.push_back(std::move(button));
    }
    for (const auto& old : buttons_) old->removeFromSuperview();
    buttons_ = std::move(made);
    setNeedsLayout();
}

// The offered height is ignored, so callers may pass a huge one. The default sizes give 56 + 0 + 0
// = 56.
Size KLVMenuSocialButtonsView::sizeThatFits(Size size) const {
    return {size.width, buttonsSize.height + contentInsets.top + contentInsets.bottom};
}

void KLVMenuSocialButtonsView::layoutSubviews() {
    View::layoutSubviews();
    const double n = static_cast<double>(buttons_.size());
    const double w = buttonsSize.width;
    // At width 300 the gap is (300 - 24 - 24 - 56 * 3) / 2 = 42, placing the buttons at x 24, 122
    // and 220, the last ending at 276. The test on n avoids dividing by zero.
    double gap = n > 1 ? (bounds().size.width - contentInsets.left - contentInsets.right - w * n) / (n - 1) : 0;
    // Stops overlap in a narrow bar: at width 200 the gap would be -8, so the buttons touch
    // instead and the last runs into the right margin.
    gap = std::max(0.0, gap);
    double x = contentInsets.left;
    for (const auto& button : buttons_) {
        button->setImageEdgeInsets(buttonsInnerInsets);
        button->setFrame(Rect(x, contentInsets.top, w, buttonsSize.height));
        x += w + gap;
    }
}

void KLVMenuSocialButtonsView::p_didPressOnButton(const Button& button) {
    if (auto d = delegate.lock()) d->socialButtonsViewDidPressOnSocialButton(*this, static_cast<unsigned long>(button.tag()));
}

std::optional<KLVMenuSocialButtonsHandler::Links> KLVMenuSocialButtonsHandler::linksForTag(unsigned long tag) {
    switch (tag) {
        case 0:
            return Links{std::string("fb://profile/") + kFacebookPageID,
                         std::string("https://www.facebook.com/") + kFacebookPageID};
        case 1:
            return Links{std::string("instagram://user?username=") + kInstagramAccount,
                         std::string("https://www.instagram.com/") + kInstagramAccount};
        case 2:
            return Links{std::string("twitter://user?screen_name=") + kTwitterAccount,
                         std::string("https://twitter.com/") + kTwitterAccount};
        default: return std::nullopt;
    }
}

void KLVMenuSocialButtonsHandler::socialButtonsViewDidPressOnSocialButton(KLVMenuSocialButtonsView& /*view*/,
                                                                          unsigned long tag) {
    auto links = linksForTag(tag);
    if (!links) return;
    // The web address is tried only after the application link was refused. If both are refused,
    // the press has no effect.
    if (!p_openURString(links->app)) p_openURString(links->web);
}

bool KLVMenuSocialButtonsHandler::p_openURString(const std::string& text) {
    std::optional<std::string> url = klv_URLWithString(text);
    if (!url || !Application::canOpenURL(*url)) return false;
    Application::shared().openExternalURL(*url);
    // True means the address was handed to the system, not that the page appeared.
    return true;
}

}  // namespace kelvra

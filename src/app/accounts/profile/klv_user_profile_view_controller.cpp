/*
 * Shows a profile as a scrolling list under a transparent navigation bar that fills in as the
 * profile picture scrolls away. Loading builds the bar's buttons and two gradient views, then
 * tells the output that the view is ready. Each scroll step turns the offset into a background
 * opacity, a title colour, a tint for the left button and a status bar style. That last style
 * belongs to the whole application, so the theme's own value is put back when the screen
 * disappears or is closed.
 */
#include "app/accounts/profile/klv_user_profile_view_controller.h"

#include <algorithm>

#include "app/form/cells/attributes/klv_collection_view_layouts.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/styles/style_values.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {
namespace {

constexpr double kBarButtonInset = 9;
// The photo button moves up by this and later down by the same amount, so its y returns from -100
// to exactly 0, the value scrollViewDidScroll tests before hiding it again.
constexpr double kBarButtonSlide = 100;
constexpr double kBarButtonAnimation = 0.3;
const Rect kBadgeBounds(0, 3, 18, 10);

std::shared_ptr<GradientLayer> profileGradient(Point start, Point end, std::vector<Color> colors) {
    auto gradient = std::make_shared<GradientLayer>();
    gradient->setLocations({0, 1});
    gradient->setStartPoint(start);
    gradient->setEndPoint(end);
    gradient->setColors(std::move(colors));
    return gradient;
}

// A round bar button with a translucent background and a white template icon.
std::shared_ptr<Button> profileBarButton(const char* imageName, const Color& background, std::function<void()> action) {
    auto button = Button::withType(Button::Type::Custom);
    button->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    // Cuts the background image to the rounded corners, which the corner radius alone would not
    // do.
    button->setClipsToBounds(true);
    button->setTintColor(Color::whiteColor());
    button->setContentEdgeInsets(EdgeInsets(kBarButtonInset, kBarButtonInset, kBarButtonInset, kBarButtonInset));
    button->setBackgroundImage(imageWithColor(background), ControlState::Normal);
    button->setImage(Image::namedOrPlaceholder(imageName).tinted(Color::whiteColor()), ControlState::Normal);
    button->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    button->sizeToFit();
    button->addAction([action = std::move(action)](Control&, unsigned) { action(); }, ControlEvent::TouchUpInside);
    return button;
}

// The theme's tint, or white without one, at a share of its own opacity. The share is clamped, so
// callers may pass values outside 0 to 1: with a tint alpha of 0.8, a share of 0.5 gives 0.4 and
// -0.3 gives 0.
Color profileTint(double alpha) {
    const auto theme = KLVAppTheme::colorTheme();
    Color color = theme && theme->mainTintColor ? *theme->mainTintColor : Color::whiteColor();
    color.alpha = std::clamp(alpha, 0.0, 1.0) * color.alpha;
    return color;
}

StatusBarStyle themeStatusBarStyle() {
    const auto theme = KLVAppTheme::colorTheme();
    return static_cast<StatusBarStyle>(theme ? theme->statusBarStyle : 0);
}

}  // namespace

KLVUserProfileViewController::KLVUserProfileViewController() = default;
KLVUserProfileViewController::~KLVUserProfileViewController() = default;

// --- Load ----------------------------------------------------------------------------------------

void KLVUserProfileViewController::viewDidLoad() {
    setAllowCollectionViewUnderNavBar(true);
    setAllowCollectionViewUnderStatusBar(true);
    setHideKeyboardOnTap(true);
    KLVBaseFormViewController::viewDidLoad();
    KLVBaseViewController::setTitle(localizedString("edit_profile"));
    // Hides the title while the picture is in view; scrolling or setTitleText gives it a visible
    // colour.
    setTitleColor(Color::clearColor());
    p_configureNavigationBar();
    if (collectionView()) collectionView()->setCollectionViewLayout(std::make_shared<KLVStretchCollectionViewLayout>());
    if (auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(ddm()->sectionControllerBuilder())) {
        builder->registerSectionControlerClass<KLVThrobberSectionController, KLVThrobberViewModel>();
    }
    // Comes last, so that rows the output sets in reply find the layout, the bar views and the
    // throbber section already in place.
    if (output) output->didTriggerViewReadyEvent();
}

void KLVUserProfileViewController::p_configureNavigationBar() {
    auto root = view();
    // The screen owns the buttons and the buttons own their actions, so a strong pointer in an
    // action would keep the screen alive for good.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto self = [weakSelf] { return std::static_pointer_cast<KLVUserProfileViewController>(weakSelf.lock()); };
    // Read once, at load: whether the profile is public must be settled before then, since the
    // photo button is not added or removed later.
    if (!output || !output->isPublic()) {
        photoButton_ = profileBarButton("cmn_add_photo", Color(0, 0, 0, 0.19), [self] {
            if (auto screen = self(); screen && screen->output) screen->output->didPressOnPhotoButton();
        });
        navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(photoButton_));
    }
    topGradientView_ = View::create<KLVGradientView>();
    topGradientView_->setGradient(profileGradient({0.5, 0}, {0.5, 1}, {Color(0, 0, 0, 0.7), Color::clearColor()}));
    topGradientView_->gradient()->setBackgroundColor(Color::clearColor());
    topGradientView_->layer().setOpacity(1);
    root->addSubview(topGradientView_);

    const auto theme = KLVAppTheme::colorTheme();
    navigationBarBgView_ = View::create<KLVGradientView>();
    navigationBarBgView_->setGradient(
        profileGradient({0, 0.5}, {1, 0.5}, {colorOrBlack(theme->mainBgColor), colorOrBlack(theme->mainBgColor2)}));
    navigationBarBgView_->layer().setOpacity(0);
    root->addSubview(navigationBarBgView_);

    auto* navigation = navigationController();
    // A screen without a navigation controller counts as first. Presented and first gets a close
    // button, pushed on top of another gets a back button, and first in a stack that was not
    // presented gets neither here.
    const bool firstOfStack = !navigation || (!navigation->viewControllers().empty() &&
                                              navigation->viewControllers().front().get() == this);
    if (presentingViewController() && firstOfStack) {
        closeButton_ = profileBarButton("cmn_close", Color::withWhite(0, 0.19), [self] {
            if (auto screen = self()) screen->dismissScreen();
        });
        navigationItem().setLeftBarButtonItem(BarButtonItem::withCustomView(closeButton_));
    } else if (navigation && !firstOfStack) {
        // The base screen's back button, leaving through popScreen.
        navigationItem().setLeftBarButtonItem(BarButtonItem::withImage(
            Image::namedOrPlaceholder("cmn_back"), BarButtonItem::Style::Plain, [self](BarButtonItem&) {
                if (auto screen = self()) screen->popScreen();
            }));
    }
    if (auto left = navigationItem().leftBarButtonItem()) left->setTintColor(Color::whiteColor());
}

// --- Appearance ----------------------------------------------------------------------------------

void KLVUserProfileViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    if (collectionView()) collectionView()->setContentOffset(Point(0, 0));
    if (themeStatusBarStyle() != StatusBarStyle::LightContent) {
        Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
    }
}

void KLVUserProfileViewController::viewWillDisappear(bool animated) {
    KLVBaseFormViewController::viewWillDisappear(animated);
    Application::shared().setStatusBarStyle(themeStatusBarStyle());
}

void KLVUserProfileViewController::viewDidDisappear(bool animated) {
    KLVBaseFormViewController::viewDidDisappear(animated);
    // Runs after every disappearance, so also when a screen such as the position picker is pushed
    // over this one, not only on leaving for good.
    if (output) output->prepareForDismiss();
}

void KLVUserProfileViewController::setViewModels(const KLVViewModelArray& viewModels) {
    Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
    KLVBaseFormViewController::setViewModels(viewModels);
}

// Both ways out call this first. The scroll delegate goes before the style is restored, because a
// scroll event during the closing animation could otherwise reach scrollViewDidScroll and turn the
// status bar light again.
void KLVUserProfileViewController::p_prepareForLeaving() {
    if (ddm()) ddm()->setScrollViewDelegate(std::weak_ptr<ScrollViewDelegate>());
    Application::shared().setStatusBarStyle(themeStatusBarStyle());
}

void KLVUserProfileViewController::dismissScreen() {
    p_prepareForLeaving();
    dismiss();
}

void KLVUserProfileViewController::popScreen() {
    p_prepareForLeaving();
    pop();
}

// --- Layout --------------------------------------------------------------------------------------

double KLVUserProfileViewController::p_navigationBarBottom() const {
    auto* navigation = navigationController();
    return navigation ? navigation->navigationBar().frame().maxY() : 0;
}

// Copies the bar background's bounds, so that view must have its frame first. An unwanted gradient
// gets height 0 and stays in place, so setNeedGradient can bring it back at once.
void KLVUserProfileViewController::p_layoutTopGradient() {
    if (!topGradientView_ || !navigationBarBgView_) return;
    if (needGradient_) {
        topGradientView_->setFrame(navigationBarBgView_->bounds());
    } else {
        topGradientView_->setFrame(Rect(0, 0, navigationBarBgView_->bounds().size.width, 0));
    }
}

void KLVUserProfileViewController::viewDidLayoutSubviews() {
    KLVBaseFormViewController::viewDidLayoutSubviews();
    if (output && output->isBusiness() && output->isPublic()) p_setBadges();
    if (!navigationBarBgView_) return;
    navigationBarBgView_->setFrame(Rect(0, 0, view()->bounds().size.width, p_navigationBarBottom()));
    p_layoutTopGradient();
}

void KLVUserProfileViewController::setNeedGradient(bool need) {
    if (need == needGradient_) return;
    // Before the view loads this only stores the flag; the first layout pass applies it.
    needGradient_ = need;
    p_layoutTopGradient();
}

// --- Scroll fade ---------------------------------------------------------------------------------

double KLVUserProfileViewController::p_fadeRange() const {
    double range = profileImageHeight_ - p_navigationBarBottom();
    if (auto* root = viewIfLoaded()) range += root->safeAreaInsets().bottom;
    return range;
}

void KLVUserProfileViewController::scrollViewDidScroll(ScrollView& scrollView) {
    KLVBaseFormViewController::scrollViewDidScroll(scrollView);
    if (!navigationBarBgView_) return;
    const bool isPublic = output && output->isPublic();
    const double range = p_fadeRange();
    const double offset = scrollView.contentOffset().y;
    auto left = navigationItem().leftBarButtonItem();
    if (offset < range) {
        const double ratio = range != 0 ? offset / range : 0;
        // The background fades in over the last quarter of the range: ratio 0.9 gives (0.9 - 0.75)
        // * 4 = 0.6, and near 1 it approaches 1, so it meets the opaque branch below without a
        // jump.
        if (ratio > 0.75) {
            navigationBarBgView_->layer().setOpacity(static_cast<float>((ratio - 0.75) * 4));
            // The title starts later, at 0.85: ratio 0.9 gives about 0.33, while ratios from 0.75
            // to 0.85 give a negative share that profileTint clamps to 0.
            if (!isPublic) setTitleColor(profileTint((ratio - 0.85) * 6.67));
        } else {
            navigationBarBgView_->layer().setOpacity(0);
            if (!isPublic) setTitleColor(Color::clearColor());
        }
        // The y position serves as the state: below 0 means slid away, 0 means in place. Testing
        // it lets a run of scroll events start each slide just once.
        if (photoButton_ && photoButton_->frame().origin.y < 0) p_animateBarButtonForStateHidden(false);
        if (left) left->setTintColor(Color::whiteColor());
        Application::shared().setStatusBarStyle(StatusBarStyle::LightContent);
        if (isPublic) setTitleColor(Color::whiteColor());
    } else {
        setTitleColor(profileTint(1));
        navigationBarBgView_->layer().setOpacity(1);
        if (photoButton_ && photoButton_->frame().origin.y == 0) p_animateBarButtonForStateHidden(true);
        if (left) left->setTintColor(profileTint(1));
        Application::shared().setStatusBarStyle(themeStatusBarStyle());
    }
}

void KLVUserProfileViewController::p_animateBarButtonForStateHidden(bool hidden) {
    auto button = navigationItem().rightBarButtonItem() ? navigationItem().rightBarButtonItem()->customView() : nullptr;
    if (!button) return;
    // A hidden button would not show its slide, so it is unhidden before moving; on the way out,
    // hiding waits for the completion.
    if (button->isHidden() && !hidden) button->setHidden(false);
    std::weak_ptr<View> weakButton = button;
    ViewAnimation::animate(
        kBarButtonAnimation, 0, AnimationOptions(),
        [weakButton, hidden] {
            auto view = weakButton.lock();
            if (!view) return;
            Rect frame = view->frame();
            frame.origin.y += hidden ? -kBarButtonSlide : kBarButtonSlide;
            view->setFrame(frame);
        },
        [weakButton, hidden](bool) {
            if (auto view = weakButton.lock()) view->setHidden(hidden);
        });
}

// --- Title ---------------------------------------------------------------------------------------

void KLVUserProfileViewController::setTitleText(const std::string& title) {
    // Kept as plain text because p_setBadges rebuilds the badged title from it, also on later
    // layout passes of a public business profile.
    titleText_ = title;
    KLVBaseViewController::setTitle(title);
    setTitleColor(Color::whiteColor());
    if (output && output->isBusiness()) p_setBadges();
}

AttributedString KLVUserProfileViewController::p_badgedTitle(const std::string& title, bool isBusiness) {
    TextAttributes attributes;
    attributes.font = ztmSemiboldFontOfSize(14);
    attributes.foregroundColor = Color::whiteColor();
    AttributedString result(title, attributes);
    if (isBusiness) {
        result.append(" ", attributes);
        result.append(AttributedString::withAttachment(
            {Image::namedOrPlaceholder(kBusinessBadgeImage), kBadgeBounds}, attributes));
    }
    // A blank of the badge's size goes in front to offset the badge and keep a short name centred:
    // "Anna" becomes blank, space, Anna, space, badge. The length is counted in UTF-16 units, so
    // most emoji count as two or more. Empty and longer titles go without the blank.
    if (!title.empty() && utf8ToUtf16(title).size() <= kMaxCenteredTitleLength) {
        AttributedString spaced = AttributedString::withAttachment({Image::namedOrPlaceholder("empty"), kBadgeBounds}, attributes);
        spaced.append(" ", attributes);
        spaced.append(result);
        result = std::move(spaced);
    }
    return result;
}

void KLVUserProfileViewController::p_setBadges() {
    badgedTitle_ = p_badgedTitle(titleText_, output && output->isBusiness());
    setAttributedTitle(badgedTitle_);
}

}  // namespace kelvra

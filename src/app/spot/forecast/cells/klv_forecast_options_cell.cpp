/*
 * Shows the row of forecast options: a compare button, a model selector, a help button offered for
 * a limited time, and a separate profile button. The view model keeps the help state in the
 * session, while the cell draws itself from the view model and the style. reload() creates the
 * help button, tints the icons, then fills the views and sets up the flex layout, in that order.
 * sizeThatFits and layoutSubviews use that layout later, and the shadows follow from the resulting
 * frames. Taps go out as actions to the delegate, which the segment view shares.
 */
#include "app/spot/forecast/cells/klv_forecast_options_cell.h"

#include <limits>

#include "app/core/yq_session.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/view_helpers.h"
#include "platform/graphics/path.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

// Dereferences a theme colour that may be unset, with a fallback so that callers always get a real
// colour.
Color orColor(const ColorRef& color, const Color& fallback) { return color ? *color : fallback; }

}  // namespace

KLVForecastOptionsViewModel::KLVForecastOptionsViewModel(const std::string& identifier, bool isCompare,
                                                         std::shared_ptr<KLVSegmentViewModel> modelSelectViewModel,
                                                         std::shared_ptr<KLVForecastOptionsCellStyle> style_)
    : style(std::move(style_)), isCompare_(isCompare), modelSelectViewModel_(std::move(modelSelectViewModel)) {
    // An empty identifier is not passed on, so the one the base class starts with stays in place.
    if (!identifier.empty()) setIdentifier(identifier);
}

std::shared_ptr<YQSession> KLVForecastOptionsViewModel::p_session() const {
    // A session set on the model takes precedence over the shared one. All help-button state goes
    // through here, so it is read from and written to the same place.
    return session ? session : YQSession::session();
}

bool KLVForecastOptionsViewModel::helpButtonTapped() const { return p_session()->helpButtonTappedStatus(); }

// Const because it changes the session and not the model. It stores the launch number together
// with the flag, which helpButtonOffered() needs to tell this launch from later ones.
void KLVForecastOptionsViewModel::setHelpButtonTapped(bool tapped) const {
    auto s = p_session();
    s->setHelpButtonTappedStatus(tapped);
    s->setHelpButtonTappedLaunchesCount(s->numberOfLaunches());
}

bool KLVForecastOptionsViewModel::helpButtonOffered() const {
    auto s = p_session();
    // The button is offered until it is tapped, and then for the rest of that launch. Tapped in
    // launch 7, it is still offered while the launch number is 7; in launch 8 the numbers differ
    // and it is gone.
    return !s->helpButtonTappedStatus() || s->numberOfLaunches() == s->helpButtonTappedLaunchesCount();
}

CellClass KLVForecastOptionsViewModel::defaultCellClass() const {
    return CellClass::of<KLVForecastOptionsCell>("KLVForecastOptionsCell");
}

KLVForecastOptionsCell::KLVForecastOptionsCell() {
    // The shadow views are added before the container and the profile button so that they lie
    // beneath them. They take no touches.
    shadowView_ = View::create<View>();
    shadowView_->setUserInteractionEnabled(false);
    contentView().addSubview(shadowView_);
    profileShadowView_ = View::create<View>();
    profileShadowView_->setUserInteractionEnabled(false);
    contentView().addSubview(profileShadowView_);

    containerView_ = View::create<View>();
    contentView().addSubview(containerView_);

    compareButton_ = View::create<KLVNewButton>();
    compareButton_->setImage(Image::named("spot_details_compare_model_btn"), ControlState::Normal);
    // The normal state gets a clear background; the accent backgrounds for the highlighted and
    // selected states come from p_tintIcons(), once a theme is known.
    compareButton_->setBackgroundImage(Image::withColor(Color::clearColor()), ControlState::Normal);
    compareButton_->setContentEdgeInsets(EdgeInsets{5, 8, 5, 8});
    compareButton_->setClipsToBounds(true);
    compareButton_->addAction([this](Control&, unsigned) { p_didPressCompare(); }, ControlEvent::TouchUpInside);
    containerView_->addSubview(compareButton_);

    segmentView_ = View::create<KLVSegmentCell>();
    segmentView_->setStyle(KLVSegmentCellStyle::klvSegmentActionForModelsOnSpot());
    containerView_->addSubview(segmentView_);

    selectProfileButton_ = View::create<KLVNewButton>();
    selectProfileButton_->setContentEdgeInsets(EdgeInsets{5, 10, 5, 10});
    selectProfileButton_->setClipsToBounds(true);
    selectProfileButton_->addAction(
        [this](Control&, unsigned) { sendAction(KLVForecastOptionsActionsEnum::didPressOnSelectProfile()); },
        ControlEvent::TouchUpInside);
    // The profile button sits beside the container, not in it, because it has its own background
    // and its own shadow.
    contentView().addSubview(selectProfileButton_);
}

void KLVForecastOptionsCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    // Uses the same cell name as defaultCellClass(); keep the two in step.
    builder.registerCellClass<KLVForecastOptionsCell, KLVForecastOptionsViewModel>("KLVForecastOptionsCell");
}

void KLVForecastOptionsCell::setActionsDelegate(std::weak_ptr<KLVFormCellActionsDelegate> delegate) {
    // The base class gets a copy first, because the pointer is moved into the segment view on the
    // next line. Taps on a model thus reach the same delegate without passing through this cell.
    KLVFormCell::setActionsDelegate(delegate);
    segmentView_->setActionsDelegate(std::move(delegate));
}

void KLVForecastOptionsCell::p_makeHelpButton() {
    // Decided once, with the first view model (which knows the session).
    if (helpButtonDecided_ || !viewModel()) return;
    // Set before the offer is checked, so a "no" is final as well: later view models given to this
    // cell neither add nor remove the button.
    helpButtonDecided_ = true;
    if (!viewModel()->helpButtonOffered()) return;
    helpButton_ = View::create<KLVNewButton>();
    // Forgets the theme last used, so that p_tintIcons() runs again. Without this, an unchanged
    // theme would make it return early and leave the new button without icons.
    iconsTheme_.reset();
    if (auto font = ztmBoldFontOfSize(18)) helpButton_->titleLabel().setFont(*font);
    helpButton_->setContentEdgeInsets(EdgeInsets{0, 8, 0, 8});
    helpButton_->addAction([this](Control&, unsigned) { p_didPressHelp(); }, ControlEvent::TouchUpInside);
    containerView_->addSubview(helpButton_);
}

// The icons take the colours of the theme in force, again after a switch of the theme.
void KLVForecastOptionsCell::p_tintIcons() {
    const auto theme = KLVAppTheme::colorTheme();
    // Themes are compared by identity, so reloading under the same theme does not tint the images
    // again.
    if (!theme || theme == iconsTheme_) return;
    iconsTheme_ = theme;
    const Color tint = orColor(theme->mainTintColor, Color::whiteColor());
    const Color accent = orColor(theme->mainAccentColor, Color::orangeColor());
    compareButton_->setBackgroundImage(Image::withColor(accent), ControlState::Highlighted);
    compareButton_->setBackgroundImage(Image::withColor(accent), ControlState::Selected);
    if (auto image = Image::named("spot_details_compare_model_btn")) {
        compareButton_->setImage(image->tinted(tint), ControlState::Normal);
        const Color bg = orColor(theme->mainBgColor, Color::blackColor());
        // Pressed or selected, the button has an accent background, so its icon takes the theme's
        // background colour to stand out from it.
        compareButton_->setImage(image->tinted(bg), ControlState::Highlighted);
        compareButton_->setImage(image->tinted(bg), ControlState::Selected);
    }
    if (helpButton_) {
        if (auto image = Image::named("spot_details_help_btn")) {
            helpButton_->setImage(image->tinted(tint), ControlState::Normal);
            helpButton_->setImage(image->tinted(accent), ControlState::Highlighted);
        }
    }
}

void KLVForecastOptionsCell::reload() {
    // The help button must exist before the icons are tinted, and both come before the data step,
    // which sets its red dot and lays it out.
    p_makeHelpButton();
    p_tintIcons();
    p_reloadData();
}

void KLVForecastOptionsCell::p_reloadData() {
    const auto vm = viewModel();
    const auto s = style();
    // A default style stands in for a missing one, so the code below reads its fields without null
    // checks.
    const KLVForecastOptionsCellStyle none;
    const KLVForecastOptionsCellStyle& st = s ? *s : none;
    const auto theme = KLVAppTheme::colorTheme();

    containerView_->setBackgroundColor(st.bgColor ? std::optional<Color>(*st.bgColor) : std::nullopt);
    containerView_->layer().setCornerRadius(st.cornerRadius);

    segmentView_->setActionsDelegate(actionsDelegate());
    if (vm && vm->modelSelectViewModel()) {
        const auto& selector = vm->modelSelectViewModel();
        // The base is the selector's own style, else the one the segment view has now, else a
        // default record. The copy is stored back in the selector, so a later reload starts from
        // the copy.
        if (st.segmentBgColor) {
            // A copy, so that a shared preset record is never changed.
            const auto base = selector->style ? selector->style : segmentView_->style();
            auto styled = base ? std::make_shared<KLVSegmentCellStyle>(*base) : std::make_shared<KLVSegmentCellStyle>();
            styled->bgColor = st.segmentBgColor;
            selector->style = styled;
        }
        segmentView_->reloadWithViewModel(selector);
    }

    // The model decides the state here and overrides what a tap has toggled in
    // p_didPressCompare().
    compareButton_->setSelected(vm && vm->isCompare());
    compareButton_->layer().setCornerRadius(st.cornerRadius);

    selectProfileButton_->setBackgroundColor(st.bgColor ? std::optional<Color>(*st.bgColor) : std::nullopt);
    selectProfileButton_->layer().setCornerRadius(st.cornerRadius);
    std::optional<Image> profileImage = vm && !vm->imageName.empty() ? Image::named(vm->imageName) : std::nullopt;
    // Covers a missing view model, an empty image name and a name that yields no image.
    if (!profileImage) profileImage = Image::named(kDefaultProfileImage);
    selectProfileButton_->setImage(profileImage, ControlState::Normal);
    selectProfileButton_->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    selectProfileButton_->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
    selectProfileButton_->setTintColor(orColor(theme->mainTintColor, Color::whiteColor()));
    selectProfileButton_->setHidden(!(vm && vm->showSelectProfileButton));

    // The dot marks a help button not yet tapped. After the tap the button can remain for the
    // launch, but without the dot.
    if (helpButton_) helpButton_->setIsRedDot(!(vm && vm->helpButtonTapped()));

    p_setupLayout();
    setNeedsLayout();
}

void KLVForecastOptionsCell::p_setupLayout() {
    const auto vm = viewModel();
    const auto s = style();
    const KLVForecastOptionsCellStyle none;
    const KLVForecastOptionsCellStyle& st = s ? *s : none;
    const auto gap = static_cast<float>(st.itemsGap);

    auto& content = contentView().yoga();
    content.setIsEnabled(true);
    content.setFlexDirection(FlexDirection::Row);
    content.setAlignItems(FlexAlign::Center);
    content.setMarginTop(static_cast<float>(st.bgContentInsets.top));
    content.setMarginLeft(static_cast<float>(st.bgContentInsets.left));
    content.setMarginBottom(static_cast<float>(st.bgContentInsets.bottom));
    content.setMarginRight(static_cast<float>(st.bgContentInsets.right));

    // Both shadow views stay out of the flex layout, since layoutSubviews() sets their frames by
    // hand; otherwise they would take up room in the row.
    shadowView_->yoga().setIsIncludedInLayout(false);
    profileShadowView_->yoga().setIsIncludedInLayout(false);

    auto& container = containerView_->yoga();
    container.setIsEnabled(true);
    container.setFlexDirection(FlexDirection::Row);
    container.setAlignItems(FlexAlign::Center);
    // The container may shrink but does not grow, so it is as wide as its content needs and gives
    // way when the row is narrow. Inside it, the segment view takes up the spare room.
    container.setFlexShrink(1);
    container.setFlexGrow(0);
    klvSetPaddingInsets(container, st.contentInsets);

    auto& compare = compareButton_->yoga();
    compare.setIsEnabled(true);
    compare.setMarginRight(gap);

    auto& selector = segmentView_->yoga();
    selector.setIsEnabled(true);
    // The selector keeps a wider distance to the help button than the other items have: a gap of 8
    // gives 12.
    selector.setMarginRight(1.5f * gap);
    selector.setFlexGrow(1);
    selector.setFlexShrink(1);

    if (helpButton_) {
        auto& help = helpButton_->yoga();
        help.setIsEnabled(true);
        help.setMarginRight(gap);
    }

    auto& profile = selectProfileButton_->yoga();
    const bool showProfile = vm && vm->showSelectProfileButton;
    profile.setIsEnabled(true);
    // Hiding a view does not free its place, so a hidden profile button is also taken out of the
    // layout and loses its left margin.
    profile.setIsIncludedInLayout(showProfile);
    profile.setMarginLeft(showProfile ? gap : 0);
    profile.setWidth(static_cast<float>(kProfileButtonSide));
    profile.setHeight(static_cast<float>(kProfileButtonSide));
    content.markDirty();
}

Size KLVForecastOptionsCell::sizeThatFits(Size size) const {
    // Calculating the layout needs the mutable content view, although this method is const to its
    // callers.
    auto& self = const_cast<KLVForecastOptionsCell&>(*this);
    const auto s = style();
    const double top = s ? s->bgContentInsets.top : 0;
    const double bottom = s ? s->bgContentInsets.bottom : 0;
    // The height is left practically unlimited so that the row reports the height it needs. The
    // content's top and bottom margins are not part of that result and are added below: a fitted
    // height of 40 with insets of 4 and 6 gives 50.
    const Size fitted =
        self.contentView().yoga().calculateLayoutWithSize(Size(size.width, std::numeric_limits<double>::max()));
    return Size(size.width, fitted.height + top + bottom);
}

void KLVForecastOptionsCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    // Must come before the badges and the shadows, which depend on the frames set here.
    contentView().yoga().applyLayoutPreservingOrigin(true);
    compareButton_->layoutBadge();
    if (helpButton_) helpButton_->layoutBadge();

    const auto vm = viewModel();
    const auto s = style();
    const bool shadows = s && s->dropBgShadow;
    const bool showProfile = vm && vm->showSelectProfileButton;
    const Rect container = containerView_->frame();
    if (shadows) {
        // The shadow paths are rebuilt only when the container's frame has changed, since layout
        // passes can come often.
        if (container != cachedcontainerViewFrame_) {
            ++shadowBuilds_;
            const auto theme = KLVAppTheme::colorTheme();
            // For a container of 200 by 40 at the origin, the path starts at y 3.5 and is 198.5
            // wide; it is 35 high with the profile button shown and 36.5 without it.
            const double shorten = showProfile ? 5 : 3.5;
            shadowView_->layer().setShadowPath(
                Path::rect(Rect(container.origin.x, container.origin.y + 3.5, container.size.width - 1.5,
                                container.size.height - shorten)));
            const Rect profile = selectProfileButton_->frame();
            // Moves the left edge in without moving the right one: a button at x 210 and 40 wide
            // gives a path from 211.5 that is 38.5 wide, ending at 250 as before.
            const double shift = showProfile ? 1.5 : 0;
            profileShadowView_->layer().setShadowPath(Path::rect(
                Rect(profile.origin.x + shift, profile.origin.y + 3.5, profile.size.width - shift, profile.size.height - 5)));
            for (const auto& view : {shadowView_, profileShadowView_}) {
                view->layer().setShadowRadius(theme->substrateShadowRadius);
                view->layer().setShadowOpacity(theme->substrateShadowOpacity);
                view->layer().setShadowColor(orColor(theme->substrateShadowColor, Color::blackColor()));
                view->layer().setShadowOffset(Size(0, 0));
                // The shadow views cover the whole cell, so their paths can be given in positions
                // across the row instead of relative to one button.
                view->setFrame(bounds());
            }
            profileShadowView_->setHidden(!showProfile);
        }
        cachedcontainerViewFrame_ = container;
    } else {
        shadowView_->layer().setShadowPath(std::nullopt);
        profileShadowView_->layer().setShadowPath(std::nullopt);
        // Clearing the kept frame makes the paths be built anew when a style with shadows returns,
        // even if the container has not moved.
        cachedcontainerViewFrame_ = Rect();
    }
    // Makes the segment view lay out its content now, in the frame it has just been given, and not
    // in a later pass.
    segmentView_->setNeedsLayout();
    segmentView_->layoutIfNeeded();
    // Tips wait until the cell is in a window. This runs on each layout pass, so the same tip can
    // be handed to the queue more than once.
    if (window()) showTips();
}

void KLVForecastOptionsCell::showTips() {
    const auto vm = viewModel();
    if (!vm || !vm->compareTip) return;
    // The bubble goes over the whole screen (the list's holder), not into the list, where the rows
    // around it (the rose over its map) could be drawn over it.
    View* list = superview();
    // Falls back step by step: the list's parent, else the list itself, else nothing, in which
    // case a null parent is passed to the queue.
    View* holder = list && list->superview() ? list->superview() : list;
    auto parent = holder ? holder->weak_from_this().lock() : nullptr;
    KLVTipsQueue::sharedInstance()->scheduleTip(vm->compareTip, compareButton_, parent);
}

void KLVForecastOptionsCell::p_didPressCompare() {
    // The button changes at once, before the delegate hears of it. The model's own flag is not
    // touched here, so the next reload shows whatever the model says then.
    compareButton_->setSelected(!compareButton_->isSelected());
    sendAction(KLVForecastOptionsActionsEnum::didPressOnCompare());
    // Read after the action is sent, so the tip dismissed is that of the view model in place once
    // the delegate has reacted.
    const auto vm = viewModel();
    if (vm && vm->compareTip) KLVTipsQueue::sharedInstance()->dismissTip(vm->compareTip);
}

void KLVForecastOptionsCell::p_didPressHelp() {
    const auto vm = viewModel();
    // Only the first tap writes to the session and reloads, which removes the red dot. The icons
    // need no new tint, so p_reloadData() is enough. The action below goes out on each tap.
    if (vm && !vm->helpButtonTapped()) {
        vm->setHelpButtonTapped(true);
        p_reloadData();
    }
    sendAction(KLVForecastOptionsActionsEnum::didPressOnHelpButton());
}

}  // namespace kelvra

/*
 * Builds and runs the controls laid over the map: square buttons in a top container, two
 * expandable selectors and a settings button in a bottom one. A button tap goes through
 * didPressOnButton to the overlay's delegate. A choice in a selector travels from the segment
 * control through ActionsForwarder to segmentDidSendAction, then through SelectorListener to
 * selectorDidSelectIds, which looks up the item and reports it. Opening one selector closes the
 * other. Flexbox settings are rebuilt in p_configureLayout when the size changes, and
 * layoutSubviews applies them.
 */
#include "app/map/views/klv_map_buttons_overlay_view.h"

#include <cfloat>

#include "app/form/klv_form_action.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/styles/segment_cell_style.h"
#include "platform/ui/animation.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

namespace {

// White stands in when the theme defines no tint.
Color overlayTint() {
    const auto& tint = KLVAppTheme::colorTheme()->mainTintColor;
    return tint ? *tint : Color::whiteColor();
}

// The plates of the map's controls: the background colour, nearly opaque under the dark theme.
Color overlayPlateColor() {
    const auto theme = KLVAppTheme::colorTheme();
    const double alpha = theme->type == KLVColorThemeType::Main ? 0.95 : 1.0;
    // A theme without a background colour gets black, and the alpha is applied to either colour.
    return (theme->mainBgColor ? *theme->mainBgColor : Color::blackColor()).withAlpha(alpha);
}

// The tint is drawn into the image itself, so a state that needs another colour is given its own
// image.
Image overlayIcon(const std::string& name, const Color& tint) { return imageWithColor(imageNamed(name), tint); }

}  // namespace

// --- Selector ------------------------------------------------------------------------------------

// The segment control's actions delegate (held weakly by the control), owned by the selector.
class KLVMapSegmentExpandedView::ActionsForwarder : public KLVFormCellActionsDelegate {
public:
    // A separate object is needed because the control holds its delegate weakly and the selector
    // cannot hand out a weak pointer to itself while it is still being constructed.
    explicit ActionsForwarder(KLVMapSegmentExpandedView& owner) : owner_(owner) {}
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override {
        owner_.segmentDidSendAction(action, cell, viewModel, userData);
    }

private:
    KLVMapSegmentExpandedView& owner_;
};

// The control is wired to the forwarder before any view model arrives, so the first choice is
// already reported. The toggle starts without an item; p_updateButtonContent fills it once a view
// model is set.
KLVMapSegmentExpandedView::KLVMapSegmentExpandedView(const Rect& frame) : KLVPopExpandedView(frame) {
    actionsForwarder_ = std::make_shared<ActionsForwarder>(*this);
    const auto style = KLVSegmentCellStyle::klvSegmentActionStyle();
    segmentView_ = View::create<KLVSegmentCell>();
    segmentView_->setActionsDelegate(actionsForwarder_);
    segmentView_->setStyle(style);
    contentView()->addSubview(segmentView_);

    KLVNewButton& toggle = *toggleButton();
    if (auto font = ztmMediumFontOfSize(11)) toggle.titleLabel().setFont(*font);
    toggle.setTitleColor(overlayTint(), ControlState::Normal);
    toggle.setTitle(std::string(), ControlState::Selected);
    // Item icons are templates in the button's tint.
    toggle.imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    if (style->normalIconColor) toggle.setTintColor(*style->normalIconColor);
}

KLVMapSegmentExpandedView::~KLVMapSegmentExpandedView() = default;

// The control must receive the view model first, because p_updateButtonContent reads it back
// through the control.
void KLVMapSegmentExpandedView::setViewModel(const std::shared_ptr<KLVSegmentViewModel>& viewModel) {
    segmentView_->setViewModel(viewModel);
    p_updateButtonContent();
}

// The base class changes the state first: the button's text depends on expanded(), and is blank
// while the panel is open.
void KLVMapSegmentExpandedView::setExpanded(bool expanded, bool animated) {
    KLVPopExpandedView::setExpanded(expanded, animated);
    p_updateButtonContent();
}

// The delegate is told after the base class has handled the press, so it receives the resulting
// state. This message is sent for presses on the toggle, not from setExpanded.
void KLVMapSegmentExpandedView::didPressOnToggleButton() {
    KLVPopExpandedView::didPressOnToggleButton();
    if (auto delegate = delegate_.lock()) delegate->segmentExpandexViewDidExpanded(*this, expanded());
    p_updateButtonContent();
}

// The width is left unbounded so that the control can ask for all the room its items take.
Size KLVMapSegmentExpandedView::contentSize() const {
    return segmentView_->sizeThatFits(Size(DBL_MAX, bounds().size.height));
}

void KLVMapSegmentExpandedView::layoutSubviews() {
    KLVPopExpandedView::layoutSubviews();
    // The control keeps its own height, centred on the content area (which the panel's insets
    // leave lower than the control's plate and items need).
    const Rect content = contentView()->bounds();
    const double height = segmentView_->sizeThatFits(Size(content.size.width, DBL_MAX)).height;
    segmentView_->setFrame(Rect(0, content.midY() - height / 2, content.size.width, height));
}

// Handles the value-changed action and ignores all others. The view model's handlers run first,
// then the delegate, then the panel flips.
void KLVMapSegmentExpandedView::segmentDidSendAction(const std::string& action,
                                                     const std::shared_ptr<CollectionViewCell>& cell,
                                                     const KLVBaseViewModelPtr& viewModel, const std::any& userData) {
    if (action != KLVFormActionEnum::segmentChangedValue()) return;
    if (viewModel && viewModel->actions()) {
        const auto options = std::make_shared<KLVFormActionOptions>(viewModel, cell, userData);
        for (const auto& bound : *viewModel->actions()) {
            if (bound && bound->actionType() == action && bound->handler()) bound->handler()->invokeWithOptions(options);
        }
    }
    // The pointer form of any_cast gives null instead of throwing when the payload is not a set of
    // ids; the delegate then gets an empty set.
    const auto* ids = std::any_cast<std::set<std::string>>(&userData);
    if (auto delegate = delegate_.lock()) delegate->segmentExpandexViewDidSelectIds(*this, ids ? *ids : std::set<std::string>());
    // The state is read only now, after the handlers and the delegate have run. A choice made in
    // an open panel closes it.
    setExpanded(!expanded(), true);
}

// Shows the first selected item on the toggle. With updating turned off, no view model, no
// selection or an unknown id it returns early and leaves the button as it was.
void KLVMapSegmentExpandedView::p_updateButtonContent() {
    if (!isUpdatingButtonContentForSelectedItem_) return;
    const auto vm = viewModel();
    if (!vm || vm->selectedItemIDs.empty()) return;
    const auto item = vm->itemForID(*vm->selectedItemIDs.begin());
    if (!item) return;
    KLVNewButton& toggle = *toggleButton();
    // Both branches write the image, the title and the attributed title, so nothing of the
    // previous item stays behind when an item with an icon follows one with text, or the reverse.
    if (item->icon()) {
        toggle.setImage(item->icon(), ControlState::Normal);
        toggle.setTitle(std::nullopt, ControlState::Normal);
        toggle.setAttributedTitle(AttributedString(), ControlState::Normal);
    } else {
        toggle.setImage(std::nullopt, ControlState::Normal);
        toggle.setAttributedTitle(std::nullopt, ControlState::Normal);
        toggle.setTitle(expanded() ? std::string() : item->title().value_or(std::string()), ControlState::Normal);
    }
    toggle.setTitle(std::string(), ControlState::Selected);
    setNeedsLayout();
}

// --- Overlay -------------------------------------------------------------------------------------

// The selectors' delegate (held weakly by them), owned by the overlay.
class KLVMapButtonsOverlayView::SelectorListener : public KLVMapSegmentExpandedViewDelegate {
public:
    explicit SelectorListener(KLVMapButtonsOverlayView& owner) : owner_(owner) {}
    void segmentExpandexViewDidSelectIds(KLVMapSegmentExpandedView& view, const std::set<std::string>& ids) override {
        owner_.selectorDidSelectIds(view, ids);
    }
    // The expanded flag is dropped, so a press that closes a selector takes the same path as one
    // that opens it.
    void segmentExpandexViewDidExpanded(KLVMapSegmentExpandedView& view, bool) override { owner_.selectorDidExpand(view); }

private:
    KLVMapButtonsOverlayView& owner_;
};

// The sizes and the listener must be set before p_setupButtons: the buttons derive their touch
// margin from the gap, the layout reads both sizes, and each selector is given the listener.
KLVMapButtonsOverlayView::KLVMapButtonsOverlayView(const Rect& frame) : View(frame) {
    buttonsSize_ = Size(40, 40);
    buttonsGap_ = 8;
    selectorListener_ = std::make_shared<SelectorListener>(*this);
    p_setupButtons();
}

KLVMapButtonsOverlayView::~KLVMapButtonsOverlayView() = default;

// Makes a button with an overlay plate for the normal state and an accent plate, or white without
// an accent, for the selected one. The insets of 9 leave 22 by 22 for the icon in a 40 by 40
// button.
std::shared_ptr<KLVNewButton> KLVMapButtonsOverlayView::p_makeButtonWithImage(const std::string& imageName) {
    auto button = std::make_shared<KLVNewButton>(Button::Type::Custom);
    button->setContentEdgeInsets(EdgeInsets(9, 9, 9, 9));
    button->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    button->layer().setMasksToBounds(true);
    // Half the gap on each side: with a gap of 8 each button gets 4, so the margins of two
    // neighbours together fill the space between them.
    const double slop = buttonsGap_ / 2;
    button->setHitSlop(EdgeInsets(slop, slop, slop, slop));
    button->setBackgroundImage(imageWithColor(overlayPlateColor()), ControlState::Normal);
    const auto& accent = KLVAppTheme::colorTheme()->mainAccentColor;
    button->setBackgroundImage(imageWithColor(accent ? *accent : Color::whiteColor()), ControlState::Selected);
    button->setImage(overlayIcon(imageName, overlayTint()), ControlState::Normal);
    return button;
}

// Adds the new selector to the end of the bottom container, which must already exist; the order of
// calls is therefore the order on screen.
std::shared_ptr<KLVMapSegmentExpandedView> KLVMapButtonsOverlayView::p_makeSelector() {
    auto selector = View::create<KLVMapSegmentExpandedView>();
    selector->setButtonInsets(EdgeInsets());
    // Off by default; without it the toggle would never show the chosen item.
    selector->setIsUpdatingButtonContentForSelectedItem(true);
    selector->setDelegate(selectorListener_);
    selector->setContentBgColor(overlayPlateColor());
    bottomView_->addSubview(selector);
    return selector;
}

void KLVMapButtonsOverlayView::p_setupButtons() {
    topView_ = View::create<View>();
    addSubview(topView_);
    bottomView_ = View::create<View>();
    addSubview(bottomView_);

    using Delegate = KLVMapButtonsOverlayViewDelegate;
    // The message is a pointer to a delegate method, copied into the action because the action
    // outlives this call. Each button is appended to its container, so the order of the calls
    // below sets the order in the column or row.
    auto make = [this](const std::string& image, View& container, void (Delegate::*message)(KLVMapButtonsOverlayView&)) {
        auto button = p_makeButtonWithImage(image);
        button->addAction([this, message](Control&, unsigned) { didPressOnButton(message); }, ControlEvent::TouchUpInside);
        container.addSubview(button);
        return button;
    };
    searchButton_ = make("cmn_search_icon", *topView_, &Delegate::buttonOverlayDidPressOnSearchButton);
    hdButton_ = make("map_hd", *topView_, &Delegate::buttonOverlayDidPressOnHDButton);
    burbsButton_ = make("icon_windBurbs", *topView_, &Delegate::buttonOverlayDidPressOnBurbs);
    locationButton_ = make("map_user_location_btn", *topView_, &Delegate::buttonOverlayDidPressOnUserLocation);
    offlineButton_ = make("sbscr_feature_offline_map", *topView_, &Delegate::buttonOverlayDidPressOnOffline);

    const auto& bg = KLVAppTheme::colorTheme()->mainBgColor;
    // These two buttons show an on state. Their selected plate is the accent colour, so the
    // selected icon is drawn in the background colour instead of the tint.
    for (const auto& [button, name] : {std::pair{hdButton_, "map_hd"}, std::pair{burbsButton_, "icon_windBurbs"}}) {
        button->setImage(overlayIcon(name, overlayTint()), ControlState::Normal);
        button->setImage(overlayIcon(name, bg ? *bg : Color::blackColor()), ControlState::Selected);
    }

    // Created before the settings button, which therefore ends up lowest in the bottom column.
    parametersSelectorView_ = p_makeSelector();
    modelsSelectorView_ = p_makeSelector();

    settingsButton_ = make("map_settings_btn", *bottomView_, &Delegate::buttonOverlayDidPressOnSettings);
    // While selected, this button changes its icon to a cross but keeps its plate. The normal
    // plate is copied over the accent one, so this must follow make, which sets both.
    settingsButton_->setImage(overlayIcon("cmn_close", overlayTint()), ControlState::Selected);
    settingsButton_->setBackgroundImage(settingsButton_->backgroundImageForState(ControlState::Normal), ControlState::Selected);

    p_configureLayout();
}

// Describes the flexbox tree for the current bounds without applying it. A square counts as
// portrait. It runs once at setup and again from layoutSubviews after a size change.
void KLVMapButtonsOverlayView::p_configureLayout() {
    const Size size = bounds().size;
    const bool portrait = size.height >= size.width;
    const auto gap = static_cast<float>(buttonsGap_);
    const auto side = static_cast<float>(buttonsSize_.width);

    YogaLayout& root = yoga();
    root.setIsEnabled(true);
    root.setFlexDirection(FlexDirection::Column);
    root.setAlignItems(FlexAlign::Stretch);
    // Pushes the two containers to opposite ends, leaving the map free between them.
    root.setJustifyContent(FlexJustify::SpaceBetween);
    root.setPaddingTop(0);
    root.setPaddingLeft(gap);
    root.setPaddingBottom(gap);
    root.setPaddingRight(gap);

    YogaLayout& top = topView_->yoga();
    top.setIsEnabled(true);
    // Overrides the root's stretching, so the container is only as wide as its content and sits at
    // the right edge.
    top.setAlignSelf(FlexAlign::FlexEnd);
    top.setFlexDirection(portrait ? FlexDirection::Column : FlexDirection::Row);
    top.setAlignItems(FlexAlign::FlexStart);
    top.setJustifyContent(FlexJustify::FlexEnd);

    YogaLayout& bottom = bottomView_->yoga();
    bottom.setIsEnabled(true);
    bottom.setAlignSelf(FlexAlign::FlexEnd);
    bottom.setFlexDirection(FlexDirection::Column);
    bottom.setAlignItems(FlexAlign::FlexEnd);
    bottom.setJustifyContent(FlexJustify::FlexEnd);

    auto square = [side](View& view) -> YogaLayout& {
        YogaLayout& node = view.yoga();
        node.setIsEnabled(true);
        node.setWidth(side);
        node.setHeight(side);
        node.setMargin(0);
        return node;
    };
    YogaLayout& search = square(*searchButton_);
    // In portrait the search button is set apart by a whole button side. With sides of 40 and gaps
    // of 8, search starts at 0, HD at 80, barbs at 128, location at 176 and offline at 224.
    if (portrait) {
        search.setMarginBottom(side);
    } else {
        search.setMarginRight(gap);
    }
    for (const auto& button : {hdButton_, burbsButton_, locationButton_}) {
        YogaLayout& node = square(*button);
        if (portrait) {
            node.setMarginBottom(gap);
        } else {
            node.setMarginRight(gap);
        }
    }
    // The offline and settings buttons come last in their containers, so they need no margin after
    // them.
    square(*offlineButton_);
    square(*settingsButton_);

    // Only the height is fixed here; the minimum width depends on the overlay's width and is set
    // in layoutSubviews.
    for (const auto& selector : {parametersSelectorView_, modelsSelectorView_}) {
        YogaLayout& node = selector->yoga();
        node.setIsEnabled(true);
        node.setHeight(side);
        node.setMarginBottom(gap);
    }
}

void KLVMapButtonsOverlayView::layoutSubviews() {
    View::layoutSubviews();
    const Size size = bounds().size;
    // The direction and margins depend on the size alone, so they are rebuilt only when it
    // changes, for instance on rotation.
    if (size != cachedSize_) {
        cachedSize_ = size;
        p_configureLayout();
    }
    for (const auto& selector : {parametersSelectorView_, modelsSelectorView_}) {
        // For an overlay 390 wide this gives 370, which fits the 374 left between the side
        // paddings of 8.
        selector->yoga().setMinWidth(flexLengthFromDouble(size.width - 20));
    }
    // Places the subviews while the overlay keeps its own origin. It must come after the settings
    // above, or they would not take effect until the next pass.
    yoga().applyLayoutPreservingOrigin(true);
    hdButton_->layoutIfNeeded();
    burbsButton_->layoutIfNeeded();
}

// The base search runs first, so a button or selector under the point still wins. Getting the
// overlay or a container back means that no control was hit.
View* KLVMapButtonsOverlayView::hitTest(Point point, const Event* event) {
    View* hit = View::hitTest(point, event);
    if (hit == this || hit == topView_.get() || hit == bottomView_.get()) return nullptr;
    return hit;
}

// A tap is only reported to the delegate; the flag and the selected look change here, when the
// owner calls this. The check compares the stored flag, not the button's own state.
void KLVMapButtonsOverlayView::setBurbsEnabled(bool enabled) {
    if (enabled == burbsEnabled_) return;
    burbsEnabled_ = enabled;
    burbsButton_->setSelected(enabled);
}

void KLVMapButtonsOverlayView::setHdEnabled(bool enabled) {
    if (enabled == hdEnabled_) return;
    hdEnabled_ = enabled;
    hdButton_->setSelected(enabled);
}

void KLVMapButtonsOverlayView::setBurbsHidden(bool hidden) {
    if (hidden == burbsHidden_) return;
    burbsHidden_ = hidden;
    // The button is made transparent before it is unhidden, so it fades in instead of appearing at
    // once.
    if (!hidden) {
        burbsButton_->setAlpha(0);
        burbsButton_->setHidden(false);
    }
    std::weak_ptr<View> weakSelf = weak_from_this();
    ViewAnimation::animate(
        0.3,
        [this, hidden] {
            burbsButton_->setAlpha(hidden ? 0 : 1);
            // Taking the button out of the layout and forcing a pass inside the animation makes
            // the neighbours slide. On hiding in portrait, location moves from 176 to 128 and
            // offline from 224 to 176.
            burbsButton_->yoga().setIsIncludedInLayout(!hidden);
            setNeedsLayout();
            layoutIfNeeded();
        },
        [this, weakSelf, hidden](bool) {
            // The overlay may be gone by the time the animation ends, so its members are touched
            // only if it is still alive.
            if (!weakSelf.lock()) return;
            // Hiding waits for the end of the fade; done earlier, it would cut the fade short.
            burbsButton_->setHidden(hidden);
            burbsButton_->layoutBadge();
        });
}

void KLVMapButtonsOverlayView::setModelsViewModel(const std::shared_ptr<KLVSegmentViewModel>& viewModel) {
    modelsSelectorView_->setViewModel(viewModel);
}

void KLVMapButtonsOverlayView::setParametesViewModel(const std::shared_ptr<KLVSegmentViewModel>& viewModel) {
    parametersSelectorView_->setViewModel(viewModel);
}

// Counts the two selectors only; a selected settings button does not make this true.
bool KLVMapButtonsOverlayView::isButtonsExpanded() const {
    return modelsSelectorView_->expanded() || parametersSelectorView_->expanded();
}

void KLVMapButtonsOverlayView::collapseAllButtons() {
    settingsButton_->setSelected(false);
    modelsSelectorView_->setExpanded(false, true);
    parametersSelectorView_->setExpanded(false, true);
}

// An open model selector starts closing before the delegate is told. The call through the member
// pointer is still virtual, so the delegate's override runs; without a delegate nothing is
// reported.
void KLVMapButtonsOverlayView::didPressOnButton(void (KLVMapButtonsOverlayViewDelegate::*message)(KLVMapButtonsOverlayView&)) {
    if (modelsSelectorView_->expanded()) modelsSelectorView_->setExpanded(false, true);
    if (auto target = delegate_.lock()) ((*target).*message)(*this);
}

// The sender is recognised by its address. With several ids the smallest in string order is taken.
// The item passed on is null when the set is empty or there is no view model, so delegates must
// accept null.
void KLVMapButtonsOverlayView::selectorDidSelectIds(KLVMapSegmentExpandedView& selector, const std::set<std::string>& ids) {
    const auto vm = selector.viewModel();
    const auto item = vm && !ids.empty() ? vm->itemForID(*ids.begin()) : nullptr;
    const auto target = delegate_.lock();
    if (&selector == modelsSelectorView_.get()) {
        if (target) target->buttonOverlayDidSelectForecastModelViewModel(*this, item);
        if (parametersSelectorView_->expanded()) parametersSelectorView_->setExpanded(false, true);
        KLVNewButton& toggle = *modelsSelectorView_->toggleButton();
        // Replaces the icon colour the selector took from its style when it was built, so after a
        // model choice both the title and the template icon use the overlay tint.
        toggle.setTitleColor(overlayTint(), ControlState::Normal);
        toggle.setTintColor(overlayTint());
    } else if (&selector == parametersSelectorView_.get()) {
        if (target) target->buttonOverlayDidSelectParameterModelViewModel(*this, item);
        if (modelsSelectorView_->expanded()) modelsSelectorView_->setExpanded(false, true);
    }
}

void KLVMapButtonsOverlayView::selectorDidExpand(KLVMapSegmentExpandedView& selector) {
    auto& other = &selector == modelsSelectorView_.get() ? parametersSelectorView_ : modelsSelectorView_;
    // setExpanded does not send the expanded message itself, so closing the other selector does
    // not call back into this method.
    if (other->expanded()) other->setExpanded(false, true);
}

}  // namespace kelvra

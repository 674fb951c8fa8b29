/*
 * Draws a side menu row and turns touches on it into the view model's press callback. The cell's
 * reload pushes the view model and style into the item view through setters, which recolour at
 * once and leave frames to the next layout pass. A button laid over the whole row drives the
 * pressed look and the tap. Icon downloads belong to the image view and are cancelled when the
 * icon is replaced or the view is destroyed. The section controller sizes and dequeues the cells,
 * and the registration function ties both to the view model type.
 */
#include "app/side_menu/klv_menu_cell.h"

#include <limits>

#include "app/categories/foundation_helpers.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/text.h"
#include "platform/ui/animation.h"

namespace kelvra {

// --- KLVMenuViewModel

std::shared_ptr<KLVMenuViewModel> KLVMenuViewModel::menuWithID(const std::optional<std::string>& identifier,
                                                               const std::string& iconName, const std::string& title) {
    auto vm = std::make_shared<KLVMenuViewModel>();
    // A given identifier is used as it stands. Without one, a title "Offline" yields the
    // identifier "offline" and the shown title "OFFLINE".
    vm->setIdentifier(identifier ? *identifier : text::lowercase(title));
    vm->title = text::uppercase(title);
    vm->icon = imageNamed(iconName);
    vm->style = KLVMenuCellStyle::defaultStyle();
    return vm;
}

// --- KLVSideMenuItemView

KLVSideMenuItemView::KLVSideMenuItemView() { p_setupSubviews(); }

// The download's completion captures the bare view pointer, so a running load must end before the
// view does.
KLVSideMenuItemView::~KLVSideMenuItemView() { klv_cancelImageLoad(*iconImageView_); }

void KLVSideMenuItemView::p_setupSubviews() {
    containerView_ = View::create<View>();
    containerView_->setClipsToBounds(true);
    addSubview(containerView_);

    iconImageView_ = View::create<ImageView>();
    iconImageView_->setContentMode(ContentMode::ScaleAspectFit);
    iconImageView_->setTintColor(Color::whiteColor());
    containerView_->addSubview(iconImageView_);

    label_ = View::create<Label>();
    label_->setNumberOfLines(0);
    containerView_->addSubview(label_);

    bottomLineView_ = View::create<View>();
    bottomLineView_->setBackgroundColor(Color::withWhite(1, 0.1));
    containerView_->addSubview(bottomLineView_);

    // Added after the container, the button lies on top of it and takes the touches for the whole
    // row.
    button_ = View::create<Button>();
    button_->addAction([this](Control&, unsigned) { setSelected(true); }, ControlEvent::TouchDown);
    button_->addAction([this](Control&, unsigned) { setSelected(false); },
                       ControlEvent::TouchUpOutside | ControlEvent::TouchCancel);
    button_->addAction([this](Control&, unsigned) { didTap(); }, ControlEvent::TouchUpInside);
    addSubview(button_);

    badge_ = View::create<KLVRedDotView>();
    badge_->setFrame(Rect(0, 0, kBadgeSize, kBadgeSize));
    // The badge is only sized here; the coordinator gets it when the badge is switched on and
    // places it relative to the icon.
    badgeCoordinator_.setAttachedView(iconImageView_);
    badgeCoordinator_.setOffset(Point(-1, 2));
}

void KLVSideMenuItemView::setStyle(std::shared_ptr<KLVMenuCellStyle> style) {
    // Compared by pointer: a reused row given the same style object skips the restyling, and a
    // change made inside that object is not noticed here.
    if (style == style_) return;
    style_ = std::move(style);
    // Run again with the unchanged state, because the title attributes and colours it applies come
    // from the style.
    setSelected(selected_);
    p_updateImageColor();
    p_applyContentStyle();
    setNeedsLayout();
}

void KLVSideMenuItemView::p_applyContentStyle() {
    ++contentStyleApplications_;
    // Without a style each property is reset, so a reused row keeps nothing of its former look.
    containerView_->setBackgroundColor(style_ ? colorOf(style_->contentBackgroundColor) : std::nullopt);
    containerView_->layer().setBorderColor(style_ && style_->contentBorderColor ? *style_->contentBorderColor
                                                                              : Color::clearColor());
    containerView_->layer().setBorderWidth(style_ ? style_->contentBorderWidth : 0);
    containerView_->layer().setCornerRadius(style_ ? style_->contentCornerRadius : 0);
}

void KLVSideMenuItemView::setTitle(std::optional<std::string> title) {
    if (title == title_) return;
    title_ = std::move(title);
    // The label's attributed text is built in setSelected, so a new title reaches the screen
    // through it.
    setSelected(selected_);
    setNeedsLayout();
}

void KLVSideMenuItemView::setIcon(std::optional<Image> icon) {
    // Cancelled before the new image is set; otherwise a download started for the former icon
    // could finish later and replace it.
    klv_cancelImageLoad(*iconImageView_);
    icon_ = std::move(icon);
    iconImageView_->setImage(icon_);
    p_updateImageColor();
    setNeedsLayout();
}

void KLVSideMenuItemView::setIconPath(std::optional<std::string> path) {
    iconPath_ = std::move(path);
    // The path is stored even when nothing is fetched. These early returns leave a running
    // download alone; in a reload, setIcon has already cancelled it.
    if (!iconPath_ || !downloadsIcons_) return;
    std::optional<std::string> url = klv_URLWithString(*iconPath_);
    if (!url) return;
    // The view's earlier download is dropped; the icon shown stays until the image arrives.
    klv_setImageWithURL(*iconImageView_, *url, iconImageView_->image(), [this](const std::optional<Image>& image) {
        // A failed download changes nothing, so the icon already shown stays.
        if (!image) return;
        p_updateImageColor();
        iconImageView_->setNeedsLayout();
    });
}

void KLVSideMenuItemView::setShowBottomLine(bool show) {
    showBottomLine_ = show;
    setNeedsLayout();
}

void KLVSideMenuItemView::setShowBadge(bool show) {
    showBadge_ = show;
    // Passing null takes the badge off, while the dot view itself is kept for the next time.
    badgeCoordinator_.setBadgeView(show ? std::static_pointer_cast<View>(badge_) : nullptr);
}

// Applies the pressed or normal set of icon tint, title attributes and background, and also serves
// as the refresh after a style or title change. Without a style all three are null and the title
// is set with no attributes.
void KLVSideMenuItemView::setSelected(bool selected) {
    selected_ = selected;
    const KLVMenuCellStyle* s = style_.get();
    const ColorRef iconColor = s ? (selected ? s->pressedIconColor : s->normalIconColor) : nullptr;
    const TextAttributesRef attributes = s ? (selected ? s->pressedTitleAttributes : s->normalTitleAttributes) : nullptr;
    const ColorRef bgColor = s ? (selected ? s->pressedBgColor : s->normalBgColor) : nullptr;
    iconImageView_->setTintColor(colorOf(iconColor));
    label_->setAttributedText(klv_stringWithString(title_ ? std::optional<std::string_view>(*title_) : std::nullopt,
                                                   attributes.get()));
    setBackgroundColor(colorOf(bgColor));
}

void KLVSideMenuItemView::p_updateImageColor() {
    // With an icon colour the image is drawn as a template in the tint; without, in its own colours.
    if (style_ && style_->normalIconColor) {
        iconImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
        iconImageView_->setTintColor(*style_->normalIconColor);
    } else {
        iconImageView_->setRenderingMode(ImageRenderingMode::AlwaysOriginal);
    }
}

// Fades to the pressed look and back, 0.1 seconds each way. The tap block runs straight after the
// first animation is started, without waiting for it, so the row may be gone when the completion
// runs; the weak pointer guards that case.
void KLVSideMenuItemView::didTap() {
    std::weak_ptr<View> weak = weak_from_this();
    ViewAnimation::animate(kTapAnimationDuration, [this] { setSelected(true); }, [this, weak](bool) {
        if (!weak.lock()) return;
        ViewAnimation::animate(kTapAnimationDuration, [this] { setSelected(false); });
    });
    if (tapBlock) tapBlock();
}

void KLVSideMenuItemView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    const EdgeInsets in = style_ ? style_->contentInsets : EdgeInsets{};

    Rect content(b.origin.x + in.left, b.origin.y + in.top, b.size.width - in.left - in.right,
                 b.size.height - in.top - in.bottom);
    // The container shrinks around its title. For a title 100 points wide the width is 100 + 15 +
    // 18 + 20 + 15 = 168, and the label, starting at 53, gets 115, its last 15 being the right
    // margin.
    if (style_ && style_->contentSizedToFit) {
        const Size fit = label_->sizeThatFits(content.size);
        content.size.width = fit.width + kIconInset + kIconSize + kTitleGap + kRightMargin;
    }
    containerView_->setFrame(content);

    iconImageView_->setFrame(Rect(kIconInset, kIconTop, kIconSize, kIconSize));
    const double labelX = kIconInset + kIconSize + kTitleGap;
    label_->setFrame(Rect(labelX, 0, content.size.width - labelX, content.size.height));

    bottomLineView_->setAlpha(showBottomLine_ ? 1 : 0);
    // In a 60-point row without insets the line starts at 59.5, and the container's clipping
    // leaves half a point of it visible. A row 320 wide draws it from 25 to 305.
    bottomLineView_->setFrame(Rect(25, b.size.height - 0.5, b.size.width - 40, 1));

    button_->setFrame(b);
    // Comes last because the badge is placed against the icon's frame, which is set above.
    badgeCoordinator_.layout();
}

// --- KLVMenuCell

KLVMenuCell::KLVMenuCell() {
    view_ = View::create<KLVSideMenuItemView>();
    contentView().addSubview(view_);
    // The view model is read at the moment of the tap, so a reused cell reports its current item,
    // not the one it had when the block was made.
    view_->tapBlock = [this] {
        auto vm = viewModel();
        if (vm && vm->didPressCallback) vm->didPressCallback(vm, this);
    };
}

void KLVMenuCell::setIsPrototypeCell(bool isPrototype) {
    KLVFormCell::setIsPrototypeCell(isPrototype);
    // A copy used for sizing has a fixed height and needs no image from the network.
    view_->setDownloadsIcons(!isPrototype);
}

void KLVMenuCell::reload() {
    auto vm = viewModel();
    auto s = style();
    view_->setStyle(s);
    view_->setTitle(vm ? std::optional<std::string>(vm->title) : std::nullopt);
    view_->setShowBadge(vm && vm->showBadge);
    view_->setShowBottomLine(s && s->showBottomLine);
    // The icon must be set before the path: setIcon cancels the running download, and in the
    // reverse order it would cancel the one just started.
    view_->setIcon(vm ? vm->icon : std::nullopt);
    view_->setIconPath(vm ? vm->iconURL : std::nullopt);
    setNeedsLayout();
}

void KLVMenuCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    view_->setFrame(bounds());
}

// --- KLVMenuSectionController

Size KLVMenuSectionController::sizeForItemAtIndex(long /*index*/) {
    // Before the controller is attached to a list there is no width to take, so it is reported as
    // 0.
    const double width = collectionContext() ? collectionContext()->containerSize().width : 0;
    return {width, KLVMenuCell::kHeight};
}

std::shared_ptr<CollectionViewCell> KLVMenuSectionController::cellForItemAtIndex(long index) {
    if (!collectionContext()) return nullptr;
    auto cell = collectionContext()->dequeueReusableCellOfClass(CellClass::of<KLVMenuCell>("KLVMenuCell"), *this, index);
    if (auto menuCell = std::dynamic_pointer_cast<KLVMenuCell>(cell)) {
        menuCell->setViewModel(viewModel());
        // The row's own style only stands in for a view model without one: made (and the row
        // reloaded for it) only then.
        if (!(menuCell->viewModel() && menuCell->viewModel()->style)) menuCell->setStyle(KLVMenuCellStyle::defaultStyle());
    }
    return cell;
}

void KLVMenuRegisterRows(KLVFormSectionControllerBuilder& builder) {
    // The cell and the section controller are registered for the same view model type, so that a
    // menu view model leads to both.
    builder.registerCellClass<KLVMenuCell, KLVMenuViewModel>("KLVMenuCell");
    builder.registerSectionControlerClass<KLVMenuSectionController, KLVMenuViewModel>();
}

}  // namespace kelvra

/*
 * Shows a horizontal strip of cards inside one form row and makes scrolling settle with a card in
 * the middle. The row's collection view asks a Strip object for counts, sizes and cells, and Strip
 * answers from the row's current view model. Each card takes its look from its own item, loads its
 * background picture and computes its layout with yoga. Presses travel the other way: from card or
 * collection view to Strip, and from there out as actions of the row. The scroll offset is stored
 * in the row's view model while scrolling and restored at layout, so it outlasts reuse of the
 * cell.
 */
#include "app/widgets/klv_carousel_cell.h"

#include <cmath>
#include <limits>

#include "app/analytics/klv_log.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/klv_card_shadow.h"
#include "app/styles/images.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/ui_foundation/view_helpers.h"
#include "app/ui_foundation/web_image.h"
#include "platform/graphics/path.h"
#include "platform/ui/animation.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {
namespace {

constexpr double kCarouselTopRightButtonSide = 32;
constexpr double kCarouselGradientTopGap = 14;
constexpr double kCarouselCardShadowDrop = 3.5;

}  // namespace

// --- KLVCarouselFlowLayout -------------------------------------------------------------------

KLVCarouselFlowLayout::KLVCarouselFlowLayout() { setScrollDirection(ScrollDirection::Horizontal); }

// Moves the proposed resting place so that the card nearest to the view's middle ends up centred.
// With a view 300 wide and a proposed x of 200 the middle is 350; of cards centred at 210, 330 and
// 450 the second is nearest, and the result is 330 - 150 = 180. The velocity plays no part, and y
// is left alone.
Point KLVCarouselFlowLayout::targetContentOffsetForProposedContentOffset(Point proposed, Point /*velocity*/) {
    auto* view = collectionView();
    if (!view) return proposed;
    const double halfWidth = view->bounds().size.width / 2;
    const double middle = proposed.x + halfWidth;
    std::optional<double> nearest;
    // The candidates are the cards in view at the time of the call, not those around the proposed
    // offset, so even a long fling settles on one of them.
    for (const auto& attributes : layoutAttributesForElementsInRect(view->bounds())) {
        if (attributes.representedElementCategory != CollectionElementCategory::Cell) continue;
        const double centre = attributes.frame.midX();
        // The comparison is strict, so of two equally distant cards the first one listed wins.
        if (!nearest || std::abs(centre - middle) < std::abs(*nearest - middle)) nearest = centre;
    }
    // With no card in view there is nothing to centre on, and the scroll ends where it was going.
    if (!nearest) return proposed;
    return Point(*nearest - halfWidth, proposed.y);
}

// --- KLVCarouselItemCell ---------------------------------------------------------------------

KLVCarouselItemCell::KLVCarouselItemCell() {
    // The shadow needs a view of its own, because the picture view clips to its bounds and would
    // cut off a shadow. It is added first to lie behind the card, and is left out of yoga because
    // layoutSubviews sets its frame by hand.
    shadowView_ = View::create();
    shadowView_->setUserInteractionEnabled(false);
    shadowView_->yoga().setIsIncludedInLayout(false);
    contentView().addSubview(shadowView_);

    backgroundImageView_ = View::create<ImageView>();
    backgroundImageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    contentView().addSubview(backgroundImageView_);

    // The colours run straight down, from the top centre to the bottom centre. The gradient is
    // added before the data container, so it covers the picture but not the texts.
    gradient_ = View::create<GradientLayer>();
    gradient_->setLocations({0, 1});
    gradient_->setStartPoint(Point(0.5, 0));
    gradient_->setEndPoint(Point(0.5, 1));
    gradient_->setBackgroundColor(Color::clearColor());
    gradient_->yoga().setIsIncludedInLayout(false);
    backgroundImageView_->addSubview(gradient_);

    dataContainerView_ = View::create();
    titleImage_ = View::create<ImageView>();
    titleImage_->setContentMode(View::ContentMode::ScaleAspectFill);
    titleLabel_ = View::create<Label>();
    // Zero lines means no limit: the text wraps as far as it needs.
    titleLabel_->setNumberOfLines(0);
    detailsLabel_ = View::create<Label>();
    detailsLabel_->setNumberOfLines(0);
    dataContainerView_->addSubview(titleImage_);
    dataContainerView_->addSubview(titleLabel_);
    dataContainerView_->addSubview(detailsLabel_);
    backgroundImageView_->addSubview(dataContainerView_);

    // Sits on the content view, above the picture view and outside its clipping. It stays hidden
    // until reload finds an image for it.
    topRightButton_ = Button::withType(Button::Type::Custom);
    topRightButton_->setHidden(true);
    topRightButton_->yoga().setIsIncludedInLayout(false);
    topRightButton_->addAction([this](Control&, unsigned) { p_didPressTopRightButton(); }, ControlEvent::TouchUpInside);
    contentView().addSubview(topRightButton_);
}

void KLVCarouselItemCell::setViewModel(const std::shared_ptr<KLVCarouselItemViewModel>& viewModel) {
    // Setting the same object again does nothing, which spares a new picture load. An item changed
    // in place therefore needs an explicit reload() to show.
    if (viewModel == viewModel_) return;
    viewModel_ = viewModel;
    reload();
}

// The item's style goes before the one given with setStyle, which serves only when the item has
// none.
std::shared_ptr<KLVCarouselItemCellStyle> KLVCarouselItemCell::style() const {
    return viewModel_ && viewModel_->style ? viewModel_->style : ownStyle_;
}

void KLVCarouselItemCell::setStyle(const std::shared_ptr<KLVCarouselItemCellStyle>& style) {
    if (style == ownStyle_) return;
    ownStyle_ = style;
    reload();
}

void KLVCarouselItemCell::reload() {
    const auto& vm = viewModel_;
    // Two styles are in play. `cellStyle` may be the fallback from setStyle and governs the
    // background colour and the button; `own` is the item's alone and governs the rest, so a card
    // without one has square corners, no padding and no gradient.
    const auto cellStyle = style();
    const auto& own = vm ? vm->style : nullptr;  // the card's own values

    backgroundImageView_->setBackgroundColor(cellStyle ? colorOf(cellStyle->backgroundColor) : std::nullopt);
    backgroundImageView_->layer().setCornerRadius(own ? own->cornerRadius : 0);
    // Without clipping the picture and the gradient would show past the rounded corners.
    backgroundImageView_->setClipsToBounds(true);

    auto& data = dataContainerView_->yoga();
    // The style's values are cast straight to the flex enums, so their numbering has to agree with
    // the enumerators.
    data.setAlignItems(static_cast<FlexAlign>(own ? own->dataAlignment : 0));
    data.setJustifyContent(static_cast<FlexJustify>(own ? own->dataJustify : 0));

    titleLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->titleText : std::nullopt, own ? own->titleAttributes : nullptr));
    detailsLabel_->setAttributedText(
        KLVAttributedString(vm ? vm->detailText : std::nullopt, own ? own->detailAttributes : nullptr));

    titleImage_->yoga().setMarginBottom(static_cast<float>(own ? own->titleImageBottomMargin : 0));
    titleLabel_->yoga().setPadding(static_cast<float>(own ? own->titleLabelPadding : 0));
    detailsLabel_->yoga().setPadding(static_cast<float>(own ? own->detailLabelPadding : 0));

    // The background picture: one load per view; a new card cancels the old one's. A card without
    // a picture (a story without one comes with an empty address) shows the style's colour.
    klv_cancelImageLoad(*backgroundImageView_);
    const auto& ref = vm ? vm->backgroundImageRef : nullptr;
    if (ref && ref->imageUrl() && !ref->imageUrl()->empty()) {
        const std::string url = *ref->imageUrl();
        // Emptied before the load starts, so that a reused card does not show its last item's
        // picture while waiting.
        backgroundImageView_->setImage(std::nullopt);
        std::weak_ptr<View> weakView = backgroundImageView_;
        // The callback does not check which item the card shows by now; it relies on the cancel
        // above to keep an earlier load from overwriting a newer picture. The weak pointer lets a
        // load finish after the card is gone.
        KLVWebImageManager::shared()->loadImage(backgroundImageView_.get(), url, [weakView, url](Result<Image> image) {
            auto view = std::dynamic_pointer_cast<ImageView>(weakView.lock());
            if (!view) return;
            if (image) {
                view->setImage(*image);
            } else {
                KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't download image from URL:%@ with error %@", url,
                              image.error().description);
            }
        });
    } else {
        // With no address the picture comes from the reference itself. With no reference either,
        // the old picture is cleared.
        backgroundImageView_->setImage(ref ? ref->image() : std::nullopt);
    }

    titleImage_->setImage(vm ? vm->titleImage : std::nullopt);
    gradient_->setColors(own ? own->gradientColors : std::vector<Color>{});

    const bool showsButton = cellStyle && cellStyle->topRightButtonImage;
    // Set on each reload in both directions, since a reused card may have had a button for its
    // last item.
    topRightButton_->setHidden(!showsButton);
    if (showsButton) {
        topRightButton_->layer().setCornerRadius(cellStyle->cornerRadius);
        topRightButton_->setClipsToBounds(true);
        topRightButton_->setBackgroundColor(colorOf(cellStyle->topRightButtonBgColor));
        const Color tint = colorOrBlack(cellStyle->topRightButtonImageColor);
        topRightButton_->setImage(imageWithColor(*cellStyle->topRightButtonImage, tint), ControlState::Normal);
        topRightButton_->setTintColor(tint);
        // In the button's 32 by 32 square these insets leave 32 - 16 - 4 = 12 each way, so the
        // icon sits in the upper right corner.
        topRightButton_->setImageEdgeInsets(EdgeInsets{4, 16, 16, 4});
    }

    // Yoga keeps a measured size until its node is marked dirty. Without this a reused card would
    // lay out its new texts and title image with the old item's sizes.
    for (View* view : {static_cast<View*>(backgroundImageView_.get()), &contentView(),
                       static_cast<View*>(titleImage_.get()), static_cast<View*>(titleLabel_.get()),
                       static_cast<View*>(detailsLabel_.get())}) {
        view->yoga().markDirty();
    }
    configureLayout();
    setNeedsLayout();
}

// Runs on every reload and again on every layout pass, so it only assigns values and must not
// accumulate anything.
void KLVCarouselItemCell::configureLayout() {
    const auto& own = viewModel_ ? viewModel_->style : nullptr;
    contentView().yoga().setIsEnabled(true);
    backgroundImageView_->yoga().setIsEnabled(true);
    auto& data = dataContainerView_->yoga();
    data.setIsEnabled(true);
    // The full cell height gives the vertical justification room to work with; otherwise the
    // container would shrink to its contents.
    data.setHeight(static_cast<float>(bounds().size.height));
    data.setFlexDirection(FlexDirection::Column);
    const EdgeInsets insets = own ? own->contentInsets : EdgeInsets{};
    data.setPaddingTop(static_cast<float>(insets.top));
    data.setPaddingLeft(static_cast<float>(insets.left));
    data.setPaddingBottom(static_cast<float>(insets.bottom));
    data.setPaddingRight(static_cast<float>(insets.right));
    // A width of zero or less stands for "not set" and yields the default value. Passing it on as
    // a maximum of 0 would squeeze the label to nothing.
    const auto maxWidth = [](double width) { return width > 0 ? FlexValue(static_cast<float>(width)) : FlexValue(); };
    titleLabel_->yoga().setIsEnabled(true);
    titleLabel_->yoga().setMaxWidth(maxWidth(own ? own->maxTitleWidth : 0));
    detailsLabel_->yoga().setIsEnabled(true);
    detailsLabel_->yoga().setMaxWidth(maxWidth(own ? own->maxDetailsWidth : 0));
    titleImage_->yoga().setIsEnabled(true);
    // Left out of the layout when there is no title image, so that its bottom margin does not push
    // the title down.
    titleImage_->yoga().setIsIncludedInLayout(viewModel_ && viewModel_->titleImage);
}

void KLVCarouselItemCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    configureLayout();  // the container follows the cell's height
    // Has to come before the frames are read below, as this pass is what places the picture view
    // that the shadow follows.
    contentView().yoga().applyLayoutPreservingOrigin(true);
    const Rect bounds = this->bounds();
    // Starts 14 below the top: in a cell 200 high it is 186 high. In a cell lower than 14 the
    // height is held at 0 and does not go negative.
    gradient_->setFrame(Rect(0, kCarouselGradientTopGap, bounds.size.width,
                             std::max(0.0, bounds.size.height - kCarouselGradientTopGap)));
    const Rect content = contentView().bounds();
    // Placed by hand in the top right corner: with content 300 wide, x is 300 - 32 = 268.
    topRightButton_->setFrame(Rect(content.maxX() - kCarouselTopRightButtonSide, content.origin.y,
                                   kCarouselTopRightButtonSide, kCarouselTopRightButtonSide));

    const Rect card = backgroundImageView_->frame();
    const bool drops = viewModel_ && viewModel_->style && viewModel_->style->dropBgShadow;
    // The path is rebuilt only when the card's frame has changed, so repeated layout passes cost
    // nothing. The shadow view has no content of its own, so the path is what gives the shadow its
    // shape.
    if (drops && card != cachedBgViewFrame_) {
        const auto appearance = KLVCardShadow::substrate();
        Layer& layer = shadowView_->layer();
        layer.setShadowPath(Path::rect(KLVCardShadow::pathRect(card, {kCarouselCardShadowDrop, 0})));
        layer.setShadowRadius(appearance.radius);
        layer.setShadowOpacity(static_cast<float>(appearance.opacity));
        if (appearance.color) layer.setShadowColor(*appearance.color);
        layer.setShadowOffset(Size(0, 0));
        shadowView_->setFrame(bounds);
    }
    if (drops) {
        cachedBgViewFrame_ = card;
    } else {
        // Path and remembered frame are reset together. If the frame were kept, a later item with
        // a shadow and the same frame would look unchanged and get no path.
        shadowView_->layer().setShadowPath(std::nullopt);
        cachedBgViewFrame_ = Rect();
    }
}

void KLVCarouselItemCell::setSelected(bool selected) {
    // Read before the base class updates the state. The pulse runs only on the step from
    // unselected to selected, not when the same value is set again.
    const bool becomesSelected = selected && !isSelected();
    CollectionViewCell::setSelected(selected);
    if (!becomesSelected) return;
    klv_pulseView(sharedFromThis());
}

void KLVCarouselItemCell::p_didPressTopRightButton() {
    auto delegate = actionsDelegate();
    if (!delegate) return;
    // Stays empty when the item has no identifier, so a receiver must check for a value before
    // casting it.
    std::any identifier;
    if (viewModel_ && !viewModel_->identifier().empty()) identifier = viewModel_->identifier();
    delegate->sendAction(KLVFormActionEnum::carouselTopRightButtonDidPressed(),
                         std::static_pointer_cast<CollectionViewCell>(sharedFromThis()), viewModel_, identifier);
}

// --- KLVCarouselCell -------------------------------------------------------------------------

// The strip's data source and delegate, and the cards' actions delegate, speaking for the row.
class KLVCarouselCell::Strip : public CollectionViewDataSource,
                               public CollectionViewDelegate,
                               public KLVFormCellActionsDelegate,
                               public std::enable_shared_from_this<KLVCarouselCell::Strip> {
public:
    // The row is held by plain reference. That works because the row owns the strip, and for the
    // same reason the strip must not be kept alive past the row.
    explicit Strip(KLVCarouselCell& cell) : cell_(cell) {}

    // Returns a reference in either case: the static empty list stands in when the row has no view
    // model.
    const std::vector<std::shared_ptr<KLVCarouselItemViewModel>>& items() const {
        static const std::vector<std::shared_ptr<KLVCarouselItemViewModel>> none;
        return cell_.viewModel() ? cell_.viewModel()->itemViewModels : none;
    }

    long numberOfItemsInSection(CollectionView&, long) override { return static_cast<long>(items().size()); }

    std::shared_ptr<CollectionViewCell> cellForItemAtIndexPath(CollectionView& collectionView,
                                                               const IndexPath& indexPath) override {
        auto cell = collectionView.dequeueReusableCell(kItemReuseIdentifier, indexPath);
        if (auto card = std::dynamic_pointer_cast<KLVCarouselItemCell>(cell)) {
            const auto& list = items();
            // An index past the end, possible if the list has shrunk before the collection view
            // reloads, gives an empty card instead of reading out of range.
            card->setViewModel(indexPath.item < static_cast<long>(list.size()) ? list[indexPath.item] : nullptr);
            card->setActionsDelegate(weak_from_this());
        }
        return cell;
    }

    // Every card has the same size, taken from the row's style. The row's own height is computed
    // from the same itemCellHeight, so the two stay in step.
    std::optional<Size> sizeForItemAtIndexPath(CollectionView&, CollectionViewLayout&, const IndexPath&) override {
        const auto& vm = cell_.viewModel();
        const auto& s = vm ? vm->style : nullptr;
        return s ? Size(s->itemCellWidth, s->itemCellHeight) : Size();
    }

    std::optional<EdgeInsets> insetForSectionAtIndex(CollectionView&, CollectionViewLayout&, long) override {
        const auto s = cell_.style();
        return s ? s->itemCellInsets : EdgeInsets{};
    }

    void scrollViewDidScroll(ScrollView& scrollView) override {
        // Each movement is written to the view model, from which layoutSubviews restores it when
        // the row is shown again.
        if (const auto& vm = cell_.viewModel()) vm->cachedScrollOffset = scrollView.contentOffset();
    }

    void didSelectItemAtIndexPath(CollectionView& collectionView, const IndexPath& indexPath) override {
        // Deselected at once, so that the next tap on the same card is again a change from
        // unselected to selected and plays the pulse.
        collectionView.deselectItemAtIndexPath(indexPath, true);
        const auto& list = items();
        if (indexPath.item < 0 || indexPath.item >= static_cast<long>(list.size())) return;
        const auto& item = list[indexPath.item];
        // A card without an identifier pulses when tapped but sends no action, as the receiver
        // could not tell which one it was.
        if (!item || item->identifier().empty()) return;
        cell_.sendAction(KLVFormActionEnum::carouselDidPressOnItem(), item->identifier());
    }

    // A card's action leaves as the row's, with the row's view model.
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>&, const KLVBaseViewModelPtr&,
                    std::any userData) override {
        cell_.sendAction(action, std::move(userData));
    }

private:
    KLVCarouselCell& cell_;
};

KLVCarouselCell::KLVCarouselCell() {
    shadowView_ = View::create();
    shadowView_->setBackgroundColor(Color::clearColor());
    shadowView_->setUserInteractionEnabled(false);
    contentView().addSubview(shadowView_);

    // Kept in a member because the cards refer to it only weakly. It must be made with make_shared
    // for weak_from_this to work.
    strip_ = std::make_shared<Strip>(*this);
    flowLayout_ = std::make_shared<KLVCarouselFlowLayout>();
    collectionView_ = View::create<CollectionView>(contentView().bounds(), flowLayout_);
    collectionView_->setDataSource(strip_);
    collectionView_->setDelegate(strip_);
    collectionView_->setShowsHorizontalScrollIndicator(false);
    collectionView_->setBackgroundColor(Color::clearColor());
    // A fast slowdown suits the snapping, as the strip comes to rest on a card soon after the
    // finger lifts.
    collectionView_->setDecelerationRate(ScrollView::kDecelerationRateFast);
    collectionView_->registerClass(CellClass::of<KLVCarouselItemCell>("KLVCarouselItemCell"), kItemReuseIdentifier);
    contentView().addSubview(collectionView_);
}

void KLVCarouselCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVCarouselCell, KLVCarouselCellViewModel>("KLVCarouselCell");
}

void KLVCarouselCell::registerDefaultRow() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KLVCarouselCell::registerRow);
}

void KLVCarouselCell::reload() {
    const auto s = style();
    setBackgroundColor(s ? colorOf(s->backgroundColor) : std::nullopt);
    // Cards and their shadows may reach beyond the collection view's inset frame, so they must not
    // be cut at its edge.
    collectionView_->setClipsToBounds(false);
    collectionView_->reloadData();
    // Card size and section insets come from the style through the delegate, and are asked for
    // again only once the layout is invalidated.
    flowLayout_->invalidateLayout();
    setNeedsLayout();
}

// The width is taken as given and the height is one card plus the row's insets: 160 with 10 above
// and 12 below makes 182. Without a style the row has no height.
Size KLVCarouselCell::sizeThatFits(Size size) const {
    const auto s = style();
    if (!s) return {size.width, 0};
    return {size.width, s->itemCellHeight + s->contentInsets.top + s->contentInsets.bottom};
}

void KLVCarouselCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto s = style();
    const Rect content = contentView().bounds();
    // Takes off the insets that sizeThatFits added, which leaves the cards exactly their own
    // height when the row has the size it asked for.
    collectionView_->setFrame(content.inset(s ? s->contentInsets : EdgeInsets{}));
    const bool hideShadow = !s || s->hideShadow;
    if (!hideShadow) {
        shadowView_->setFrame(content);
        Layer& layer = shadowView_->layer();
        // An oval 25 wider than the content on each side: for content 375 wide it runs from -25 to
        // 400, so the shadow does not taper off within the row.
        layer.setShadowPath(Path::oval(Rect(content.origin.x - 25, content.origin.y, content.size.width + 50,
                                            content.size.height)));
        layer.setShadowColor(Color::blackColor());
        layer.setShadowRadius(35);
        layer.setShadowOpacity(0.11f);
    }
    shadowView_->setHidden(hideShadow);
    const auto& vm = viewModel();
    // Comes after the frame is set, and without animation, so the strip appears where it was left.
    // A layout pass during a scroll sets the offset just stored and so does not disturb it.
    // Without a view model the strip goes back to its start.
    collectionView_->setContentOffset(vm ? vm->cachedScrollOffset : Point(), false);
}

}  // namespace kelvra

/*
 * Shows a list of colours as a stack of gradient bands, each drawn between two neighbouring items,
 * with an add button below. Taps on a band's ends, swipes to delete and the add button are passed
 * upward from owner to owner until the outer row hands them to its weakly held delegate. Nothing
 * here edits the list: a change shows once configureWithColorItems is called with the new items,
 * which replaces the old views.
 */
#include "app/settings/editor/klv_color_list_cells.h"

#include "app/categories/color_shades.h"
#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"

namespace kelvra {

namespace {

Color themeColorOr(const ColorRef& color, const Color& fallback) { return color ? *color : fallback; }

std::shared_ptr<View> makeBlackLine() {
    auto line = std::make_shared<View>();
    line->setBackgroundColor(Color::blackColor());
    return line;
}

}  // namespace

// --- One band ------------------------------------------------------------------------------------

ColorCell::ColorCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {}

Color ColorCell::getTextColorForBackgroudColor(const Color& color) { return textColorForBackgroundColor(color); }

// A missing colour becomes the default Color, as it does for the gradient, so the text colour is
// chosen against the colour that is really drawn.
std::shared_ptr<Button> ColorCell::makeSpeedButton(const KLVColorItem& item) {
    auto button = std::make_shared<Button>();
    button->setTitleColor(getTextColorForBackgroudColor(item->color().value_or(Color())), ControlState::Normal);
    button->titleLabel().setFont(Font::systemFont(13));
    button->setTitle(item->displayValue(), ControlState::Normal);
    addSubview(button);
    return button;
}

// Cells are reused, so the old views go first. If either item is null the band then stays blank,
// without buttons to tap.
void ColorCell::configureWithColorItemFrom(const KLVColorItem& from, const KLVColorItem& to) {
    cleanView();
    if (!from || !to) return;
    fromColorItem_ = from;
    toColorItem_ = to;
    // Cleared first because a reused cell may still carry the tint of an earlier configuration.
    setBackgroundColor(Color::clearColor());
    const auto theme = KLVAppTheme::colorTheme();
    if (theme && theme->type != KLVColorThemeType::Main)
        setBackgroundColor(themeColorOr(theme->tintPaleColor, Color::whiteColor()).withAlpha(0.3));
    gradientLayer_ = std::make_shared<KLVLinearGradientView>();
    gradientLayer_->setUserInteractionEnabled(false);
    // The points are fractions of the view: from the middle of the left edge to the middle of the
    // right one, so the first colour is on the left.
    gradientLayer_->setGradient({from->color().value_or(Color()), to->color().value_or(Color())}, Point(0, 0.5),
                                Point(1, 0.5));
    // A first frame only; layoutSubviews replaces it with one that starts at zero.
    gradientLayer_->setFrame(contentView().frame());
    contentView().addSubview(gradientLayer_);
    addSeparators();
    from_ = makeSpeedButton(from);
    to_ = makeSpeedButton(to);
    // The buttons are new on each configuration, so a reused cell does not collect several
    // handlers.
    from_->addAction([this](Control&, unsigned) { changeFromItem(); }, ControlEvent::TouchUpInside);
    to_->addAction([this](Control&, unsigned) { changeToItem(); }, ControlEvent::TouchUpInside);
    setNeedsLayout();
}

void ColorCell::cleanView() {
    // The casts give the braced list one element type, which the loop needs. The pointers are null
    // before the first configuration, hence the check.
    for (auto* view : {static_cast<View*>(gradientLayer_.get()), static_cast<View*>(from_.get()),
                       static_cast<View*>(to_.get()), leftSeparator_.get(), rightSeparator_.get(),
                       bottomSeparator_.get()})
        if (view) view->removeFromSuperview();
    gradientLayer_.reset();
    from_.reset();
    to_.reset();
    leftSeparator_.reset();
    rightSeparator_.reset();
    bottomSeparator_.reset();
}

// There is no line at the top, where the band above already ends in its bottom line.
void ColorCell::addSeparators() {
    leftSeparator_ = makeBlackLine();
    rightSeparator_ = makeBlackLine();
    bottomSeparator_ = makeBlackLine();
    for (auto& line : {leftSeparator_, rightSeparator_, bottomSeparator_}) addSubview(line);
}

// While the delete confirmation shows, a tap is ignored so that it does not also ask to change the
// colour.
void ColorCell::changeFromItem() {
    if (isShowingDeleteConfirmation() || !delegate_) return;
    delegate_->changeItem(fromColorItem_);
}

void ColorCell::changeToItem() {
    if (isShowingDeleteConfirmation() || !delegate_) return;
    delegate_->changeItem(toColorItem_);
}

// For a width of 300 the buttons cover 0 to 40 and 260 to 300, with the separators at 40 and 260.
// A blank or not yet configured cell has none of these views, so each is checked.
void ColorCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double width = frame().size.width;
    const double height = frame().size.height;
    if (from_) from_->setFrame(Rect(0, 0, 40, 40));
    if (to_) to_->setFrame(Rect(width - 40, 0, 40, 40));
    if (leftSeparator_) leftSeparator_->setFrame(Rect(40, 0, 0.5, height));
    if (rightSeparator_) rightSeparator_->setFrame(Rect(width - 40, 0, 0.5, height));
    if (bottomSeparator_) bottomSeparator_->setFrame(Rect(0, height - 0.5, width, 0.5));
    // The gradient lies inside the content view, so it takes that view's size but starts at its
    // own origin.
    if (gradientLayer_) gradientLayer_->setFrame(Rect(Point(0, 0), contentView().frame().size));
}

// --- The list ------------------------------------------------------------------------------------

class ColorTableContainerView::Source : public TableViewDataSource, public TableViewDelegate {
public:
    // Reads the container's colours through this reference without a copy, so it must not be used
    // once the container is gone.
    explicit Source(ColorTableContainerView& owner) : owner_(owner) {}

    long numberOfRowsInSection(TableView&, long) override {
        // Five colours make four bands, and a single colour makes none. The empty list is handled
        // apart because it would give -1.
        return owner_.colors_.empty() ? 0 : static_cast<long>(owner_.colors_.size()) - 1;
    }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return kRowHeight; }
    bool canEditRowAtIndexPath(TableView&, const IndexPath&) override { return true; }
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) override {
        return TableViewCellEditingStyle::Delete;
    }
    std::optional<SwipeActionsConfiguration> trailingSwipeActionsConfiguration(TableView&,
                                                                                const IndexPath& indexPath) override {
        // Row r lies between colours r and r + 1, and deleting it removes the second: a swipe on
        // row 2 reports index 3. The colour at index 0 therefore cannot be removed by a swipe.
        const std::int64_t upper = indexPath.item + 1;
        ColorTableContainerView* owner = &owner_;
        SwipeActionsConfiguration configuration;
        configuration.actions.push_back(ContextualAction::make(
            ContextualAction::Style::Destructive, "Delete",
            [owner, upper](ContextualAction&, View&, ContextualAction::Completion completion) {
                if (owner->delegate_) owner->delegate_->didRemoveItemAtIndex(upper);
                // Reports the action as done even without a delegate. The row itself is not taken
                // out here.
                if (completion) completion(true);
            }));
        return configuration;
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        // The cast gives null both when there is no cell to reuse and when it has another type, so
        // one check covers both.
        auto cell = std::dynamic_pointer_cast<ColorCell>(tableView.dequeueReusableCell("cell"));
        if (!cell) cell = std::make_shared<ColorCell>("cell");
        const auto row = static_cast<std::size_t>(indexPath.item);
        // Keeps row + 1 inside the list; with five colours the last band, row 3, uses colours 3
        // and 4.
        if (row + 1 < owner_.colors_.size()) cell->configureWithColorItemFrom(owner_.colors_[row], owner_.colors_[row + 1]);
        cell->setDelegate(&owner_);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        return cell;
    }

private:
    ColorTableContainerView& owner_;
};

ColorTableContainerView::ColorTableContainerView() : source_(std::make_shared<Source>(*this)) {}

ColorTableContainerView::~ColorTableContainerView() = default;

void ColorTableContainerView::configureWithColorItems(KLVColorItemList items) {
    clean();
    // Must be set before reloadData, because the source counts and fills the rows from it.
    colors_ = std::move(items);
    mainTableView_ = std::make_shared<TableView>();
    mainTableView_->setDataSource(source_);
    mainTableView_->setDelegate(source_);
    mainTableView_->layer().setCornerRadius(10);
    mainTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    mainTableView_->setBackgroundColor(Color::clearColor());
    // Not needed, as layoutSubviews makes the table as high as all its rows.
    mainTableView_->setScrollEnabled(false);
    mainTableView_->reloadData();
    addSubview(mainTableView_);

    addButton_ = std::make_shared<Button>();
    addButton_->setImage(imageNamed("plus_icon_bold", std::nullopt), ControlState::Normal);
    addButton_->setBackgroundColor(colorWithHex(0x1D2936));
    addButton_->layer().setCornerRadius(6);
    addButton_->setClipsToBounds(true);
    addButton_->setImageEdgeInsets(EdgeInsets(10, 10, 10, 10));
    addButton_->addAction([this](Control&, unsigned) { addNewColor(); }, ControlEvent::TouchUpInside);
    addSubview(addButton_);
    setNeedsLayout();
}

// Drops the views alone; colors_ stays until the next configuration replaces it.
void ColorTableContainerView::clean() {
    if (mainTableView_) mainTableView_->removeFromSuperview();
    if (addButton_) addButton_->removeFromSuperview();
    mainTableView_.reset();
    addButton_.reset();
}

void ColorTableContainerView::addNewColor() {
    if (delegate_) delegate_->addNewColor();
}

void ColorTableContainerView::changeItem(const KLVColorItem& item) {
    if (delegate_) delegate_->changeItem(item);
}

// For a width of 320 the table spans 16 to 304 and the add button 264 to 304, so their right edges
// line up. With no colours the table has no height and the button sits at 16.
void ColorTableContainerView::layoutSubviews() {
    View::layoutSubviews();
    const double width = frame().size.width;
    // Has to match numberOfRowsInSection, or the table would cut off bands or leave a blank space
    // above the button.
    const double rows = colors_.empty() ? 0 : static_cast<double>(colors_.size() - 1);
    if (mainTableView_) mainTableView_->setFrame(Rect(16, 0, width - 32, rows * kRowHeight));
    if (addButton_) {
        const double top = mainTableView_ ? mainTableView_->frame().maxY() + 16 : 16;
        addButton_->setFrame(Rect(width - 56, top, 40, 40));
    }
}

// --- The screen's row ----------------------------------------------------------------------------

ColorTableViewCell::ColorTableViewCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {}

// Makes a new container on each call and gives it its own copy of the list.
void ColorTableViewCell::configureWithColorItems(KLVColorItemList items) {
    clean();
    colors_ = std::move(items);
    tableContainer_ = std::make_shared<ColorTableContainerView>();
    tableContainer_->setBackgroundColor(Color::clearColor());
    tableContainer_->setDelegate(this);
    tableContainer_->configureWithColorItems(colors_);
    addSubview(tableContainer_);
    setNeedsLayout();
}

void ColorTableViewCell::clean() {
    if (tableContainer_) tableContainer_->removeFromSuperview();
    tableContainer_.reset();
}

void ColorTableViewCell::addNewColor() {
    if (auto delegate = delegate_.lock()) delegate->addNewItem();
}

// The index is passed on unchanged and counts colours, not bands, so it starts at 1.
void ColorTableViewCell::didRemoveItemAtIndex(std::int64_t index) {
    if (auto delegate = delegate_.lock()) delegate->removedColorAtIndex(index);
}

void ColorTableViewCell::changeItem(const KLVColorItem& item) {
    if (auto delegate = delegate_.lock()) delegate->tappedAtItem(item);
}

// The container is a subview of the cell, not of the content view, so the content view's frame is
// already in the right coordinates.
void ColorTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (tableContainer_) tableContainer_->setFrame(contentView().frame());
}

}  // namespace kelvra

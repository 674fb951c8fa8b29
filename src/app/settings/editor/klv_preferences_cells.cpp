/*
 * Shows the table rows of a profile as a list of lines and turns taps and drags into requests. The
 * screen's cell builds a container, the container builds a table, and a data source inside it
 * reads the rows from the shared profile whenever the table asks. The delegate pointer is copied
 * into a line when that line is built, so it has to be set on the container before the container
 * is configured. A tap sends one row upwards, while a drag sends the whole list in its new order;
 * the profile is not written here.
 */
#include "app/settings/editor/klv_preferences_cells.h"

#include <algorithm>

#include "app/categories/color_shades.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

// --- One line ------------------------------------------------------------------------------------

PrefferenceTableViewRow::PrefferenceTableViewRow(std::string reuseIdentifier)
    : TableViewCell(std::move(reuseIdentifier)) {}

// Builds the subviews anew on each call, because a dequeued line may still carry those of another
// row. The row is kept by value, so a later tap reports it as it was when the line was configured.
void PrefferenceTableViewRow::configureWithRow(const KLVForecastTableRow& row) {
    row_ = row;
    clean();
    rowType_ = row.type();
    const auto theme = KLVAppTheme::colorTheme();
    // True for a theme other than Main and false when there is no theme. So light implies a
    // non-null theme, which the background choice further down relies on when it dereferences
    // theme.
    const bool light = theme && theme->type != KLVColorThemeType::Main;
    const Color tint = theme && theme->mainTintColor ? *theme->mainTintColor : Color::whiteColor();
    const double dimming = light ? 0.65 : 0.45;

    selectionButton_ = std::make_shared<Button>();
    selectionButton_->setFrame(Rect(4, 4, 16, 16));
    selectionButton_->setImage(imageNamed("Preference-enabled", tint), ControlState::Selected);
    // The unselected image is fainter than the title of a disabled row: 0.65 / 1.6 is about 0.41
    // on a light theme, 0.45 / 1.6 about 0.28 otherwise.
    selectionButton_->setImage(imageNamed("Preference-disabled", tint.withAlpha(dimming / 1.6)), ControlState::Normal);
    selectionButton_->setSelected(row.isEnabled());
    selectionButton_->addAction([this](Control&, unsigned) { selection(); }, ControlEvent::TouchUpInside);

    paramNameLabel_ = std::make_shared<Label>();
    paramNameLabel_->setTextColor(tint.withAlpha(row.isEnabled() ? 1 : dimming));
    paramNameLabel_->setTextAlignment(TextAlignment::Left);
    paramNameLabel_->setText(row.visibleName());
    paramNameLabel_->setFont(ztmMediumFontOfSize(12).value_or(Font::systemFont(12)));

    sepView_ = std::make_shared<View>();
    sepView_->setBackgroundColor(light ? tint.withAlpha(0.15) : Color(44 / 255.0, 59 / 255.0, 76 / 255.0, 1));

    addSubview(sepView_);
    addSubview(selectionButton_);
    addSubview(paramNameLabel_);

    if (row.isEnabled()) {
        // A light theme without a substrate colour falls back to the same fixed colour as the Main
        // theme.
        setBackgroundColor(light && theme->substrateColor ? *theme->substrateColor : colorWithHex(0x384554));
    } else {
        setBackgroundColor(light ? tint.withAlpha(0.05) : colorWithHex(0x283746));
    }
    setNeedsLayout();
    // The loop runs over a copy because removal changes the list. Without the removal a reused
    // line would gather one tap recognizer per configuration.
    for (const auto& recognizer : std::vector<std::shared_ptr<GestureRecognizer>>(gestureRecognizers()))
        removeGestureRecognizer(recognizer.get());
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { didTap(); }));
}

// Can be called before the first configuration, since null views are skipped. It drops the views
// but leaves row_, rowType_ and delegate_ as they were.
void PrefferenceTableViewRow::clean() {
    for (auto* view : {static_cast<View*>(selectionButton_.get()), static_cast<View*>(paramNameLabel_.get()),
                       sepView_.get()})
        if (view) view->removeFromSuperview();
    selectionButton_.reset();
    paramNameLabel_.reset();
    sepView_.reset();
}

void PrefferenceTableViewRow::didTap() {
    if (delegate_ && row_) delegate_->didTapRow(*row_);
}

void PrefferenceTableViewRow::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double height = frame().size.height;
    const double width = bounds().size.width;
    if (selectionButton_) selectionButton_->setFrame(Rect(16, (height - 16) / 2, 16, 16));
    if (paramNameLabel_) {
        // sizeToFit serves for the height alone; the width is then replaced. In a 44 high line a
        // label 15 high gets y = (44 - 15) / 2 = 14.5.
        paramNameLabel_->sizeToFit();
        const double labelHeight = paramNameLabel_->frame().size.height;
        paramNameLabel_->setFrame(Rect(16 + 30, (height - labelHeight) / 2, width, labelHeight));
    }
    if (sepView_) sepView_->setFrame(Rect(0, contentView().frame().size.height - 1.5, frame().size.width, 1.5));
}

// --- The list ------------------------------------------------------------------------------------

class PreferenceTableContainerView::Source : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Source(PreferenceTableContainerView& owner) : owner_(owner) {}

    // Looked up afresh on each call, so a changed row list shows at the next reload. The pointer
    // leads into the profile's own vector and must not be kept; it is null when no profile is set.
    const KLVForecastTableProfile::Rows* rows() const { return owner_.profile_ ? &owner_.profile_->tableRows : nullptr; }

    long numberOfRowsInSection(TableView&, long) override { return rows() ? static_cast<long>(rows()->size()) : 0; }
    std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return kRowHeight; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        auto cell = std::dynamic_pointer_cast<PrefferenceTableViewRow>(tableView.dequeueReusableCell("cell"));
        if (!cell) cell = std::make_shared<PrefferenceTableViewRow>("cell");
        // Set again on reused lines too. A delegate given to the container later reaches a line
        // only when the table next asks for it.
        cell->setDelegate(owner_.delegate_);
        const auto index = static_cast<std::size_t>(indexPath.item);
        if (rows() && index < rows()->size()) cell->configureWithRow((*rows())[index]);
        return cell;
    }
    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        tableView.deselectRowAtIndexPath(indexPath, true);
    }
    // The table stays in editing mode for its drag handles; style None leaves out the insert and
    // delete controls.
    TableViewCellEditingStyle editingStyleForRowAtIndexPath(TableView&, const IndexPath&) override {
        return TableViewCellEditingStyle::None;
    }
    bool shouldIndentWhileEditingRowAtIndexPath(TableView&, const IndexPath&) override { return true; }
    // Tests the row being dragged, not the place where it is dropped.
    bool canMoveRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
        const auto index = static_cast<std::size_t>(indexPath.item);
        return rows() && index < rows()->size() && (*rows())[index].isEnabled();
    }
    // The target index counts in the list after the row has been taken out. With A B C D, moving 0
    // to 2 erases A, giving B C D, then inserts at 2, giving B C A D. A target of 3 lands exactly
    // at the end, which insert accepts.
    void moveRowAtIndexPath(TableView&, const IndexPath& from, const IndexPath& to) override {
        if (!rows() || !owner_.delegate_) return;
        auto reordered = *rows();
        const auto source = static_cast<std::size_t>(from.item);
        const auto target = static_cast<std::size_t>(to.item);
        if (source >= reordered.size() || target >= reordered.size()) return;
        const KLVForecastTableRow moved = reordered[source];
        reordered.erase(reordered.begin() + static_cast<long>(source));
        reordered.insert(reordered.begin() + static_cast<long>(target), moved);
        owner_.delegate_->reorderedWithNewPrefference(reordered);
    }

private:
    // Not owning: the container holds this object, so a shared pointer back would keep both alive.
    PreferenceTableContainerView& owner_;
};

PreferenceTableContainerView::PreferenceTableContainerView() : source_(std::make_shared<Source>(*this)) {}

PreferenceTableContainerView::~PreferenceTableContainerView() = default;

// Replaces the table on each call but hands the same source_ to the new one. profile_ has to be
// set before reloadData, because the source reads it through the container.
void PreferenceTableContainerView::configureWithProfile(const KLVProfileRef& profile) {
    profile_ = profile;
    setBackgroundColor(Color::clearColor());
    if (preferencesTableView_) preferencesTableView_->removeFromSuperview();
    preferencesTableView_ = std::make_shared<TableView>(frame());
    preferencesTableView_->setBackgroundColor(Color::clearColor());
    preferencesTableView_->setDataSource(source_);
    preferencesTableView_->setDelegate(source_);
    // The cell's height allows 44 for each row, so all lines fit and scrolling is left to the
    // screen's own table.
    preferencesTableView_->setScrollEnabled(false);
    preferencesTableView_->setEditing(true);
    preferencesTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    preferencesTableView_->reloadData();
    addSubview(preferencesTableView_);
}

void PreferenceTableContainerView::layoutSubviews() {
    View::layoutSubviews();
    if (preferencesTableView_) preferencesTableView_->setFrame(Rect(Point(0, 0), frame().size));
}

// --- The screen's row ----------------------------------------------------------------------------

PrefferencesTableViewCell::PrefferencesTableViewCell(std::string reuseIdentifier)
    : TableViewCell(std::move(reuseIdentifier)) {}

void PrefferencesTableViewCell::configureWithProfile(const KLVProfileRef& profile) {
    clean();
    profile_ = profile;
    tableContainer_ = std::make_shared<PreferenceTableContainerView>();
    tableContainer_->setBackgroundColor(Color::clearColor());
    // Must come before configureWithProfile, which reloads the table and may build lines that copy
    // this pointer.
    tableContainer_->setDelegate(this);
    tableContainer_->configureWithProfile(profile);
    addSubview(tableContainer_);
    setNeedsLayout();
}

void PrefferencesTableViewCell::clean() {
    if (tableContainer_) tableContainer_->removeFromSuperview();
    tableContainer_.reset();
}

void PrefferencesTableViewCell::didTapRow(const KLVForecastTableRow& row) {
    // Adds the profile the line belongs to. If the screen has gone, the lock fails and the request
    // is dropped.
    if (auto delegate = delegate_.lock()) delegate->selectionPreferenceOfType(row, profile_);
}

void PrefferencesTableViewCell::reorderedWithNewPrefference(const std::vector<KLVForecastTableRow>& rows) {
    if (auto delegate = delegate_.lock()) delegate->reorderedWithNewPrefference(rows);
}

void PrefferencesTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (tableContainer_) tableContainer_->setFrame(contentView().frame());
}

}  // namespace kelvra

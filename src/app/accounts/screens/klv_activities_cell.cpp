/*
 * Shows activities as a grid of tiles in a form row and reports changes of the selection. On
 * reload the cell builds a new inner view, gives it the style's colours and the model's
 * activities, and that view makes the tiles. A tap travels back: the inner view flips the tile and
 * tells its delegate, the cell, which sends a new set of ids as a form action. A model made by
 * create() stores that set, so the next tap starts from it. Measuring uses the nominal tile size,
 * while layout stretches the tiles over the frame they get.
 */
#include "app/accounts/screens/klv_activities_cell.h"

#include <algorithm>
#include <cmath>

#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

namespace {

// A theme may leave a colour unset; the fallback then stands in, so a null reference is not
// dereferenced.
Color themeColor(const ColorRef& color, const Color& fallback) { return color ? *color : fallback; }

// The background is not set here, so it stays clear unless the caller changes it. Zero columns or
// an empty tile size make reload() keep the grid's own values.
std::shared_ptr<KLVActivitiesCellStyle> themedActivitiesStyle(const EdgeInsets& insets, double columns, Size tile) {
    auto style = std::make_shared<KLVActivitiesCellStyle>();
    const auto colors = KLVAppTheme::colorTheme();
    style->contentInsets = insets;
    style->numberOfColumns = columns;
    style->activitySize = tile;
    style->activityTintColor = themeColor(colors->mainTintColor, Color::whiteColor());
    style->selectedActivityTintColor = themeColor(colors->mainAccentColor, Color::whiteColor());
    return style;
}

}  // namespace

// --- Style ---------------------------------------------------------------------------------------

std::shared_ptr<KLVActivitiesCellStyle> KLVActivitiesCellStyle::defaultStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    auto style = themedActivitiesStyle(EdgeInsets(3, theme->screenLeftPadding(), 3, theme->screenRightPadding()), 0,
                                       Size());
    style->backgroundColor = themeColor(KLVAppTheme::colorTheme()->substrateColor, Color::clearColor());
    return style;
}

std::shared_ptr<KLVActivitiesCellStyle> KLVActivitiesCellStyle::compactStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double left = theme->screenLeftPadding();
    // With a left padding of 16 the insets are 8 on top, 16 on the left and 0 below.
    // compactEditableStyle has its space below instead: 0 on top and 16 at the bottom.
    return themedActivitiesStyle(EdgeInsets(left / 2, left, 0, theme->screenRightPadding()), 4, Size(48, 72));
}

std::shared_ptr<KLVActivitiesCellStyle> KLVActivitiesCellStyle::compactEditableStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    const double left = theme->screenLeftPadding();
    return themedActivitiesStyle(EdgeInsets(0, left, left, theme->screenRightPadding()), 4, Size(50, 75));
}

// Takes only the paddings from the theme. Its colours are fixed, so a change of colour theme does
// not reach this style, and the unset columns and tile size leave the grid at its defaults.
std::shared_ptr<KLVActivitiesCellStyle> KLVActivitiesCellStyle::tutorialStyle() {
    const auto theme = KLVAppTheme::defaultTheme();
    auto style = std::make_shared<KLVActivitiesCellStyle>();
    style->contentInsets = EdgeInsets(3, theme->screenLeftPadding(), 3, theme->screenRightPadding());
    style->backgroundColor = Color::withWhite(1, 0.07);
    style->activityTintColor = Color::whiteColor();
    style->selectedActivityTintColor = Color::fromHex(0x00FEB5);
    return style;
}

// --- View model ----------------------------------------------------------------------------------

std::shared_ptr<KLVActivitiesViewModel> KLVActivitiesViewModel::create() {
    auto model = std::make_shared<KLVActivitiesViewModel>();
    // Must follow make_shared: the handler needs shared_from_this(), which works only once a
    // shared_ptr owns the model. A model built without create() does not get this handler.
    model->p_addDefaultActionsForSlider();
    return model;
}

void KLVActivitiesViewModel::p_addDefaultActionsForSlider() {
    // The model keeps the handler, so a strong pointer captured in it would keep the model alive
    // for good.
    std::weak_ptr<KLVActivitiesViewModel> weakSelf = std::static_pointer_cast<KLVActivitiesViewModel>(shared_from_this());
    on(KLVFormActionEnum::activitiesDidChangeSelection(), [weakSelf](const KLVFormActionOptionsPtr& options) {
        auto self = weakSelf.lock();
        if (!self || !options) return;
        // The payload has to be exactly this set type, which is what the cell sends. The set
        // replaces the old selection as a whole; it is not merged into it.
        if (const auto* ids = options->userDataAs<std::set<std::int64_t>>()) self->selectedActivityIDs = *ids;
    });
}

CellClass KLVActivitiesViewModel::defaultCellClass() const { return CellClass::of<KLVActivitiesCell>("KLVActivitiesCell"); }

// --- Tile ----------------------------------------------------------------------------------------

KLVActivityView::KLVActivityView() {
    imageView_ = View::create<ImageView>();
    imageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    imageView_->setUserInteractionEnabled(true);
    // Template rendering draws the picture in the view's tint colour, so one image serves both the
    // active and the inactive look.
    imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    addSubview(imageView_);
    titleLabel_ = View::create<Label>();
    titleLabel_->setFont(ztmFontOfSize(12).value_or(Font::systemFont(12)));
    titleLabel_->setAdjustsFontSizeToFitWidth(true);
    titleLabel_->setMinimumScaleFactor(0.5);
    titleLabel_->setTextAlignment(TextAlignment::Center);
    addSubview(titleLabel_);
}

void KLVActivityView::configureWithTitle(const std::string& title, const KLVActivityIcon& icon, const Color& tintColor,
                                         const Color& activeTintColor, bool isActive) {
    titleLabel_->setText(title);
    inactiveTintColor_ = tintColor;
    activeTintColor_ = activeTintColor;
    // Comes after both colours are stored, because setIsActive() reads them; earlier it would
    // paint the tile in the previous colours.
    setIsActive(isActive);
    // A named image wins over a URL. With neither, the image view is left as it was, which for a
    // new tile means empty.
    if (icon.imageName) {
        imageView_->setImage(Image::named(*icon.imageName));
    } else if (icon.url) {
        // The loader holds the view weakly; a failed load leaves it empty.
        klv_setImageWithURL(*imageView_, *icon.url);
    }
}

// Changes the look only. The selection itself lives in the view model, and no delegate is called
// from here.
void KLVActivityView::setIsActive(bool active) {
    isActive_ = active;
    const Color& color = active ? activeTintColor_ : inactiveTintColor_;
    setTintColor(color);
    imageView_->setTintColor(color);
    titleLabel_->setTextColor(color);
}

void KLVActivityView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    // The same margin is used above the icon, between icon and title, and below the title. For a
    // 60 x 90 tile with a title 15 high, the margin is 11.25: the icon runs from 11.25 to 52.5 and
    // the title from 63.75 to 78.75. Screens with a long side up to 568 use 4 to leave more room
    // for the icon.
    const double margin = DeviceProfile::current().longSide() <= 568 ? 4 : height / 8;
    const double titleHeight = titleLabel_->sizeThatFits(bounds().size).height;
    titleLabel_->setFrame(Rect(0, height - titleHeight - margin, width, titleHeight));
    imageView_->setFrame(Rect(margin, margin, width - 2 * margin, height - titleHeight - 3 * margin));
}

// --- Grid ----------------------------------------------------------------------------------------

std::int64_t KLVActivitiesContainerView::p_rows() const {
    // Rounds up so that a part-filled last row counts: 7 tiles in 3 columns give 2.33, hence 3
    // rows. p_columns() is at least 1, so there is no division by zero, and no tiles give 0 rows.
    const float rows = std::ceil(static_cast<float>(activityViews_.size()) / static_cast<float>(p_columns()));
    return static_cast<std::int64_t>(rows);
}

void KLVActivitiesContainerView::setActivityViews(std::vector<std::shared_ptr<KLVActivityView>> views) {
    // Old tiles have to leave the view tree before the list is replaced; afterwards nothing here
    // would know them, and they would stay on screen under the new ones.
    for (const auto& tile : activityViews_) tile->removeFromSuperview();
    activityViews_ = std::move(views);
    for (const auto& tile : activityViews_) addSubview(tile);
    setNeedsLayout();
}

// Measures from the nominal tile size and caps the result at the offered size. With the defaults,
// no insets and 7 tiles, the width is 60 * 3 + 8 * 2 = 196 and the height 90 * 3 + 8 * 2 = 286.
// The max() keeps an empty grid from subtracting a gap.
Size KLVActivitiesContainerView::sizeThatFits(Size size) const {
    const auto c = static_cast<double>(p_columns());
    const auto k = static_cast<double>(p_rows());
    const double width = activitySize.width * c + horizontalGap * (c - 1) + contentInsets.left + contentInsets.right;
    const double height =
        activitySize.height * k + verticalGap * std::max(k - 1, 0.0) + contentInsets.top + contentInsets.bottom;
    return Size(std::min(width, size.width), std::min(height, size.height));
}

void KLVActivitiesContainerView::layoutSubviews() {
    View::layoutSubviews();
    // With no tiles there are 0 rows, and the row height below would divide by zero.
    if (activityViews_.empty()) return;
    const auto c = p_columns();
    const auto k = p_rows();
    const double availableWidth = bounds().width() - contentInsets.left - contentInsets.right;
    const double availableHeight = bounds().height() - contentInsets.top - contentInsets.bottom;
    // activitySize plays no part here: the tiles share the real frame. A width of 300 with 3
    // columns and gaps of 8 gives (300 - 16) / 3, about 94.7 per tile.
    const double w = (availableWidth - horizontalGap * static_cast<double>(std::max<std::int64_t>(c - 1, 0))) /
                     static_cast<double>(c);
    const double h = (availableHeight - verticalGap * static_cast<double>(std::max<std::int64_t>(k - 1, 0))) /
                     static_cast<double>(k);
    double x = contentInsets.left;
    double y = contentInsets.top;
    for (std::size_t i = 0; i < activityViews_.size(); ++i) {
        // Starts a new row before placing the tile, at indexes 3, 6 and so on for 3 columns. The
        // test for i > 0 keeps the first tile in the first row.
        if (i > 0 && i % static_cast<std::size_t>(c) == 0) {
            y += h + verticalGap;
            x = contentInsets.left;
        }
        activityViews_[i]->setFrame(Rect(x, y, w, h));
        x += w + horizontalGap;
    }
}

// --- Activities view -----------------------------------------------------------------------------

KLVActivitiesTableViewCell::KLVActivitiesTableViewCell() {
    setBackgroundColor(Color::clearColor());
    titleLabel_ = View::create<Label>();
    titleLabel_->setFont(Font::systemFont(13));
    titleLabel_->setTextColor(themeColor(KLVAppTheme::colorTheme()->mainTintColor, Color::whiteColor()));
    titleLabel_->setText(localizedString("activities_lbl"));
    addSubview(titleLabel_);
    activityContainerView_ = View::create<KLVActivitiesContainerView>();
    addSubview(activityContainerView_);
}

void KLVActivitiesTableViewCell::setTitleHidden(bool hidden) {
    if (hidden == titleHidden_) return;
    titleHidden_ = hidden;
    titleLabel_->setHidden(hidden);
}

void KLVActivitiesTableViewCell::configureWithActivities(const KLVActivityList& activities,
                                                         const std::set<std::int64_t>& selectedIDs) {
    std::vector<std::shared_ptr<KLVActivityView>> tiles;
    for (const auto& activity : activities) {
        // Null entries are skipped and take no place in the grid.
        if (!activity) continue;
        auto tile = View::create<KLVActivityView>();
        // The tag carries the activity's id; tappedActivity() reads it back to tell the delegate
        // which one was tapped.
        tile->setTag(static_cast<long>(activity->activityID()));
        tile->configureWithTitle(activity->title(), activity->icon(), inactiveTintColor, activeTintColor,
                                 selectedIDs.contains(activity->activityID()));
        // The tile holds the recognizer and the recognizer holds this closure, so a strong pointer
        // to the tile would form a cycle and the tile would outlive its removal.
        std::weak_ptr<KLVActivityView> weakTile = tile;
        auto tap = std::make_shared<TapGestureRecognizer>([this, weakTile](GestureRecognizer& recognizer) {
            if (recognizer.state() != kGestureRecognized) return;
            if (auto tapped = weakTile.lock()) tappedActivity(*tapped);
        });
        tile->addGestureRecognizer(tap);
        tiles.push_back(std::move(tile));
    }
    activityContainerView_->setActivityViews(std::move(tiles));
    setNeedsLayout();
}

void KLVActivitiesTableViewCell::tappedActivity(KLVActivityView& tile) {
    // The tile flips at once, without a rebuild of the grid. The cell toggles the id in the
    // model's set separately; the two agree because the tile's first state came from that same
    // set.
    tile.setIsActive(!tile.isActive());
    if (delegate_) delegate_->activitiesTableCellDidSelectActivityWithID(*this, tile.tag());
}

Size KLVActivitiesTableViewCell::sizeThatFits(Size size) const {
    const double titleHeight = titleLabel_->sizeThatFits(size).height;
    const double gridHeight = activityContainerView_->sizeThatFits(size).height;
    // The 16 is 8 above the grid and 8 below it, the same amounts that layoutSubviews() takes off.
    return Size(size.width, titleHeight + gridHeight + 16);
}

void KLVActivitiesTableViewCell::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    double titleHeight = 0;
    if (titleHidden_) {
        titleLabel_->setFrame(Rect());
    } else {
        const Size fit = titleLabel_->sizeThatFits(bounds().size);
        titleHeight = fit.height;
        titleLabel_->setFrame(Rect((width - fit.width) / 2, 0, fit.width, fit.height));
    }
    // With a visible title 16 high and a view 200 high, the grid starts at 24 and is 168 high,
    // ending 8 above the bottom. A hidden title has an empty frame, so the grid then starts at 8.
    activityContainerView_->setFrame(
        Rect(xOffset, titleLabel_->frame().maxY() + 8, width - 2 * xOffset, height - titleHeight - 16));
}

// --- Cell ----------------------------------------------------------------------------------------

KLVActivitiesCell::KLVActivitiesCell() { p_setupViews(); }

// Runs from the constructor too, so that measuring and layout have a view to work with before the
// first reload. Any earlier view is removed first, which also drops its tiles and its column and
// size settings.
void KLVActivitiesCell::p_setupViews() {
    if (activitiesView_) activitiesView_->removeFromSuperview();
    activitiesView_ = View::create<KLVActivitiesTableViewCell>();
    activitiesView_->setDelegate(this);
    activitiesView_->setTitleHidden(true);
    activitiesView_->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    contentView().addSubview(activitiesView_);
}

EdgeInsets KLVActivitiesCell::p_insets() const {
    const auto s = style();
    return s ? s->contentInsets : EdgeInsets();
}

void KLVActivitiesCell::reload() {
    // A fresh view brings back the grid's defaults, so values from a previous style cannot linger
    // when the new style leaves them at zero.
    p_setupViews();
    const auto s = style();
    const auto vm = viewModel();
    if (s) {
        activitiesView_->setBackgroundColor(s->backgroundColor);
        // Both tints must be set before configureWithActivities(), which copies them into each
        // tile as it is made. Columns and tile size may follow later, as they are read only when
        // measuring and laying out.
        activitiesView_->activeTintColor = s->selectedActivityTintColor;
        activitiesView_->inactiveTintColor = s->activityTintColor;
    }
    activitiesView_->configureWithActivities(vm ? vm->activities : KLVActivityList(),
                                             vm ? vm->selectedActivityIDs : std::set<std::int64_t>());
    // Without a model, or with one that is not editable, the grid still shows its state but takes
    // no taps.
    activitiesView_->setUserInteractionEnabled(vm && vm->isEditable);
    // Zero means "not set" and must not be passed on: p_columns() would turn it into a single
    // column.
    if (s && s->numberOfColumns != 0) activitiesView_->setNumberOfColumns(s->numberOfColumns);
    if (s && s->activitySize.width != 0 && s->activitySize.height != 0) activitiesView_->setActivitySize(s->activitySize);
    setNeedsLayout();
}

Size KLVActivitiesCell::sizeThatFits(Size size) const {
    const EdgeInsets insets = p_insets();
    // Insets wider than the offered width would give a negative value, so it stops at 0. The
    // insets' height is added back to the result below, matching what layoutSubviews() removes.
    const double innerWidth = std::max(0.0, size.width - insets.left - insets.right);
    const Size inner = activitiesView_->sizeThatFits(Size(innerWidth, size.height));
    return Size(size.width, inner.height + insets.top + insets.bottom);
}

void KLVActivitiesCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const EdgeInsets insets = p_insets();
    const Rect content = contentView().bounds();
    activitiesView_->setFrame(Rect(insets.left, insets.top, std::max(0.0, content.width() - insets.left - insets.right),
                                   std::max(0.0, content.height() - insets.top - insets.bottom)));
}

void KLVActivitiesCell::activitiesTableCellDidSelectActivityWithID(KLVActivitiesTableViewCell&, std::int64_t activityID) {
    const auto vm = viewModel();
    if (!vm) return;
    // Works on a copy; the model's set changes only when its handler receives the action. If
    // nothing stored it, each tap would start from the old set: from an empty one, taps on 1 and
    // then 2 would send {1} and then {2}.
    auto selected = vm->selectedActivityIDs;
    // erase() returns 0 when the id was absent, and only then is it inserted. From {1, 4}, a tap
    // on 4 sends {1} and a tap on 7 sends {1, 4, 7}.
    if (!selected.erase(activityID)) selected.insert(activityID);
    sendAction(KLVFormActionEnum::activitiesDidChangeSelection(), selected);
}

void KLVActivitiesCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    // Uses the same class name as the view model's defaultCellClass(); change the two together.
    builder.registerCellClass<KLVActivitiesCell, KLVActivitiesViewModel>("KLVActivitiesCell");
}

void KLVActivitiesCell::registerDefaultRow() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KLVActivitiesCell::registerRow);
}

}  // namespace kelvra

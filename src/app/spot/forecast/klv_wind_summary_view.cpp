/*
 * Draws the wind bar: a band of coloured items for the selected page, previews of the neighbouring
 * pages, day labels, paging arrows and a marker for the visible span. The strip holds the pages
 * and the selected index; a page change first hands the items to the child views and then lays
 * them out, since label heights shape the layout. Colours are asked of the caller's colour source
 * while drawing. A touch does not move the marker: it goes to the delegate as a position, and
 * setVisibleFrom places the marker.
 */
#include "app/spot/forecast/klv_wind_summary_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

// The factor multiplies the colour's own alpha: 0.5 with a factor of 0.3 gives 0.15. A missing
// colour becomes white with the factor as its alpha.
Color orWhite(const ColorRef& color, double alpha = 1) {
    return color ? color->withAlpha(color->alpha * alpha) : Color::whiteColor().withAlpha(alpha);
}

// All three run from 0 to 1; the hue is a fraction of the colour circle, so pure green is 1/3.
struct Hsb {
    double h = 0, s = 0, b = 0;
};

// The largest channel picks the third of the colour circle and the difference of the other two the
// place within it. Red 1, green 0.5, blue 0 gives 0.5 / 6, a hue of about 0.083, with saturation
// and brightness 1.
Hsb toHsb(const Color& c) {
    const double maxC = std::max({c.red, c.green, c.blue});
    const double minC = std::min({c.red, c.green, c.blue});
    const double delta = maxC - minC;
    Hsb out;
    out.b = maxC;
    // Black has no largest channel to divide by, so its saturation is set to 0.
    out.s = maxC > 0 ? delta / maxC : 0;
    // For a grey the channels are equal and the hue stays 0, which also avoids a division by zero.
    if (delta > 0) {
        double h;
        if (maxC == c.red) {
            // Negative when blue exceeds green, as fmod keeps the sign. Red 1, green 0, blue 0.5
            // gives -0.5, then -0.083 after the division by 6, and the added turn below makes it
            // 0.917.
            h = std::fmod((c.green - c.blue) / delta, 6.0);
        } else if (maxC == c.green) {
            h = (c.blue - c.red) / delta + 2;
        } else {
            h = (c.red - c.green) / delta + 4;
        }
        h /= 6;
        if (h < 0) h += 1;
        out.h = h;
    }
    return out;
}

// The reverse of toHsb for a hue that is not negative; the alpha is passed separately because Hsb
// does not carry it.
Color fromHsb(const Hsb& v, double alpha) {
    const double h6 = v.h * 6;
    // The remainder brings a hue of exactly 1, where h6 is 6, back to sector 0.
    const int i = static_cast<int>(std::floor(h6)) % 6;
    const double f = h6 - std::floor(h6);
    // Within a sector, p is the lowest channel, q the falling one and t the rising one. Hue 0.083
    // with saturation and brightness 1 gives i = 0, f = 0.5, p = 0 and t = 0.5, which is red 1,
    // green 0.5, blue 0 again.
    const double p = v.b * (1 - v.s);
    const double q = v.b * (1 - f * v.s);
    const double t = v.b * (1 - (1 - f) * v.s);
    switch (i) {
        case 0: return Color(v.b, t, p, alpha);
        case 1: return Color(q, v.b, p, alpha);
        case 2: return Color(p, v.b, t, alpha);
        case 3: return Color(p, q, v.b, alpha);
        case 4: return Color(t, p, v.b, alpha);
        default: return Color(v.b, p, q, alpha);
    }
}

// Rounds up, since a frame smaller than the measured text could cut it off.
Size ceilSize(Size s) { return Size(std::ceil(s.width), std::ceil(s.height)); }


}  // namespace

// --- Item ---------------------------------------------------------------------------------------

KLVWindSummaryItemView::KLVWindSummaryItemView() { setUserInteractionEnabled(false); }

void KLVWindSummaryItemView::setItem(std::optional<KLVWindSummaryItem> item) {
    item_ = std::move(item);
    setNeedsDisplay();
}

void KLVWindSummaryItemView::setColorSource(KLVWindSummaryColorSource source) {
    colorSource_ = std::move(source);
    setNeedsDisplay();
}

void KLVWindSummaryItemView::setColorModifyBlock(KLVWindSummaryColorModifyBlock block) {
    colorModifyBlock_ = std::move(block);
    setNeedsDisplay();
}

// The speeds at the item's left and right edges, each halfway to the neighbour's value. Previous
// 4, value 8 and next 6 give 6 to 7, and the following item, with 8 before its own 6, starts at 7
// as well. A neighbour without a value counts as 0; an item without its own value has no range.
std::optional<std::pair<double, double>> KLVWindSummaryItemView::gradientRange() const {
    if (!item_ || !item_->value()) return std::nullopt;
    const double v = *item_->value();
    const double p = item_->prevValue().value_or(0);
    const double n = item_->nextValue().value_or(0);
    return std::make_pair(v - (v - p) * 0.5, v - (v - n) * 0.5);
}

void KLVWindSummaryItemView::drawSpeedGradientInContext(GraphicsContext& context, const Rect& rect, double fromSpeed,
                                                        double toSpeed) const {
    const double width = rect.size.width;
    // Turns away a NaN width as well as an empty one, before the division by the width below.
    if (!(width > 0)) return;
    for (double g = 0; g < width; g += 1) {
        // The fraction starts at 0 and stays below 1: a width of 4 and speeds 6 to 7 give columns
        // for 6, 6.25, 6.5 and 6.75.
        const double value = (toSpeed - fromSpeed) * (g / width) + fromSpeed;
        std::optional<Color> color = colorSource_ ? colorSource_(value) : std::nullopt;
        // A speed without a colour leaves its column unpainted, and what lies behind the item
        // shows there.
        if (!color) continue;
        // Applied after the lookup, so the colour source need not know whether the page is a
        // history page.
        if (colorModifyBlock_) color = colorModifyBlock_(*color);
        context.setFillColor(*color);
        context.fillRect(Rect(rect.origin.x + g, rect.origin.y, 1, rect.size.height));
    }
}

void KLVWindSummaryItemView::drawRect(const Rect&) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    // The whole bounds are drawn whatever part was asked for, because the gradient is spread over
    // the full width.
    const Rect r = bounds();
    const auto range = gradientRange();
    if (!range) {
        context->setFillColor(colorForUnavailableData());
        // One point wider on each side, so that the edges of this fill fall outside the item.
        context->fillRect(Rect(r.origin.x - 1, r.origin.y, r.size.width + 2, r.size.height));
        return;
    }
    drawSpeedGradientInContext(*context, r, range->first, range->second);
}

// --- Band ---------------------------------------------------------------------------------------

KLVWindSummaryBarView::KLVWindSummaryBarView() {
    const auto theme = KLVAppTheme::colorTheme();
    setBackgroundColor(theme->type == KLVColorThemeType::Light ? orWhite(theme->additionalSubstrateColor)
                                                               : orWhite(theme->mainTintColor, 0.3));
    setUserInteractionEnabled(false);
}

void KLVWindSummaryBarView::setItems(std::vector<KLVWindSummaryItem> items) {
    // Equal items need no new views, because changed colours reach the existing ones through the
    // setters below. The count check makes sure that there is a view for each item.
    if (items == items_ && views_.size() == items.size()) return;
    items_ = std::move(items);
    p_generateBarViews();
}

// Matches the views to the items by position and reuses those at hand: going from 40 items to 30
// keeps the first 30 views and removes 10, going back creates 10 more.
void KLVWindSummaryBarView::p_generateBarViews() {
    std::vector<std::shared_ptr<KLVWindSummaryItemView>> spare = std::move(views_);
    std::vector<std::shared_ptr<KLVWindSummaryItemView>> views;
    views.reserve(items_.size());
    std::size_t next = 0;
    for (const auto& item : items_) {
        std::shared_ptr<KLVWindSummaryItemView> view;
        if (next < spare.size()) {
            view = spare[next++];
        } else {
            view = View::create<KLVWindSummaryItemView>();
            addSubview(view);
        }
        // A view made just now has neither colours nor block, so both are handed over here along
        // with the item.
        view->setColorModifyBlock(colorModifyBlock_);
        view->setColorSource(colorSource_);
        view->setItem(item);
        views.push_back(std::move(view));
    }
    // Views beyond the item count must leave the hierarchy, or their old colours would stay on
    // screen.
    for (; next < spare.size(); ++next) spare[next]->removeFromSuperview();
    views_ = std::move(views);
    setNeedsLayout();
}

void KLVWindSummaryBarView::setColorSource(KLVWindSummaryColorSource source) {
    // Kept as well as passed on, because views created later take their colours from this field.
    colorSource_ = std::move(source);
    for (const auto& view : views_) view->setColorSource(colorSource_);
}

void KLVWindSummaryBarView::setColorModifyBlock(KLVWindSummaryColorModifyBlock block) {
    colorModifyBlock_ = std::move(block);
    for (const auto& view : views_) view->setColorModifyBlock(colorModifyBlock_);
}

void KLVWindSummaryBarView::layoutSubviews() {
    View::layoutSubviews();
    // With no views this is 0, but the loop below then does not run and edge() never divides by
    // it.
    const double n = static_cast<double>(views_.size());
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    // Each item takes its share i·w/n … (i+1)·w/n, with the edges on the pixel grid so that
    // neighbouring items meet without a seam of the band's background between them.
    const double scale = Screen::mainScreen().scale() > 0 ? Screen::mainScreen().scale() : 1;
    // For a width of 100, three items and a scale of 2 the inner edges fall at 33.5 and 66.5, so
    // the items are 33.5, 33 and 33.5 wide. Taking each width as the difference of two rounded
    // edges keeps the sum exact; rounding widths on their own would not.
    auto edge = [&](std::size_t i) { return std::round(static_cast<double>(i) * w / n * scale) / scale; };
    for (std::size_t i = 0; i < views_.size(); ++i) {
        views_[i]->setFrame(Rect(edge(i), 0, edge(i + 1) - edge(i), h));
    }
}

// --- Day label ----------------------------------------------------------------------------------

KLVWindSummaryDateItemView::KLVWindSummaryDateItemView() {
    setUserInteractionEnabled(false);
    verticalLine_ = View::create<View>();
    verticalLine_->setBackgroundColor(Color::whiteColor().withAlpha(0.3));
    addSubview(verticalLine_);
    label1_ = View::create<Label>();
    // 0 lifts the limit on the number of lines.
    label1_->setNumberOfLines(0);
    addSubview(label1_);
    label2_ = View::create<Label>();
    label2_->setNumberOfLines(0);
    addSubview(label2_);
}

void KLVWindSummaryDateItemView::setDateString(std::string text) {
    if (text == dateString_) return;
    dateString_ = std::move(text);
    p_restyle();
}

void KLVWindSummaryDateItemView::setWeekdayString(std::string text) {
    if (text == weekdayString_) return;
    weekdayString_ = std::move(text);
    p_restyle();
}

void KLVWindSummaryDateItemView::setDayStyle(std::shared_ptr<KLVWindBarCellDayStyle> style) {
    if (style == dayStyle_) return;
    dayStyle_ = std::move(style);
    p_restyle();
}

// Text and attributes go into one attributed string, so a change of either rebuilds the labels. A
// style without a line colour leaves the line as it is.
void KLVWindSummaryDateItemView::p_restyle() {
    label1_->setAttributedText(KLVAttributedString(weekdayString_, dayStyle_ ? dayStyle_->weekdayAttributes : nullptr));
    label2_->setAttributedText(KLVAttributedString(dateString_, dayStyle_ ? dayStyle_->dateAttributes : nullptr));
    if (dayStyle_ && dayStyle_->verticalLineColor) verticalLine_->setBackgroundColor(*dayStyle_->verticalLineColor);
    setNeedsLayout();
}

// The horizontal gap counts once, before the text, and the vertical gap twice, between the texts
// and below them. Gaps of 4 and 2 with texts of 20 x 12 and 16 x 14 give 24 x 30.
Size KLVWindSummaryDateItemView::sizeThatFits(Size) const {
    const double h = dayStyle_ ? dayStyle_->horizontalGap : 0;
    const double v = dayStyle_ ? dayStyle_->verticalGap : 0;
    const Size s1 = ceilSize(label1_->sizeThatFits(Size(kUnbounded, kUnbounded)));
    const Size s2 = ceilSize(label2_->sizeThatFits(Size(kUnbounded, kUnbounded)));
    return Size(h + std::max(s1.width, s2.width), 2 * v + s1.height + s2.height);
}

void KLVWindSummaryDateItemView::layoutSubviews() {
    View::layoutSubviews();
    const double h = dayStyle_ ? dayStyle_->horizontalGap : 0;
    const double v = dayStyle_ ? dayStyle_->verticalGap : 0;
    // Measured in the same way as in sizeThatFits; the two must change together, or the texts no
    // longer fit the size asked for.
    const Size s1 = ceilSize(label1_->sizeThatFits(Size(kUnbounded, kUnbounded)));
    const Size s2 = ceilSize(label2_->sizeThatFits(Size(kUnbounded, kUnbounded)));
    label1_->setFrame(Rect(h, 0, s1.width, s1.height));
    label2_->setFrame(Rect(h, s1.height + v, s2.width, s2.height));
    const double scale = Screen::mainScreen().scale();
    // One device pixel wide: a third of a point at a scale of 3. A scale of 0 falls back to one
    // point.
    verticalLine_->setFrame(Rect(0, 0, 1 / (scale > 0 ? scale : 1), bounds().size.height));
}

// --- Dates row ----------------------------------------------------------------------------------

KLVWindSummaryDatesView::KLVWindSummaryDatesView()
    : dayFormatter_("dd", Locale::current(), TimeZone::gmt()),
      weekdayFormatter_("EEEEEE", Locale::current(), TimeZone::gmt()) {
    setUserInteractionEnabled(false);
}

void KLVWindSummaryDatesView::setItems(std::vector<KLVWindSummaryItem> items) {
    // Labels also depend on the size of the row, but a new size reaches them through
    // layoutSubviews.
    if (items == items_) return;
    items_ = std::move(items);
    p_generateLabels();
}

void KLVWindSummaryDatesView::setStyle(std::shared_ptr<KLVWindBarCellStyle> style) {
    style_ = std::move(style);
    p_applyDayStyles();
}

void KLVWindSummaryDatesView::p_applyDayStyles() {
    for (const auto& label : labels_) {
        label->setDayStyle(style_ ? (label->isWeekend() ? style_->weekendDayStyle : style_->businessDayStyle) : nullptr);
    }
}

// Walks the items and tries a label at the first item of each new day, taking views from the
// earlier labels before creating any. Positions depend on the row's bounds, so this runs again at
// each layout.
void KLVWindSummaryDatesView::p_generateLabels() {
    std::vector<std::shared_ptr<KLVWindSummaryDateItemView>> reusable = std::move(labels_);
    std::vector<std::shared_ptr<KLVWindSummaryDateItemView>> shown;
    std::optional<int> previousDay;
    std::optional<Rect> lastFrame;
    const double W = bounds().size.width;
    const double H = bounds().size.height;
    const double n = static_cast<double>(items_.size());

    for (std::size_t k = 0; k < items_.size(); ++k) {
        const Date date = items_[k].date();
        const DateComponents c = calendar_.components(date);
        if (!previousDay) {
            // A first item at 09:00 on the 12th leaves that day unlabelled, and the first label
            // stands at the 13th. At 06:00 the 12th itself is labelled.
            if (c.hour >= 7) {
                // The first, partial day gets no label.
                previousDay = c.day;
                continue;
            }
        } else if (c.day == *previousDay) {
            continue;
        }
        std::shared_ptr<KLVWindSummaryDateItemView> label;
        if (!reusable.empty()) {
            label = reusable.front();
            reusable.erase(reusable.begin());
        } else {
            label = View::create<KLVWindSummaryDateItemView>();
        }
        // The dates already carry the spot's offset, so calendar and formatters must read them in
        // GMT; any other zone would shift them twice.
        label->setDateString(dayFormatter_.string(date));
        label->setWeekdayString(weekdayFormatter_.string(date));
        // Weekday 1 is Sunday and 7 is Saturday.
        label->setIsWeekend(c.weekday == 1 || c.weekday == 7);
        // Has to follow the weekend flag, which picks the style, and to precede the measuring,
        // since the style's gaps and text attributes decide the size.
        label->setDayStyle(style_ ? (label->isWeekend() ? style_->weekendDayStyle : style_->businessDayStyle) : nullptr);
        const Size size = ceilSize(label->sizeThatFits(Size(kUnbounded, H)));
        // Item k starts at k·W/n: item 8 of 40 in a row 300 wide starts at 60, and its label at
        // 62. Labels stand on the bottom edge of the row, whatever their height.
        const Rect frame(std::ceil(static_cast<double>(k) * W / n) + 2, H - size.height, size.width, size.height);
        label->setFrame(frame);
        const bool overlaps = lastFrame && frame.origin.x < lastFrame->origin.x + lastFrame->size.width;
        const bool fits = frame.origin.x + frame.size.width < W;
        // The first label is shown even if it is too wide for the row. A later one must clear the
        // label before it and end inside the row, else its day goes unlabelled.
        if (!lastFrame || (!overlaps && fits)) {
            if (label->superview() != this) addSubview(label);
            shown.push_back(label);
            lastFrame = frame;
        } else {
            // Goes back to the front of the pool, so the next day tries this same view before
            // another is taken or created.
            reusable.insert(reusable.begin(), label);
        }
        // Set for a rejected label too; otherwise the next item of the same day would try again
        // further to the right, away from the day's start.
        previousDay = c.day;
    }
    // What is left in the pool may still be attached from an earlier pass.
    for (const auto& label : reusable) label->removeFromSuperview();
    labels_ = std::move(shown);
    p_applyDayStyles();
}

Size KLVWindSummaryDatesView::sizeThatFits(Size) const {
    // The size comes from the labels of the last pass, so it is zero until the row has been laid
    // out with items.
    if (labels_.empty()) return Size(0, 0);
    double width = 0;
    double height = 0;
    for (const auto& label : labels_) {
        width += label->frame().size.width;
        height = std::max(height, label->frame().size.height);
    }
    return Size(width, height);
}

void KLVWindSummaryDatesView::layoutSubviews() {
    View::layoutSubviews();
    p_generateLabels();
}

// --- Strip --------------------------------------------------------------------------------------

KLVWindSummaryView::KLVWindSummaryView() { setUp(); }

KLVWindSummaryView::KLVWindSummaryView(const Rect& frame) : View(frame) { setUp(); }

void KLVWindSummaryView::setUp() {
    // The three bands share one clipped container, so the rounded corners cut the ends of the
    // whole strip and not of each band.
    barContainerView_ = View::create<View>();
    barContainerView_->layer().setCornerRadius(5);
    barContainerView_->layer().setMasksToBounds(true);
    barContainerView_->setUserInteractionEnabled(false);
    addSubview(barContainerView_);
    barView_ = View::create<KLVWindSummaryBarView>();
    barView_->setClipsToBounds(true);
    barContainerView_->addSubview(barView_);
    prevBarView_ = View::create<KLVWindSummaryBarView>();
    barContainerView_->addSubview(prevBarView_);
    nextBarView_ = View::create<KLVWindSummaryBarView>();
    barContainerView_->addSubview(nextBarView_);

    datesView_ = View::create<KLVWindSummaryDatesView>();
    addSubview(datesView_);

    const auto tint = KLVAppTheme::colorTheme()->mainTintColor;
    auto makeArrow = [&](const char* image, ContentHorizontalAlignment alignment, std::function<void()> action) {
        auto button = View::create<KLVNewButton>();
        button->setImage(Image::named(image), ControlState::Normal);
        // In template mode the image serves as a mask and takes the button's tint colour.
        button->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
        button->imageView().setContentMode(View::ContentMode::ScaleAspectFit);
        button->setTintColor(orWhite(tint));
        button->setContentHorizontalAlignment(alignment);
        button->addAction([action = std::move(action)](Control&, unsigned) { action(); }, ControlEvent::TouchUpInside);
        addSubview(button);
        return button;
    };
    prevButton_ = makeArrow("left_arrow_icon.png", ContentHorizontalAlignment::Left, [this] {
        if (delegate_) delegate_->summaryViewDidPressOnPrevButton(*this);
    });
    nextButton_ = makeArrow("right_arrow_icon.png", ContentHorizontalAlignment::Right, [this] {
        if (delegate_) delegate_->summaryViewDidPressOnNextButton(*this);
    });

    // Covers the middle band only, so the marker is placed and touches are read in that band's own
    // coordinates.
    selectionContainerView_ = View::create<View>();
    selectionContainerView_->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    selectionContainerView_->setClipsToBounds(true);
    selectionContainerView_->setUserInteractionEnabled(false);
    addSubview(selectionContainerView_);
    selectionView_ = View::create<View>();
    selectionView_->layer().setBorderColor(Color::whiteColor());
    selectionView_->layer().setBorderWidth(2);
    selectionView_->layer().setCornerRadius(5);
    selectionView_->setClipsToBounds(true);
    selectionContainerView_->addSubview(selectionView_);

    // Tap and drag share one handler, so a tap moves to a position in the same way as a drag
    // passing over it.
    auto handler = [this](GestureRecognizer& recognizer) { p_handleTouch(recognizer); };
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>(handler);
    panRecognizer_ = std::make_shared<PanGestureRecognizer>(handler);
    addGestureRecognizer(tapRecognizer_);
    addGestureRecognizer(panRecognizer_);

    // Hidden until p_reloadData knows which neighbours there are.
    prevButton_->setHidden(true);
    nextButton_->setHidden(true);
}

void KLVWindSummaryView::setPages(const std::vector<KLVWindSummaryPage>& pages, std::int64_t selectedIndex,
                                  std::int64_t animationType) {
    // A new colour source counts as a change even with equal pages, because the bands only receive
    // it in p_reloadData.
    const bool samePages = pageShown_ && !colorSourceChanged_ && pages == pages_;
    if (!samePages) pages_ = pages;
    if (pages_.empty()) {
        if (!samePages) p_clearPages();
        return;
    }
    const auto count = static_cast<std::int64_t>(pages_.size());
    const std::int64_t index = std::clamp<std::int64_t>(selectedIndex, 0, count);
    // Nothing would look different, so the reload is saved and a running page animation is not
    // started over.
    if (samePages && static_cast<std::uint64_t>(index) == selectedPageIndex_) return;
    setSelectedPageIndex(static_cast<std::uint64_t>(index), animationType);
}

void KLVWindSummaryView::setPages(const std::vector<KLVWindSummaryPage>& pages, std::int64_t selectedIndex) {
    setPages(pages, selectedIndex, std::int64_t{0});
}

void KLVWindSummaryView::setColorSource(KLVWindSummaryColorSource source) {
    colorSource_ = std::move(source);
    // Only notes the change: the colours show at the next reload, so set the source before handing
    // over the pages.
    colorSourceChanged_ = true;
}

void KLVWindSummaryView::p_clearPages() {
    // Without pages nothing is left to show: the band, previews, day labels and arrows empty out
    // rather than keep the last page's.
    selectedPageIndex_ = 0;
    p_reloadData();
    setNeedsLayout();
    layoutIfNeeded();
}

void KLVWindSummaryView::setSelectedPageIndex(std::uint64_t index, bool animated) {
    // 1 is for a move to an earlier page and 2 for a later one; staying on the same index counts
    // as 2.
    const std::int64_t type = !animated ? 0 : (index < selectedPageIndex_ ? 1 : 2);
    setSelectedPageIndex(index, type);
}

void KLVWindSummaryView::setSelectedPageIndex(std::uint64_t index, std::int64_t animationType) {
    // Checked before any state changes, so a bad index leaves the shown page as it is.
    if (index >= pages_.size()) return;
    selectedPageIndex_ = index;
    if (animationType != 1 && animationType != 2) {
        p_reloadData();
        setNeedsLayout();
        layoutIfNeeded();
        return;
    }
    // The frame and the picture of the old row must be taken before the reload, which replaces its
    // labels.
    const Rect rowFrame = datesView_->frame();
    auto snapshot = View::create<ImageView>(datesView_->snapshotImage());
    snapshot->setFrame(rowFrame);
    snapshot->setUserInteractionEnabled(false);
    addSubview(snapshot);
    datesView_->setAlpha(0);
    p_reloadData();
    setNeedsLayout();
    // The layout is forced now because the frame read below is the end point of the animation and
    // must already be that of the new page.
    layoutIfNeeded();
    const double d = animationType == 1 ? 1 : -1;
    const double W = bounds().size.width;
    const Rect place = datesView_->frame();
    // For type 1 and a width of 320 the new row starts 320 to the left and slides in to the right,
    // while the picture of the old one leaves 320 to the right. Type 2 mirrors this.
    datesView_->setFrame(place.offsetBy(-d * W, 0));
    // The animation blocks hold their own references to the row and the picture, so both live
    // until it ends.
    auto dates = datesView_;
    ViewAnimation::animate(
        kPageAnimationDuration, 0, AnimationOptions::withCurve(AnimationCurve::EaseOut),
        [dates, snapshot, place, rowFrame, d, W] {
            dates->setAlpha(1);
            dates->setFrame(place);
            dates->layoutIfNeeded();
            snapshot->setFrame(rowFrame.offsetBy(d * W, 0));
            snapshot->setAlpha(0);
        },
        [snapshot](bool) { snapshot->removeFromSuperview(); });
}

void KLVWindSummaryView::setStyle(std::shared_ptr<KLVWindBarCellStyle> style) {
    // The arrows follow the theme in force: the screen hands its rows again after a theme switch.
    const Color tint = orWhite(KLVAppTheme::colorTheme()->mainTintColor);
    for (const auto& arrow : {prevButton_, nextButton_}) arrow->setTintColor(tint);
    // Styles are compared by pointer, so a change made inside the same style object is not
    // noticed; hand over a new object instead.
    if (style == style_) return;
    style_ = std::move(style);
    datesView_->setStyle(style_);
}

void KLVWindSummaryView::setVisibleFrom(double from, double to) {
    // Both are fractions of the middle band's width, which keeps them valid when the strip is
    // resized.
    selectionFrom_ = from;
    selectionTo_ = to;
    p_layoutSelectionMarker();
}

// Mutes a colour for past days by halving its saturation and taking a quarter off its brightness:
// pure red becomes (0.75, 0.375, 0.375). Hue and alpha stay.
Color KLVWindSummaryView::p_historyColor(const Color& color) {
    Hsb hsb = toHsb(color);
    hsb.s *= 0.5;
    hsb.b *= 0.75;
    return fromHsb(hsb, color.alpha);
}

void KLVWindSummaryView::p_reloadData() {
    ++pageReloadCount_;
    pageShown_ = true;
    colorSourceChanged_ = false;
    // Null for an index out of range, which empties the band, labels and previews by the same path
    // that fills them.
    const KLVWindSummaryPage* page = selectedPageIndex_ < pages_.size() ? &pages_[selectedPageIndex_] : nullptr;
    const KLVWindSummaryColorModifyBlock history = &KLVWindSummaryView::p_historyColor;

    barView_->setColorModifyBlock(page && page->isHistory() ? history : nullptr);
    barView_->setColorSource(colorSource_);
    barView_->setItems(page ? page->items() : std::vector<KLVWindSummaryItem>{});
    datesView_->setItems(page ? page->items() : std::vector<KLVWindSummaryItem>{});

    // A single page keeps the previous arrow, so the delegate still hears a press though no
    // earlier page is held. Of two pages, the first shows only the next arrow and the second only
    // the previous one; without pages both are hidden.
    prevAvailable_ = pages_.size() == 1 ? true : selectedPageIndex_ != 0;
    nextAvailable_ = selectedPageIndex_ + 1 < pages_.size();
    prevButton_->setHidden(!prevAvailable_);
    nextButton_->setHidden(!nextAvailable_);

    auto preview = [&](KLVWindSummaryBarView& bar, const KLVWindSummaryPage* neighbour, bool lastTenth) {
        std::vector<KLVWindSummaryItem> items;
        if (neighbour) {
            const auto& all = neighbour->items();
            // Rounded down: 80 items give a preview of 8, and fewer than 10 give none.
            const auto count = static_cast<std::size_t>(std::floor(0.1 * static_cast<double>(all.size())));
            // The end of the previous page and the start of the next one are the parts that adjoin
            // the selected page.
            if (lastTenth) {
                items.assign(all.end() - static_cast<std::ptrdiff_t>(count), all.end());
            } else {
                items.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
            }
        }
        bar.setColorSource(colorSource_);
        // The neighbour's own flag counts, so a history page looks muted in the preview beside a
        // current page.
        bar.setColorModifyBlock(neighbour && neighbour->isHistory() ? history : nullptr);
        bar.setItems(std::move(items));
    };
    const bool hasPrev = page && selectedPageIndex_ > 0;
    const bool hasNext = page && selectedPageIndex_ + 1 < pages_.size();
    preview(*prevBarView_, hasPrev ? &pages_[selectedPageIndex_ - 1] : nullptr, true);
    preview(*nextBarView_, hasNext ? &pages_[selectedPageIndex_ + 1] : nullptr, false);
}

void KLVWindSummaryView::layoutSubviews() {
    View::layoutSubviews();
    const double W = bounds().size.width;
    const double H = bounds().size.height;
    // A missing arrow takes no width, and the middle band grows by it.
    const double e = prevAvailable_ ? kArrowWidth : 0;
    const double f = nextAvailable_ ? kArrowWidth : 0;
    // Held at 0, as a strip narrower than its insets and arrows would give a negative width.
    const double B = std::max(0.0, W - 2 * kSideInset - e - f);
    bandWidth_ = B;

    // The bottom inset is measured up to the top edge of the band, not to its lower edge.
    const double bandTop = H - kBottomInset;
    barContainerView_->setFrame(Rect(kSideInset, bandTop, W - 2 * kSideInset, kBandHeight));
    prevBarView_->setFrame(Rect(0, 0, e, kBandHeight));
    barView_->setFrame(Rect(e, 0, B, kBandHeight));
    nextBarView_->setFrame(Rect(e + B, 0, f, kBandHeight));

    // Uses the labels of the last pass and never takes more height than there is above the band.
    const double d = std::min(datesView_->sizeThatFits(Size(B, kUnbounded)).height, bandTop);
    // The arrows stay at least 20 high, even when the label row is lower or empty.
    const double b = std::max(d, 20.0);
    datesView_->setFrame(Rect(e + 13, bandTop - d - 2, std::max(0.0, B - 4), d));
    // The row measures its labels only once it knows its size.
    if (d == 0 && !datesView_->items().empty()) {
        // A provisional frame over all the space above the band lets the row create its labels;
        // the tallest of them then gives the final height.
        datesView_->setFrame(Rect(e + 13, 0, std::max(0.0, B - 4), std::max(0.0, bandTop - 2)));
        datesView_->layoutIfNeeded();
        const double d2 = std::min(datesView_->sizeThatFits(Size(B, kUnbounded)).height, bandTop);
        datesView_->setFrame(Rect(e + 13, bandTop - d2 - 2, std::max(0.0, B - 4), d2));
    }
    // Labels are placed from the bottom of the row, so they have to be laid out again at its final
    // height.
    datesView_->layoutIfNeeded();
    prevButton_->setFrame(Rect(kSideInset, bandTop - b, e, b));
    nextButton_->setFrame(Rect(W - 51, bandTop - b, f, b));
    // Reaches one point above and below the band, so the marker stands out beyond it.
    selectionContainerView_->setFrame(Rect(kSideInset + e, bandTop - 1, B, kBandHeight + 2));
    // Has to follow the container's frame, from whose width the marker is worked out.
    p_layoutSelectionMarker();
}

// In a container 300 wide, a span of 0.2 to 0.5 puts the marker at 60 with a width of 90. Both
// ends are kept inside the container, and a reversed span gives a width of 0.
void KLVWindSummaryView::p_layoutSelectionMarker() {
    const Rect container = selectionContainerView_->bounds();
    const double c = container.size.width;
    const double left = selectionFrom_ > 0 ? c * selectionFrom_ : 0;
    const double right = std::min(c * selectionTo_, c);
    selectionView_->setFrame(Rect(left, 0, std::max(0.0, right - left), container.size.height));
}

// The touch is taken as the middle of the marker, and the result is the fraction for its left
// edge. With a band of 300 and a marker of 90, a touch at 100 gives 55 / 300, about 0.18; a touch
// at 20 would give -25 and is held at 0.
double KLVWindSummaryView::positionForTouchX(double x) const {
    const double B = selectionContainerView_->bounds().size.width;
    // Before the first layout the band has no width, and dividing by it would give no usable
    // position.
    if (!(B > 0)) return 0;
    const double markerWidth = (selectionTo_ - selectionFrom_) * B;
    return std::max(0.0, std::min(B, x - markerWidth / 2)) / B;
}

void KLVWindSummaryView::p_handleTouch(GestureRecognizer& recognizer) {
    const auto state = recognizer.state();
    // Cancelled and failed gestures report no position, so the last one reported stands.
    if (state != GestureRecognizerState::Began && state != GestureRecognizerState::Changed &&
        state != GestureRecognizerState::Ended) {
        return;
    }
    // Touches on a preview or beside the band give an x below 0 or beyond the width, which
    // positionForTouchX limits.
    const double x = recognizer.locationInView(selectionContainerView_.get()).x;
    if (delegate_) delegate_->didScrollToPosition(positionForTouchX(x));
}

}  // namespace kelvra

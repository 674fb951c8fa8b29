/*
 * Draws colour steps as a strip of horizontal gradients and lays out two table rows around it. The
 * strip keeps the items and works out its rectangles from them and its current bounds at each
 * draw. The bar row places its speed labels on the same scale, speed over last speed, so they sit
 * under the edges of the blends. Both rely on non-null items sorted by rising speed, as the last
 * one sets the scale and nothing here sorts them.
 */
#include "app/settings/cells/kelvra_bar_cells.h"

#include <cmath>
#include <limits>

#include "app/core/yq_session.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/styles/style_values.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {
namespace {

// Stands for no limit when measuring, so a label reports its natural size and wraps just at its
// own line breaks.
constexpr double kBarUnbounded = std::numeric_limits<double>::max();
constexpr double kBarCornerRadius = 10;
constexpr Color kClear(0, 0, 0, 0);

// Opaque white when the theme's tint yields no colour.
Color barTintColor() { return colorOf(KLVAppTheme::colorTheme()->mainTintColor).value_or(Color(1, 1, 1, 1)); }

Size fittedSize(const Label& label) { return label.sizeThatFits(Size(kBarUnbounded, kBarUnbounded)); }

std::shared_ptr<KelvraBarView> makeRoundedBar() {
    auto bar = std::make_shared<KelvraBarView>();
    bar->layer().setCornerRadius(kBarCornerRadius);
    // Needed for the round corners: the gradients are drawn as plain rectangles and have to be cut
    // to the layer's shape.
    bar->setClipsToBounds(true);
    return bar;
}

}  // namespace

// --- The bar ---------------------------------------------------------------------------------------

KelvraBarView::KelvraBarView() { setBackgroundColor(kClear); }

void KelvraBarView::setColorItems(KLVColorItems colorItems) {
    colorItems_ = std::move(colorItems);
    setNeedsDisplay();
}

// Gives one rectangle fewer than there are steps. Speeds 0, 5 and 15 on a width of 100 give edges
// 0, 34 (33.3 rounded up) and 100, so widths 34 and 66. A shared edge is rounded the same way for
// both neighbours, which leaves no gap or overlap. If the first speed is above 0, the strip stays
// clear up to it.
std::vector<Rect> KelvraBarView::blendRects() const {
    std::vector<Rect> rects;
    if (colorItems_.size() < 2) return rects;
    const double last = colorItems_.back()->speedMS();
    if (!(last > 0)) return rects;  // no scale to draw on
    const Rect b = bounds();
    for (std::size_t i = 0; i + 1 < colorItems_.size(); ++i) {
        const double x0 = std::ceil(colorItems_[i]->speedMS() / last * b.width());
        const double x1 = std::ceil(colorItems_[i + 1]->speedMS() / last * b.width());
        rects.emplace_back(x0, 0, x1 - x0, b.height());
    }
    return rects;
}

void KelvraBarView::drawRect(const Rect& rect) {
    GraphicsContext* context = currentGraphicsContext();
    if (!context) return;
    // Wipes the previous drawing first, which matters when the new items give no rectangles at
    // all.
    context->clearRect(rect);
    const std::vector<Rect> rects = blendRects();
    // Rectangle i lies between items i and i + 1; the index i + 1 stays in range because
    // blendRects returns at most one entry fewer than there are items. A step without a colour
    // blends to transparent.
    for (std::size_t i = 0; i < rects.size(); ++i)
        drawLinearGradientInContext(*context, rects[i], colorItems_[i]->color().value_or(kClear),
                                    colorItems_[i + 1]->color().value_or(kClear));
}

void KelvraBarView::drawLinearGradientInContext(GraphicsContext& context, const Rect& rect, const Color& startColor,
                                                const Color& endColor) {
    // The clip holds the gradient to its own rectangle, and save and restore keep that clip from
    // narrowing the next one.
    context.save();
    context.clipToRect(rect);
    context.drawLinearGradient(Gradient{{startColor, endColor}, {0, 1}}, Point(rect.minX(), rect.minY()),
                               Point(rect.maxX(), rect.minY()));
    context.restore();
}

// --- The bar row -----------------------------------------------------------------------------------

KelvrabarTableViewCell::KelvrabarTableViewCell(std::string reuseIdentifier)
    : KLVUnselectableTableViewCell(std::move(reuseIdentifier)),
      kelvrabarView_(makeRoundedBar()),
      kelvrabarLabel_(std::make_shared<Label>()) {
    setBackgroundColor(kClear);
    kelvrabarLabel_->setNumberOfLines(2);
    kelvrabarLabel_->setText(localizedString("wind_speed_gust_color_placeholder") + "\n(" +
                             YQSession::session()->windSpeedUnitStringShort() + ")");
    kelvrabarLabel_->setFont(Font::systemFont(15));
    kelvrabarLabel_->setTextColor(barTintColor());
    kelvrabarLabel_->setTextAlignment(TextAlignment::Center);
    contentView().addSubview(kelvrabarView_);
    contentView().addSubview(kelvrabarLabel_);
}

void KelvrabarTableViewCell::setColorItems(KLVColorItems colorItems) {
    kelvrabarView_->setColorItems(colorItems);
    // Clearing the vector drops just this row's references; the content view would go on showing
    // the old labels if they were not removed first.
    for (const auto& label : labelViews_) label->removeFromSuperview();
    labelViews_.clear();
    const auto session = YQSession::session();
    for (const auto& item : colorItems) {
        auto label = std::make_shared<Label>();
        label->setBackgroundColor(kClear);
        label->setTextColor(barTintColor().withAlpha(0.9));
        label->setFont(Font::systemFont(10));
        label->setText(session->windSpeedStringForColorProfile(static_cast<float>(item->speedMS())));
        contentView().addSubview(label);
        // Label i belongs to item i, a pairing that layoutSubviews relies on. The labels get their
        // frames there, hence the layout request below.
        labelViews_.push_back(std::move(label));
    }
    setNeedsLayout();
}

// On a width of 330 the bar runs from 15 to 315, and speeds 0, 10 and 20 centre their labels at
// 15, 165 and 315. The title is placed first, since the bar hangs from its lower edge and the
// labels from the bar's.
void KelvrabarTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double width = bounds().width();
    kelvrabarLabel_->setFrame(Rect(0, kMargin, width, fittedSize(*kelvrabarLabel_).height));
    const Rect bar(kMargin, kelvrabarLabel_->frame().maxY() + kMargin, width - 2 * kMargin, kBarHeight);
    kelvrabarView_->setFrame(bar);
    const KLVColorItems& items = colorItems();
    const double last = items.empty() ? 0 : items.back()->speedMS();
    // Both limits are checked because the bar can be reached through kelvrabarView() and given
    // items without the labels being rebuilt.
    for (std::size_t i = 0; i < labelViews_.size() && i < items.size(); ++i) {
        Label& label = *labelViews_[i];
        const Size size = fittedSize(label);
        // A scale without width puts every label at the bar's left edge.
        const double centerX = last > 0 ? bar.width() * items[i]->speedMS() / last + kMargin : kMargin;
        label.setFrame(Rect(centerX - size.width / 2, bar.maxY(), size.width, size.height));
        if (i == 0) {
            label.setHidden(false);
            continue;
        }
        const Label& previous = *labelViews_[i - 1];
        // Both frames grow by 3 on each side, so a gap of 4 counts as a clash and one of 8 does
        // not. A hidden label does not hide its successor, so the loop must run left to right,
        // with the previous label already settled.
        label.setHidden(!previous.isHidden() && previous.frame().insetBy(-kLabelSpacing, 0).intersects(
                                                    label.frame().insetBy(-kLabelSpacing, 0)));
    }
}

// --- The banner row --------------------------------------------------------------------------------

KLVKelvrabarBannerTableViewCell::KLVKelvrabarBannerTableViewCell(std::string reuseIdentifier)
    : KLVUnselectableTableViewCell(std::move(reuseIdentifier)),
      kelvrabarView_(makeRoundedBar()),
      kelvrabarLabel_(std::make_shared<Label>()),
      arrowImageView_(std::make_shared<ImageView>()) {
    const bool light = KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light;
    // Under the light theme the row gets a 5% wash of the tint colour; other themes leave it
    // clear.
    setBackgroundColor(light ? barTintColor().withAlpha(0.05) : kClear);
    kelvrabarLabel_->setNumberOfLines(2);
    kelvrabarLabel_->setText(text::uppercase(localizedString("profile_adjust_colors")));
    // Falls back to the system font of the same size if the named one cannot be had.
    kelvrabarLabel_->setFont(ztmMediumFontOfSize(14).value_or(Font::systemFont(14)));
    kelvrabarLabel_->setTextColor(Color(1, 1, 1, 1));
    arrowImageView_->setImage(imageNamed("bannerCompareForecastsArrow", std::nullopt));
    contentView().addSubview(kelvrabarView_);
    contentView().addSubview(kelvrabarLabel_);
    contentView().addSubview(arrowImageView_);
}

void KLVKelvrabarBannerTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect b = bounds();
    constexpr double m = KelvrabarTableViewCell::kMargin;
    kelvrabarView_->setFrame(Rect(m, m, b.width() - 2 * m, b.height() - 2 * m));
    kelvrabarLabel_->setFrame(Rect(2 * m, m, b.width() - 2 * m, b.height() - 2 * m));
    // With no image the arrow gets an empty frame instead of a null access.
    const Size arrow = arrowImageView_->image() ? arrowImageView_->image()->size() : Size(0, 0);
    // Centres the arrow 19 in from the bar's right edge: on a row 330 wide the bar ends at 315, so
    // an arrow 10 wide starts at 291. It reads the two frames set above and so has to come last.
    arrowImageView_->setFrame(Rect(kelvrabarView_->frame().maxX() - 19 - arrow.width / 2,
                                   kelvrabarLabel_->frame().midY() - arrow.height / 2, arrow.width, arrow.height));
}

}  // namespace kelvra

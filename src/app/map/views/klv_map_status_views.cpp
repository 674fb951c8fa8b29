/*
 * Holds small helpers for the map screen's state: a progress bar with a caption, an overlay that
 * lets touches through, an offline badge and a count of live map screens. The views place their
 * children by hand in layoutSubviews, and the progress bar's setters only store a value and ask
 * for that pass. The counter is process-wide and reports when a second map screen appears while
 * one is still counted.
 */
#include "app/map/views/klv_map_status_views.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "platform/foundation/diagnostic_log.h"
#include "platform/foundation/format.h"
#include "platform/services/crash_reporter.h"

namespace kelvra {

// --- Loading bar -------------------------------------------------------------------------------

ZTMLoadingView::ZTMLoadingView(const Rect& frame) : View(frame) {
    layer().setCornerRadius(5);
    setClipsToBounds(true);
    setBackgroundColor(Color::blackColor().withAlpha(0.3));

    loadingLabelView_ = View::create<Label>();
    // The font lookup may give nothing; the label then keeps its default font.
    if (auto font = ztmFontOfSize(12)) loadingLabelView_->setFont(*font);
    loadingLabelView_->setTextColor(Color::whiteColor());
    loadingLabelView_->setTextAlignment(TextAlignment::Center);
    addSubview(loadingLabelView_);

    loadingContainerView_ = View::create<View>();
    loadingContainerView_->layer().setBorderWidth(0.5);
    loadingContainerView_->layer().setBorderColor(Color::whiteColor());
    loadingContainerView_->layer().setCornerRadius(2);
    loadingContainerView_->setClipsToBounds(true);
    addSubview(loadingContainerView_);

    loadingProgressView_ = View::create<View>();
    loadingProgressView_->setBackgroundColor(Color::whiteColor());
    loadingContainerView_->addSubview(loadingProgressView_);
}

// The value is stored as given, without limits; it takes effect only in the next layout pass.
void ZTMLoadingView::setProgress(double progress) {
    progress_ = progress;
    setNeedsLayout();
}

void ZTMLoadingView::setLoadingDescription(const std::string& description) {
    loadingLabelView_->setText(description);
    setNeedsLayout();
}

void ZTMLoadingView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().size.width;
    loadingContainerView_->setFrame(Rect(8, 8, width - 16, 4));
    // The outline clips what passes its width.
    loadingProgressView_->setFrame(Rect(0, 0, width * progress_, 4));
    // The label is fitted only to learn its height. It then gets the full width so that the
    // centred text sits in the middle, with its top at 8 + 4 + 5 = 17 points.
    loadingLabelView_->sizeToFit();
    const double height = loadingLabelView_->bounds().size.height;
    loadingLabelView_->setFrame(Rect(0, loadingContainerView_->frame().maxY() + 5, width, height));
}

// --- Overlay layer -----------------------------------------------------------------------------

View* ZTMMapOverlayView::hitTest(Point point, const Event* event) {
    View* hit = View::hitTest(point, event);
    return hit == this ? nullptr : hit;
}

// --- Offline badge -----------------------------------------------------------------------------

KLVOfflineStatusView::KLVOfflineStatusView(const Rect& frame) : View(frame) {
    redDotView_ = View::create<View>();
    redDotView_->setBackgroundColor(Color::systemRedColor());
    redDotView_->setClipsToBounds(true);
    addSubview(redDotView_);

    statusLabel_ = View::create<Label>();
    if (auto font = ztmFontOfSize(14)) statusLabel_->setFont(*font);
    statusLabel_->setTextColor(Color::whiteColor().withAlpha(0.6));
    statusLabel_->setText("Offline");
    addSubview(statusLabel_);

    setBackgroundColor(Color::blackColor().withAlpha(0.6));
}

// The dot size counts twice, once for the dot and once for the gap after it. With side insets of
// 10 and a dot of 6, say, a width of 100 leaves 68 for the text. A narrow width can make the
// result negative.
double KLVOfflineStatusView::textRoom(double width) const {
    return width - contentInsets_.left - contentInsets_.right - 2 * dotSize_;
}

// Adds back exactly what textRoom took off, so the result is never wider than the given width. In
// the same example a text 45 wide gives a badge 77 wide.
Size KLVOfflineStatusView::sizeThatFits(Size size) const {
    const double room = textRoom(size.width);
    const Size text = statusLabel_->sizeThatFits(Size(room, size.height));
    const EdgeInsets in = contentInsets_;
    return Size(std::min(text.width, room) + in.left + in.right + 2 * dotSize_, text.height + in.top + in.bottom);
}

void KLVOfflineStatusView::layoutSubviews() {
    View::layoutSubviews();
    // Read from the theme on each pass, so a changed radius shows after the next layout.
    layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    const EdgeInsets in = contentInsets_;
    const double room = textRoom(bounds().size.width);
    const Size text = statusLabel_->sizeThatFits(Size(room, bounds().size.height));
    // The dot is centred on the measured text height, not on the badge's height, so it stays level
    // with the text in a taller frame.
    redDotView_->setFrame(Rect(in.left, in.top + text.height / 2 - dotSize_ / 2, dotSize_, dotSize_));
    redDotView_->layer().setCornerRadius(std::floor(dotSize_ / 2));
    statusLabel_->setFrame(Rect(in.left + 2 * dotSize_, in.top, std::min(text.width, room), text.height));
}

// --- Live map screens --------------------------------------------------------------------------

namespace {
// Main thread only, like the screens it counts.
std::int32_t gMapViewControllerCounter = 0;
constexpr const char* kMapCounterWarning = "!!! WARNING !!! WARNING !!! WARNING !!!";
}  // namespace

// Each screen calls this once when it comes to life. The test uses the count before the increase:
// the first screen finds 0 and returns, the second finds 1 and reports 2 alive, and each further
// one reports again.
void KLVMapViewControllerCounter::increaseMapViewControllerCounter() {
    const std::int32_t before = gMapViewControllerCounter;
    gMapViewControllerCounter = before + 1;
    if (before < 1) return;
    diagnosticLog(DiagnosticLevel::error, kMapCounterWarning);
    diagnosticLog(DiagnosticLevel::error,
                  stringWithFormat("There are %d mapViewControllers alive together!!", {FormatArg(std::int64_t{gMapViewControllerCounter})}));
    diagnosticLog(DiagnosticLevel::error, kMapCounterWarning);
    // The event carries no details: a default-made JSON value is null.
    CrashReporter::shared()->logCustomEvent("More than 1 mapViewControllers!", nlohmann::json());
}

// Each call must match one increase, as nothing stops the count at zero. One call too many leaves
// it at -1, and two screens could then be alive without a warning.
void KLVMapViewControllerCounter::decreaseMapViewControllerCounter() { --gMapViewControllerCounter; }

int KLVMapViewControllerCounter::count() { return gMapViewControllerCounter; }

}  // namespace kelvra

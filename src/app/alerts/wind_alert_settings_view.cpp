/*
 * Builds and runs the editor for one wind alert: speed range, days ahead, duration, hours of the
 * day and wind directions. setWindAlertSettings takes a working copy and a second one to fall back
 * on, then the update methods push the values into the controls. A user's action travels the other
 * way: it first asks the delegate, is undone if refused, and otherwise changes the working copy.
 * The sliders deal in shares of their track, which are turned into speeds and hours here. Layout
 * stacks the rows from top to bottom, while the labels at the slider thumbs are placed a moment
 * later by a timer.
 */
#include "app/alerts/wind_alert_settings_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/charts/touchable_wind_rose_view.h"
#include "app/core/yq_session.h"
#include "app/styles/fonts.h"
#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/timer.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/range_slider.h"
#include "platform/ui/segmented_control.h"

namespace kelvra {

namespace {

constexpr double kSideInset = 12;
// In the order of the segments of the duration control: a segment's index is also the index here,
// so both must change together.
constexpr int kDurationHours[] = {1, 3, 6, 9};

// value × 400 rounded half away from zero, in tenths: speeds in steps of 0.1 m/s.
float alertSpeedTenths(double share) {
    // A share of 0.1234 gives 49.36, rounds to 49 and becomes 4.9 m/s; a share of 1 gives 40 m/s.
    // NaN is caught first because clamping would let it through.
    const double scaled = share * 400;
    if (std::isnan(scaled)) return 0;
    const double clamped = std::clamp(std::round(scaled), -1e9, 1e9);
    return static_cast<float>(clamped / 10);
}

// A share of the day as a whole hour, the fraction dropped.
std::int32_t alertWholeHour(double share) {
    // With a 24-hour day a share of 0.4 is 9.6 hours and gives 9. The clamp keeps the value inside
    // int32, outside which the cast would be undefined.
    const double hours = share * WindAlertSettingsView::kHoursInDay;
    if (std::isnan(hours)) return 0;
    return static_cast<std::int32_t>(std::clamp(std::trunc(hours), -1e9, 1e9));
}

std::shared_ptr<Label> makeAlertLabel(double fontSize, const Color& color) {
    auto label = std::make_shared<Label>();
    // When the font cannot be had, the label keeps the one it was created with.
    if (auto font = ztmMediumFontOfSize(fontSize)) label->setFont(*font);
    label->setTextColor(color);
    return label;
}

std::shared_ptr<Label> makeAlertTitle(const std::string& text) {
    auto label = makeAlertLabel(14, Color::grayColor());
    label->setTextAlignment(TextAlignment::Left);
    label->setText(text);
    return label;
}

std::shared_ptr<View> makeAlertSeparator(const Color& color) {
    auto view = std::make_shared<View>();
    view->setBackgroundColor(color);
    return view;
}

// Hands the rose's taps to the editor.
class AlertRoseForwarder : public TouchableWindRoseViewDelegate {
public:
    // Holds the view by reference while the view holds the forwarder by shared pointer, so the two
    // do not keep each other alive. It must not be called after the view is gone.
    explicit AlertRoseForwarder(WindAlertSettingsView& owner) : owner_(owner) {}
    void anglesSelected() override { owner_.anglesSelected(); }

private:
    WindAlertSettingsView& owner_;
};

}  // namespace

WindAlertSettingsView::WindAlertSettingsView(const Rect& frame, std::shared_ptr<YQSession> session)
    : View(frame),
      grayColor(Color::fromHex(0x000000, 0.1)),
      blueColor(Color::fromHex(0x1698FB)),
      session_(std::move(session)) {
    // From here on the constructor's parameter has been moved from and also hides the method of
    // the same name, which is why the unit text is fetched through this->session(). The controls
    // get no alert values in the constructor; they wait for setWindAlertSettings.
    const Color dimText(0, 0, 0, 0.5);
    // "%s" and "%@" are both text placeholders of the substitution helper.
    windSpeedLabel_ = makeAlertTitle(
        stringWithFormat(localizedString("hint_windSpeed_clear"), {this->session().windSpeedUnitString()}));
    windSpeedRangeSelector_ = std::make_shared<RangeSlider>();
    windSpeedRangeSelector_->setMinimumRange(0.06);
    windSpeedMinLabel_ = makeAlertLabel(12, dimText);
    windSpeedMaxLabel_ = makeAlertLabel(12, dimText);
    separator1View_ = makeAlertSeparator(grayColor);
    notifyWhenLabel_ = makeAlertTitle(localizedString("when_label"));
    for (int i = 0; i < kDayCount; ++i) {
        auto day = std::make_shared<Button>();
        // The tag carries the day number plus 1000, so tag 1003 is day 3. The title, the refresh
        // and the tap handler all subtract 1000 to get it back.
        day->setTag(kFirstDayTag + i);
        day->setTitle(stringWithFormat("%d", {day->tag() - 1000}), ControlState::Normal);
        day->setTitleColor(Color(0, 0, 0, 0.2), ControlState::Normal);
        day->setTitleColor(blueColor, ControlState::Selected);
        if (auto font = ztmMediumFontOfSize(14)) day->titleLabel().setFont(*font);
        // The cast holds because this action is attached to Button objects alone.
        day->addAction([this](Control& sender, unsigned) { didTapOnDay(static_cast<Button&>(sender)); },
                       ControlEvent::TouchUpInside);
        days_[static_cast<std::size_t>(i)] = day;
    }
    separator2View_ = makeAlertSeparator(grayColor);
    atLeastLabel_ = makeAlertTitle(localizedString("title_wind_alert_duration"));
    const auto hour = localizedString("hour_short_name");
    // The texts must follow kDurationHours, since the control reports an index and not a number of
    // hours.
    atLeastSegmentedControl_ = std::make_shared<SegmentedControl>(std::vector<std::string>{
        stringWithFormat("1%@", {hour}), stringWithFormat("3%@", {hour}), stringWithFormat("6%@", {hour}),
        stringWithFormat("9%@", {hour})});
    atLeastSegmentedControl_->setTintColor(blueColor);
    atLeastSegmentedControl_->addAction(
        [this](Control& sender, unsigned) { windBlowsDurationHoursDidChange(static_cast<SegmentedControl&>(sender)); },
        ControlEvent::ValueChanged);
    separator3View_ = makeAlertSeparator(grayColor);
    timeFrameLabel_ = makeAlertTitle(localizedString("title_wind_alert_period"));
    timeFrameRangeSelector_ = std::make_shared<RangeSlider>();
    timeFrameRangeSelector_->setMinimumRange(0.03);
    timeFrameStartLabel_ = makeAlertLabel(10, dimText);
    timeFrameEndLabel_ = makeAlertLabel(10, dimText);
    separator4View_ = makeAlertSeparator(grayColor);
    windDirLabel_ = makeAlertTitle(localizedString("hint_windDirection_clear"));
    windDirectionSelector_ = std::make_shared<TouchableWindRoseView>();
    windDirectionSelector_->setLeafColor(grayColor);
    windDirectionSelector_->setSelectedLeafColor(blueColor);
    // Kept in a member so that the forwarder lives as long as the view, however the rose holds its
    // delegate.
    roseForwarder_ = std::make_shared<AlertRoseForwarder>(*this);
    windDirectionSelector_->setDelegate(roseForwarder_);
    // Both sliders share one handler, which tells them apart by address.
    for (auto* slider : {windSpeedRangeSelector_.get(), timeFrameRangeSelector_.get()}) {
        slider->setTintColor(blueColor);
        slider->addAction([this](Control& sender, unsigned) { sliderDidChange(static_cast<RangeSlider&>(sender)); },
                          ControlEvent::ValueChanged);
    }

    // Adds the views without positions; their frames come from layoutSubviewsWithWidth.
    addSubview(windSpeedLabel_);
    addSubview(windSpeedRangeSelector_);
    addSubview(windSpeedMinLabel_);
    addSubview(windSpeedMaxLabel_);
    addSubview(separator1View_);
    addSubview(notifyWhenLabel_);
    for (const auto& day : days_) addSubview(day);
    addSubview(separator2View_);
    addSubview(atLeastLabel_);
    addSubview(atLeastSegmentedControl_);
    addSubview(separator3View_);
    addSubview(timeFrameLabel_);
    addSubview(timeFrameRangeSelector_);
    addSubview(timeFrameStartLabel_);
    addSubview(timeFrameEndLabel_);
    addSubview(separator4View_);
    addSubview(windDirLabel_);
    addSubview(windDirectionSelector_);
}

WindAlertSettingsView::~WindAlertSettingsView() {
    // Cancels placements that have not run yet; either pointer is null if nothing was ever
    // scheduled.
    for (auto* pending : {&windSpeedPlacement_, &timeFramePlacement_}) {
        if (*pending) (*pending)->invalidate();
    }
}

// The session passed to the constructor wins; a null one falls back to the shared session.
YQSession& WindAlertSettingsView::session() const { return session_ ? *session_ : *YQSession::session(); }

void WindAlertSettingsView::setWindAlertSettings(const KLVWindAlert& alert) {
    // copy() switches the alert off, so the on/off state of the alert passed in does not survive
    // in the editor. The working copy must be set before the updates, which read it.
    windAlertSettings_ = alert.copy();
    initialNotificationSettings_ = alert.copy();
    updateWindRangeSelector();
    updateDaysBefore();
    updateWindBlowsDuration();
    updateTimeFrameRangeSelector();
    updateWindDirectionSelector();
}

bool WindAlertSettingsView::isPossibleToChangeSettings() const {
    // The delegate is held weakly; with none set, or one already destroyed, the answer is no and
    // edits are undone.
    auto delegate = delegate_.lock();
    return delegate && delegate->willChangeNotificationSettings();
}

// Control actions call this first, by which time the control may already show the user's new
// value. On refusal the whole editor goes back to the alert last given to setWindAlertSettings, so
// edits accepted since then are dropped as well. Returns true when the caller must stop.
bool WindAlertSettingsView::p_undoIfRefused() {
    if (isPossibleToChangeSettings()) return false;
    // A local copy, because setWindAlertSettings assigns to the member that would otherwise be its
    // own argument.
    const auto initial = initialNotificationSettings_;
    setWindAlertSettings(initial);
    return true;
}

// --- Refresh

void WindAlertSettingsView::updateWindRangeSelector() {
    const double lower = std::max(0.0, windAlertSettings_.windSpeedFromMS / kMaxWindSpeedMS);
    const double upper = std::min(100.0, windAlertSettings_.windSpeedToMS / kMaxWindSpeedMS);
    windSpeedRangeSelector_->setLowerValue(lower, upper);  // shown at the track's ends when beyond it
    // The rounded speeds are written back, so the labels and the alert agree: a lower share of
    // 0.126 gives 50.4, then 50, then 5.0 m/s. Setting an alert can thus already change its speeds
    // slightly.
    windAlertSettings_.windSpeedFromMS = alertSpeedTenths(lower);
    windAlertSettings_.windSpeedToMS = alertSpeedTenths(upper);
    windSpeedMinLabel_->setText(session().windSpeedString(windAlertSettings_.windSpeedFromMS));
    windSpeedMaxLabel_->setText(session().windSpeedString(windAlertSettings_.windSpeedToMS));
    windSpeedMinLabel_->sizeToFit();
    windSpeedMaxLabel_->sizeToFit();
    // The texts are measured now but positioned later, because the positions depend on the
    // slider's frame and thumb centres, which layout may still change.
    p_schedule(windSpeedPlacement_, &WindAlertSettingsView::p_placeWindSpeedLabels);
}

void WindAlertSettingsView::updateDaysBefore() {
    // A day in the set that has no button is not shown, but it stays in the alert.
    for (const auto& day : days_) day->setSelected(windAlertSettings_.daysBefore.contains(day->tag() - 1000));
}

void WindAlertSettingsView::updateWindBlowsDuration() {
    for (int i = 0; i < 4; ++i) {
        // A duration outside the list, such as 2 hours, leaves the control's selection as it was
        // and the alert's value unchanged.
        if (windAlertSettings_.windBlowsDurationHours == kDurationHours[i]) atLeastSegmentedControl_->setSelectedSegmentIndex(i);
    }
}

void WindAlertSettingsView::updateTimeFrameRangeSelector() {
    const double lower = std::max(0.0, windAlertSettings_.windBlowsHoursFrom / kHoursInDay);
    const double upper = std::min(100.0, windAlertSettings_.windBlowsHoursTo / kHoursInDay);
    timeFrameRangeSelector_->setLowerValue(lower, upper);
    auto hourText = [this](std::int32_t hour) {
        // The hour is passed to the session's formatter as a time of day: 9 becomes 32400 seconds.
        // Converting to double before multiplying keeps large hours from overflowing int32.
        return session().hoursForDateWithoutLeadingZero(Date(static_cast<double>(hour) * 3600));
    };
    timeFrameStartLabel_->setText(hourText(windAlertSettings_.windBlowsHoursFrom));
    timeFrameEndLabel_->setText(hourText(windAlertSettings_.windBlowsHoursTo));
    timeFrameStartLabel_->sizeToFit();
    timeFrameEndLabel_->sizeToFit();
    // Unlike the speeds, the hours in the working copy are not rewritten here.
    p_schedule(timeFramePlacement_, &WindAlertSettingsView::p_placeTimeFrameLabels);
}

void WindAlertSettingsView::updateWindDirectionSelector() {
    // The rose takes names, so members of the set that are not texts are left out.
    windDirectionSelector_->setSelectedAngles(windAlertSettings_.windDirections.texts());
}

// --- Deferred placement of the thumb labels

void WindAlertSettingsView::p_schedule(std::shared_ptr<Timer>& pending, void (WindAlertSettingsView::*place)()) {
    if (pending) pending->invalidate();  // the newer placement replaces the waiting one
    // Empty while no shared pointer owns the view, as during construction; a placement scheduled
    // then would do nothing. The weak pointer also keeps a waiting timer from prolonging the
    // view's life.
    std::weak_ptr<View> weak = weak_from_this();
    pending = dispatchAfter(kLabelPlacementDelay, MainQueue::shared(), [weak, place] {
        if (auto self = std::static_pointer_cast<WindAlertSettingsView>(weak.lock())) ((*self).*place)();
    });
}

void WindAlertSettingsView::p_placeWindSpeedLabels() {
    const Rect slider = windSpeedRangeSelector_->frame();
    const double y = windSpeedLabel_->frame().maxY() + 4;
    // The thumb centres are relative to the slider, so its origin is added. The label's centre,
    // not its top, is put 4 points below the title.
    for (auto [label, centre] : {std::pair{windSpeedMinLabel_.get(), windSpeedRangeSelector_->lowerCenter()},
                                 std::pair{windSpeedMaxLabel_.get(), windSpeedRangeSelector_->upperCenter()}}) {
        label->setCenter(Point(slider.origin.x + centre.x, y));
    }
}

void WindAlertSettingsView::p_placeTimeFrameLabels() {
    const Rect slider = timeFrameRangeSelector_->frame();
    const double top = timeFrameLabel_->frame().maxY();
    Rect start = timeFrameStartLabel_->frame();
    Rect end = timeFrameEndLabel_->frame();
    // Subtracting half the width centres the label under or over its thumb; both labels start at
    // the bottom edge of the title.
    start.origin = Point(slider.origin.x + timeFrameRangeSelector_->lowerCenter().x - start.size.width / 2, top);
    end.origin = Point(slider.origin.x + timeFrameRangeSelector_->upperCenter().x - end.size.width / 2, top);
    // With equal tops, labels spanning 40 to 70 and 60 to 90 would overlap, so the end label moves
    // to the slider's lower edge. The test needs both final x positions, hence its place after
    // them.
    if (start.intersects(end)) end.origin.y = slider.maxY();
    timeFrameStartLabel_->setFrame(start);
    timeFrameEndLabel_->setFrame(end);
}

// --- Control actions

void WindAlertSettingsView::sliderDidChange(RangeSlider& slider) {
    // The check comes before the slider is read, since a refusal has already set its thumbs back.
    if (p_undoIfRefused()) return;
    if (&slider == windSpeedRangeSelector_.get()) {
        // Stored unrounded at first; the refresh that follows rounds to tenths and sets the slider
        // to match.
        windAlertSettings_.windSpeedFromMS = static_cast<float>(slider.lowerValue() * kMaxWindSpeedMS);
        windAlertSettings_.windSpeedToMS = static_cast<float>(slider.upperValue() * kMaxWindSpeedMS);
        updateWindRangeSelector();
    } else if (&slider == timeFrameRangeSelector_.get()) {
        // The refresh puts the thumbs back on whole hours: with a 24-hour day a thumb at 0.4 gives
        // hour 9 and returns to 0.375.
        windAlertSettings_.windBlowsHoursFrom = alertWholeHour(slider.lowerValue());
        windAlertSettings_.windBlowsHoursTo = alertWholeHour(slider.upperValue());
        updateTimeFrameRangeSelector();
    }
}

void WindAlertSettingsView::didTapOnDay(Button& day) {
    if (p_undoIfRefused()) return;
    // The button is flipped first, and its new state then decides whether the day is added or
    // removed.
    day.setSelected(!day.isSelected());
    const long number = day.tag() - 1000;
    if (day.isSelected()) {
        windAlertSettings_.daysBefore.insert(number);
    } else {
        windAlertSettings_.daysBefore.erase(number);
    }
}

void WindAlertSettingsView::windBlowsDurationHoursDidChange(SegmentedControl& control) {
    if (p_undoIfRefused()) return;
    const int index = control.selectedSegmentIndex();
    // An index outside the four segments, such as one meaning no selection, changes nothing.
    if (index >= 0 && index < 4) windAlertSettings_.windBlowsDurationHours = kDurationHours[index];
}

void WindAlertSettingsView::anglesSelected() {
    if (p_undoIfRefused()) return;
    // The rose reports its full selection, so the set is rebuilt; without clearing, directions the
    // user switched off would remain.
    windAlertSettings_.windDirections.clear();
    for (const auto& name : windDirectionSelector_->selectedAngles()) windAlertSettings_.windDirections.insertText(name);
}

// --- Layout

void WindAlertSettingsView::layoutSubviews() { layoutSubviewsWithWidth(bounds().size.width); }

// Every row is laid out for the width asked for, which need not be the frame's yet (the popup
// measures its content before giving it a frame). Both sliders keep the side insets of the text
// above them, so that a thumb at either end, shadow and all, stays inside the card.
void WindAlertSettingsView::layoutSubviewsWithWidth(double w) {
    const double inner = w - 2 * kSideInset;
    auto fittingWidth = [](const Label& label, double width) { return label.sizeThatFits(Size(width, 30)).width; };
    // Gives the y for the next row from the frame of the one above, so the frames have to be set
    // in this order.
    auto below = [](const View& view, double gap) { return view.frame().maxY() + gap; };

    windSpeedLabel_->setFrame(Rect(kSideInset, 0, inner, 30));
    windSpeedRangeSelector_->setFrame(Rect(kSideInset, below(*windSpeedLabel_, 12), inner, 40));
    separator1View_->setFrame(Rect(8, below(*windSpeedRangeSelector_, 12), inner, 1));
    notifyWhenLabel_->setFrame(Rect(kSideInset, below(*separator1View_, 4), fittingWidth(*notifyWhenLabel_, inner) + 12, 30));
    const double dayWidth = inner / kDayCount;
    const double daysTop = below(*notifyWhenLabel_, 0);
    for (int i = 0; i < kDayCount; ++i) {
        days_[static_cast<std::size_t>(i)]->setFrame(Rect(kSideInset + i * dayWidth, daysTop, dayWidth, 30));
    }
    // The day buttons share one top and height, so the last one stands for the row.
    separator2View_->setFrame(Rect(8, below(*days_.back(), 6), inner, 1));
    atLeastLabel_->setFrame(Rect(kSideInset, below(*separator2View_, 4), fittingWidth(*atLeastLabel_, inner), 30));
    const double centreX = w / 2;
    // w - 24 equals the inner width with insets of 12, so the control lines up with the sliders.
    atLeastSegmentedControl_->setFrame(Rect(centreX - (w - 24) / 2, below(*atLeastLabel_, 6), w - 24, 30));
    separator3View_->setFrame(Rect(8, below(*atLeastSegmentedControl_, 14.4), inner, 1));
    timeFrameLabel_->setFrame(Rect(kSideInset, below(*separator3View_, 4), fittingWidth(*timeFrameLabel_, inner), 30));
    timeFrameRangeSelector_->setFrame(Rect(kSideInset, below(*timeFrameLabel_, 12), inner, 40));
    separator4View_->setFrame(Rect(8, below(*timeFrameRangeSelector_, 14.4), inner, 1));
    windDirLabel_->setFrame(Rect(kSideInset, below(*separator4View_, 4), fittingWidth(*windDirLabel_, inner), 30));
    // The rose is a square two thirds as wide as the view, and a corner radius of half its side
    // makes it a circle.
    const double side = w / 1.5;
    windDirectionSelector_->setFrame(Rect(centreX - side / 2, below(*windDirLabel_, 12), side, side));
    windDirectionSelector_->layer().setCornerRadius(side / 2);
}

Size WindAlertSettingsView::sizeThatFits(Size size) const {
    // Measuring really moves the subviews: they stay laid out for the asked width until the next
    // layout pass uses the bounds. The asked height is ignored. For a width of 300 the rose starts
    // at 398.8 and is 200 high, so with the margin of 12 the result is 610.8.
    auto& self = const_cast<WindAlertSettingsView&>(*this);
    self.layoutSubviewsWithWidth(size.width);
    return Size(size.width, windDirectionSelector_->frame().maxY() + 12);
}

}  // namespace kelvra

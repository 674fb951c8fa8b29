#pragma once
// The editor of one wind alert: the wind speed range, the days ahead, the least duration, the
// hours of the day and the directions. It edits a copy of the alert it is given; every change the
// user makes is first offered to the delegate, and a refused change puts back the alert as it was
// handed over. Main thread only.

#include <array>
#include <memory>
#include <optional>

#include "app/alerts/klv_wind_alert.h"
#include "platform/geometry/color.h"
#include "platform/ui/view.h"

namespace kelvra {

class Button;
class Label;
class RangeSlider;
class SegmentedControl;
class Timer;
class TouchableWindRoseView;
class TouchableWindRoseViewDelegate;
class YQSession;

class WindAlertSettingsViewDelegate {
public:
    virtual ~WindAlertSettingsViewDelegate() = default;
    // Asked before every change the user makes.
    virtual bool willChangeNotificationSettings() = 0;
};

class WindAlertSettingsView : public View {
public:
    // The wind speed slider's track stands for 0 to 40 m/s, the time slider's for 0 to 24 h.
    static constexpr double kMaxWindSpeedMS = 40;
    static constexpr double kHoursInDay = 24;
    static constexpr long kFirstDayTag = 1001;
    static constexpr int kDayCount = 10;
    // How long after a refresh the thumb labels are placed.
    static constexpr double kLabelPlacementDelay = 0.05;

    explicit WindAlertSettingsView(const Rect& frame = Rect(), std::shared_ptr<YQSession> session = nullptr);
    ~WindAlertSettingsView() override;

    const KLVWindAlert& windAlertSettings() const { return windAlertSettings_; }
    // Edits a copy (off, as every copy) and keeps another to undo refused changes.
    void setWindAlertSettings(const KLVWindAlert& alert);
    const KLVWindAlert& initialNotificationSettings() const { return initialNotificationSettings_; }
    void setDelegate(std::weak_ptr<WindAlertSettingsViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isPossibleToChangeSettings() const;

    // --- Refresh of each control from the working alert.
    void updateWindRangeSelector();
    void updateDaysBefore();
    void updateWindBlowsDuration();
    void updateTimeFrameRangeSelector();
    void updateWindDirectionSelector();

    // --- Control actions.
    void sliderDidChange(RangeSlider& slider);
    void didTapOnDay(Button& day);
    void windBlowsDurationHoursDidChange(SegmentedControl& control);
    void anglesSelected();

    void layoutSubviewsWithWidth(double width);
    void layoutSubviews() override;
    // The width given and the bottom of the direction rose plus 12.
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "WindAlertSettingsView"; }

    Label& windSpeedLabel() const { return *windSpeedLabel_; }
    RangeSlider& windSpeedRangeSelector() const { return *windSpeedRangeSelector_; }
    Label& windSpeedMinLabel() const { return *windSpeedMinLabel_; }
    Label& windSpeedMaxLabel() const { return *windSpeedMaxLabel_; }
    Label& notifyWhenLabel() const { return *notifyWhenLabel_; }
    Button& dayButton(int day) const { return *days_.at(static_cast<std::size_t>(day - 1)); }
    Label& atLeastLabel() const { return *atLeastLabel_; }
    SegmentedControl& atLeastSegmentedControl() const { return *atLeastSegmentedControl_; }
    Label& timeFrameLabel() const { return *timeFrameLabel_; }
    RangeSlider& timeFrameRangeSelector() const { return *timeFrameRangeSelector_; }
    Label& timeFrameStartLabel() const { return *timeFrameStartLabel_; }
    Label& timeFrameEndLabel() const { return *timeFrameEndLabel_; }
    Label& windDirLabel() const { return *windDirLabel_; }
    TouchableWindRoseView& windDirectionSelector() const { return *windDirectionSelector_; }

    const Color grayColor;
    const Color blueColor;

private:
    YQSession& session() const;
    bool p_undoIfRefused();
    void p_placeWindSpeedLabels();
    void p_placeTimeFrameLabels();
    void p_schedule(std::shared_ptr<Timer>& pending, void (WindAlertSettingsView::*place)());

    std::shared_ptr<YQSession> session_;
    KLVWindAlert windAlertSettings_;
    KLVWindAlert initialNotificationSettings_;
    std::weak_ptr<WindAlertSettingsViewDelegate> delegate_;

    std::shared_ptr<Label> windSpeedLabel_;
    std::shared_ptr<RangeSlider> windSpeedRangeSelector_;
    std::shared_ptr<Label> windSpeedMinLabel_, windSpeedMaxLabel_;
    std::shared_ptr<View> separator1View_;
    std::shared_ptr<Label> notifyWhenLabel_;
    std::array<std::shared_ptr<Button>, kDayCount> days_;
    std::shared_ptr<View> separator2View_;
    std::shared_ptr<Label> atLeastLabel_;
    std::shared_ptr<SegmentedControl> atLeastSegmentedControl_;
    std::shared_ptr<View> separator3View_;
    std::shared_ptr<Label> timeFrameLabel_;
    std::shared_ptr<RangeSlider> timeFrameRangeSelector_;
    std::shared_ptr<Label> timeFrameStartLabel_, timeFrameEndLabel_;
    std::shared_ptr<View> separator4View_;
    std::shared_ptr<Label> windDirLabel_;
    std::shared_ptr<TouchableWindRoseView> windDirectionSelector_;
    std::shared_ptr<TouchableWindRoseViewDelegate> roseForwarder_;
    std::shared_ptr<Timer> windSpeedPlacement_, timeFramePlacement_;
};

}  // namespace kelvra

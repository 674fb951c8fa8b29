// The wind alert popup on a phone-sized window over the virtual clock: what the editor shows for an
// alert, what dragging and tapping change, and what OK and Cancel leave in the manager.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/alerts/wind_alert_settings_view_controller.h"
#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/charts/touchable_wind_rose_view.h"
#include "app/core/yq_session.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/range_slider.h"
#include "platform/ui/screen.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Keeps what the popup reports. The fixture hands the same object to each popup it opens, so
// counts and saved alerts add up over several openings within one test.
class AlertSettingsDelegate : public WindAlertSettingsViewControllerDelegate {
public:
    void didFinishEditSettingsWithSettings(const KLVWindAlert& alert) override { saved.push_back(alert); }
    void didCancelButtonPressed() override { ++cancelled; }
    std::vector<KLVWindAlert> saved;
    int cancelled = 0;
};

// Vetoes the change when the editor asks. A test sets it on the editor itself after open(), in
// place of the delegate the editor had until then.
class RefusingEditorDelegate : public WindAlertSettingsViewDelegate {
public:
    bool willChangeNotificationSettings() override { return false; }
};

// A phone window whose root screen presents the popup; the alerts live in a memory-only manager
// and the units in a store of their own.
class WindAlertSettingsTest : public ::testing::Test {
protected:
    // The profile and the screen are set before the window is built, so that the views are made
    // for a 375 by 812 phone. The 24-hour unit is what makes label texts such as "21" and "0"
    // hold.
    void SetUp() override {
        DeviceProfile::install(DeviceProfile::forWindowSize(375, 812));
        Screen::mainScreen().reset();
        window = View::create<Window>(Rect(0, 0, 375, 812));
        root = ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        session->setTimeUnit(YQTimeUnit24);
        session->setWindSpeedUnit(0);
    }
    // The device profile and the main screen are shared by the whole process, so both are put back
    // for the tests that follow.
    void TearDown() override {
        DeviceProfile::install(std::nullopt);
        Screen::mainScreen().reset();
    }

    // Presents a fresh popup for the alert and keeps it in the fixture, where editor() finds it.
    // The alert and the delegate are set before the presentation, and settle() then brings the
    // labels to their final places.
    std::shared_ptr<WindAlertSettingsViewController> open(const KLVWindAlert& alert) {
        // The callback collects event names in the fixture; the last test leaves it empty to reach
        // the popup's own loggers instead.
        popup = std::make_shared<WindAlertSettingsViewController>(WindAlertSettingsViewController::Environment{
            &manager, [this](const std::string& e) { events.push_back(e); }, session});
        popup->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
        popup->setWindAlertSettings(alert);
        popup->setSettingsDelegate(delegate);
        root->presentViewController(popup, false);
        settle();
        return popup;
    }
    // Runs the clock past the deferred label placements and the transitions, and lays out.
    void settle() {
        // Sixty steps of 0.02 move the clock by 1.2 seconds in all. Small steps let work that is
        // scheduled by earlier work come due in its turn, which a single jump would not show.
        for (int i = 0; i < 60; ++i) {
            clock.advance(0.02);
            // Drains the loop until a pass runs nothing, so that tasks queued by other tasks are
            // done before the layout.
            while (RunLoop::runPending() > 0) {
            }
            window->layoutIfNeeded();
        }
    }
    // Plays a whole gesture through the window, so hit testing and tracking take part. The points
    // are in the slider's coordinates and are converted once, before the press.
    void drag(RangeSlider& slider, Point from, Point to) {
        const auto start = slider.convertPointToView(from, window.get());
        const auto end = slider.convertPointToView(to, window.get());
        window->handlePointer(PointerPhase::Down, start);
        for (int step = 1; step <= 4; ++step) {
            clock.advance(1.0 / 60);
            // Moves in quarters of the way: a drag from x 100 to 160 passes 115, 130 and 145 and
            // reaches 160 before the release.
            window->handlePointer(PointerPhase::Moved, start + (end - start) * (step / 4.0));
        }
        window->handlePointer(PointerPhase::Up, end);
        settle();
    }
    // Dereferences the current popup, so open() must have run first.
    WindAlertSettingsView& editor() { return *popup->windAlertSettingsView(); }
    // Starts from the manager's default alert: speeds 5 to 40, hours 9 to 21, days 1, 3 and 7.
    // Tests rely on those values for the fields they leave alone.
    KLVWindAlert alertAt(const std::string& spot) {
        auto alert = manager.defaultWindAlert();
        alert.spotID = spot;
        alert.userID = "u1";
        return alert;
    }

    // Members are built in this order and destroyed in reverse. The store needs the folder and the
    // session needs the store, while the manager must outlive the popup that points to it.
    testing::ScopedVirtualClock clock;
    testing::TempDir dir{"kelvra-wind-alert-popup"};
    UserDefaults defaults{dir / "defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    KLVWindAlertsManager manager;
    std::shared_ptr<AlertSettingsDelegate> delegate = std::make_shared<AlertSettingsDelegate>();
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<WindAlertSettingsViewController> popup;
    std::vector<std::string> events;
};

TEST_F(WindAlertSettingsTest, ShowsTheAlertRoundedToTenths) {
    auto alert = alertAt("7");
    alert.windSpeedFromMS = 5.04f;
    alert.windBlowsDurationHours = 3;
    alert.daysBefore = {1, 7};
    alert.daysBefore.insertText("3");  // a text from the backend selects no button
    alert.windDirections = {"N", "SW"};
    open(alert);
    EXPECT_EQ(events, std::vector<std::string>{"screen_wind_alert"});
    EXPECT_EQ(editor().windAlertSettings().windSpeedFromMS, 5.0f);
    EXPECT_EQ(editor().windSpeedMinLabel().text(), session->windSpeedString(5.0f));
    // The speed track ends at 40, so the default upper speed of 40 puts the thumb at 40 / 40 =
    // 1.0.
    EXPECT_DOUBLE_EQ(editor().windSpeedRangeSelector().upperValue(), 1.0);
    // Three hours is the second segment. A duration without a segment of its own selects none, as
    // the edge value test shows with 2.
    EXPECT_EQ(editor().atLeastSegmentedControl().selectedSegmentIndex(), 1);
    std::vector<int> selectedDays;
    for (int day = 1; day <= 10; ++day) {
        if (editor().dayButton(day).isSelected()) selectedDays.push_back(day);
    }
    EXPECT_EQ(selectedDays, (std::vector<int>{1, 7}));
    EXPECT_EQ(editor().windDirectionSelector().selectedAngles(), (std::set<std::string>{"N", "SW"}));
    EXPECT_EQ(editor().timeFrameStartLabel().text(), "9");
    EXPECT_EQ(editor().timeFrameEndLabel().text(), "21");

    // The thumb labels sit over their thumbs once placed.
    const auto& slider = editor().windSpeedRangeSelector();
    // The thumb's centre is in slider coordinates, so the slider's origin is added to compare it
    // with the label's centre in the editor. Half a point is allowed for rounding.
    EXPECT_NEAR(editor().windSpeedMaxLabel().center().x, slider.frame().origin.x + slider.upperCenter().x, 0.5);
    const auto& hours = editor().timeFrameRangeSelector();
    EXPECT_NEAR(editor().timeFrameStartLabel().center().x, hours.frame().origin.x + hours.lowerCenter().x, 0.5);
    // Measuring also lays the editor out for the given width, so the frames read below belong to a
    // width of 343. The wind rose is then 343 / 1.5, about 228.7, wide and the editor ends 12
    // below it.
    const double height = editor().sizeThatFits(Size(343, 0)).height;
    EXPECT_DOUBLE_EQ(height, editor().windDirectionSelector().frame().maxY() + 12);
    EXPECT_DOUBLE_EQ(editor().windDirectionSelector().frame().size.width, 343 / 1.5);
}

// Both sliders follow the width the editor is laid out for (also when measured for a width other
// than its frame's) and keep the side insets, so a thumb at either end stays inside the card.
TEST_F(WindAlertSettingsTest, BothSlidersKeepTheirThumbsInsideTheCard) {
    open(alertAt("42"));
    // The first width is the one on screen. The second differs from the editor's frame and would
    // expose a layout that reads its own bounds instead of the proposed width.
    for (const double width : {editor().frame().size.width, 300.0}) {
        SCOPED_TRACE(width);
        // Called for its layout; the returned size is not needed. For 300 the sliders must run
        // from 12 to 288.
        editor().sizeThatFits(Size(width, 0));
        for (RangeSlider* slider : {&editor().windSpeedRangeSelector(), &editor().timeFrameRangeSelector()}) {
            EXPECT_DOUBLE_EQ(slider->frame().minX(), 12);
            EXPECT_DOUBLE_EQ(slider->frame().maxX(), width - 12);
        }
    }
}

// Takes values at or past the ends of the controls: a speed above the track, a whole day of hours,
// and a duration that no segment offers.
TEST_F(WindAlertSettingsTest, EdgeValuesOfSpeedHoursAndDuration) {
    auto alert = alertAt("7");
    alert.windSpeedToMS = 45;
    alert.windBlowsHoursFrom = 0;
    alert.windBlowsHoursTo = 24;
    alert.windBlowsDurationHours = 2;
    open(alert);
    EXPECT_EQ(editor().windAlertSettings().windSpeedToMS, 45);  // kept while the slider is not moved
    EXPECT_EQ(editor().timeFrameStartLabel().text(), "0");
    EXPECT_EQ(editor().timeFrameEndLabel().text(), "0");  // midnight of the next day
    // Both labels read "0" here, but they belong to thumbs at opposite ends of the track and must
    // stay apart.
    EXPECT_FALSE(editor().timeFrameStartLabel().frame().intersects(editor().timeFrameEndLabel().frame()));
    EXPECT_EQ(editor().atLeastSegmentedControl().selectedSegmentIndex(), SegmentedControl::kNoSegment);

    // Moving the slider (here its lower thumb) reads the upper end from the track: 40.
    auto& speed = editor().windSpeedRangeSelector();
    drag(speed, speed.lowerCenter(), speed.lowerCenter() + Point(60, 0));
    EXPECT_GT(editor().windAlertSettings().windSpeedFromMS, 5);
    EXPECT_EQ(editor().windAlertSettings().windSpeedToMS, 40);

    // The time thumb at 0.99 of the track is hour 23.
    auto& hours = editor().timeFrameRangeSelector();
    // 0.99 of 24 hours is 23.76, which is cut down to 23 and not rounded to 24.
    const double x = hours.centerForValue(0.99).x;
    drag(hours, hours.upperCenter(), Point(x, hours.upperCenter().y));
    // Checks that the x coordinate maps back to 0.99, so the 23 below comes from cutting the hour
    // and not from an inexact drag target.
    EXPECT_NEAR(hours.valueForX(x), 0.99, 1e-9);
    EXPECT_EQ(editor().windAlertSettings().windBlowsHoursTo, 23);
    EXPECT_DOUBLE_EQ(hours.upperValue(), 23.0 / 24);  // snapped to the whole hour
    EXPECT_EQ(editor().timeFrameEndLabel().text(), "23");

    // The index is set first and the event sent after it, in the order a tap would give, so the
    // editor finds the new index when it handles the event. The fourth segment means 9 hours.
    editor().atLeastSegmentedControl().setSelectedSegmentIndex(3);
    editor().atLeastSegmentedControl().sendActionsForControlEvents(ControlEvent::ValueChanged);
    EXPECT_EQ(editor().windAlertSettings().windBlowsDurationHours, 9);
}

TEST_F(WindAlertSettingsTest, TheThumbsKeepTheirDistance) {
    open(alertAt("7"));
    auto& speed = editor().windSpeedRangeSelector();
    speed.setLowerValue(0.5, 0.6);
    // Aims 80 points beyond the upper thumb. The lower thumb stops 0.06 of the track short of it,
    // at 0.54, and does not push it along; 0.54 of 40 gives the speed 21.6.
    drag(speed, speed.lowerCenter(), speed.upperCenter() + Point(80, 0));
    EXPECT_NEAR(speed.lowerValue(), 0.6 - 0.06, 1e-6);
    EXPECT_NEAR(editor().windAlertSettings().windSpeedFromMS, 21.6f, 1e-4);
}

TEST_F(WindAlertSettingsTest, DaysAndDirectionsToggle) {
    open(alertAt("7"));
    // The default days are 1, 3 and 7. Tapping 2 adds it and tapping 3 takes it out, which leaves
    // 1, 2 and 7.
    editor().dayButton(2).sendActionsForControlEvents(ControlEvent::TouchUpInside);
    editor().dayButton(3).sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(editor().windAlertSettings().daysBefore, (KLVJSONValueSet{1, 2, 7}));
    EXPECT_TRUE(editor().dayButton(2).isSelected());

    // The selection is set on the wind rose and then reported to the editor by hand. It replaces
    // the eight default directions and is not merged with them.
    editor().windDirectionSelector().setSelectedAngles({"E"});
    editor().anglesSelected();
    EXPECT_EQ(editor().windAlertSettings().windDirections, (KLVJSONValueSet{"E"}));
}

// A veto undoes more than the refused tap: the earlier, accepted day 2 is lost as well, because
// the editor goes back to the alert given to open().
TEST_F(WindAlertSettingsTest, ARefusedChangePutsBackTheAlertAsHandedOver) {
    open(alertAt("7"));
    editor().dayButton(2).sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // The local pointer keeps the delegate alive through the tap, whether or not the editor owns
    // it.
    auto refusing = std::make_shared<RefusingEditorDelegate>();
    editor().setDelegate(refusing);
    editor().dayButton(5).sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(editor().windAlertSettings().daysBefore, (KLVJSONValueSet{1, 3, 7}));
    EXPECT_FALSE(editor().dayButton(2).isSelected());
    EXPECT_FALSE(editor().dayButton(5).isSelected());
}

TEST_F(WindAlertSettingsTest, CancelKeepsNothingAndOkSavesTheAlertSwitchedOn) {
    auto stored = alertAt("7");
    // A positive number is kept by the manager, so the same 12 can be expected after OK.
    stored.notificationID = 12;
    stored.enabled = false;
    manager.addWindAlert(stored);
    // The snapshot is taken after the alert is stored and before the popup opens, so it shows
    // whether Cancel touched the table.
    const auto before = manager.windAlerts();

    open(stored);
    editor().dayButton(2).sendActionsForControlEvents(ControlEvent::TouchUpInside);
    popup->cancelButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(manager.windAlerts(), before);
    EXPECT_EQ(manager.syncRequestCount(), 0);
    EXPECT_EQ(delegate->cancelled, 1);
    EXPECT_FALSE(root->presentedViewController());

    clock.clock().advance(10.7);
    open(stored);
    editor().dayButton(2).sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // Read before the press, because settle() moves the clock on by 1.2 seconds. The saved stamp
    // must be the whole second of the press itself.
    const double pressedAt = clock.clock().now();  // a whole second and 0.7 and more
    popup->okButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    settle();
    const auto saved = manager.windAlertForSpotID("7");
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->enabled);
    EXPECT_EQ(saved->notificationID, 12);
    EXPECT_TRUE(saved->daysBefore.contains(2));
    EXPECT_EQ(saved->modificationTimestamp, static_cast<std::int32_t>(pressedAt));
    EXPECT_EQ(manager.syncRequestCount(), 1);
    ASSERT_EQ(delegate->saved.size(), 1u);
    // The delegate receives the alert as the manager holds it, with the switch turned on and the
    // new stamp.
    EXPECT_EQ(delegate->saved[0], *saved);
    EXPECT_FALSE(root->presentedViewController());
}

// The popup's own loggers: the screen event reaches both.
TEST_F(WindAlertSettingsTest, TheScreenEventReachesBothLoggers) {
    // Stands in as a worker of the older logger and notes the names of the events it is sent.
    class Recorder : public KLVAnalyticsWorkerInterface {
    public:
        void setUserID(const std::optional<std::string>&) override {}
        void sendEvent(const KLVAnalyticsEventPtr& event) override { names.push_back(event->eventName()); }
        std::vector<std::string> names;
    };
    auto recorder = std::make_shared<Recorder>();
    KLVEventLogger::logger()->analyticsManager()->addWorker(recorder);
    KLVEventLoggerNew::logger();
    std::vector<std::string> newer;
    KLVEventLoggerNew::setEventSink([&](const std::string& name, Date, const nlohmann::json&) { newer.push_back(name); });
    // With an empty event callback the popup falls back to its own loggers. Loading the view is
    // enough to send the event; nothing is presented.
    auto plain = std::make_shared<WindAlertSettingsViewController>(
        WindAlertSettingsViewController::Environment{&manager, {}, session});
    plain->setWindAlertSettings(alertAt("7"));
    plain->loadViewIfNeeded();
    // The worker and the sink are registered process-wide, and the sink refers to a local vector,
    // so both must be gone before the test returns.
    KLVEventLogger::logger()->analyticsManager()->removeWorker(recorder);
    KLVEventLoggerNew::setEventSink(nullptr);
    EXPECT_EQ(recorder->names, std::vector<std::string>{"screen_wind_alert"});
    EXPECT_EQ(newer, std::vector<std::string>{"screen_wind_alert"});
}

}  // namespace
}  // namespace kelvra

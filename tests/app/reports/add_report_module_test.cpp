// The add-report module: prefilling from the forecast step nearest to now, loading the forecast
// when opened without one, the kite row, sending (success, failure and retry), the photo and its
// date, and the form's layout over the map.

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_user.h"
#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/forecast/date_utils.h"
#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_map_data.h"
#include "app/forecast/kite_sail_size.h"
#include "app/forecast/units.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/form/klv_form_ddm.h"
#include "app/map/klv_simple_map_view_controller.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/styles/app_theme.h"
#include "app/styles/slider_cell_style.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/responder.h"
#include "platform/ui/system_facilities.h"
#include "platform/ui/text_view.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "report_service_stub.h"
#include "temp_dir.h"
#include "ui/settle_frames.h"
#include "ui/shown_texts.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// The virtual clock starts here, and forecast steps are placed relative to it. It is 14 November
// 2023, 22:13:20 UTC, which is 23:13:20 in Madrid.
constexpr double kNow = 1'700'000'000;

// Stands in for the forecast loader: it records the query and leaves the answer open, so a test
// decides when it comes and whether it succeeds.
class ScriptedForecasts final : public KLVForecastQueryExecutorI {
public:
    std::vector<std::shared_ptr<const KLVForecastByCoordinateQuery>> queries;
    KLVForecastPromise pending;
    KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) override {
        // A query of another type is stored as null, so tests that read its fields rely on the
        // screen asking by coordinate.
        queries.push_back(std::dynamic_pointer_cast<const KLVForecastByCoordinateQuery>(query));
        // A new promise replaces the previous one at each query, so a test can answer just the
        // latest; the copy kept here and the one returned share their outcome.
        pending = KLVForecastPromise();
        return pending;
    }
};

// Holds an upload open until the test calls one of its blocks. A second upload overwrites both
// blocks, while the reports pile up in order.
class ScriptedUploads final : public KLVReportServiceStub {
public:
    std::vector<KLVWeatherReportPtr> uploads;
    ReportBlock success;
    ErrorBlock failure;
    void uploadReport(const KLVWeatherReportPtr& report, ReportBlock ok, ErrorBlock fail) override {
        uploads.push_back(report);
        success = std::move(ok);
        failure = std::move(fail);
    }
};

// Hands over the next picture at once, with its metadata.
class ScriptedPicker final : public KLVImagePickerRouterInput {
public:
    std::optional<Image> image;
    std::optional<nlohmann::json> metadata;
    std::vector<std::optional<std::string>> keys;
    void presentPhotoSelectorWithDeleteAction(bool, const std::optional<std::string>& key,
                                              SelectImageBlock completion) override {
        keys.push_back(key);
        // The completion runs before this function returns, so image and metadata must be set
        // before the photo button is pressed.
        completion(image, metadata);
    }
};

// A forecast of model 1 with steps every 3 h around kNow; `speed` and `gust` at the step nearest now.
GFSDataStoragePtr forecastAt(double speed, double gust, double direction = 90) {
    std::vector<GFSDataItemPtr> items;
    for (double at : {kNow - 10'800, kNow + 1'000, kNow + 10'800}) {
        // The two outer steps carry a wind of 1 and no gust, so a form filled from the wrong step
        // shows up in the values. They lie 10,800 s away from now, the middle one 1,000 s.
        const bool nearest = at == kNow + 1'000;
        items.push_back(std::make_shared<GFSDataItem>(
            Date(at), std::vector<KLVForecastParameter>{
                          {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, nearest ? speed : 1.0},
                          {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindGust, nearest ? gust : 0.0},
                          {KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindDirection, direction}}));
    }
    return std::make_shared<GFSDataStorage>(Date(kNow - 20'000), std::move(items));
}

KLVSpotViewModel tarifa() {
    KLVSpotViewModel spot;
    spot.ID = "12";
    spot.name = "Tarifa";
    spot.lat = 36.01;
    spot.lon = -5.6;
    // The zone matters for loading: the day limits of the forecast query are taken in the spot's
    // zone.
    spot.timeZoneName = "Europe/Madrid";
    return spot;
}

// Builds the real add-report screen around scripted services. A test calls make, then show when it
// needs rows and layout, and works through row, press and the scripted objects. Both can be called
// again in one test for a fresh screen; the services, the session and their recorded lists carry
// over.
class AddReportModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto manager = std::make_shared<KLVAuthenticationManager>();
        user->setChatName("Ana");
        // Activity 2 is the one that brings the kite row; a test without it changes the list
        // before calling make.
        user->activities() = {1, 2};
        manager->setUser(user);
        session->setAuthManager(manager);
        worker = std::make_shared<KLVEventNameLines>(events);
        KLVEventLogger::logger()->analyticsManager()->addWorker(worker);
        (void)KLVEventLoggerNew::logger();
        // The sink holds the shared list itself and not the fixture. Its lines start with
        // "backend", which tells them apart from the "product" lines of the worker.
        auto sink = events;
        KLVEventLoggerNew::setEventSink([sink](const std::string& name, Date, const nlohmann::json&) {
            sink->push_back("backend " + name);
        });
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
    }
    void TearDown() override {
        // The worker, the sink and the log sit in program-wide objects, so each is taken out again
        // or it would go on recording into later tests.
        KLVEventLogger::logger()->analyticsManager()->removeWorker(worker);
        KLVEventLoggerNew::setEventSink(nullptr);
        KlvLog::setDefault(nullptr);
    }

    // Assembles the module, replaces its outside connections and configures it. With a forecast
    // given, the interactor's report is prefilled when this returns, even if the screen is never
    // shown.
    void make(GFSDataStoragePtr forecast) {
        screen = KLVAddReportAssembly().viewAddReport(uploads, forecasts);
        // The casts are unchecked: they hold as long as the assembly builds exactly these
        // presenter and interactor classes.
        presenter = std::static_pointer_cast<KLVAddReportPresenter>(screen->output);
        interactor = std::static_pointer_cast<KLVAddReportInteractor>(presenter->interactor);
        interactor->userSession = session;
        // Keeps shared pictures in memory; without a writer the interactor would save them as
        // files.
        interactor->photoAlbumWriter = [this](const Image& image) { saved.push_back(image); };
        presenter->session = session;
        presenter->popupRouter = popups;
        presenter->imagePickerRouter = picker;
        // This comes last because the prefill already reads the session, for instance the rider's
        // weight for the kite size.
        screen->moduleInput()->configureWithGFSData(forecast, tarifa());
    }
    // The size is a parameter because the layout depends on it: at the default height the form is
    // shorter than the screen, at 300 it is taller.
    void show(Size size = Size(375, 812)) {
        window = std::make_shared<Window>(Rect(0, 0, size.width, size.height));
        navigation = YQNavigationController::create(screen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        settle();
    }
    // Needed after a change whose effect reaches the form later, such as a press, an answered
    // promise or a new unit; checks made before it would see the old rows.
    void settle() { testing::settleFrames(*window, clock, 30); }
    template <class T = KLVBaseViewModel>
    std::shared_ptr<T> row(const std::string& id) const {
        // Searches the rows as they are now. The form can be rebuilt, so look a row up again after
        // a change instead of keeping the pointer. A missing row and a row of another type both
        // give null.
        for (const auto& vm : *screen->viewModels()) {
            if (vm->identifier() == id) return std::dynamic_pointer_cast<T>(vm);
        }
        return nullptr;
    }
    void press(const std::string& action, const std::string& id) {
        // The action goes straight onto the form's bus, with no touch and no hit testing, so the
        // row need not be visible.
        screen->ddm()->actionBus()->sendActionType(action, id, nullptr);
        settle();
    }
    void send() { press(KLVFormActionEnum::buttonDidPress(), KLVAddReportViewModelSendButtonID); }
    void pickPhoto() {
        press(KLVFormActionEnum::buttonDidPress(), KLVAddReportViewModelAddPhotoButtonID);
        // The thumbnail is not ready when the press returns, so the run loop is driven until the
        // presenter has one. The result is not checked here: a time-out shows in the caller's
        // expectations.
        RunLoop::runUntil([this] { return presenter->thumnail().has_value(); }, 10);
        settle();
    }
    KLVWeatherReportPtr storedReport() {
        // A copy is changed so that the report recorded as sent stays as it was. At least one
        // upload must have been made.
        auto stored = uploads->uploads.back()->mutableCopy();
        stored->reportID = "9001";
        return stored;
    }

    // Members are built in this order and destroyed in reverse: the clock stands before everything
    // that may ask for the time, the folder before the defaults file in it, and the defaults
    // before the session that uses them.
    testing::ScopedVirtualClock clock{kNow};
    testing::TempDir dir;
    UserDefaults defaults{dir / "user_defaults.json"};
    std::shared_ptr<YQSession> session = std::make_shared<YQSession>(defaults);
    std::shared_ptr<KLVUser> user = std::make_shared<KLVUser>();
    std::shared_ptr<ScriptedForecasts> forecasts = std::make_shared<ScriptedForecasts>();
    std::shared_ptr<ScriptedUploads> uploads = std::make_shared<ScriptedUploads>();
    std::shared_ptr<RecordingPopups> popups = std::make_shared<RecordingPopups>();
    std::shared_ptr<ScriptedPicker> picker = std::make_shared<ScriptedPicker>();
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
    std::shared_ptr<std::vector<std::string>> events = std::make_shared<std::vector<std::string>>();
    std::shared_ptr<KLVEventNameLines> worker;
    std::vector<Image> saved;
    std::shared_ptr<KLVAddReportViewController> screen;
    std::shared_ptr<KLVAddReportPresenter> presenter;
    std::shared_ptr<KLVAddReportInteractor> interactor;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> navigation;
};

TEST_F(AddReportModuleTest, PrefillsFromTheNearestForecastStep) {
    struct Case {
        double speed, gust;
        float windSpeed;
        std::uint64_t windGust;
    };
    // Wind is rounded to whole m/s: 7.5 gives 8 and 7.4 gives 7. The gust is judged against the
    // unrounded wind: 11.25 / 7.5 = 1.5 is gusty, 15 / 7.5 = 2 very gusty and 11.2 / 7.5, about
    // 1.49, steady. Against the rounded 8, 11.25 would be just 1.41 times the wind. No wind at all
    // counts as steady.
    for (const Case& c : {Case{7.5, 11.25, 8, KLVWeatherReportWindGustGusty},
                          Case{7.5, 15, 8, KLVWeatherReportWindGustVeryGusty},
                          Case{7.5, 11.2, 8, KLVWeatherReportWindGustSteady},
                          Case{7.4, 0, 7, KLVWeatherReportWindGustSteady},
                          Case{0, 0, 0, KLVWeatherReportWindGustSteady}}) {
        SCOPED_TRACE(c.gust);
        make(forecastAt(c.speed, c.gust));
        const auto report = interactor->report();
        EXPECT_EQ(interactor->nearGfsItem()->date(), Date(kNow + 1'000));
        EXPECT_FLOAT_EQ(report->windSpeed, c.windSpeed);
        EXPECT_EQ(report->windGust, c.windGust);
        EXPECT_EQ(report->windDirectionTo, 90);
        EXPECT_EQ(report->spotID, "12");
        EXPECT_EQ(report->user->firstName, "Ana");
        EXPECT_TRUE(report->showKiteSizeSlider);
        // The size follows from the rounded wind that the form shows, not from the forecast's own
        // figure.
        EXPECT_EQ(report->kiteSize, static_cast<std::uint64_t>(GFSDataKiteSizeHelper::kiteSizeForWindSpeedMS(
                                        c.windSpeed, session->riderWeight())));
        EXPECT_FALSE(report->forecastItems.empty());
        EXPECT_TRUE(forecasts->queries.empty()) << "a given forecast is not loaded again";
    }
    // On equal distance the earlier step stays.
    std::vector<GFSDataItemPtr> tie{std::make_shared<GFSDataItem>(Date(kNow - 60), std::vector<KLVForecastParameter>{}),
                                    std::make_shared<GFSDataItem>(Date(kNow + 60), std::vector<KLVForecastParameter>{})};
    EXPECT_EQ(KLVAddReportInteractor::p_findNeabryGFSItem(GFSDataStorage(std::nullopt, tie), Date(kNow)), tie[0]);
    // A forecast without steps gives no item.
    EXPECT_FALSE(KLVAddReportInteractor::p_findNeabryGFSItem(GFSDataStorage(std::nullopt, {}), Date(kNow)));
}

// The kite helper answers wind too strong or too weak for any kite with codes (100, 0): the form
// suggests no size then, and the slider never holds one it cannot show.
TEST_F(AddReportModuleTest, TheKiteSuggestionIsASizeOrNone) {
    // The expected sizes below hold for this weight, as the suggestion depends on rider and wind
    // together.
    session->setRiderWeight(70);
    struct Case {
        double speed;
        std::uint64_t kiteSize;
        std::string valueText;
    };
    for (const Case& c : {Case{19, 0, "0 "},  // too strong: the helper's code 100
                          Case{3, 0, "0 "},   // too weak: the helper's code 0
                          Case{8, 11, "11 "}}) {
        SCOPED_TRACE(c.speed);
        make(forecastAt(c.speed, 0));
        show();
        EXPECT_EQ(interactor->report()->kiteSize, c.kiteSize);
        const auto kite = row<KLVSliderViewModel>(KLVAddReportViewModelKiteSizeSliderID);
        ASSERT_TRUE(kite);
        // The helper's raw code 100 must not get into the slider: both codes end up as a value
        // within its limits that reads as 0.
        EXPECT_GE(kite->value, kite->minValue);
        EXPECT_LE(kite->value, kite->maxValue);
        EXPECT_EQ(kite->valueToString(kite->value), c.valueText);
        send();
        ASSERT_FALSE(uploads->uploads.empty());
        // The uploads stub is shared by all rounds of the loop, so the last entry is the one this
        // round sent.
        EXPECT_EQ(uploads->uploads.back()->kiteSize, c.kiteSize) << "sent with the slider untouched";
    }
}

TEST_F(AddReportModuleTest, WithoutForecastItLoadsOneAndFillsTheFormUnlessTheWindSliderMoved) {
    make(nullptr);
    show();
    EXPECT_EQ(interactor->report()->windSpeed, 0);
    EXPECT_EQ(interactor->report()->windGust, KLVWeatherReportWindGustSteady);
    // Opening without a forecast asks exactly once, and until the answer comes the report stands
    // at no wind and steady gusts.
    ASSERT_EQ(forecasts->queries.size(), 1u);
    const auto& query = *forecasts->queries[0];
    EXPECT_EQ(query.step, 10'800u);
    EXPECT_EQ(query.models, std::vector<std::uint64_t>{1});
    EXPECT_EQ(query.spotId, "12");
    // The day is the spot's own: in Madrid it begins an hour before the UTC day at this date.
    const Calendar madrid(*tarifa().timeZone());
    // The range starts three days before today and ends five days after it, as 259,200 s = 3 x
    // 86,400 and 432,000 s = 5 x 86,400. With the clock at 14 November in Madrid it runs from the
    // start of the 11th to the end of the 19th.
    EXPECT_EQ(query.fromDate, klv_dayStartInCalendar(Date(kNow), madrid) - 259'200);
    EXPECT_EQ(query.toDate, klv_dayEndInCalendar(Date(kNow), madrid) + 432'000);

    forecasts->pending.fulfill(std::make_shared<KLVForecastByCoordinateResponse>(forecastAt(7.5, 11.25), nullptr));
    settle();
    // The slider works in the session's wind unit while the report stays in m/s, so the rounded 8
    // m/s is converted before comparing.
    EXPECT_FLOAT_EQ(row<KLVSliderViewModel>(KLVAddReportViewModelWindSliderID)->value, session->windSpeedFromWindSpeedMS(8));
    EXPECT_EQ(row<KLVSegmentViewModel>(KLVAddReportViewModelGustSelectorID)->selectedItemIDs,
              std::set<std::string>{"2"});

    // Moved first: the answer is dropped.
    make(nullptr);
    show();
    // The action is sent without changing the value. The wind is therefore still 0, and any other
    // figure below would have to come from the forecast.
    press(KLVFormActionEnum::sliderChangedValue(), KLVAddReportViewModelWindSliderID);
    // The promise now belongs to the second screen, whose query replaced the first one's.
    forecasts->pending.fulfill(std::make_shared<KLVForecastByCoordinateResponse>(forecastAt(7.5, 11.25), nullptr));
    settle();
    EXPECT_EQ(interactor->report()->windSpeed, 0);
    // The dropped forecast is not even kept, so nothing later can prefill from it.
    EXPECT_FALSE(interactor->gfsData());

    // A failure: one error line, the form keeps its zeros.
    make(nullptr);
    show();
    forecasts->pending.reject(Error::make("test", 1, "offline"));
    settle();
    // Debug lines of screens made earlier (a drawer let go late) may come after it.
    std::vector<std::string> errors;
    // Only error lines are collected, which makes the last one the failure of this load whatever
    // debug lines surround it.
    for (const auto& line : log->records())
        if (line.level == KlgLogLevel::error) errors.push_back(line.message);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "Add report forecast loading error: offline");
    EXPECT_EQ(interactor->report()->windSpeed, 0);
}

TEST_F(AddReportModuleTest, ALateForecastKeepsThePickedPhotoAndTheText) {
    make(nullptr);
    show();
    picker->image = Image::withColor(Color(0, 1, 0, 1), Size(900, 600));
    pickPhoto();
    ASSERT_TRUE(row(KLVAddReportViewModelAddPhotoViewID));
    // The text is put into the row without sending any action. The form must take it over from the
    // row itself when the forecast arrives, or the rebuild would lose it.
    row<KLVTextViewViewModel>(KLVAddReportViewModelTextID)->text = "Strong shorebreak";

    forecasts->pending.fulfill(std::make_shared<KLVForecastByCoordinateResponse>(forecastAt(7.5, 15), nullptr));
    settle();
    const auto report = interactor->report();
    EXPECT_FLOAT_EQ(report->windSpeed, 8);
    // Wind and gust come from the late forecast, 15 / 7.5 = 2 being very gusty, while the photo
    // and the text come from what the user had entered.
    EXPECT_EQ(report->windGust, KLVWeatherReportWindGustVeryGusty);
    EXPECT_EQ(report->reportDesc, "Strong shorebreak");
    ASSERT_TRUE(report->image);
    // The report has to keep the full picture that was picked, not the thumbnail made for the row.
    EXPECT_TRUE(report->image->isSameImage(*picker->image)) << "the photo shown is the photo sent";
    EXPECT_EQ(row<KLVTextViewViewModel>(KLVAddReportViewModelTextID)->text, "Strong shorebreak");
}

TEST_F(AddReportModuleTest, ThePhotoRowShowsAThumbnailAndTheCameraDate) {
    make(forecastAt(5, 0));
    show();
    picker->image = Image::withColor(Color(0, 1, 0, 1), Size(900, 600));
    // The camera writes its date with colons between year, month and day, and it sits inside the
    // "{TIFF}" group of the metadata.
    picker->metadata = nlohmann::json{{"{TIFF}", {{"DateTime", "2019:12:30 10:00:00"}}}};
    pickPhoto();
    EXPECT_EQ(picker->keys.back(), std::string(KLVImagePickerRouter::kOriginalImageKey));
    ASSERT_TRUE(presenter->thumnail());
    // The longer side is limited to 300, so the 900 x 600 picture may be 300 x 200 at the most.
    EXPECT_LE(std::max(presenter->thumnail()->size().width, presenter->thumnail()->size().height), 300);
    ASSERT_TRUE(presenter->imageDate());
    const auto day = Calendar().components(*presenter->imageDate());
    // 30 December 2019 is a Monday in the first ISO week of 2020, so a date pattern with the
    // week-based year would read 2020 here.
    EXPECT_EQ(day.year, 2019);  // the calendar year, not the week-based 2020
    EXPECT_EQ(day.month, 12);
    EXPECT_EQ(day.day, 30);
    // The hour comes back as 10 only if the text was read in the same time zone that this calendar
    // uses.
    EXPECT_EQ(day.hour, 10);
    EXPECT_TRUE(interactor->report()->image);

    // A library photo (no metadata, or an unreadable date) keeps the camera date.
    for (auto metadata : {std::optional<nlohmann::json>(), std::optional<nlohmann::json>(nlohmann::json{
                                                               {"{TIFF}", {{"DateTime", "yesterday"}}}})}) {
        // The preview's action takes the photo out of the report and brings the add button back,
        // so each round picks its photo afresh.
        press(KLVFormActionEnum::photoPreviewActionDidPress(), KLVAddReportViewModelAddPhotoViewID);
        EXPECT_FALSE(interactor->report()->image);
        EXPECT_TRUE(row(KLVAddReportViewModelAddPhotoButtonID));
        picker->metadata = metadata;
        pickPhoto();
        // The date of the first pick survives both the removal and a new photo whose metadata
        // gives no readable date.
        EXPECT_EQ(Calendar().components(*presenter->imageDate()).day, 30);
    }
}

TEST_F(AddReportModuleTest, SendingUntouchedUploadsThePrefilledReportAndShowsIt) {
    // The manager holds this same user object, so the change is seen as long as it is made before
    // the form is built.
    user->activities() = {1};
    make(forecastAt(7.5, 11.25));
    show();
    EXPECT_FALSE(row(KLVAddReportViewModelKiteSizeSliderID)) << "no kite row without sport 2";
    // Time moves on between opening and sending, so the creation date below can match the moment
    // of sending but not the moment of opening.
    clock.advance(120);
    // The time is taken before send, because send runs frames on the same clock afterwards.
    const Date sendTime = Date::now();
    send();
    ASSERT_EQ(uploads->uploads.size(), 1u);
    const auto sent = uploads->uploads[0];
    EXPECT_FLOAT_EQ(sent->windSpeed, 8);
    EXPECT_EQ(sent->windGust, KLVWeatherReportWindGustGusty);
    // Without the kite row no size is suggested and the report goes out with 0, although it has
    // wind.
    EXPECT_EQ(sent->kiteSize, 0u);
    EXPECT_EQ(sent->createdDate, sendTime);
    // The server has not answered yet, so the throbber is up and nothing has hidden it.
    EXPECT_EQ(popups->lines, std::vector<std::string>{"throbber"});

    // Plays the server's answer: the report comes back with an id, and it replaces the one held by
    // the interactor.
    uploads->success(storedReport());
    settle();
    EXPECT_EQ(interactor->report()->reportID, "9001");
    EXPECT_EQ(popups->lines, (std::vector<std::string>{"throbber", "hide"}));
    // One event goes both ways, to the analytics worker and to the backend's event sink.
    EXPECT_NE(std::find(events->begin(), events->end(), "product report_sent"), events->end());
    EXPECT_NE(std::find(events->begin(), events->end(), "backend report_sent"), events->end());
    // The sent report is pushed on top of the form, which stays below it in the stack.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto shown = std::dynamic_pointer_cast<KLVViewReportViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->forcedCloseButton());
    EXPECT_TRUE(shown->moduleInput()->sharingEnabled());

    // Sharing there saves the picture first.
    shown->moduleInput()->onShare()(Image::withColor(Color(1, 0, 0, 1), Size(10, 10)));
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(AddReportModuleTest, AFailedUploadShowsTheErrorAndKeepsEverythingForARetry) {
    make(forecastAt(6, 0));
    show();
    row<KLVTextViewViewModel>(KLVAddReportViewModelTextID)->text = "Flat";
    send();
    uploads->failure(Error::make("net", 3, "The upload failed"));
    settle();
    // The throbber goes before the alert comes, so the two are not on screen together.
    EXPECT_EQ(popups->lines, (std::vector<std::string>{"throbber", "hide", "alert The upload failed"}));
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    // The form stays open with its text, and the stack still holds a single screen.
    EXPECT_EQ(row<KLVTextViewViewModel>(KLVAddReportViewModelTextID)->text, "Flat");

    send();
    // A failed attempt must leave the send button working: the second press makes a new upload
    // with the same wind and text.
    ASSERT_EQ(uploads->uploads.size(), 2u);
    EXPECT_EQ(uploads->uploads[1]->reportDesc, "Flat");
    EXPECT_EQ(uploads->uploads[1]->windSpeed, uploads->uploads[0]->windSpeed);
}

TEST_F(AddReportModuleTest, AnUnreadableUploadReplyShowsTheUserTextNotTheReadersWords) {
    make(forecastAt(6, 0));
    show();
    send();
    // The cut-off JSON makes parseJson fail with an error of its own, which is passed on as the
    // upload's failure. The alert has to show the localized text in its place.
    uploads->failure(parseJson("{\"report\": ").error());
    settle();
    EXPECT_EQ(popups->lines.back(), "alert " + localizedString("cant_parse_server_response"));
}

// The background map shows the wind frame generated with the program (map_data_sample.bin).
TEST_F(AddReportModuleTest, TheMapShowsTheBuiltWindFrame) {
    make(forecastAt(6, 0));
    show();
    const auto map = screen->mapVC();
    ASSERT_TRUE(map);
    // The frame arrives after the map has been made, so the run loop is driven until it is there.
    ASSERT_TRUE(RunLoop::runUntil([&] { return map->mapData() != nullptr; }, 10));
    const auto& frame = map->mapData();
    EXPECT_EQ(frame->layer(), KLVMapForecastLayerWind);
    EXPECT_EQ(frame->width(), 720u);
    EXPECT_EQ(frame->height(), 361u);
    EXPECT_GT(frame->speedMax(), 0);
    // The length of the vector is tested because one of its two parts may well be 0 or negative in
    // a real wind.
    const auto wind = frame->uvForCoordinate({tarifa().lat, tarifa().lon});
    EXPECT_GT(std::hypot(wind.u, wind.v), 0) << "a wind field over the spot";
}

TEST_F(AddReportModuleTest, TheFormSitsAtTheBottomAndTheMapFollowsItsScroll) {
    make(forecastAt(6, 0));
    show();
    const auto list = screen->collectionView();
    ASSERT_TRUE(list);
    const double top = screen->cachedTopSpace();
    EXPECT_GT(top, 1);
    // The spacer row gets its height from its bottom inset, which must equal the cached value that
    // the map's layout is compared with below.
    EXPECT_EQ(row<KLVLineViewModel>(KLVAddReportViewModelTopSpaceID)->style->contentInsets.bottom, top);
    // The spacer takes up what the rows leave free: list height minus the height of the other
    // rows. The content is then as high as the list, give or take a point for rounding.
    EXPECT_NEAR(list->collectionViewLayout().collectionViewContentSize().height, list->bounds().size.height, 1.0)
        << "a short form ends at the bottom edge";
    const auto map = screen->mapVC();
    ASSERT_TRUE(map) << "made after the first fade-in";
    // The position among the subviews decides what covers what: the map belongs near the back,
    // behind the form.
    EXPECT_EQ(screen->view()->subviews().at(1), map->view());
    // The map reaches below the top of the form, so no gap opens between the two.
    EXPECT_GT(screen->cachedMapHeight(), top);

    // Rows set again at the same size: the spacer keeps its height and the map stays.
    picker->image = Image::withColor(Color(0, 1, 0, 1), Size(900, 600));
    pickPhoto();
    // Picking a photo sets the rows again. If the spacer were worked out anew the form would
    // shift, and a new map would have to load its frame again.
    EXPECT_EQ(screen->cachedTopSpace(), top);
    EXPECT_EQ(row<KLVLineViewModel>(KLVAddReportViewModelTopSpaceID)->style->contentInsets.bottom, top);
    EXPECT_EQ(screen->mapVC(), map);

    list->setContentOffset(Point(0, 40));
    settle();
    // The map moves up with the form, point for point: 40 scrolled gives a y of -40.
    EXPECT_NEAR(map->view()->frame().origin.y, -40, 0.5);
    list->setContentOffset(Point(0, -60));
    // The layout is called directly, with no frames run in between, so the map is placed for the
    // offset of -60 itself. Pulled down past its top, the list does not take the map along; y
    // stays at 0.
    screen->p_layoutMap();
    EXPECT_EQ(map->view()->frame().origin.y, 0);

    // A screen lower than the form: a 1-point spacer and a scrolling list.
    make(forecastAt(6, 0));
    // With 300 points of height the rows alone are higher than the list. List height minus rows
    // would be negative, so the spacer stops at 1.
    show(Size(375, 300));
    EXPECT_EQ(screen->cachedTopSpace(), 1);
    EXPECT_GT(screen->collectionView()->collectionViewLayout().collectionViewContentSize().height,
              screen->collectionView()->bounds().size.height);
}

// Over the darkened map the bar's title and buttons are white in both colour themes; once the form
// moves up under the bar (as the keyboard pushes it), the bar is solid, so no row shows behind the
// title and the close button. Below the map the kite size takes the theme's text colour.
TEST_F(AddReportModuleTest, TheBarStaysReadableOverTheMapInBothThemes) {
    struct ThemeScope {
        explicit ThemeScope(bool light) { KLVAppTheme::setLightColorThemeEnabled(light); }
        // The theme is a program-wide setting. Resetting it in a destructor also covers an ASSERT
        // that leaves the test in the middle of a round.
        ~ThemeScope() { KLVAppTheme::setLightColorThemeEnabled(false); }
    };
    const Color white = Color::whiteColor();
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light theme" : "dark theme");
        // The theme is set before the screen is built, so that styles and colours are taken from
        // it.
        ThemeScope theme(light);
        make(forecastAt(6, 0));
        show();
        ASSERT_TRUE(screen->mapVC());
        auto& bar = navigation->navigationBar();
        EXPECT_EQ(bar.tintColor(), white);
        EXPECT_EQ(screen->titleColor(), white);
        // Reads one corner pixel of the bar's background picture. No picture or no pixel counts as
        // alpha 0, a bar one can see through.
        auto backdropAlpha = [&] {
            const auto image = bar.backgroundImage();
            const auto pixel = image ? image->pixelColor(0, 0) : std::nullopt;
            return pixel ? pixel->alpha : 0.0;
        };
        EXPECT_EQ(backdropAlpha(), 0) << "the map shows through the bar at rest";
        const auto list = screen->collectionView();
        // Moving the list by 40 from where it rests brings the form under the bar, which is when
        // the bar must turn solid.
        list->setContentOffset(Point(0, list->contentOffset().y + 40));
        settle();
        EXPECT_EQ(backdropAlpha(), 1) << "rows under the bar are hidden";

        // The style is asked for inside the theme's scope, as its text colour depends on the theme
        // in force.
        const auto kite = KLVSliderCellStyle::reportsKiteSizeSliderSize();
        EXPECT_EQ(kite->valueAttributes->foregroundColor, light ? *KLVAppTheme::colorTheme()->mainTintColor : white);
    }
}

// The comment box as a user reaches it: tapped, typed into, and the form sent with one tap.
TEST_F(AddReportModuleTest, TheCommentAndSendStayAboveTheKeyboardAndOneTapSends) {
    make(forecastAt(6, 0));
    show();
    // The cell type is passed as an empty type_identity value, because naming the template
    // argument of a lambda at the call would be clumsy. The first visible cell of that type is
    // returned, or null.
    auto cellOf = [this]<class Cell>(std::type_identity<Cell>) -> std::shared_ptr<Cell> {
        for (const auto& cell : screen->collectionView()->visibleCells()) {
            if (auto found = std::dynamic_pointer_cast<Cell>(cell)) return found;
        }
        return nullptr;
    };
    auto textCell = cellOf(std::type_identity<KLVTextViewCell>{});
    ASSERT_TRUE(textCell);
    std::shared_ptr<KLVButtonCell> sendCell;
    // The type alone does not settle which button this is, so the row's id picks out the send
    // button.
    for (const auto& cell : screen->collectionView()->visibleCells()) {
        auto button = std::dynamic_pointer_cast<KLVButtonCell>(cell);
        if (button && button->viewModel()->identifier() == KLVAddReportViewModelSendButtonID) sendCell = button;
    }
    ASSERT_TRUE(sendCell);
    // Converting to a null view gives window coordinates, so the boxes, the bar and the keyboard
    // can be compared directly.
    auto inWindow = [](const View& view) { return view.convertRectToView(view.bounds(), nullptr); };
    // A touch through the window, unlike press: it lands on whatever lies at that point, so a view
    // covered by the keyboard or the bar would not get it. The clock moves on by 0.05 between down
    // and up.
    auto tapOn = [&](const View& view) {
        const Point at = inWindow(view).center();
        window->handlePointer(PointerPhase::Down, at);
        clock.advance(0.05);
        window->handlePointer(PointerPhase::Up, at);
        settle();
    };
    // Kept from before the keyboard appears, to check later that the bar itself has not been
    // pushed along with the form.
    const Rect bar = navigation->navigationBar().frame();

    tapOn(*textCell->textView());
    ASSERT_TRUE(textCell->textView()->isFirstResponder()) << "the first tap on the box starts typing";
    ASSERT_TRUE(Keyboard::shared().isVisible());
    // The keyboard's top edge is the lower limit for the text box and the send button; the bar's
    // bottom edge is the upper limit for the box.
    const double keyboardTop = Keyboard::shared().frame().minY();
    EXPECT_LE(inWindow(*textCell->textView()).maxY(), keyboardTop);
    EXPECT_GE(inWindow(*textCell->textView()).minY(), bar.maxY());
    EXPECT_LE(inWindow(*sendCell->button()).maxY(), keyboardTop) << "SEND stays in view with the box";
    EXPECT_EQ(navigation->navigationBar().frame(), bar);

    sendKeyPress(*window, KeyPress::characters("Gusty"));
    sendKeyPress(*window, KeyPress::press(Key::Return));
    settle();
    // Just the first five characters are compared, since the Return key may leave a line break
    // after them.
    EXPECT_EQ(row<KLVTextViewViewModel>(KLVAddReportViewModelTextID)->text.value_or("").substr(0, 5), "Gusty");
    EXPECT_LE(inWindow(*textCell->textView()).maxY(), keyboardTop) << "no jump after return";
    EXPECT_GE(inWindow(*textCell->textView()).minY(), bar.maxY());
    EXPECT_EQ(navigation->navigationBar().frame(), bar);

    // The list scrolls while the keyboard is up.
    const auto list = screen->collectionView();
    const double offset = list->contentOffset().y;
    list->setContentOffset(Point(0, offset - 30));
    settle();
    // The offset must stay where it was put: the code that keeps the text box in view may not pull
    // the list back while the user scrolls.
    EXPECT_EQ(list->contentOffset().y, offset - 30);
    EXPECT_TRUE(Keyboard::shared().isVisible());
    // Puts the list back, so that the send button is again in the place checked above when it is
    // tapped.
    list->setContentOffset(Point(0, offset));
    settle();

    // The keyboard is still up here. The same tap must both put it away and send, not be used up
    // by closing the keyboard.
    tapOn(*sendCell->button());
    EXPECT_EQ(uploads->uploads.size(), 1u) << "one tap sends";
    EXPECT_FALSE(Keyboard::shared().isVisible());
    EXPECT_EQ(uploads->uploads.back()->reportDesc.value_or("").substr(0, 5), "Gusty");
}

// Without a writer of its own the interactor saves the shared picture where the share sheet's
// "Save Image" does, as a new file each time.
TEST(AddReportPhotoAlbumTest, TheSharedPictureGoesToThePicturesFolder) {
    testing::TempDir pictures;
    // The folder is a static setting, and the temporary one disappears with this test, so the
    // setting is changed again at the end.
    ActivityViewController::setSaveFolder(pictures.path().string());
    // Built by hand and without the fixture, so no writer is set and the saving goes to files.
    KLVAddReportInteractor interactor;
    interactor.saveToCameraRollWeatherReport(std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(pictures.path())) << "no picture, no file";
    interactor.saveToCameraRollWeatherReport(Image::withColor(Color(1, 0, 0, 1), Size(10, 10)));
    // The second picture must not overwrite the first, even when both are saved within a moment;
    // hence the count of two below.
    interactor.saveToCameraRollWeatherReport(Image::withColor(Color(0, 1, 0, 1), Size(10, 10)));
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(pictures.path())) {
        EXPECT_EQ(entry.path().extension(), ".png");
        ++files;
    }
    EXPECT_EQ(files, 2u);
    EXPECT_EQ(std::filesystem::path(ActivityViewController::lastSavedPath()).parent_path(), pictures.path());
    ActivityViewController::setSaveFolder("");
}

// A change of units rebuilds the open form: the wind slider shows the wind it held in the new unit,
// also after the user moved it, and the report keeps that wind in metres per second.
TEST_F(AddReportModuleTest, AChangeOfUnitsRewritesTheOpenFormKeepingTheWindSet) {
    // Set before the form is built, so that the 10 written to the slider below means 10 m/s.
    session->setWindSpeedUnit(KLVWindSpeedUnitMS);
    make(forecastAt(8, 0));
    show();
    // A function and not a stored pointer, because a change of units rebuilds the rows and the old
    // one would go on showing the old unit.
    const auto wind = [this] { return row<KLVSliderViewModel>(KLVAddReportViewModelWindSliderID); };
    ASSERT_TRUE(wind());
    // Written to the row without an action, so the rebuild has to read the wind from the slider
    // and convert it with the unit it was set in.
    wind()->value = 10;  // moved by the user, in m/s
    // Each round starts from the result of the one before: 10 m/s becomes about 19.44 knots, 36
    // km/h, 22.37 mph and then 10 m/s again. The tolerance of 0.01 leaves room for rounding, yet a
    // wrong source unit would be far outside it.
    for (const std::int32_t unit : {KLVWindSpeedUnitKnots, KLVWindSpeedUnitKMH, KLVWindSpeedUnitMPH, KLVWindSpeedUnitMS}) {
        SCOPED_TRACE(unit);
        session->setWindSpeedUnit(unit);
        settle();
        ASSERT_TRUE(wind());
        EXPECT_NEAR(wind()->value, session->windSpeedFromWindSpeedMS(10), 0.01);
        // The upper limit is converted along with the value; otherwise 36 km/h could run into a
        // limit meant for m/s.
        EXPECT_NEAR(wind()->maxValue, session->windSpeedFromWindSpeedMS(KLVAddReportViewModelsBuilder::kMaxWindSpeedMS), 0.01);
        EXPECT_EQ(wind()->unitsString, session->windSpeedUnitStringShort());
        // Checks the text drawn on the screen too, as a row could hold the new unit while its cell
        // still shows the old one.
        EXPECT_FALSE(testing::shownTextsWith(*screen->view(), session->windSpeedUnitStringShort()).empty());
        EXPECT_NEAR(interactor->report()->windSpeed, 10, 0.01);
    }
    send();
    ASSERT_EQ(uploads->uploads.size(), 1u);
    // After all the conversions the report still goes out in m/s with the wind the user chose.
    EXPECT_NEAR(uploads->uploads.back()->windSpeed, 10, 0.01);
}

}  // namespace
}  // namespace kelvra

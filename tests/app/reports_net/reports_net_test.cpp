// Weather reports against the development backend: the home map widget's add-report button opens
// the form, whose forecast request (3-hour steps, model 1, three days back and five ahead of the
// spot's day) fills it; sending stores the report and shows it, a failed upload keeps the form for
// a retry; the pager pages through a spot's 45 reports, exactly 20, or none.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_forecast_executors.h"
#include "app/forecast/date_utils.h"
#include "app/forecast/forecast_model.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/klv_form_ddm.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/klv_cube_reports_module.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/reports/model/klv_weather_report_api_service.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/widgets/weather_map/klv_weather_map_widget.h"
#include "devbackend/fixtures.h"
#include "devbackend_fixture.h"
#include "platform/foundation/calendar.h"
#include "platform/foundation/run_loop.h"
#include "platform/net/url_session.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "temp_dir.h"
#include "../reports/report_service_stub.h"

namespace kelvra {
namespace {

// The backend, and a home of the program's own for the forecast caches.
class ReportsNetEnvironment : public testing::DevBackendEnvironment {
public:
    void SetUp() override {
        home_ = std::make_unique<testing::TempDir>("kelvra-reports-net");
        ::setenv("KELVRA_HOME", home_->path().c_str(), 1);
        // Comes after the variable is set, so whatever the base class starts already finds the new
        // home.
        testing::DevBackendEnvironment::SetUp();
    }

private:
    // Held by the environment, not by SetUp, so the directory object lives on while the tests run.
    std::unique_ptr<testing::TempDir> home_;
};

// The variable exists only so that registration runs during static initialisation, before the
// tests start. GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ReportsNetEnvironment);

const devbackend::FixtureSpot& fixtureSpot(std::size_t index) {
    // Built on the first call and kept to the end of the program, so the spots are the same for
    // all tests here. An index past the last spot throws from at().
    static const devbackend::Fixtures fixtures(1);
    return fixtures.spots().at(index);
}

KLVSpotViewModel spotAt(std::size_t index) {
    const auto& fixture = fixtureSpot(index);
    KLVSpotViewModel spot;
    spot.ID = std::to_string(fixture.id);
    spot.name = fixture.name;
    spot.lat = fixture.lat;
    spot.lon = fixture.lon;
    // Fixed, because the forecast request counts its days in the spot's own time zone and the test
    // has to work out the same days.
    spot.timeZoneName = "Europe/Madrid";
    return spot;
}

// The JSON bodies of the backend's "forecastConstructor" requests, oldest first.
std::vector<nlohmann::json> forecastBodies() {
    std::vector<nlohmann::json> bodies;
    // Parsing is told not to throw: a body that is not JSON becomes a discarded value and still
    // counts as a request.
    for (const auto& request : testing::DevBackendEnvironment::backend().receivedRequests({}, "forecastConstructor"))
        bodies.push_back(nlohmann::json::parse(request.value("body", ""), nullptr, false));
    return bodies;
}

// The report service over the backend; `fault` goes with every request.
std::shared_ptr<KLVWeatherReportService> reportService(const std::string& fault = "") {
    auto configuration = net::URLSessionConfiguration::defaultConfiguration();
    // Set on the session configuration, which is how the fault gets into the requests of this
    // service and no others. An empty fault leaves the header out altogether.
    if (!fault.empty()) configuration.httpAdditionalHeaders.setValue(fault, "X-Devbackend-Fault");
    return std::make_shared<KLVWeatherReportService>(
        std::make_shared<KLVWeatherReportAPIService>(nullptr, KLVAPI::create(net::URLSession::create(configuration))));
}

KLVForecastExecutorRef forecastChain() {
    // This chain makes its own API object, so a fault given to the report service does not touch
    // the forecast requests.
    auto web = std::make_shared<KLVForecastWebQueryExecutor>(nullptr, KLVAPI::create(), KLVAPI::kelvraBaseURLString());
    return std::make_shared<KLVForecastOnlineExecutor>(web, nullptr);
}

class ReportsNetTest : public ::testing::Test {
protected:
    void SetUp() override { openWindow(); }
    // A new window whose root is a new `host`.
    void openWindow() {
        // Replacing both members drops the previous window with whatever was presented in it,
        // which lets one test start over for each of its cases.
        window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        host = std::make_shared<ViewController>();
        window->setRootViewController(host);
        window->makeKeyAndVisible();
    }
    // Runs the program's loop until `done` holds (at most 20 s), laying the window out as it goes.
    bool waitFor(const std::function<bool()>& done) {
        // Gives false when the time runs out, so callers wrap it in ASSERT_TRUE to stop there and
        // not go on with a null screen.
        return RunLoop::runUntil(
            [&] {
                // Layout comes before the check, since rows and pages that are made during layout
                // would otherwise not be there to be found.
                window->layoutIfNeeded();
                return done();
            },
            20);
    }
    long count(const std::string& line) const { return capture.count(line); }

    KLVEventLinesCapture capture;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> host;
};

TEST_F(ReportsNetTest, HomeMapButtonOpensTheFormWhichLoadsTheSpotsForecast) {
    const auto spot = spotAt(0);
    // The backend is shared by the tests and remembers earlier requests, so the test waits for the
    // number to grow beyond this one.
    const auto before = forecastBodies().size();
    auto router = std::make_shared<KLVWeatherMapWidgetRouter>();
    router->transitionHandler = host;
    // Taken before the form opens; the expected range of days is worked out from it below.
    const Date opened = Date::now();
    router->presentAddReportVcForSpot(spot);
    ASSERT_TRUE(waitFor([&] { return host->presentedViewController() != nullptr; }));
    auto navigation = std::dynamic_pointer_cast<NavigationController>(host->presentedViewController());
    ASSERT_TRUE(navigation);
    auto screen = std::dynamic_pointer_cast<KLVAddReportViewController>(navigation->viewControllers().at(0));
    ASSERT_TRUE(screen);
    EXPECT_EQ(count("product add_report"), 1);
    EXPECT_EQ(count("backend add_report"), 1);

    ASSERT_TRUE(waitFor([&] { return forecastBodies().size() > before; }));
    const auto body = forecastBodies().back();
    EXPECT_EQ(body["period"], "3h");
    // A list even for a single model, holding the backend's name for it and not the enum number.
    EXPECT_EQ(body["models"], nlohmann::json::array({*KLVForecastModelBackendString(KLVForecastModelTypeGFS27)}));
    EXPECT_DOUBLE_EQ(body["lat"].get<double>(), spot.lat);
    const Calendar madrid(*spot.timeZone());
    // 259,200 seconds are three days and 432,000 are five, added to the bounds of the spot's day.
    // A form opened on 10 June at 14:00 in Madrid asks from 7 June 00:00 to the end of 15 June.
    EXPECT_EQ(body["from_ts"].get<double>(),
              (klv_dayStartInCalendar(opened, madrid) - 259'200).timeIntervalSince1970());
    EXPECT_EQ(body["to_ts"].get<double>(), (klv_dayEndInCalendar(opened, madrid) + 432'000).timeIntervalSince1970());

    // Its answer fills the form.
    auto presenter = std::static_pointer_cast<KLVAddReportPresenter>(screen->output);
    // These casts are not checked at run time, so they hold only while the assembly builds exactly
    // these classes.
    auto interactor = std::static_pointer_cast<KLVAddReportInteractor>(presenter->interactor);
    // The request being received is not enough; the form is filled only once the answer has come
    // back through the executors.
    ASSERT_TRUE(waitFor([&] { return interactor->gfsData() != nullptr; }));
    EXPECT_TRUE(interactor->nearGfsItem());
    EXPECT_FALSE(interactor->report()->forecastItems.empty());
}

TEST_F(ReportsNetTest, SendingStoresTheReportAndAFailedUploadKeepsTheFormForARetry) {
    // Only the report service gets the fault. The forecast chain answers normally, so the form
    // fills and the sending is the one step that fails.
    auto screen = KLVAddReportAssembly().viewAddReport(reportService("status=503,malformed"), forecastChain());
    auto presenter = std::static_pointer_cast<KLVAddReportPresenter>(screen->output);
    auto interactor = std::static_pointer_cast<KLVAddReportInteractor>(presenter->interactor);
    auto popups = std::make_shared<RecordingPopups>();
    // Replaced before anything is sent, so the popups become lines the test can read.
    presenter->popupRouter = popups;
    // No forecast is handed over, so the form has to request its own.
    screen->moduleInput()->configureWithGFSData(nullptr, spotAt(0));
    auto navigation = YQNavigationController::create(screen);
    host->presentViewController(navigation, false);
    // Looks the row up anew on each call, since the rows may not exist yet or may have been
    // replaced. Null means not there yet, which lets the wait below poll it.
    const auto text = [&] {
        if (const auto rows = screen->viewModels())
            for (const auto& row : *rows)
                if (row->identifier() == KLVAddReportViewModelTextID)
                    return std::dynamic_pointer_cast<KLVTextViewViewModel>(row);
        return std::shared_ptr<KLVTextViewViewModel>();
    };
    ASSERT_TRUE(waitFor([&] { return interactor->gfsData() != nullptr && text() != nullptr; }));
    // Writes to the row's model directly, in place of typing.
    text()->text = "Flat water inside";
    const auto send = [&] {
        // Puts the button's action on the form's bus, so the press takes the form's own path
        // without a touch.
        screen->ddm()->actionBus()->sendActionType(KLVFormActionEnum::buttonDidPress(), KLVAddReportViewModelSendButtonID,
                                                   nullptr);
    };

    send();
    ASSERT_TRUE(waitFor([&] { return popups->lines.size() >= 3; })) << ::testing::PrintToString(popups->lines);
    // rfind with position 0 matches only at the start, so this asks whether the third line begins
    // with "alert ".
    EXPECT_EQ(popups->lines[2].rfind("alert ", 0), 0u) << popups->lines[2];
    // Still one screen on the stack: the failure did not go on to the report's page.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_EQ(text()->text, "Flat water inside");
    EXPECT_EQ(interactor->report()->reportDesc, "Flat water inside");
    EXPECT_EQ(count("backend report_sent"), 0);

    // The retry, with the backend answering.
    interactor->weatherReportService = reportService();
    // The service was exchanged inside the living interactor, so the retry uses the same form and
    // text. This time is the lower bound for the creation date, which must be set by this sending
    // and not by the opening of the form or the first try.
    const Date sent = Date::now();
    send();
    // The second screen on the stack is the sent report, pushed on success.
    ASSERT_TRUE(waitFor([&] { return navigation->viewControllers().size() == 2; }));
    const auto report = interactor->report();
    ASSERT_TRUE(report->reportID);
    EXPECT_GE(std::stoll(*report->reportID), 900'000) << "the backend's new id";
    EXPECT_EQ(report->reportDesc, "Flat water inside");
    EXPECT_GE(report->createdDate, sent);
    EXPECT_LE(report->createdDate, Date::now());
    // Two attempts but one line of each kind.
    EXPECT_EQ(count("product report_sent"), 1);
    EXPECT_EQ(count("backend report_sent"), 1);
    auto shown = std::dynamic_pointer_cast<KLVViewReportViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->forcedCloseButton());
}

TEST_F(ReportsNetTest, PagerPagesThroughTheSpotsReports) {
    struct Case {
        std::size_t fixtureIndex;  // 0: 45 reports, 3: exactly 20, 1: none
        std::vector<long> pages;   // after the first load and after each turn near the end
    };
    // Each request asks for 21 reports but moves on by 20, so the 21st shows that there is more.
    // With 45 reports, offset 0 brings 21, offset 20 replaces the last one and reaches 41, and
    // offset 40 brings the remaining 5. Exactly 20 reports fall short of 21, so there is no second
    // request, and a spot with none stops after the first.
    for (const Case& c : {Case{0, {21, 41, 45}}, Case{3, {20}}, Case{1, {0}}}) {
        SCOPED_TRACE(c.fixtureIndex);
        openWindow();
        auto screen = KLVCubeReportsAssembly().viewCubeReports(reportService());
        screen->moduleInput()->configureForSpotID(spotAt(c.fixtureIndex).ID);
        // Gives -1 until the container exists, so the case that expects 0 pages waits for the real
        // answer and does not pass at once.
        const auto pages = [&] { return screen->cubeContainer() ? screen->cubeContainer()->numberOfPages() : -1; };
        const auto asked = [&] { return testing::DevBackendEnvironment::backend().receivedParams("getWeatherReports"); };
        // The backend's list runs on over the cases, so each case counts from its own start.
        const auto askedBefore = asked().size();
        host->presentViewController(YQNavigationController::create(screen), false);
        for (std::size_t step = 0; step < c.pages.size(); ++step) {
            // The container's page callback is called directly in place of a swipe. With 21 pages
            // the index is 17, which leaves pages 18, 19 and 20 after it.
            if (step > 0) {
                // A turn three pages before the end asks for the next page: offset 20 (then 40), limit 21.
                screen->cubeContainerPageAtIndex(*screen->cubeContainer(), pages() - 4);
            }
            ASSERT_TRUE(waitFor([&] { return pages() == c.pages[step]; })) << "pages " << pages();
            const auto params = asked();
            // Exactly one request for each step, so a turn that asked twice would fail here.
            ASSERT_EQ(params.size(), askedBefore + step + 1);
            EXPECT_EQ(params.back()["spot_id"], spotAt(c.fixtureIndex).ID);
            // Parameters arrive as text: "0", "20", "40".
            EXPECT_EQ(params.back()["offset"], std::to_string(20 * step));
            EXPECT_EQ(params.back()["limit"], "21");
        }
        // Nothing more is asked once the last reports came.
        pump();
        // Checked again after the loop was pumped, so a late extra request would be seen.
        EXPECT_EQ(asked().size(), askedBefore + c.pages.size());
    }
}

}  // namespace
}  // namespace kelvra

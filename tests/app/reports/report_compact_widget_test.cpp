// The latest-report widget: when it loads (configured and started), its one row (the report or
// the add button), answers after stop, and what its row and buttons open.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/klv_form_action.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/klv_cube_reports_module.h"
#include "app/reports/klv_report_compact_view_model.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/reports/screens/klv_report_compact_module.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "report_service_stub.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Latest reports: `cached` answers at once; otherwise the answer waits.
class LatestReports final : public KLVReportServiceStub {
public:
    // Left empty by default, so a test has to fill it before the widget loads if it wants a
    // synchronous answer.
    std::optional<std::vector<KLVWeatherReportPtr>> cached;
    std::vector<KLVPagination> asked;
    ReportsBlock pending;
    ErrorBlock pendingError;
    // The page is recorded before the branch, so cached and waiting loads both count in `asked`.
    // With `cached` set, `ok` runs inside this very call and the pending blocks stay as they were.
    // Otherwise a second load overwrites the first pair, so a test must take the blocks of one
    // load before it causes the next.
    void loadReportsForSpotID(const std::string&, const KLVPagination& pagination, ReportsBlock ok,
                              ErrorBlock fail) override {
        asked.push_back(pagination);
        if (cached) return ok(*cached);
        pending = std::move(ok);
        pendingError = std::move(fail);
    }
};

class Host final : public KLVFormWidgetOutput {
public:
    int reloads = 0;
    // Counts each notification, whether or not the rows differ from the previous ones.
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override { ++reloads; }
};

// The spot id matches the spot configured in SetUp.
KLVWeatherReportPtr latest() {
    auto report = std::make_shared<KLVWeatherReport>();
    report->reportID = "77";
    report->spotID = "12";
    report->windSpeed = 8;
    report->windGust = KLVWeatherReportWindGustGusty;
    return report;
}

// Each test drives the widget through `widget`, plays the backend through `service`, and reads the
// outcome from the rows, the host's counter, the controller presented by `parent` and the captured
// event lines.
class ReportCompactWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The parent sits in a visible window, because the row's actions present their screens
        // from it.
        window->setRootViewController(parent);
        window->makeKeyAndVisible();
        widget = KLVReportCompactAssembly().reportCompactWidgetWithParentViewController(parent, service);
        widget->setWidgetOutput(host);
        spot.ID = "12";
        spot.name = "Tarifa";
    }
    // Runs 30 frames of 1/60 s, half a second of virtual time. Each frame lays out, moves the
    // clock on, then pumps the work that has come due.
    void settle() {
        for (int frame = 0; frame < 30; ++frame) {
            window->layoutIfNeeded();
            clock.advance(1.0 / 60);
            pump();
        }
    }
    // The size check does not stop the test, so an empty list yields null here instead of reading
    // a missing front element. Callers that dereference the result need the row to exist.
    KLVBaseViewModelPtr onlyRow() const {
        const auto rows = widget->viewModels();
        EXPECT_EQ(rows->size(), 1u);
        return rows->empty() ? nullptr : rows->front();
    }
    // Runs the handlers bound to this action type, as a tap would. With no match nothing is
    // opened, and the caller's check on the presented screen then fails.
    void fire(const std::string& action) {
        for (const auto& bound : *onlyRow()->actions()) {
            if (bound->actionType() == action) bound->handler()->invokeWithOptions(nullptr);
        }
        settle();
    }
    // Null when nothing is presented, when the presented controller is not a navigation
    // controller, or when its stack is empty. The screens under test are expected as the first
    // controller in that stack.
    std::shared_ptr<ViewController> presentedRoot() const {
        auto* navigation = dynamic_cast<NavigationController*>(parent->presentedViewController().get());
        return navigation && !navigation->viewControllers().empty() ? navigation->viewControllers().front() : nullptr;
    }
    long count(const std::string& line) const { return capture.count(line); }

    // Declared first, so the virtual clock is in place before the window, widget and services are
    // built and outlives them.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<ViewController> parent = std::make_shared<ViewController>();
    std::shared_ptr<LatestReports> service = std::make_shared<LatestReports>();
    std::shared_ptr<Host> host = std::make_shared<Host>();
    std::shared_ptr<KLVReportCompactModuleInput> widget;
    KLVSpotViewModel spot;
    // Declared last, so it stops listening before the other members are destroyed.
    KLVEventLinesCapture capture;
};

TEST_F(ReportCompactWidgetTest, LoadsOnceConfiguredAndStarted) {
    widget->configureWithSpot(spot, nullptr);
    // Configuring alone must not load: the request waits for start.
    EXPECT_TRUE(service->asked.empty());
    EXPECT_TRUE(widget->viewModels()->empty());
    widget->start();
    widget->start();
    // The second start adds no request while the first one is still waiting.
    EXPECT_EQ(service->asked, std::vector<KLVPagination>{KLVPagination(0, 1)});

    // An answer after stop still updates the rows and tells the host.
    widget->stop();
    // The block is moved out before it is called, which leaves `pending` free for a load begun
    // from within the answer.
    auto answer = std::move(service->pending);
    // An empty list is a success without a report, so the add button takes the place of the row.
    answer({});
    settle();
    // Exactly one reload: configuring, both starts and the unanswered load told the host nothing.
    EXPECT_EQ(host->reloads, 1);
    auto add = std::dynamic_pointer_cast<KLVButtonViewModel>(onlyRow());
    ASSERT_TRUE(add);
    EXPECT_EQ(add->identifier(), "latestReport-button");
    EXPECT_EQ(add->title, "ADD REPORT");
    EXPECT_EQ(add->style->contentBgCornerType, 15u);

    // Started again: a new load; a failure shows the add button too.
    widget->start();
    // Stops the test here if no second load began, since `pendingError` would then still be the
    // block of the first one.
    ASSERT_EQ(service->asked.size(), 2u);
    auto fail = std::move(service->pendingError);
    fail(Error::make("net", 1, "offline"));
    settle();
    EXPECT_EQ(onlyRow()->identifier(), "latestReport-button");
    // The add button replaces an add button, yet the host is told again.
    EXPECT_EQ(host->reloads, 2);
}

TEST_F(ReportCompactWidgetTest, ACachedReportShowsAtOnceAndItsRowOpensThePagerOrTheForm) {
    service->cached = std::vector<KLVWeatherReportPtr>{latest()};
    // The reverse order of the test above: started first, the widget loads as soon as it is
    // configured.
    widget->start();
    widget->configureWithSpot(spot, nullptr);
    pump();
    auto row = std::dynamic_pointer_cast<KLVReportCompactViewModel>(onlyRow());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->identifier(), "latestReport-lasterReport");
    EXPECT_EQ(row->style->contentBGCornerType, 15u);
    EXPECT_FALSE(row->buttonTitle);

    fire(KLVFormActionEnum::reportCompactDidPressOnButton());
    EXPECT_TRUE(std::dynamic_pointer_cast<KLVAddReportViewController>(presentedRoot())) << "the button adds a report";
    EXPECT_EQ(parent->presentedViewController()->modalPresentationStyle(), ModalPresentationStyle::OverFullScreen);
    EXPECT_EQ(count("product add_report"), 1);
    EXPECT_EQ(count("backend add_report"), 1);
    // The form is dismissed first, so that the next look at the presented controller sees the
    // pager and not the form.
    parent->dismissViewControllerAnimated(false);
    settle();

    fire(KLVFormActionEnum::select());
    auto pager = std::dynamic_pointer_cast<KLVCubeReportsViewController>(presentedRoot());
    ASSERT_TRUE(pager) << "the row opens the pager";
    EXPECT_EQ(parent->presentedViewController()->modalPresentationStyle(), ModalPresentationStyle::Custom);
    EXPECT_EQ(count("product report_open_from_spot"), 1);
    EXPECT_EQ(count("backend report_open_from_spot"), 1);
    // Still one from the earlier button press: opening the pager must not log an added report.
    EXPECT_EQ(count("product add_report"), 1);
}

}  // namespace
}  // namespace kelvra

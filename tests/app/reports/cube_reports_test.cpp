// The report pager: pages of 20 loaded as the user nears the end (21 asked to learn whether more
// exist), the trailing loading page, quick turns starting one load but logging each time, no
// wrap-around, and the side menu's pan off while shown.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/data/klv_web_request.h"
#include "app/reports/klv_cube_reports_module.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "report_service_stub.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// A spot with `total` reports; answers wait until `answer()`.
class SpotReports final : public KLVReportServiceStub {
public:
    // 45 reports take three loads: two full pages of 20 and a last one of 5.
    long total = 45;
    // Every request in order; the tests use its size to show that no extra load was started.
    std::vector<KLVPagination> asked;
    // There is room for one waiting request only. A second load before answer() would replace
    // these blocks, and the first would never be answered.
    ReportsBlock pending;
    ErrorBlock pendingError;
    // Answers the latest request with the reports that exist in its range, each with its index as
    // id. Offset 40 with limit 21 and a total of 45 gives ids 40 to 44, and an offset at or past
    // the total gives an empty list. A load must have been asked for first.
    void answer() {
        // This reference points into asked, which may reallocate when another load is added, so it
        // is not used after the block has run.
        const auto& page = asked.back();
        std::vector<KLVWeatherReportPtr> reports;
        for (std::uint64_t i = page.offset; i < std::min<std::uint64_t>(total, page.offset + page.limit); ++i) {
            auto report = std::make_shared<KLVWeatherReport>();
            report->reportID = std::to_string(i);
            reports.push_back(report);
        }
        // Moved out before the call because the block may start the next load, which stores a new
        // block in pending.
        auto block = std::move(pending);
        block(reports);
        pump();
    }
    void loadReportsForSpotID(const std::string&, const KLVPagination& pagination, ReportsBlock ok,
                              ErrorBlock fail) override {
        asked.push_back(pagination);
        pending = std::move(ok);
        pendingError = std::move(fail);
    }
};

// A side-menu container around the presenting screen.
class SideMenu final : public ViewController, public KLVSideMenuPanContainer {
public:
    std::shared_ptr<PanGestureRecognizer> pan = std::make_shared<PanGestureRecognizer>();
    GestureRecognizer* sideMenuPanGestureRecognizer() override { return pan.get(); }
};

class CubeReportsTest : public ::testing::Test {
protected:
    // Makes a new screen on each call, using whatever service the fixture holds at that moment, so
    // a test that wants another service replaces it first. The spot is set before the screen is
    // presented, because the first load belongs to that spot.
    void open() {
        screen = KLVCubeReportsAssembly().viewCubeReports(service);
        screen->moduleInput()->configureForSpotID("12");
        window->setRootViewController(menu);
        window->makeKeyAndVisible();
        menu->presentViewController(YQNavigationController::create(screen), false);
        settle();
    }
    // Runs 20 frames of 1/60 s, a third of a second of virtual time, so layout, timers and queued
    // work can follow from one another without real waiting.
    void settle() {
        for (int frame = 0; frame < 20; ++frame) {
            window->layoutIfNeeded();
            clock.advance(1.0 / 60);
            pump();
        }
    }
    long pages() { return screen->cubeContainer()->numberOfPages(); }
    // What the cube does when it turns to `index`.
    KLVWeatherReportPtr showPage(long index) {
        // Asking for a page is also what makes the screen load more, so each showPage call can add
        // to the service's requests and to the log.
        auto page = std::static_pointer_cast<KLVViewReportViewController>(
            screen->cubeContainerPageAtIndex(*screen->cubeContainer(), index));
        // The cast gives null when the page's output is not a report presenter; the tests take a
        // null report as the loading page.
        auto* presenter = dynamic_cast<KLVViewReportPresenter*>(page->output.get());
        return presenter ? presenter->report() : nullptr;
    }
    long count(const std::string& line) const { return capture.count(line); }

    // Declared first so that virtual time is in place before the other members are built and until
    // after they are destroyed.
    testing::ScopedVirtualClock clock;
    std::shared_ptr<SpotReports> service = std::make_shared<SpotReports>();
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<SideMenu> menu = std::make_shared<SideMenu>();
    std::shared_ptr<KLVCubeReportsViewController> screen;
    KLVEventLinesCapture capture;
};

TEST_F(CubeReportsTest, LoadsPagesOfTwentyAsTheUserNearsTheEnd) {
    open();
    EXPECT_EQ(service->asked, std::vector<KLVPagination>{KLVPagination(0, 21)}) << "one load once the view is ready";
    EXPECT_EQ(pages(), 1) << "the loading page";
    EXPECT_FALSE(showPage(0));
    EXPECT_FALSE(menu->pan->isEnabled()) << "sideways swipes belong to the cube";
    EXPECT_FALSE(screen->cubeContainer()->wrapAround);

    service->answer();
    // 20 reports plus the loading page, not the 21 reports received: the extra one only tells that
    // more exist.
    EXPECT_EQ(pages(), 21);
    EXPECT_EQ(showPage(3)->reportID, "3");
    EXPECT_EQ(service->asked.size(), 1u) << "far from the end";
    EXPECT_EQ(showPage(17)->reportID, "17");
    // The next offset is 20, not 21, so the extra report of the first answer is asked for again as
    // the first of this page.
    EXPECT_EQ(service->asked.back(), KLVPagination(20, 21));
    // Quick turns while that load runs: no second load, but each logs.
    showPage(18);
    showPage(19);
    EXPECT_EQ(service->asked.size(), 2u);
    // Pages 17, 18 and 19 log once each, although only the first of them started a load.
    EXPECT_EQ(count("product reports_load_next_page"), 3);
    EXPECT_EQ(count("backend reports_load_next_page"), 3);

    service->answer();
    EXPECT_EQ(pages(), 41);
    showPage(37);
    EXPECT_EQ(service->asked.back(), KLVPagination(40, 21));
    service->answer();
    EXPECT_EQ(pages(), 45) << "no loading page once the last reports came";
    // Taken after the last load, to show that turning to the final page neither loads nor logs
    // once nothing is left.
    const long before = count("product reports_load_next_page");
    EXPECT_EQ(showPage(44)->reportID, "44");
    EXPECT_EQ(service->asked.size(), 3u);
    EXPECT_EQ(count("product reports_load_next_page"), before);
    EXPECT_EQ(screen->cubeContainer()->neighbourIndex(-1), -1) << "no wrap-around from the first page";
}

TEST_F(CubeReportsTest, ShortListsAndFailures) {
    struct Case {
        long total;
        long pages;
    };
    // 20 is the edge case: a full page, but one short of the 21 asked for, so nothing more is
    // expected and the loading page goes. With 0 reports no page remains at all.
    for (const Case& c : {Case{20, 20}, Case{0, 0}, Case{5, 5}}) {
        service = std::make_shared<SpotReports>();
        service->total = c.total;
        open();
        service->answer();
        EXPECT_EQ(pages(), c.pages) << c.total;
        EXPECT_EQ(service->asked.size(), 1u);
        // The same menu presents the next round's screen, so this one has to be gone first.
        menu->dismissViewControllerAnimated(false);
        settle();
    }
    // A failed first load keeps the loading page and asks nothing more.
    service = std::make_shared<SpotReports>();
    open();
    auto fail = std::move(service->pendingError);
    fail(Error::make("net", 1, "offline"));
    // Gives an automatic retry time to show itself; the request count below must still be 1, even
    // after the loading page is shown again.
    settle();
    EXPECT_EQ(pages(), 1);
    EXPECT_FALSE(showPage(0));
    EXPECT_EQ(service->asked.size(), 1u);
}

}  // namespace
}  // namespace kelvra

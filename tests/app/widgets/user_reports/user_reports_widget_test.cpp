// The user reports widget with a host double: spot and report rows with their corners, insets,
// separators and identifiers; the more button reloading from the backend; the messages of an
// empty list and a failure; taps on spot and report rows.

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/klv_form_action.h"
#include "app/reports/klv_report_compact_view_model.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/styles/report_compact_cell_style.h"
#include "app/widgets/spots_list/klv_spot_widget_router_input.h"
#include "app/widgets/spots_list/klv_spots_widget_configuration.h"
#include "app/widgets/user_reports/klv_user_reports_widget.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

// Drives the user reports widget through its presenter, with doubles for the backend, the host and
// the router. Tests fill the stored spots and the backend's answer, then call startWidget, which
// wires and starts a presenter and drains the main queue before it returns. The backend's reports
// come back as rows that the tests read from viewModels, and taps run a row's select handlers,
// which end in the router's log. The backend is installed process-wide, so it has to be in place
// before a widget starts.
struct ReportsBackendDouble : KLVProfileBackend {
    void syncUserData(const std::optional<nlohmann::json>&, ResponseBlock, ErrorBlock) override {}
    void loadActivities(ResponseBlock, ErrorBlock) override {}
    void uploadImageData(std::vector<std::uint8_t>, ResponseBlock, ErrorBlock) override {}
    void prefetchImageURLs(const std::vector<std::string>&) override {}
    void loadUserForUserID(const std::string&, UserCompletion) override {}
    void loadUserFavoriteSpotsForUserID(const std::string&, SpotsCompletion) override {}
    void loadUserReportsForUserID(const std::string& userID, ReportsCompletion completion) override {
        // Logged before the answer, so a load that fails is counted as well.
        users.push_back(userID);
        // A set error wins over the reports. Either answer comes inside the call, so the caller
        // never waits for this double.
        if (error) return completion(std::nullopt, error);
        completion(reports, std::nullopt);
    }
    std::vector<std::string> users;
    std::vector<std::shared_ptr<const KLVWeatherReport>> reports;
    std::optional<Error> error;
};

struct HostDouble : KLVMainWidgetOutput {
    void widgetDidReloadViewModels(KLVMainWidgetInput&) override { ++reloads; }
    void widgetAddChildViewController(const std::shared_ptr<ViewController>&) override {}
    void widgetPresentingMap() override {}
    int reloads = 0;
};

struct RouterDouble : KLVSpotsWidgetRouterInput {
    void presentSpotDetails(const KLVSpotViewModel& spot) override { opened.push_back("spot " + spot.ID); }
    void presentSpotDetailsForSpotID(const std::string&) override {}
    void presentSpotDetailsForLocation(KLVCoordinate2D) override {}
    void presentMeteostationDetails(const KLVSpotViewModel& station) override { opened.push_back("station " + station.ID); }
    void presentMeteostationDetailsForMeteostationID(const std::string&) override {}
    void presentMap() override {}
    void presentSearchFromView(View*) override {}
    void presentReport(const std::string& reportID) override { opened.push_back("report " + reportID); }
    // Spots, stations and reports share one log, so a single comparison checks both the kind of
    // screen and the order of the taps.
    std::vector<std::string> opened;
};

// The report names its spot by ID alone; whether a spot row can be shown depends on the storedSpot
// lookup finding that ID.
std::shared_ptr<const KLVWeatherReport> reportAt(const std::string& id, const std::string& spotID) {
    auto r = std::make_shared<KLVWeatherReport>();
    r->reportID = id;
    r->spotID = spotID;
    r->windSpeed = 8;
    return r;
}

class UserReportsWidgetTest : public ::testing::Test {
protected:
    void SetUp() override { KLVProfileBackend::install(backend); }
    // Without this the next test in the process would still find this test's backend installed.
    void TearDown() override { KLVProfileBackend::install(nullptr); }

    std::shared_ptr<KLVUserReportsWidgetPresenter> startWidget() {
        KLVUserReportsLookups lookups;
        // Reads the fixture's map at the time of the call, so spots have to be stored before
        // startWidget. An unknown ID answers nullopt, as spot 404 does below.
        lookups.storedSpot = [this](const std::string& id) -> std::optional<KLVSpotViewModel> {
            const auto it = stored.find(id);
            if (it == stored.end()) return std::nullopt;
            return it->second;
        };
        // Answers with no position, so nothing here rests on where the user is.
        lookups.usablePosition = [] { return std::optional<KLVCoordinate2D>(); };
        // This loadReports drops its callbacks, so the reports seen in the rows can come only from
        // the backend double.
        auto interactor = std::make_shared<KLVUserReportsWidgetInteractor>(KLVSpotsWidgetInteractor::Services{
            .loadReports = [](const auto&, auto, auto) {}, .windAlertSpotIDs = [] { return std::set<std::string>{}; }});
        auto widget = KLVUserReportsWidgetPresenter::create(interactor, router, lookups);
        // Configuration, user ID and host are set before start, so that the first load already
        // asks for u-5 and its reload reaches the host.
        widget->setConfiguration(KLVSpotsWidgetConfiguration::publicUserReportsWidgetConfiguration());
        widget->configureForUserID("u-5");
        widget->setWidgetOutput(host);
        widget->start();
        // A task may queue another, so draining goes on until a pass runs nothing.
        while (MainQueue::shared().drain() > 0) {
        }
        return widget;
    }
    // Reduces the rows to type names so that a whole layout compares as one vector. Whatever is
    // not a spot, report or line row counts as "other": the header, the button and the message row
    // alike.
    static std::vector<std::string> kinds(const KLVViewModelArray& rows) {
        std::vector<std::string> out;
        for (const auto& r : *rows) {
            if (std::dynamic_pointer_cast<KLVSpotCompactViewModel>(r)) out.push_back("spot");
            else if (std::dynamic_pointer_cast<KLVReportCompactViewModel>(r)) out.push_back("report");
            else if (std::dynamic_pointer_cast<KLVLineViewModel>(r)) out.push_back("line");
            else out.push_back("other");
        }
        return out;
    }
    template <typename T>
    static std::shared_ptr<T> row(const KLVViewModelArray& rows, std::size_t i) {
        // The index is not checked and a row of another type gives null, so callers assert the
        // kinds first.
        return std::dynamic_pointer_cast<T>((*rows)[i]);
    }
    static void select(const KLVBaseViewModelPtr& vm) {
        const auto options = std::make_shared<KLVFormActionOptions>(vm, nullptr, std::any());
        // A row without actions is passed over, so tapping one is no error and simply leaves the
        // router's log as it was.
        if (!vm->actions()) return;
        for (const auto& a : *vm->actions()) {
            if (a->actionType() == KLVFormActionEnum::select()) a->handler()->invokeWithOptions(options);
        }
    }
    static KLVSpotViewModel spot(const std::string& id, KLVSpotViewModelType type = KLVSpotViewModelTypeSpot) {
        KLVSpotViewModel s;
        s.ID = id;
        s.name = "Spot " + id;
        s.type = type;
        return s;
    }

    std::shared_ptr<ReportsBackendDouble> backend = std::make_shared<ReportsBackendDouble>();
    std::shared_ptr<HostDouble> host = std::make_shared<HostDouble>();
    std::shared_ptr<RouterDouble> router = std::make_shared<RouterDouble>();
    std::map<std::string, KLVSpotViewModel> stored;
};

TEST_F(UserReportsWidgetTest, FiveReportsShowThreePairsAndTheButtonReloadsAll) {
    // Report n belongs to stored spot n, so every report can bring a spot row with it.
    for (int i = 1; i <= 5; ++i) {
        stored[std::to_string(i)] = spot(std::to_string(i));
        backend->reports.push_back(reportAt("r" + std::to_string(i), std::to_string(i)));
    }
    const auto widget = startWidget();
    EXPECT_EQ(backend->users, std::vector<std::string>{"u-5"});
    // A header, three pairs with a line between them but none after the last, and the button: 1 +
    // 3 * 2 + 2 + 1 = 10 rows.
    const std::vector<std::string> three{"other", "spot", "report", "line", "spot", "report", "line", "spot", "report", "other"};
    EXPECT_EQ(kinds(widget->viewModels()), three);
    // A lower bound, since the number of rebuilds during a start is not part of what is checked.
    EXPECT_GE(host->reloads, 1);

    // The main queue is not drained after the press: the load and the new rows have to be there
    // when the call returns.
    widget->didPressMore();
    EXPECT_EQ(backend->users.size(), 2u) << "the button loads again";
    const auto all = kinds(widget->viewModels());
    EXPECT_EQ(std::count(all.begin(), all.end(), "report"), 5);
    EXPECT_EQ(all.back(), "other") << "the button stays, now to collapse";
}

TEST_F(UserReportsWidgetTest, CornersAndInsetsFollowTheSpotRowAndThePosition) {
    // Taken from the style itself, so the comparisons below follow the style if its inset changes.
    const double plainTop = KLVReportCompactCellStyle::publicUserReportsWidgetStyle()->contentInsets.top;
    stored["7"] = spot("7");
    backend->reports = {reportAt("r1", "7")};
    auto rows = startWidget()->viewModels();
    ASSERT_EQ(kinds(rows), (std::vector<std::string>{"other", "spot", "report"}));
    // The corner type works as a bit mask. The spot row's 3 and the report row's 12 share no bits
    // and together make 15, the value a report gets when it stands alone, so a pair shares out the
    // corners of a single card.
    EXPECT_EQ(row<KLVSpotCompactViewModel>(rows, 1)->contentBGCornerType, 3u);
    // The spot row has the profile widget's own insets (15 above, 7.5 below), not a plain spot row's.
    const auto spotInsets = row<KLVSpotCompactViewModel>(rows, 1)->style->contentInsets;
    EXPECT_EQ(spotInsets.top, 15);
    EXPECT_EQ(spotInsets.bottom, 7.5);
    EXPECT_EQ(spotInsets.left, KLVSpotCompactCellStyle::userProfileReportsWidgetSpotStyle()->contentInsets.left);
    EXPECT_EQ(row<KLVReportCompactViewModel>(rows, 2)->style->contentBGCornerType, 12u);
    // Under its spot row a report keeps the plain top inset; only the lone report further down
    // gets twice that.
    EXPECT_EQ(row<KLVReportCompactViewModel>(rows, 2)->style->contentInsets.top, plainTop);

    // A second widget is started on the same fixture; spot 7 is still stored, but nothing refers
    // to it now.
    backend->reports = {reportAt("r2", "404")};
    rows = startWidget()->viewModels();
    ASSERT_EQ(kinds(rows), (std::vector<std::string>{"other", "report"})) << "an unstored spot has no row";
    EXPECT_EQ(row<KLVReportCompactViewModel>(rows, 1)->style->contentBGCornerType, 15u);
    EXPECT_EQ(row<KLVReportCompactViewModel>(rows, 1)->style->contentInsets.top, 2 * plainTop);
}

TEST_F(UserReportsWidgetTest, TwoReportsOfOneSpotGiveDistinctRowsThatOpenIt) {
    stored["7"] = spot("7");
    stored["9"] = spot("9", KLVSpotViewModelTypeMeteostation);
    // r1 and r2 lie at the same spot, so two spot rows are built from one stored spot. Without a
    // suffix their identifiers would clash.
    backend->reports = {reportAt("r1", "7"), reportAt("r2", "7"), reportAt("r3", "9")};
    const auto widget = startWidget();
    const auto rows = widget->viewModels();
    ASSERT_EQ(kinds(rows), (std::vector<std::string>{"other", "spot", "report", "line", "spot", "report", "line", "spot",
                                                     "report"}));
    const auto first = (*rows)[1]->identifier(), second = (*rows)[4]->identifier();
    EXPECT_NE(first, second);
    // The suffix counts from 0 and is not the row index: rows 1 and 4 end in &0 and &1.
    EXPECT_EQ(first.substr(first.size() - 2), "&0");
    EXPECT_EQ(second.substr(second.size() - 2), "&1");

    // The header's tap must add nothing, which shows in the log starting with row 1's spot.
    select((*rows)[0]);
    // Rows 1 and 4 are the two rows of spot 7, row 7 is the station and row 5 is report r2. The
    // type of the stored spot decides between the spot route and the station route.
    for (const std::size_t i : {1, 4, 7, 5}) select((*rows)[i]);
    EXPECT_EQ(router->opened, (std::vector<std::string>{"spot 7", "spot 7", "station 9", "report r2"}));
}

TEST_F(UserReportsWidgetTest, AnEmptyListOrAFailureIsOneMessageRow) {
    const struct {
        std::optional<Error> error;
        std::string message;
    } cases[] = {{std::nullopt, localizedString("no_user_reports")},
                 {Error::make("test", 1, "Server is down"), "Server is down"}};
    for (const auto& c : cases) {
        // Assigned in both cases, nullopt included, so no error is carried from one case to the
        // next. The reports stay empty throughout.
        backend->error = c.error;
        const auto rows = startWidget()->viewModels();
        ASSERT_EQ(kinds(rows), std::vector<std::string>{"other"}) << "no header";
        EXPECT_EQ(row<KLVDetailedLabelViewModel>(rows, 0)->details, c.message);
    }
}

}  // namespace
}  // namespace kelvra

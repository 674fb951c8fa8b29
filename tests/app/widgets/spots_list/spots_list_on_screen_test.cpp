// The spots-list rows in a real list on a phone-sized window: every row kind is served by its
// cell, a tap on a row reaches the router, the more button expands the list in place.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/klv_form_ddm.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/widgets/spots_list/klv_spots_widget_presenter.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "screenshot.h"
#include "spots_list_support.h"
#include "temp_dir.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Records the two routes that open by ID, prefixed with their kind, so one vector shows both the
// route taken and the order of taps. The other routes do nothing, and a tap sent to one of them
// would leave `opened` short.
struct OpenedScreens : KLVSpotsWidgetRouterInput {
    std::vector<std::string> opened;
    void presentSpotDetails(const KLVSpotViewModel&) override {}
    void presentSpotDetailsForSpotID(const std::string& id) override { opened.push_back("spot:" + id); }
    void presentSpotDetailsForLocation(KLVCoordinate2D) override {}
    void presentMeteostationDetails(const KLVSpotViewModel&) override {}
    void presentMeteostationDetailsForMeteostationID(const std::string& id) override { opened.push_back("station:" + id); }
    void presentMap() override {}
    void presentSearchFromView(View*) override {}
    void presentReport(const std::string&) override {}
};

class SpotsListOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        collectionView = View::create<CollectionView>(Rect(0, 0, 375, 812), std::make_shared<CollectionViewFlowLayout>());
        window->addSubview(collectionView);
        // The home screen's dark ground, on which the theme's rows are drawn.
        window->setBackgroundColor(Color(0.15, 0.27, 0.35, 1));
        window->makeKeyAndVisible();
        ddm = KLVFormDDM::defaultDDMWithCollectionView(collectionView);

        KLVSpotsWidgetInteractor::Services s;
        s.position = [] { return std::optional<KLVCoordinate2D>(KLVCoordinate2D{38, -9.2}); };
        s.locationAuthorized = [] { return true; };
        // Seven spots with 400 to 2800 favorites. Index 2, which has ID 3, becomes the station,
        // and its long name is there to push the cell above the one-line height checked in the
        // test.
        s.favorites = [](std::int32_t) {
            std::vector<KLVSpotViewModel> spots;
            for (int i = 1; i <= 7; ++i) spots.push_back(spots_list_test::makeSpot(i, 400 * i));
            spots[2].type = KLVSpotViewModelTypeMeteostation;
            spots[2].simplifiedName = "Station with a rather long name at the harbour";
            return spots;
        };
        s.windAlertSpotIDs = [] { return std::set<std::string>{"2"}; };
        // Neither callback is called, so the load stays unanswered and the rows appear without any
        // report data.
        s.loadReports = [](const std::vector<std::string>&, KLVSpotsWidgetInteractor::ReportsSuccess,
                           KLVSpotsWidgetInteractor::ReportsFailure) {};
        s.spotsCache = std::make_shared<KLVSpotsCache>();
        // Passed as plain addresses. Both objects are members declared before `presenter`, so they
        // are destroyed after it.
        s.center = &center;
        s.defaults = &defaults;
        KLVSpotsWidgetEvents events;
        events.logOld = [](const std::string&, const nlohmann::json&) {};
        events.logNew = events.logOld;
        auto interactor = std::make_shared<KLVSpotsWidgetInteractor>(s);
        presenter = KLVSpotsWidgetPresenter::create(interactor, router, events);
        // Set afterwards because the two refer to each other: the presenter needs the interactor
        // at creation, and the interactor can only then be given its output.
        interactor->output = presenter;
        presenter->setConfiguration(KLVSpotsWidgetConfiguration::favoriteWidgetConfiguration());
        presenter->setQuery(KLVSpotsWidgetFavQuery::favoriteQueryWithSearchType(0));
        show();
    }
    // Hands the presenter's current rows to the list and runs 30 frames of 1/60 s, half a second
    // of virtual time. Nothing else in this fixture passes rows on, so it must be called again
    // after the rows change.
    void show() {
        ddm->setViewModels(presenter->viewModels());
        for (int i = 0; i < 30; ++i) {
            clock.advance(1.0 / 60);
            pump();
        }
        window->layoutIfNeeded();
    }
    // Finds the first row whose identifier contains `part`, or gives -1. It is a plain substring
    // match, so "spot=1" would also match "spot=10"; the IDs here stay at one digit.
    long indexOf(const std::string& part) const {
        const auto& rows = *presenter->viewModels();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->identifier().find(part) != std::string::npos) return static_cast<long>(i);
        }
        return -1;
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<CollectionView> collectionView;
    std::shared_ptr<KLVFormDDM> ddm;
    NotificationCenter center;
    testing::TempDir home{"kelvra-spots-on-screen"};
    // Built from `home`, so it has to be declared after it. The temporary directory keeps the
    // saved expand state out of any real defaults.
    UserDefaults defaults{home / "defaults.json"};
    std::shared_ptr<OpenedScreens> router = std::make_shared<OpenedScreens>();
    std::shared_ptr<KLVSpotsWidgetPresenter> presenter;
};

TEST_F(SpotsListOnScreen, RowsShowTapsOpenAndTheButtonExpands) {
    const long station = indexOf("meteostation=3");
    ASSERT_GE(station, 0);
    // The cast fails if the list served the station with another kind of cell, or has no cell for
    // it.
    auto cell = std::dynamic_pointer_cast<KLVSpotCompactCell>(collectionView->cellForItemAtIndexPath({station, 0}));
    ASSERT_TRUE(cell);
    EXPECT_GT(cell->frame().size.height, 50) << "a long name wraps";
    EXPECT_FALSE(testing::saveScreenshot(*window, "spots_list_collapsed").empty());

    // Selection goes through the list's own select method, so the whole way from row to presenter
    // to router is covered. The spot is tapped first, and `opened` must keep that order.
    ddm->didSelectItemAtIndexPath(*collectionView, {indexOf("spot=1"), 0});
    ddm->didSelectItemAtIndexPath(*collectionView, {station, 0});
    EXPECT_EQ(router->opened, (std::vector<std::string>{"spot:1", "station:3"}));

    // The button is the last row, so this index and `viewModels()->back()` below mean the same
    // row.
    const long more = static_cast<long>(presenter->viewModels()->size()) - 1;
    auto button = std::dynamic_pointer_cast<KLVButtonCell>(collectionView->cellForItemAtIndexPath({more, 0}));
    ASSERT_TRUE(button);
    auto vm = std::dynamic_pointer_cast<KLVButtonViewModel>(presenter->viewModels()->back());
    // Pressing changes the presenter's rows and stores the choice in the defaults; show() then
    // brings the new rows to the list.
    vm->didPressCallback(vm, button);
    show();
    EXPECT_GE(indexOf("spot=7"), 0);
    EXPECT_EQ(defaults.boolValue("favorites-showAll"), true);
    EXPECT_FALSE(testing::saveScreenshot(*window, "spots_list_expanded").empty());
}

}  // namespace
}  // namespace kelvra

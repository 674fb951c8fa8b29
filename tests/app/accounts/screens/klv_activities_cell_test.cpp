/*
 * Checks the grid of sport tiles from its measurements up to taps on a real cell. The first two
 * tests use the views alone and verify size and placement by number. The cell tests put a cell
 * into a window, join it to a row through an action bus and send pointer events, so a tap takes
 * the full path from tile to handler to the row's selection. The row's own actions must be on the
 * bus for the selection to change; the recorder beside them just notes what was sent.
 */
#include <gtest/gtest.h>

#include "app/accounts/klv_user_sport.h"
#include "app/accounts/screens/klv_activities_cell.h"
#include "app/form/klv_form_action.h"
#include "platform/foundation/device_profile.h"
#include "platform/ui/window.h"
#include "pump.h"

namespace kelvra {
namespace {

// IDs run from 1 to count, and the tiles carry them as tags, which is how the cell tests find a
// tile.
KLVActivityList sports(int count) {
    KLVActivityList list;
    for (int id = 1; id <= count; ++id) list.push_back(KLVUserSport::initWithID(id, "Sport " + std::to_string(id), std::nullopt));
    return list;
}

// With the defaults, three columns of 60 and two gaps of 8 make 196. Four activities need two
// rows: 2 x 90 + 8 = 188. Without activities the height is 0 but the width stays. A narrower offer
// cuts the width to 200 and leaves the height at 232, so the tiles are not spread over more rows.
TEST(ActivitiesGrid, MeasuresTilesColumnsAndInsets) {
    const auto compact = KLVActivitiesCellStyle::compactStyle();
    struct Case {
        const char* name;
        double columns;     // 0: the grid's default
        Size tile;          // zero: the grid's default
        int activities;
        Size offered;
        Size expected;
    };
    for (const auto& row : std::vector<Case>{
             {"compact, ten", compact->numberOfColumns, compact->activitySize, 10, Size(1000, 1000), Size(216, 232)},
             {"compact, narrower offer", compact->numberOfColumns, compact->activitySize, 10, Size(200, 1000),
              Size(200, 232)},
             {"zero style keeps 3 x 60 x 90", 0, Size(), 4, Size(1000, 1000), Size(196, 188)},
             {"no activities", 0, Size(), 0, Size(1000, 1000), Size(196, 0)},
         }) {
        KLVActivitiesTableViewCell view;
        // Zero stands for "not set": the setter is skipped, and the view keeps its own default.
        if (row.columns != 0) view.setNumberOfColumns(row.columns);
        if (row.tile.width != 0) view.setActivitySize(row.tile);
        view.configureWithActivities(sports(row.activities), {});
        EXPECT_EQ(view.activityContainerView().sizeThatFits(row.offered), row.expected) << row.name;
    }
}

// The tiles stretch to fill the frame: (316 - 2 x 8) / 3 = 100 wide and (208 - 8) / 2 = 100 high.
// The third tile starts at 2 x 108 = 216, and the fourth opens the second row at 108.
TEST(ActivitiesGrid, PlacesTilesRowByRowOverTheWholeArea) {
    KLVActivitiesContainerView grid;
    std::vector<std::shared_ptr<KLVActivityView>> tiles;
    for (int i = 0; i < 5; ++i) tiles.push_back(View::create<KLVActivityView>());
    grid.setActivityViews(tiles);
    grid.setFrame(Rect(0, 0, 316, 208));  // 3 columns of 100, 2 rows of 100, gaps 8
    grid.layoutIfNeeded();
    EXPECT_EQ(tiles[0]->frame(), Rect(0, 0, 100, 100));
    EXPECT_EQ(tiles[2]->frame(), Rect(216, 0, 100, 100));
    EXPECT_EQ(tiles[3]->frame(), Rect(0, 108, 100, 100));
}

class ActivitiesCellTest : public ::testing::Test {
protected:
    // The cell sits in a key window because taps are sent to the window, which has to find the
    // tile by its position.
    void SetUp() override {
        window = View::create<Window>(Rect(0, 0, 375, 812));
        window->makeKeyAndVisible();
        cell = View::create<KLVActivitiesCell>();
        cell->setFrame(Rect(0, 0, 375, 300));
        window->addSubview(cell);
    }

    // A row of three sports with sport 2 selected, its own handler and the recorder on a bus.
    std::shared_ptr<KLVActivitiesViewModel> row(bool editable) {
        auto model = KLVActivitiesViewModel::create();
        model->isEditable = editable;
        model->activities = sports(3);
        model->selectedActivityIDs = {2};
        model->style = KLVActivitiesCellStyle::defaultStyle();
        // The row's own handlers go on the bus before the recorder, and all of them before the
        // cell can send anything.
        for (const auto& action : *model->actions()) bus->addAction(action);
        bus->on(KLVFormActionEnum::activitiesDidChangeSelection(), model->identifier(),
                [this](const KLVFormActionOptionsPtr& options) {
                    sent.push_back(*options->userDataAs<std::set<std::int64_t>>());
                });
        cell->setActionsDelegate(bus);
        cell->setViewModel(model);
        // Tiles get their frames here; tapTile works from those frames.
        window->layoutIfNeeded();
        return model;
    }
    void tapTile(std::int64_t id) {
        for (const auto& tile : cell->activitiesView()->activityContainerView().activityViews()) {
            if (tile->tag() != id) continue;
            // Window coordinates are needed, since the pointer events enter at the window and not
            // at the tile.
            const Point centre = tile->convertPointToView(Point(tile->bounds().width() / 2, tile->bounds().height() / 2), window.get());
            window->handlePointer(PointerPhase::Down, centre);
            window->handlePointer(PointerPhase::Up, centre);
            pump();
        }
    }
    bool tileActive(std::int64_t id) {
        for (const auto& tile : cell->activitiesView()->activityContainerView().activityViews())
            if (tile->tag() == id) return tile->isActive();
        // A missing tile also reads as inactive, so a false result alone does not prove that the
        // tile exists.
        return false;
    }

    std::shared_ptr<Window> window;
    std::shared_ptr<KLVActivitiesCell> cell;
    std::shared_ptr<KLVFormActionBus> bus = std::make_shared<KLVFormActionBus>();
    std::vector<std::set<std::int64_t>> sent;
};

TEST_F(ActivitiesCellTest, TapsOnAnEditableRowToggleTheSelection) {
    auto model = row(true);
    EXPECT_TRUE(tileActive(2));
    tapTile(2);
    tapTile(2);
    tapTile(3);
    // Every tap sends the complete new selection, not the change. From {2}, tapping 2, 2 and 3
    // gives {}, {2} and {2, 3}.
    EXPECT_EQ(sent, (std::vector<std::set<std::int64_t>>{{}, {2}, {2, 3}}));
    EXPECT_EQ(model->selectedActivityIDs, (std::set<std::int64_t>{2, 3}));
    EXPECT_TRUE(tileActive(3));
}

TEST_F(ActivitiesCellTest, ReadOnlyRowIgnoresTaps) {
    auto model = row(false);
    tapTile(1);
    tapTile(2);
    // Nothing may reach the bus, and the tile selected at the start stays active.
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(tileActive(1));
    EXPECT_TRUE(tileActive(2));
}

TEST_F(ActivitiesCellTest, RebuildsOnlyForAnotherViewModel) {
    auto model = row(true);
    const auto view = cell->activitiesView();
    // Setting the same row again must keep the view, otherwise the tiles would be rebuilt on each
    // refresh.
    cell->setViewModel(model);
    EXPECT_EQ(cell->activitiesView(), view);
    cell->setViewModel(KLVActivitiesViewModel::create());
    EXPECT_NE(cell->activitiesView(), view);
}

}  // namespace
}  // namespace kelvra

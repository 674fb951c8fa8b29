// The search history widget over a history file of its own and a stand-in catalogue: which entries
// show for each search type, the rows' corners and separators, point titles and links, the clear
// button, the selection events and outputs, and reloads when the history grows.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/categories/foundation_helpers.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/widgets/search_history/klv_search_history_widget.h"
#include "platform/foundation/dispatch.h"
#include "pump.h"
#include "temp_dir.h"
#include "../spots_list/spots_list_support.h"

namespace kelvra {
namespace {

using spots_list_test::makeSpot;
using spots_list_test::sendRowAction;

// Runs what is posted only when the test says so.
class HeldQueue : public DispatchQueue {
public:
    HeldQueue() : DispatchQueue("held") {}
    // Nothing runs here, so a test can act between the moment work is posted and the moment it is
    // done.
    void async(Task task) override { tasks_.push_back(std::move(task)); }
    // The queue is checked again after each task, so work posted by a running task is done in the
    // same call. Each task leaves the queue before it runs, which lets it post more without
    // disturbing the entry in hand.
    void runAll() {
        while (!tasks_.empty()) {
            auto task = std::move(tasks_.front());
            tasks_.pop_front();
            runTask(task);
        }
    }

private:
    std::deque<Task> tasks_;
};

struct RecordingModuleOutput : KLVSearchHistoryWidgetModuleOutput {
    std::vector<std::string> calls;
    void searchHistoryWidgetDidSelectSpotID(KLVSearchHistoryWidgetModuleInput&, const std::string& id) override {
        calls.push_back("spot " + id);
    }
    void searchHistoryWidgetDidSelectMeteostationID(KLVSearchHistoryWidgetModuleInput&, const std::string& id) override {
        calls.push_back("station " + id);
    }
    void searchHistoryWidgetDidSelectLocation(KLVSearchHistoryWidgetModuleInput&, const Location& location,
                                              const std::optional<std::string>& name) override {
        // Four decimals give the coordinates one fixed spelling, so calls can be compared as text:
        // 10.251 becomes "10.2510". A missing name is written as "-" to tell it from an empty one.
        char text[96];
        std::snprintf(text, sizeof text, "point %.4f %.4f ", location.coordinate().latitude,
                      location.coordinate().longitude);
        calls.push_back(text + name.value_or("-"));
    }
};

class SearchHistoryWidgetTest : public ::testing::Test {
protected:
    // Builds the widget over lookups that know only spots 1 to 12 and stations 101 and 102;
    // another id, such as 90, plays an entry whose spot no longer exists. The presenter gets the
    // interactor when it is made, so the way back, the interactor's output, can be set only
    // afterwards. start() is left to each test, because some need history entries before it and
    // others after it.
    void SetUp() override {
        for (int id : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}) spots[std::to_string(id)] = makeSpot(id);
        for (int id : {101, 102}) stations[std::to_string(id)] = makeSpot(id, 10, KLVSpotViewModelTypeMeteostation);
        KLVSearchHistoryWidgetInteractor::SpotService lookups;
        lookups.spotByID = [this](const std::string& id) { return find(spots, id); };
        lookups.meteostationByID = [this](const std::string& id) { return find(stations, id); };
        interactor = std::make_shared<KLVSearchHistoryWidgetInteractor>(lookups, &background);
        KLVSpotsWidgetEvents events;
        // Both loggers write to one list under different prefixes, so a test sees which logger was
        // called and in what order. The event parameters are ignored.
        events.logOld = [this](const std::string& name, const nlohmann::json&) { events_.push_back("old " + name); };
        events.logNew = [this](const std::string& name, const nlohmann::json&) { events_.push_back("new " + name); };
        widget = std::make_shared<KLVSearchHistoryWidgetPresenter>(interactor, events);
        interactor->output = widget;
        interactor->setHistoryService(service);
        widget->setModuleOutput(moduleOutput);
    }

    static std::optional<KLVSpotViewModel> find(const std::map<std::string, KLVSpotViewModel>& map,
                                                const std::string& id) {
        const auto it = map.find(id);
        if (it == map.end()) return std::nullopt;
        return it->second;
    }

    // Adds entries, oldest first; "s<id>" a spot, "m<id>" a station, "p" a point (with `name`).
    void add(const std::vector<std::string>& entries, std::optional<std::string> name = std::nullopt) {
        for (const auto& entry : entries) {
            KLVSearchHistoryItem item;
            // The clock goes up by one for each entry, so the entry added last is the newest and
            // no two share a date.
            item.date = ++clock;
            if (entry[0] == 's' || entry[0] == 'm') {
                item.kind = entry[0] == 's' ? 0 : 1;
                item.itemID = entry.substr(1);
            } else {
                item.kind = 2;
                item.lat = 45.5;
                // Each point lies 0.001 degrees east of the one before, so points differ: the
                // first is at 10.250, the second at 10.251.
                item.lon = 10.25 + points++ * 0.001;
                item.name = name;
            }
            service->addHistoryItem(item);
        }
    }

    // Background work goes first, so that what it hands on is already waiting when pump() runs.
    // Without this call a load that was started stays pending.
    void settle() {
        background.runAll();
        pump();
    }

    // Picks out the place rows by type, leaving out the header and the lines, so that indexes in
    // the result count places only. The rows keep the order of the list.
    std::vector<KLVSpotCompactViewModelPtr> placeRows() const {
        std::vector<KLVSpotCompactViewModelPtr> rows;
        for (const auto& row : *widget->viewModels()) {
            if (auto place = std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row)) rows.push_back(place);
        }
        return rows;
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& row : placeRows()) out.push_back(row->title.value_or(""));
        return out;
    }

    double clock = 1000;
    int points = 0;
    // Declared before the service and the interactor, which hold plain pointers to these queues.
    // Members are destroyed in reverse order, so the queues outlive their users.
    HeldQueue background;
    // No test drains this queue, so work the service posts on it is held back and cannot change
    // the history in the middle of a test.
    HeldQueue trim;
    // A directory of its own keeps one test's history from the next. It stands before the service,
    // so it is still there while the service is being destroyed.
    testing::TempDir home{"kelvra-search-history-widget"};
    std::shared_ptr<KLVSearchHistoryService> service =
        std::make_shared<KLVSearchHistoryService>(home / "searchHistory.db", &trim);
    std::map<std::string, KLVSpotViewModel> spots;
    std::map<std::string, KLVSpotViewModel> stations;
    std::vector<std::string> events_;
    std::shared_ptr<RecordingModuleOutput> moduleOutput = std::make_shared<RecordingModuleOutput>();
    std::shared_ptr<KLVSearchHistoryWidgetInteractor> interactor;
    std::shared_ptr<KLVSearchHistoryWidgetPresenter> widget;
};

TEST_F(SearchHistoryWidgetTest, EmptyHistoryShowsNoRowsNotEvenTheHeader) {
    widget->start();
    settle();
    // The list itself must exist: after a load, an empty history is an empty list and not a
    // missing one.
    ASSERT_TRUE(widget->viewModels());
    EXPECT_TRUE(widget->viewModels()->empty());
}

TEST_F(SearchHistoryWidgetTest, EntriesOfMissingSpotsAreDroppedAndRowsAreJoinedByLines) {
    // Exactly ten entries, so the limit of ten cuts none of them and the three that are missing
    // from the rows are the unknown ids 90, 91 and 92.
    add({"s1", "s90", "s2", "s91", "s3", "s4", "s92", "s5", "s6", "s7"});
    widget->start();
    settle();
    const auto& rows = *widget->viewModels();
    // One header, seven places and six lines between them, 14 rows in all.
    ASSERT_EQ(rows.size(), 1u + 7 + 6);
    EXPECT_EQ(rows.front()->identifier(), "history-header");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Spot 7", "Spot 6", "Spot 5", "Spot 4", "Spot 3", "Spot 2", "Spot 1"}));
    // The header is row 0 and the first place row 1, so lines stand at the even indexes 2 to 12
    // and the list ends with a place at 13.
    for (std::size_t i = 2; i < rows.size(); i += 2) EXPECT_TRUE(std::dynamic_pointer_cast<KLVLineViewModel>(rows[i]));
    const auto places = placeRows();
    // The first row has 3, a middle row 0 and the last row 12. The two end values share no bits,
    // and a row that is both first and last has them together: 3 + 12 = 15.
    EXPECT_EQ(places.front()->contentBGCornerType, 3u);
    EXPECT_EQ(places[3]->contentBGCornerType, 0u);
    EXPECT_EQ(places.back()->contentBGCornerType, 12u);
}

TEST_F(SearchHistoryWidgetTest, SearchTypeFiltersAfterTheLimitOfTen) {
    // Two old spots fall beyond the ten newest entries.
    add({"s11", "s12", "s1", "m101", "p", "s2", "m102", "p", "s3", "s4", "s5", "s6"});
    widget->start();
    settle();
    const struct {
        std::int32_t type;
        // The ten entries left are six spots, two stations and two points. Type 0 shows them all,
        // 1 the spots and 2 the stations, while the unknown type 7 shows none. Were the filter
        // applied before the limit, type 1 would give eight rows.
        std::size_t rows;
    } cases[] = {{0, 10}, {1, 6}, {2, 2}, {7, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // There is no settle() after this, so the rows must follow the new type at once, from the
        // entries already loaded.
        widget->setSearchType(c.type);
        EXPECT_EQ(placeRows().size(), c.rows);
        EXPECT_EQ(widget->searchType(), c.type);
    }
}

TEST_F(SearchHistoryWidgetTest, TypeSetWhileALoadRunsIsKept) {
    // Started before anything is added; the held queue keeps the load from finishing until
    // settle(), so the type below is set while it is pending.
    widget->start();
    add({"s1", "m101"});
    widget->setSearchType(2);
    settle();
    EXPECT_EQ(widget->searchType(), 2);
    // Spot 1 is in the history too, so its absence shows that the type was applied to the rows
    // when the load ended.
    EXPECT_EQ(titles(), std::vector<std::string>{"Spot 101"});
}

TEST_F(SearchHistoryWidgetTest, PointsReadAsCoordinatesOrNamesAndTheirLinksKeepTheName) {
    add({"p"});
    // The name holds characters that have a meaning of their own in a link, so it comes back whole
    // only if it is escaped on the way in and unescaped on the way out.
    add({"p"}, std::string("Lago & Co=1%"));
    widget->start();
    settle();
    // Newest first: the named point is shown by its name, the one without a name by its
    // coordinates.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Lago & Co=1%", "45.5000, 10.2500"}));
    for (const auto& row : placeRows()) sendRowAction(row, KLVFormActionEnum::select());
    // The named point was added second, hence longitude 10.2510. Its coordinates still reach the
    // host although the row shows only the name.
    EXPECT_EQ(moduleOutput->calls,
              (std::vector<std::string>{"point 45.5000 10.2510 Lago & Co=1%", "point 45.5000 10.2500 -"}));
}

TEST_F(SearchHistoryWidgetTest, SingleRowRoundsAllCorners) {
    add({"m101"});
    widget->start();
    settle();
    const auto places = placeRows();
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0]->contentBGCornerType, 15u);
    EXPECT_TRUE(places[0]->isMeteostation);
    EXPECT_EQ(widget->viewModels()->size(), 2u) << "no line after the last row";
}

TEST_F(SearchHistoryWidgetTest, SelectionLogsOnBothLoggersAndTellsTheHost) {
    add({"s1", "m101"});
    widget->start();
    settle();
    // The station was added last and so comes first, which sets the order of the calls and events
    // expected below.
    for (const auto& row : placeRows()) sendRowAction(row, KLVFormActionEnum::select());
    EXPECT_EQ(moduleOutput->calls, (std::vector<std::string>{"station 101", "spot 1"}));
    EXPECT_EQ(events_, (std::vector<std::string>{"old search_history_tap_on_meteostation",
                                                 "new search_history_tap_on_meteostation",
                                                 "old search_history_tap_on_spot", "new search_history_tap_on_spot"}));
}

TEST_F(SearchHistoryWidgetTest, ClearButtonEmptiesTheListHeaderIncluded) {
    add({"s1", "s2"});
    widget->start();
    settle();
    ASSERT_FALSE(widget->viewModels()->empty());
    // The header is the front row, and its arrow is the clear button.
    EXPECT_EQ(sendRowAction(widget->viewModels()->front(), KLVDetailedLabelActions::pressOnArrrow()), 1);
    settle();
    EXPECT_TRUE(widget->viewModels()->empty());
    // Asks the service directly, since an empty list alone would not prove that the stored entries
    // are gone.
    EXPECT_TRUE(service->getLastSearchWithLimit(10).empty());
}

TEST_F(SearchHistoryWidgetTest, NewHistoryEntryReloadsTheStartedWidget) {
    widget->start();
    // Finishes the first, empty load, so the row seen at the end can come only from a reload set
    // off by the new entry.
    settle();
    add({"s3"});
    settle();
    EXPECT_EQ(titles(), std::vector<std::string>{"Spot 3"});
}

}  // namespace
}  // namespace kelvra

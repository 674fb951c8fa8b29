// The search screen as the program builds it (the module with its real widgets), over the seeded
// spots database and the development backend: a text that names no spot or station lists place
// suggestions, and a chosen one reaches the opener named as it was suggested; with place results
// forbidden the list holds the empty-result banner alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/data/klv_realm_manager.h"
#include "app/search/klv_search_spot_engine.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/search/screen/klv_search_module.h"
#include "devbackend_fixture.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "temp_dir.h"

namespace kelvra::testing {
namespace {

[[maybe_unused]] auto* const kSearchScreenNetBackend = programDevBackend();

// A place of the built-in time-zone table that no seeded spot or station is named after.
constexpr const char* kPlace = "Ulaanbaatar";

struct PlaceOutput : KLVSearchModuleOutput {
    std::optional<std::string> place;
    void searchModuleDidSelectSpotID(KLVSearchModuleInput&, const std::string& id) override { place = "spot " + id; }
    void searchModuleDidSelectLocation(KLVSearchModuleInput&, double, double, const std::string& name) override {
        place = name;
    }
};

class SearchScreenNet : public ::testing::Test {
protected:
    void SetUp() override {
        KLVRealmManager::setEnvironment({tmp / "documents", "9.9.9", {}, &defaults});
        KLVRealmManager::initDB();
        KLVSearchIndexFlag::markBuilt();
        KLVSearchModuleAssembly::install();
    }
    void TearDown() override {
        KLVSearchAssembly::setModuleBuilder(nullptr);
        KLVRealmManager::setEnvironment({});
    }

    // The screen in a window, its module configured by `configure` before the view loads, with
    // `text` typed.
    std::shared_ptr<KLVSearchViewController> open(const std::function<void(KLVSearchModuleInput&)>& configure,
                                                  const std::string& text) {
        auto screen = KLVSearchAssembly().viewSearch();
        configure(*screen->moduleInput());
        nav = std::make_shared<NavigationController>(screen);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        screen->searchBarTextDidChange(text);
        return screen;
    }
    static KLVViewModelArray rowsOnceSettled(KLVSearchViewController& screen,
                                             const std::function<bool(const KLVViewModelArray&)>& done) {
        RunLoop::runUntil([&] { return screen.viewModels() && done(screen.viewModels()); }, 10);
        return screen.viewModels();
    }

    TempDir tmp{"kelvra-search-screen-net"};
    UserDefaults defaults{tmp / "user_defaults.json"};
    std::shared_ptr<Window> window = View::create<Window>(Rect(0, 0, 375, 812));
    std::shared_ptr<NavigationController> nav;
};

std::shared_ptr<KLVSpotCompactViewModel> suggestion(const KLVViewModelArray& rows) {
    for (const auto& row : *rows) {
        auto spot = std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row);
        if (spot && spot->title == kPlace) return spot;
    }
    return nullptr;
}

TEST_F(SearchScreenNet, NothingLocalListsPlacesAndAChosenOneKeepsItsName) {
    ASSERT_TRUE(KLVSearchSpotEngine::sharedInstance()->search(kPlace).items.empty()) << "no spot of that name";
    ASSERT_FALSE(KLVSearchSpotEngine::sharedInstance()->search("Tarifa").items.empty()) << "the seed is there";
    auto output = std::make_shared<PlaceOutput>();
    auto screen = open([&](KLVSearchModuleInput& module) { module.setModuleOutput(output); }, "ulaanb");
    const auto rows = rowsOnceSettled(*screen, [](const KLVViewModelArray& r) { return suggestion(r) != nullptr; });
    const auto place = suggestion(rows);
    ASSERT_TRUE(place) << "the place is suggested";
    EXPECT_TRUE(place->favHidden);

    // The user taps the suggestion's row.
    std::shared_ptr<KLVSpotCompactCell> cell;
    RunLoop::runUntil(
        [&] {
            window->layoutIfNeeded();
            for (const auto& visible : screen->collectionView()->visibleCells()) {
                auto candidate = std::dynamic_pointer_cast<KLVSpotCompactCell>(visible);
                if (candidate && candidate->viewModel() == place) cell = candidate;
            }
            return cell != nullptr;
        },
        5);
    ASSERT_TRUE(cell) << "the suggestion's row is on screen";
    const Rect frame = cell->convertRectToView(cell->bounds(), nullptr);
    window->handlePointer(PointerPhase::Down, frame.center());
    window->handlePointer(PointerPhase::Up, frame.center());
    RunLoop::runUntil([&] { return output->place.has_value(); }, 10);
    EXPECT_EQ(output->place, std::optional<std::string>(kPlace));
}

TEST_F(SearchScreenNet, ForbiddenPlacesLeaveTheEmptyResultBanner) {
    auto screen = open([](KLVSearchModuleInput& module) { module.setForbidMapKitSpots(true); }, "ulaanb");
    const auto rows = rowsOnceSettled(*screen, [](const KLVViewModelArray& r) {
        return std::any_of(r->begin(), r->end(), [](const auto& row) {
            return row->identifier().ends_with("-empty");
        });
    });
    ASSERT_TRUE(rows);
    EXPECT_FALSE(suggestion(rows));
    ASSERT_FALSE(rows->empty());
    EXPECT_TRUE(rows->back()->identifier().ends_with("-empty")) << "the banner closes the results";
    for (const auto& row : *rows) EXPECT_FALSE(std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row));
}

// A new text leaves the last results on screen until its own answer comes, and an answer with
// nothing in it still ends in the empty-result banner.
TEST_F(SearchScreenNet, ANewTextKeepsTheResultsUntilItsAnswer) {
    auto screen = open([](KLVSearchModuleInput& module) { module.setForbidMapKitSpots(true); }, "Tarifa");
    const auto isSpot = [](const auto& row) { return std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row) != nullptr; };
    // The answer to "Tarifa": spots, every one of them named so (the lists shown before it hold others).
    const auto tarifaOnly = [&](const KLVViewModelArray& r) {
        return std::any_of(r->begin(), r->end(), isSpot) && std::all_of(r->begin(), r->end(), [&](const auto& row) {
                   const auto spot = std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row);
                   return !spot || spot->title.value_or("").find("Tarifa") != std::string::npos;
               });
    };
    const auto found = rowsOnceSettled(*screen, tarifaOnly);
    ASSERT_TRUE(found && tarifaOnly(found)) << "Tarifa lists its spots";

    screen->searchBarTextDidChange("ulaanb");
    ASSERT_TRUE(screen->viewModels());
    EXPECT_EQ(*screen->viewModels(), *found) << "the key leaves the list as it was";
    RunLoop::runUntil([] { return false; }, 0.2);
    ASSERT_TRUE(screen->viewModels());
    EXPECT_EQ(*screen->viewModels(), *found) << "still the last results while the new text waits";

    const auto rows = rowsOnceSettled(*screen, [](const KLVViewModelArray& r) {
        return !r->empty() && r->back()->identifier().ends_with("-empty");
    });
    ASSERT_TRUE(rows && !rows->empty());
    EXPECT_TRUE(rows->back()->identifier().ends_with("-empty")) << "nothing found: the banner shows";
    EXPECT_FALSE(std::any_of(rows->begin(), rows->end(), isSpot));
}

}  // namespace
}  // namespace kelvra::testing

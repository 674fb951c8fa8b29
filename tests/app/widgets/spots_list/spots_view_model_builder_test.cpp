/*
 * Checks how a widget state becomes the rows of the spots list, and how a single spot becomes one
 * row. The list tests mostly build a state with `stateWithSpots`, pass it to `viewModelsForState`
 * and read the result either as letters from `shapeOf` or as the bare spot rows from `spotRows`.
 * Settings such as the limit, `showAll` and the callbacks are fields set on the builder before a
 * build, so one builder can be run again after a change. The single-row tests call
 * `viewModelForSpot` directly with a fixed prefix and an optional distance.
 */
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/root/klv_app_link.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "app/widgets/spots_list/klv_spots_view_model_builder.h"
#include "spots_list_support.h"

namespace kelvra {
namespace {

using spots_list_test::makeSpot;

// IDs run from 1 to `count`, with no distances and no alerts, so a test adds just the state it is
// about.
KLVSpotsWidgetState stateWithSpots(int count) {
    KLVSpotsWidgetState state;
    for (int i = 1; i <= count; ++i) state.spots.push_back(makeSpot(i));
    return state;
}

// The list as letters: H header, R spot row, S separator, B more/less button, E empty banner.
std::string shapeOf(const std::vector<KLVBaseViewModelPtr>& rows) {
    std::string shape;
    for (const auto& row : rows) {
        // The first cast that succeeds decides the letter. A null row or an unknown kind becomes
        // '?', which makes the comparison fail instead of being skipped.
        if (std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row)) shape += 'R';
        else if (std::dynamic_pointer_cast<KLVLineViewModel>(row)) shape += 'S';
        else if (std::dynamic_pointer_cast<KLVButtonViewModel>(row)) shape += 'B';
        else if (std::dynamic_pointer_cast<KLVInfoBannerViewModel>(row)) shape += 'E';
        else if (std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(row)) shape += 'H';
        else shape += '?';
    }
    return shape;
}

// Keeps the order and drops the other rows, so index n is the nth spot whatever headers and
// separators surround it.
std::vector<KLVSpotCompactViewModelPtr> spotRows(const std::vector<KLVBaseViewModelPtr>& rows) {
    std::vector<KLVSpotCompactViewModelPtr> spots;
    for (const auto& row : rows) {
        if (auto spot = std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row)) spots.push_back(spot);
    }
    return spots;
}

// One list setup with its expected result. In `corners` the first spot row has 3 and a row that
// closes the list has 12; a single row is both, 3 + 12 = 15, and rows between have 0.
struct ListCase {
    // Also used as the suffix of the generated test name, so it must be unique and made of
    // letters, digits or underscores.
    const char* name;
    // Zero means no limit: the noLimit case shows all seven spots and no button.
    std::uint64_t limit;
    int spots;
    bool showAll;
    const char* shape;
    std::vector<std::uint64_t> corners;  // of the spot rows, in order
};

class SpotsListShapeTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(SpotsListShapeTest, RowsSeparatorsButtonAndCorners) {
    const auto& c = GetParam();
    auto builder = std::make_shared<KLVSpotsViewModelBuilder>();
    builder->title = "Popular";
    builder->limit = c.limit;
    builder->showAll = c.showAll;
    const auto rows = builder->viewModelsForState(stateWithSpots(c.spots));
    EXPECT_EQ(shapeOf(rows), c.shape);
    std::vector<std::uint64_t> corners;
    for (const auto& row : spotRows(rows)) corners.push_back(row->contentBGCornerType);
    EXPECT_EQ(corners, c.corners);
}

// In "collapsed", seven spots against a limit of 5 give the header, five rows each followed by a
// separator, and the button. With the button below, the last spot row has 0, as it no longer
// closes the list. Five spots at a limit of 5 do not exceed it, so there is no button, no trailing
// separator, and the last row has 12.
INSTANTIATE_TEST_SUITE_P(
    Lists, SpotsListShapeTest,
    ::testing::Values(ListCase{"collapsed", 5, 7, false, "HRSRSRSRSRSB", {3, 0, 0, 0, 0}},
                      ListCase{"expanded", 5, 7, true, "HRSRSRSRSRSRSRSB", {3, 0, 0, 0, 0, 0, 0}},
                      ListCase{"exactlyLimit", 5, 5, false, "HRSRSRSRSR", {3, 0, 0, 0, 12}},
                      ListCase{"noLimit", 0, 7, false, "HRSRSRSRSRSRSR", {3, 0, 0, 0, 0, 0, 12}},
                      ListCase{"single", 5, 1, false, "HR", {15}}),
    [](const ::testing::TestParamInfo<ListCase>& testInfo) { return std::string(testInfo.param.name); });

TEST(SpotsViewModelBuilderTest, MoreButtonPointsDownCollapsedAndUpExpanded) {
    auto builder = std::make_shared<KLVSpotsViewModelBuilder>();
    builder->limit = 5;
    int presses = 0;
    builder->onMoreButtonCallback = [&] { ++presses; };
    // Seven spots exceed the limit of 5 in both states, so the button is the last row each time.
    // It carries the closing corner value 12 in place of the last spot row, and one press per
    // state makes two.
    for (const bool showAll : {false, true}) {
        builder->showAll = showAll;
        const auto rows = builder->viewModelsForState(stateWithSpots(7));
        auto button = std::dynamic_pointer_cast<KLVButtonViewModel>(rows.back());
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->icon);
        EXPECT_TRUE(button->icon->isSameImage(imageNamed(showAll ? "cmn_arrow_up" : "cmn_arrow_down")));
        EXPECT_EQ(button->contentBGCornerType, 12u);
        EXPECT_EQ(button->identifier(), builder->vmPrefix() + "-more");
        button->didPressCallback(button, nullptr);
    }
    EXPECT_EQ(presses, 2);
}

// The first row grows by `d` at the top and the last by `2 * d` at the bottom; a single row gets
// both. With a top padding of 12, `d` is 4, so the top gains 4 and the bottom 8.
TEST(SpotsViewModelBuilderTest, EdgeRowsGetTheAdditionalInsets) {
    auto builder = std::make_shared<KLVSpotsViewModelBuilder>();
    const double d = KLVAppTheme::defaultTheme()->topPadding() / 3;
    const auto base = KLVSpotCompactCellStyle::spotStyle();

    const auto single = spotRows(builder->viewModelsForState(stateWithSpots(1)));
    ASSERT_EQ(single.size(), 1u);
    EXPECT_DOUBLE_EQ(single[0]->style->contentInsets.top, base->contentInsets.top + d);
    EXPECT_DOUBLE_EQ(single[0]->style->bgContentInsets.top, base->bgContentInsets.top + d);
    EXPECT_DOUBLE_EQ(single[0]->style->contentInsets.bottom, base->contentInsets.bottom + 2 * d);
    // Unlike the other three insets, this one is expected to be `2 * d` by itself, with no base
    // value added.
    EXPECT_DOUBLE_EQ(single[0]->style->bgContentInsets.bottom, 2 * d);

    // A middle row keeps the shared style; a station at the edge gets the station icon.
    KLVSpotsWidgetState state = stateWithSpots(2);
    // Inserting gives IDs 1, 50, 2, and replacing the first then gives 60, 50, 2: a station at the
    // top edge, a station in the middle and a spot at the bottom edge.
    state.spots.insert(state.spots.begin() + 1, makeSpot(50, 1, KLVSpotViewModelTypeMeteostation));
    state.spots[0] = makeSpot(60, 1, KLVSpotViewModelTypeMeteostation);
    const auto rows = spotRows(builder->viewModelsForState(state));
    ASSERT_EQ(rows.size(), 3u);
    // Compares pointers, so the middle row has to use the shared style object itself and not an
    // equal copy.
    EXPECT_EQ(rows[1]->style, KLVSpotCompactCellStyle::sharedMeteostationStyle());
    ASSERT_TRUE(rows[0]->style->iconImage);
    EXPECT_TRUE(rows[0]->style->iconImage->isSameImage(imageNamed("favorite_spot_compact_meteostation")));
    // The last row takes extra space at the bottom only, so its top inset stays at the base value.
    EXPECT_EQ(rows[2]->style->contentInsets.top, base->contentInsets.top);
}

TEST(SpotsViewModelBuilderTest, EmptyListIsTheBannerAloneOrNothing) {
    auto builder = std::make_shared<KLVSpotsViewModelBuilder>();
    builder->title = "Results";
    // A title is set as well, yet the empty list must give the banner without a header.
    builder->showEmptyBanner = true;
    int clicks = 0;
    builder->onEmptyButtonClick = [&] { ++clicks; };
    const auto rows = builder->viewModelsForState(KLVSpotsWidgetState{});
    ASSERT_EQ(shapeOf(rows), "E");
    EXPECT_EQ(rows[0]->identifier(), builder->vmPrefix() + "-empty");
    // The returned count is the number of handlers run, so 1 also rules out a button bound twice.
    EXPECT_EQ(spots_list_test::sendRowAction(rows[0], KLVFormActionEnum::infoBannerButtonDidPress()), 1);
    EXPECT_EQ(clicks, 1);

    builder->showEmptyBanner = false;
    EXPECT_TRUE(builder->viewModelsForState(KLVSpotsWidgetState{}).empty());
}

TEST(SpotViewModelBuilderTest, RowTexts) {
    auto session = YQSession::session();
    const std::string unit = session->distanceUnitStringShort();
    KLVSpotViewModelBuilder builder("abcd");

    // An unknown distance shows as "?" with the unit. The favorite count 1200 is shortened to
    // "1K", while 999 below stays written in full.
    auto row = builder.viewModelForSpot(makeSpot(7, 1200), std::nullopt);
    EXPECT_EQ(row->dist, "? " + unit);
    EXPECT_EQ(row->favCount, "1K");
    EXPECT_FALSE(row->favHidden);
    EXPECT_EQ(KLVAppLink::fromURLString(row->identifier()).spotID, "7");
    EXPECT_EQ(KLVAppLink::fromURLString(row->identifier()).prefix, "abcd");

    row = builder.viewModelForSpot(makeSpot(8, 999), 12000.0);
    EXPECT_EQ(row->favCount, "999");
    EXPECT_EQ(row->dist, session->distanceWithUnitString(12000));
    EXPECT_NE(row->dist->find(unit), std::string::npos);
    EXPECT_NE(row->dist->front(), '?');

    // A negative favorite count hides the counter.
    EXPECT_TRUE(builder.viewModelForSpot(makeSpot(9, -1), std::nullopt)->favHidden);

    // A suggested place has no spot ID, so its link carries the name instead. The distance of 500
    // is passed on purpose: the row must still leave its distance text unset.
    KLVSpotViewModel place;
    place.name = "Lisbon";
    place.simplifiedName = "Lisbon";
    place.isSuggestion = true;
    row = builder.viewModelForSpot(place, 500.0);
    EXPECT_FALSE(row->dist);
    EXPECT_FALSE(row->favCount);
    EXPECT_TRUE(row->favHidden);
    const auto link = KLVAppLink::fromURLString(row->identifier());
    EXPECT_EQ(link.name, "Lisbon");
    EXPECT_FALSE(link.spotID);
}

TEST(SpotViewModelBuilderTest, RowsCarryWhatTheirSelectionOpensAndNoHandlerOfTheirOwn) {
    KLVSpotViewModelBuilder builder("abcd");
    KLVSpotViewModel place;
    place.name = "Lisbon";
    place.isSuggestion = true;
    struct Case {
        KLVSpotViewModel spot;
        std::string spotID;
        bool station;
        std::optional<std::string> placeName;
    };
    // The spot and the station share ID 42, so `isMeteostation` alone tells their rows apart. For
    // a place the spot ID is an empty string and `placeName` is set.
    for (const Case& c : std::vector<Case>{{makeSpot(42), "42", false, std::nullopt},
                                           {makeSpot(42, 3, KLVSpotViewModelTypeMeteostation), "42", true, std::nullopt},
                                           {place, "", false, "Lisbon"}}) {
        const auto row = builder.viewModelForSpot(c.spot, std::nullopt);
        EXPECT_EQ(row->spotID, c.spotID) << c.spot.name;
        EXPECT_EQ(row->isMeteostation, c.station) << c.spot.name;
        EXPECT_EQ(row->placeName, c.placeName) << c.spot.name;
        // The list's select action is the one way a tap goes (to the widget's presenter).
        EXPECT_FALSE(row->onSelect()) << c.spot.name;
    }
}

TEST(SpotsViewModelBuilderTest, TwoWidgetsGiveOneSpotTwoIdentifiers) {
    std::vector<std::shared_ptr<KLVSpotsViewModelBuilder>> builders;
    std::set<std::string> identifiers;
    // Compared with the count at the start and not with zero, since other builders may be alive in
    // the same process.
    const std::size_t before = KLVSpotsViewModelBuilder::livePrefixCount();
    for (int i = 0; i < 200; ++i) {
        // All 200 builders are kept alive together, so no prefix can be given back and reused
        // during the loop. Each builds a row for the same spot 1, which leaves the prefix as the
        // only thing that can make the identifiers differ.
        builders.push_back(std::make_shared<KLVSpotsViewModelBuilder>());
        const auto& prefix = builders.back()->vmPrefix();
        EXPECT_EQ(prefix.size(), 4u);
        EXPECT_EQ(prefix.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);
        identifiers.insert(spotRows(builders.back()->viewModelsForState(stateWithSpots(1)))[0]->identifier());
    }
    EXPECT_EQ(identifiers.size(), 200u);
    // Destroying the builders must release their prefixes, which brings the count back to where it
    // began.
    builders.clear();
    EXPECT_EQ(KLVSpotsViewModelBuilder::livePrefixCount(), before);
}

TEST(SpotsViewModelBuilderTest, RowsCarryDistancesAndAlertsOfTheState) {
    auto builder = std::make_shared<KLVSpotsViewModelBuilder>();
    KLVSpotsWidgetState state = stateWithSpots(2);
    // Distances and alerts are keyed by spot ID. Spot 2 gets the distance and spot 1 the alert, so
    // a mix-up between rows would show in both checks.
    state.distances["2"] = 3000;
    state.windAlertsEnabled = {"1"};
    const auto rows = spotRows(builder->viewModelsForState(state));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->haveAlert);
    EXPECT_FALSE(rows[1]->haveAlert);
    EXPECT_EQ(rows[0]->dist->front(), '?');
    EXPECT_EQ(rows[1]->dist, YQSession::session()->distanceWithUnitString(3000));
}

}  // namespace
}  // namespace kelvra

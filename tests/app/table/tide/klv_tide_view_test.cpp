/*
 * Checks how a KLVTideView cuts a tide curve into KLVTideTileView tiles inside a host view, and
 * how those tiles scale the curve and label its high and low waters. The tests give the strip its
 * samples, height range and time span first, then showTideViewInView makes the tiles, and drawing
 * a tile leaves its labels in drawnLabels(). The tiles of one strip share the rectangles already
 * used for text, so what a tile draws depends on what was drawn before it. Units and localized
 * strings are process-wide, which is why the fixture and the time unit tests set them explicitly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/core/yq_session.h"
#include "app/table/tide/klv_tide_view.h"
#include "platform/foundation/localized_strings.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

constexpr double kTideStart = 1'700'000'000;
constexpr double kTidePeriod = 44712;  // 12 h 25 min

// Half-hourly heights from 0.8 m (high water at the start) to -1.2 m.
std::vector<KLVTideValue> tideCurve(double duration) {
    std::vector<KLVTideValue> values;
    // The end is included: ten days give 864000 / 1800 + 1 = 481 samples, the last one exactly on
    // the strip's end.
    for (double t = 0; t <= duration; t += 1800)
        values.push_back({kTideStart + t, -0.2 + std::cos(2 * std::numbers::pi * t / kTidePeriod)});
    return values;
}

class TideStrip : public ::testing::Test {
protected:
    void SetUp() override {
        // The caption test compares with "MSL", so the string table has to be installed before
        // anything is drawn.
        LocalizedStrings::install(std::make_shared<LocalizedStrings>(
            LocalizedStrings::fromJson({{"Localizable", {{"mean_sea_level", "MSL"}}}})));
        YQSession::session()->setHeightUnit(YQHeightUnitMeters);
    }
    void TearDown() override { LocalizedStrings::install(nullptr); }

    // The height range is that of tideCurve(), and the time span starts at its first high water.
    // Nothing is laid out yet, so a test can still change the strip before it calls
    // showTideViewInView.
    static std::shared_ptr<KLVTideView> strip(double duration) {
        auto tide = std::make_shared<KLVTideView>(Rect(0, 0, 500, 40));
        tide->setTideValues(tideCurve(duration));
        tide->minTideValue = -1.2;
        tide->maxTideValue = 0.8;
        tide->startTimestamp = static_cast<std::int64_t>(kTideStart);
        tide->endTimestamp = static_cast<std::int64_t>(kTideStart + duration);
        return tide;
    }

    // Draws directly, without the view tree. The picture is thrown away; the tile's drawnLabels()
    // are what the callers read afterwards.
    static void draw(KLVTideTileView& tile) {
        ImageContext image(tile.bounds().size, false, 1);
        tile.drawInContext(image.context());
    }

    // Googletest makes a new fixture object for each test, so the host starts without subviews.
    View host;
};

TEST_F(TideStrip, WideStripIsCutIntoTilesWithoutOverlappingLabels) {
    const double duration = 10 * 86400;
    auto tide = strip(duration);
    tide->showTideViewInView(host, Rect(60, 100, 10000, 120));
    ASSERT_EQ(tide->tileViews.size(), 3u);
    const double widths[] = {4000, 4000, 2000};
    double left = 60;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& tile = *tide->tileViews[i];
        EXPECT_EQ(tile.frame(), Rect(left, 100, widths[i], 120)) << i;
        // Each tile covers the share of the time that its width has of the strip. The second
        // starts at 4000 / 10000 of ten days, 345600 s after the start, which is also where the
        // first ends.
        EXPECT_EQ(tile.startTimestamp, static_cast<std::int64_t>(kTideStart + (left - 60) / 10000 * duration)) << i;
        EXPECT_EQ(tile.endTimestamp, static_cast<std::int64_t>(kTideStart + (left - 60 + widths[i]) / 10000 * duration));
        EXPECT_EQ(tile.superview(), &host);
        left += widths[i];
    }

    std::vector<Rect> drawn;
    for (const auto& tile : tide->tileViews) {
        // Label rectangles are relative to their tile, so they are moved by the tile's origin to
        // compare labels of different tiles.
        draw(*tile);
        EXPECT_FALSE(tile->drawnLabels().empty());
        for (const auto& label : tile->drawnLabels())
            drawn.push_back(label.rect.offsetBy(tile->frame().origin.x, tile->frame().origin.y));
    }
    // The same label drawn by two neighbouring tiles lands on the same rectangle, up to rounding.
    const auto rounded = [](const Rect& r) {
        return Rect(std::round(r.minX()), std::round(r.minY()), std::round(r.width()), std::round(r.height()));
    };
    for (auto& r : drawn) r = rounded(r);
    // Equal rectangles are allowed because a label across a tile boundary is drawn by both
    // neighbours, each showing its part. Any other overlap would be two different labels on top of
    // each other.
    for (std::size_t a = 0; a < drawn.size(); ++a)
        for (std::size_t b = a + 1; b < drawn.size(); ++b)
            EXPECT_FALSE(drawn[a].intersects(drawn[b]) && drawn[a] != drawn[b]) << drawn[a] << " " << drawn[b];

    // A second layout replaces the tiles; removing takes them out of the host.
    tide->showTideViewInView(host, Rect(60, 100, 3000, 120));
    // 3000 points fit into one tile of at most 4000. The single subview shows that the three
    // earlier tiles have left the host too.
    EXPECT_EQ(tide->tileViews.size(), 1u);
    EXPECT_EQ(host.subviews().size(), 1u);
    tide->removeAllTileViews();
    EXPECT_TRUE(host.subviews().empty());
    tide->showTideViewInView(host, Rect(0, 0, 0, 120));
    EXPECT_TRUE(tide->tileViews.empty());
}

TEST_F(TideStrip, MeanSeaLevelCaptionOnEveryOtherLowWater) {
    // Four tide periods over 2000 points: low waters near 250, 750, 1250 and 1750.
    auto tide = strip(4 * kTidePeriod);
    tide->showTideViewInView(host, Rect(0, 0, 2000, 120));
    auto& tile = *tide->tileViews.front();
    draw(tile);
    std::vector<double> lows, captions;
    for (const auto& label : tile.drawnLabels()) {
        const double centre = label.rect.midX();
        // The font size tells the captions (8) from the turn labels. Captions start 10 points
        // above the middle of the 120-point tile, while low water labels start below it.
        if (label.fontSize == 8) {
            captions.push_back(centre);
            EXPECT_EQ(label.text, "MSL");
            EXPECT_EQ(label.rect.minY(), 60 - 10);
        } else if (label.rect.minY() > 60) {
            lows.push_back(centre);
        }
    }
    ASSERT_EQ(lows.size(), 4u);
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_NEAR(captions[0], lows[0], 0.5);
    EXPECT_NEAR(captions[1], lows[2], 0.5);
    // Half an hour is about 20 points here (1800 / 44712 * 500), so the tolerance is one and a
    // half sample steps.
    EXPECT_NEAR(lows[0], 250, 30);

    // Drawing again gives the same labels: their rectangles equal used ones. The caption
    // alternation goes on from the tile's flag (four lows: back at the start).
    const auto first = tile.drawnLabels();
    // The first labels were copied above, because drawing renews the tile's list. The equal size
    // also shows that a second draw does not append to it.
    draw(tile);
    ASSERT_EQ(tile.drawnLabels().size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(tile.drawnLabels()[i].rect, first[i].rect);
}

TEST_F(TideStrip, TilesDrawThroughTheViewTree) {
    auto tide = strip(kTidePeriod);
    tide->showTideViewInView(host, Rect(0, 0, 400, 120));
    // At 400 points to a period, x = 2 is some 224 s after the high water, where the curve has
    // fallen by less than a centimetre.
    const Image image = renderViewToImage(*tide->tileViews.front(), 1);
    // The high water at the start lies 0.8 / 1.2 of the way up: the tide line is drawn there.
    const auto c = image.pixelColor(2, static_cast<int>(std::round(tide->tileViews.front()->pixelYFromY(0.8))));
    ASSERT_TRUE(c);
    EXPECT_GT(c->alpha, 0.5);
    EXPECT_GT(c->blue, c->red);
}

TEST_F(TideStrip, VerticalScale) {
    KLVTideTileView tile(Rect(0, 0, 100, 120));
    tile.minTideValue = -1.2;
    tile.maxTideValue = 0.8;
    // Zero sits in the middle, and the height farther from zero, here 1.2, reaches to 14 points
    // from the edge: 60 - 14 = 46 points for 1.2 m. So 0.8 m lies 30.67 points above the middle,
    // at 29.33.
    EXPECT_DOUBLE_EQ(tile.pixelYFromY(0), 60);
    EXPECT_DOUBLE_EQ(tile.pixelYFromY(-1.2), 120 - 14);
    EXPECT_DOUBLE_EQ(tile.pixelYFromY(1.2), 14);
    EXPECT_NEAR(tile.pixelYFromY(0.8), 60 - 0.8 / 1.2 * 46, 1e-9);
    // No height off mean sea level: everything on the middle, nothing divided by 0.
    tile.minTideValue = tile.maxTideValue = 0;
    EXPECT_DOUBLE_EQ(tile.pixelYFromY(0.5), 60);
}

TEST_F(TideStrip, TileWithoutTimeSpanDrawsNothing) {
    auto tide = strip(kTidePeriod);
    // Must come before showTideViewInView, which hands the times to the tiles. The width is still
    // 500, so a tile is made, only with an empty time span.
    tide->endTimestamp = tide->startTimestamp;
    tide->showTideViewInView(host, Rect(0, 0, 500, 120));
    draw(*tide->tileViews.front());
    EXPECT_TRUE(tide->tileViews.front()->drawnLabels().empty());
}

TEST_F(TideStrip, LabelPlacementRules) {
    auto tide = strip(kTidePeriod);
    tide->showTideViewInView(host, Rect(0, 0, 5000, 120));
    auto& first = *tide->tileViews[0];
    auto& second = *tide->tileViews[1];  // x 4000, 1000 wide
    ImageContext image(Size(100, 120), false, 1);
    auto& c = image.context();
    const Color white = Color::whiteColor();
    struct Case {
        KLVTideTileView* tile;
        double x;
        bool drawn;
        const char* what;
    };
    // The order matters, as each label drawn occupies its place for the later cases. On the strip,
    // 3990 on the first tile and -5 on the second (4000 - 5 = 3995) nearly coincide, so the second
    // is refused; an exact repeat is accepted.
    const Case cases[] = {
        {&first, 20, false, "left edge closer than 10 points on the first tile"},
        {&second, -300, false, "both ends left of the tile"},
        {&first, 4300, false, "both ends right of the tile"},
        {&second, 995, false, "right edge within 10 points of the strip's end"},
        {&second, -190, true, "sticks out on the left only"},
        {&first, 3990, true, "sticks out on the right only"},
        {&second, -5, false, "overlaps the previous tile's label"},
        {&second, 500, true, "a new place"},
        {&second, 500, true, "the same place again"},
    };
    for (const auto& k : cases) EXPECT_EQ(k.tile->drawInfoBoxAtX(c, k.x, 10, "12:00 1.2m", white, 10), k.drawn) << k.what;

    // A low water above mean sea level: the label just below the middle.
    const std::size_t before = first.drawnLabels().size();
    // May add a caption besides the label, so the list is only required to grow, and the index
    // "before" is the first new entry. The label starts 3 points below the middle although the
    // curve is at 30.
    first.drawMinAtX(c, 1000, 30, {kTideStart, 0.3});
    ASSERT_GT(first.drawnLabels().size(), before);
    EXPECT_EQ(first.drawnLabels()[before].fontSize, 10);
    EXPECT_EQ(first.drawnLabels()[before].rect.minY(), 63);
}

// Hourly samples over a day from 22:00 UTC; high waters at 23:30 and one period later, low waters
// half a period after each: none of them on a sample.
constexpr double kHourlyStart = 1'699'999'200;
// Midway between the 23:00 and 00:00 samples, which are therefore equally high: the flat top that
// TurnOfThreeSamples also checks.
constexpr double kFirstHigh = kHourlyStart + 5400;

std::shared_ptr<KLVTideView> hourlyStrip(View& host) {
    std::vector<KLVTideValue> values;
    for (double t = kHourlyStart; t <= kHourlyStart + 86400; t += 3600)
        values.push_back({t, 0.5 + 1.5 * std::cos(2 * std::numbers::pi * (t - kFirstHigh) / kTidePeriod)});
    auto tide = std::make_shared<KLVTideView>(Rect(0, 0, 500, 40));
    tide->setTideValues(values);
    tide->minTideValue = -1;
    tide->maxTideValue = 2;
    tide->startTimestamp = static_cast<std::int64_t>(kHourlyStart);
    tide->endTimestamp = static_cast<std::int64_t>(kHourlyStart + 86400);
    // A day over 2400 points is 100 points an hour, and it fits into one tile, so the tests need
    // only the front one.
    tide->showTideViewInView(host, Rect(0, 0, 2400, 120));
    return tide;
}

TEST_F(TideStrip, LabelsNameTheTurnBetweenHourlySamples) {
    YQSession::session()->setTimeUnit(0);
    auto tide = hourlyStrip(host);
    draw(*tide->tileViews.front());
    const double high = kFirstHigh;

    const auto minutesOfDay = [](double t) { return std::fmod(t, 86400) / 60; };
    struct Turn {
        double time;
        const char* height;
    };
    const Turn turns[] = {{high, " 2.0"}, {high + kTidePeriod / 2, " -1.0"}, {high + kTidePeriod, " 2.0"},
                          {high + 1.5 * kTidePeriod, " -1.0"}};
    std::size_t found = 0;
    for (const auto& label : tide->tileViews.front()->drawnLabels()) {
        // Skips the captions, whose text std::stoi could not parse.
        if (label.fontSize != 10) continue;
        const int hours = std::stoi(label.text.substr(0, 2));
        const int minutes = std::stoi(label.text.substr(3, 2));
        const double shown = hours * 60 + minutes;
        for (const auto& turn : turns) {
            // The turns are over six hours apart, so a label can match only one of them within
            // half an hour.
            if (std::fabs(shown - minutesOfDay(turn.time)) > 30) continue;
            ++found;
            // The nearest hourly samples are about 30, 17, 5 and 8 minutes from the turns, so a
            // label showing a sample's own time would fail.
            EXPECT_NEAR(shown, minutesOfDay(turn.time), 3) << label.text;
            EXPECT_NE(label.text.find(turn.height), std::string::npos) << label.text;
        }
    }
    // Labels near no turn are passed over silently, so the count is what catches a missing one.
    EXPECT_EQ(found, 4u);
}

TEST_F(TideStrip, TurnOfThreeSamples) {
    struct Case {
        KLVTideValue before, turning, after, turn;
    };
    // The turn is the vertex of the parabola through the three points. For the flat top, with u =
    // x / 3600, that is y = 1 - u/2 - u²/2, highest at u = -0.5 with 1.125. Without a usable
    // parabola the middle sample comes back.
    const Case cases[] = {
        {{-1, 0}, {0, 1}, {1, 0}, {0, 1}},                 // symmetric: the sample itself
        {{-3600, 1}, {0, 1}, {3600, 0}, {-1800, 1.125}},   // a flat top: between the two highs
        {{0, 0}, {1, 1}, {2, 2}, {1, 1}},                  // a straight line has no vertex
        {{5, 0}, {5, 1}, {6, 0}, {5, 1}},                  // equal times
    };
    for (const auto& c : cases) {
        const KLVTideValue turn = klvTideTurn(c.before, c.turning, c.after);
        EXPECT_NEAR(turn.x, c.turn.x, 1e-9);
        EXPECT_NEAR(turn.y, c.turn.y, 1e-9);
    }
}

TEST_F(TideStrip, TwelveHourLabelsCarryTheirMark) {
    YQSession::session()->setTimeUnit(1);
    auto tide = hourlyStrip(host);
    draw(*tide->tileViews.front());
    // Put back right after drawing, as the session outlives the test and SetUp resets only the
    // height unit. The labels already hold their text.
    YQSession::session()->setTimeUnit(0);
    std::vector<std::string> marks;
    for (const auto& label : tide->tileViews.front()->drawnLabels())
        if (label.fontSize == 10) marks.push_back(label.text.substr(0, 8));
    // 23:30, then 05:42, 11:55 and 18:07 of the next day.
    EXPECT_EQ(marks, (std::vector<std::string>{"11:30 PM", "05:42 AM", "11:55 AM", "06:07 PM"}));
}

TEST_F(TideStrip, TextRectBookkeeping) {
    KLVTideView tide;
    // Position and size are rounded separately, and queries are rounded likewise, so tiny
    // differences between two tiles' coordinates still count as the same label.
    tide.markRectAsUsed(Rect(10.4, 20.6, 50.2, 12.5));  // kept as (10, 21, 50, 13)
    EXPECT_EQ(tide.usedTextRects.front(), Rect(10, 21, 50, 13));
    struct Case {
        Rect rect;
        bool good;
    };
    // The used rectangle spans x 10 to 60. The one starting at 40 cuts into it, while the one
    // starting at 60 only shares an edge, which is no overlap.
    const Case cases[] = {{Rect(10, 21, 50, 13), true},       // the same label again
                          {Rect(10.2, 21.4, 50, 12.6), true}, // rounds to it
                          {Rect(40, 25, 50, 13), false},      // overlaps
                          {Rect(60, 21, 20, 13), true},       // touches the right edge only
                          {Rect(300, 0, 10, 10), true}};
    for (const auto& k : cases) EXPECT_EQ(tide.isRectGoodForDrawText(k.rect), k.good) << k.rect;
}

}  // namespace
}  // namespace kelvra

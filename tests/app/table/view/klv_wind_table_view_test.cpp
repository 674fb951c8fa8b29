// The wind table view: where a load leaves the content, snapping, the reported visible range,
// selection by taps and by programmatic scrolls, drawing only what is visible, the legend's two
// states and the compact legend that the user hid.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "app/styles/app_theme.h"
#include "app/table/tide/klv_tide_view.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/window.h"
#include "table_view_fixture.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

using tabletest::TableFixture;

TEST(KLVWindTableView, LoadCollapsesTheDetailedLegendToTheMargin) {
    TableFixture t;
    const double wl = t.legendWidth();
    const double m = t.margin();
    ASSERT_GT(wl, m);
    EXPECT_GE(m, 32);
    EXPECT_DOUBLE_EQ(t.offset(), wl - m);
    EXPECT_DOUBLE_EQ(t.contentWidth(), 24 * 32 + wl);
    EXPECT_DOUBLE_EQ(t.columns[5]->frame().minX(), wl + 5 * 32);
    // Day headers move with the columns: each starts over its first column.
    EXPECT_DOUBLE_EQ(t.dayViews[1]->frame().minX(), wl + 8 * 32);
    // Only the margin strip of the detailed legend is on screen.
    EXPECT_DOUBLE_EQ(t.view->legendViewLeft()->frame().maxX(), m);
    EXPECT_EQ(t.view->legendOverlayView()->frame(), Rect(0, 0, m, 200));
    // The overlay starts right of the visible legend and carries the swell scale.
    EXPECT_DOUBLE_EQ(t.view->overlayView()->frame().minX(), m);
    EXPECT_EQ(t.view->overlayView()->swellLabels().size(), 3u);

    // A reload of a table scrolled to its left end opens collapsed again.
    t.scrollTo(0);
    t.view->setColumns(t.columns, tabletest::makeLegend());
    EXPECT_DOUBLE_EQ(t.offset(), wl - m);
}

TEST(KLVWindTableView, ShowingTheSameColumnsAgainKeepsTheDaysInPlace) {
    TableFixture table;
    const double first = table.dayViews[1]->frame().origin.x;
    // A cell reload hands the same view model's days and columns over again.
    table.view->setDayViews(table.dayViews);
    table.view->setColumns(table.columns, tabletest::makeLegend());
    table.view->setColumns(table.columns, tabletest::makeLegend());
    EXPECT_DOUBLE_EQ(table.dayViews[1]->frame().origin.x, first);
}

TEST(KLVWindTableView, DragEndsOnTheLegendRestsOrOnAColumnEdge) {
    TableFixture t;
    const double wl = t.legendWidth();
    const double m = t.margin();
    const double d = wl - m;
    struct Case {
        double proposed;
        double expected;
    };
    const std::vector<Case> cases = {
        {0.4 * d, 0},
        {0.6 * d, d},
        {0, 0},
        {d + 3 * 32 + 10, wl + 3 * 32 - m},  // rounds down to the column edge
        {d + 3 * 32 + 16, wl + 4 * 32 - m},  // halves round away from zero
    };
    for (const auto& c : cases) {
        Point target(c.proposed, 7);
        t.view->scrollViewWillEndDragging(Point(1, 0), target);
        EXPECT_DOUBLE_EQ(target.x, c.expected) << c.proposed;
        EXPECT_EQ(target.y, 7);
    }
}

TEST(KLVWindTableView, ProgrammaticScrollSnapsCapsAndReportsTheVisibleRange) {
    TableFixture t;
    const double wl = t.legendWidth();
    const double m = t.margin();
    const double s = 24 * 32;

    t.view->scrollToPositionPercent(1);
    EXPECT_DOUBLE_EQ(t.offset(), t.contentWidth() - 320);
    ASSERT_FALSE(t.delegate->scrolls.empty());
    EXPECT_DOUBLE_EQ(t.delegate->scrolls.back().first, (t.contentWidth() - 320 - wl + m) / s);
    EXPECT_DOUBLE_EQ(t.delegate->scrolls.back().second, 1);

    t.view->scrollToPositionPercent(0);
    EXPECT_DOUBLE_EQ(t.offset(), wl - m);
    EXPECT_DOUBLE_EQ(t.delegate->scrolls.back().first, 0);
    EXPECT_DOUBLE_EQ(t.delegate->scrolls.back().second, (320 - m) / s);

    // 0.3 of 768 points is 7.2 columns: the nearest column edge meets the margin.
    t.view->scrollToPositionPercent(0.3);
    EXPECT_DOUBLE_EQ(t.offset(), 7 * 32 + wl - m);

    // The layout reports once more.
    const auto before = t.delegate->scrolls.size();
    t.view->setNeedsLayout();
    t.view->layoutIfNeeded();
    EXPECT_EQ(t.delegate->scrolls.size(), before + 1);
}

// The cell loads its table and scrolls it to the current time before the table has its size; the
// legend measured then is narrower than at the first layout.
TEST(KLVWindTableView, ScrollBeforeTheFirstLayoutStillPutsAColumnEdgeAtTheMargin) {
    testing::ScopedVirtualClock clock;
    auto window = std::make_shared<Window>(Rect(0, 0, 320, 480));
    auto view = View::create<KLVWindTableView>(Rect(0, 0, 0, 0));
    window->addSubview(view);
    auto delegate = std::make_shared<tabletest::RecordingDelegate>();
    view->setDelegate(delegate);
    std::vector<std::shared_ptr<KLVWindTableColumn>> columns;
    for (int i = 0; i < 24; ++i) columns.push_back(tabletest::makeColumn(i, i % 8 == 0));
    auto day = View::create<KLVWindTableDayView>(Rect(8 * 32.0, 0, 8 * 32.0, 30));
    view->setDayViews({day});
    view->setColumns(columns, tabletest::makeLegend());
    const double unsized = view->legendViewLeft()->bounds().width();
    view->scrollToPositionPercent(0.3);

    view->setFrame(Rect(0, 0, 320, 200));
    view->layoutIfNeeded();
    const double wl = view->legendViewLeft()->bounds().width();
    const double m = view->leftMargin();
    const double c = 32;
    ASSERT_NE(wl, unsized);
    // The content is placed beside the legend as now measured.
    EXPECT_DOUBLE_EQ(columns[0]->frame().minX(), wl);
    EXPECT_DOUBLE_EQ(columns[5]->frame().minX(), wl + 5 * c);
    EXPECT_DOUBLE_EQ(day->frame().minX(), wl + 8 * c);
    // 0.3 of the 24 columns is 7.2: the left edge of column 7 lies on the margin, no part of
    // column 6 is on screen.
    const double xo = view->contentOffset().x;
    EXPECT_DOUBLE_EQ(xo, wl + 7 * c - m);
    EXPECT_DOUBLE_EQ(columns[7]->frame().minX() - xo, m);
    ASSERT_FALSE(delegate->scrolls.empty());
    EXPECT_DOUBLE_EQ(delegate->scrolls.back().first, 7 * c / (24 * c));

    // The same holds from a load alone, and once the user drags, layouts leave the content alone.
    view->setFrame(Rect(0, 0, 0, 0));
    view->setColumns(columns, tabletest::makeLegend());
    view->setFrame(Rect(0, 0, 320, 200));
    view->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(view->contentOffset().x, wl - m);
    view->scrollViewWillBeginDragging();
    view->setFrame(Rect(0, 0, 300, 200));
    view->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(view->contentOffset().x, wl - m);
}

TEST(KLVWindTableView, TapsSelectAndDeselectButNeverInTheMargin) {
    TableFixture t;
    const double m = t.margin();

    t.view->didTap(Point(m - 1, 100));
    EXPECT_TRUE(t.delegate->selected.empty());
    EXPECT_TRUE(t.view->selectionView()->isHidden());

    t.tap(Point(m + 2 * 32 + 5, 100));
    EXPECT_EQ(t.delegate->selected, std::vector<long>{2});
    EXPECT_FALSE(t.view->selectionView()->isHidden());
    EXPECT_DOUBLE_EQ(t.view->selectionView()->frame().minX(), m + 2 * 32);
    EXPECT_EQ(t.view->selectionView()->frame().width(), 32);
    EXPECT_EQ(t.view->selectionView()->frame().minY(), 28);

    t.view->didTap(Point(m + 2 * 32 + 20, 150));
    EXPECT_EQ(t.delegate->deselected, std::vector<long>{2});
    EXPECT_TRUE(t.view->selectionView()->isHidden());
    EXPECT_EQ(t.view->selectedColumn(), nullptr);
}

TEST(KLVWindTableView, ProgrammaticScrollSelectsTheColumnUnderTheMarker) {
    TableFixture t;
    const double m = t.margin();
    t.view->didTap(Point(m + 2 * 32 + 5, 100));

    t.view->scrollToPositionPercent(5 * 32 / (24.0 * 32));
    // The marker stays where it was on screen, over what is now column 7.
    EXPECT_DOUBLE_EQ(t.view->selectionView()->frame().minX(), m + 2 * 32);
    EXPECT_EQ(t.delegate->selected, (std::vector<long>{2, 7}));
    EXPECT_EQ(t.view->selectedColumn(), t.columns[7]);

    // At the end of the table the marker moves onto the last visible column.
    t.view->scrollToPositionPercent(1);
    const double xo = t.offset();
    const long last = 23;
    EXPECT_LE(t.view->selectionView()->frame().maxX(), 320 + 0.001);
    EXPECT_EQ(t.view->selectedColumn()->tag(), std::lround(std::floor((t.view->selectionView()->frame().midX() + xo - t.legendWidth()) / 32)));
    EXPECT_LE(t.view->selectedColumn()->tag(), last);
}

TEST(KLVWindTableView, OnlyVisibleColumnsDrawAndScrollingNeverRedrawsThem) {
    TableFixture t;
    // Columns that merely touch an edge of the visible range may or may not be drawn.
    auto inside = [](const KLVWindTableColumn& c, double offset) {
        return c.frame().minX() < offset + 320 && c.frame().maxX() > offset;
    };
    auto outside = [](const KLVWindTableColumn& c, double offset) {
        return c.frame().minX() > offset + 320 || c.frame().maxX() < offset;
    };
    const double xo = t.offset();
    t.view->snapshotImage(1);
    for (const auto& c : t.columns) {
        if (inside(*c, xo)) {
            EXPECT_EQ(c->drawCount(), 1) << c->tag();
        } else if (outside(*c, xo)) {
            EXPECT_FALSE(c->drawn || c->canDraw) << c->tag();
        }
    }

    // Scrolling on draws the newly visible columns once and keeps the pictures of the others.
    const double moved = xo + 3 * 32 + 10;
    t.scrollTo(moved);
    t.view->snapshotImage(1);
    t.scrollTo(xo);
    t.view->snapshotImage(1);
    for (const auto& c : t.columns) {
        if (inside(*c, moved) || inside(*c, xo)) {
            EXPECT_EQ(c->drawCount(), 1) << c->tag();
        } else if (outside(*c, moved) && outside(*c, xo)) {
            EXPECT_EQ(c->drawCount(), 0) << c->tag();
        }
    }
}

// One layout asks every column it finds on screen to draw once, and no other column, also when the
// content moves during the layout (a widened view at the right end is put back against the end)
// and while scrolling is turned off.
TEST(KLVWindTableView, OneLayoutAsksEachVisibleColumnToDrawOnce) {
    struct Case {
        const char* what;
        std::function<void(TableFixture&)> change;
        bool contentMoves = false;
    };
    const Case cases[] = {
        {"a layout asked for", [](TableFixture&) {}},
        {"the view widened at the right end",
         [](TableFixture& t) {
             t.view->scrollToPositionPercent(1);
             t.view->layoutIfNeeded();
             t.view->setFrame(Rect(0, 0, 360, 200));
         },
         true},
        {"scrolling turned off", [](TableFixture& t) { t.view->setIsScollEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableFixture t;
        c.change(t);
        std::vector<int> before;
        for (const auto& column : t.columns) before.push_back(column->drawRequestCount());
        const double offsetBefore = t.offset();
        t.view->setNeedsLayout();
        t.view->layoutIfNeeded();
        EXPECT_EQ(t.offset() != offsetBefore, c.contentMoves);
        const double xo = t.offset();
        const double ws = t.view->scrollView()->bounds().width();
        int visible = 0;
        for (std::size_t i = 0; i < t.columns.size(); ++i) {
            const Rect frame = t.columns[i]->frame();
            const bool onScreen = frame.minX() <= xo + ws && frame.maxX() >= xo;
            visible += onScreen ? 1 : 0;
            EXPECT_EQ(t.columns[i]->drawRequestCount() - before[i], onScreen ? 1 : 0) << i;
        }
        EXPECT_GE(visible, 9);
    }
}

TEST(KLVWindTableView, LegendTapExpandsAndCollapsesAwayFromTheLeftEnd) {
    TableFixture t;
    const double wl = t.legendWidth();
    const double m = t.margin();
    ASSERT_FALSE(t.view->leftLegendVisible());

    t.tap(Point(m / 2, 100));  // on the compact legend
    t.settle();
    EXPECT_TRUE(t.view->isExpanded());
    EXPECT_FALSE(t.view->isAnimation());
    EXPECT_DOUBLE_EQ(t.view->legendViewLeft()->alpha(), 1);
    EXPECT_EQ(t.view->legendViewLeft()->frame().minX(), 0);
    EXPECT_DOUBLE_EQ(t.view->legendOverlayView()->frame().minX(), wl - m);

    t.view->didTapOnLegend(false);  // not ended: nothing
    EXPECT_TRUE(t.view->isExpanded());

    t.view->didTapOnLegend(true);
    EXPECT_FALSE(t.view->isExpanded());
    t.view->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(t.view->legendViewLeft()->frame().minX(), m - wl);
    EXPECT_EQ(t.view->legendOverlayView()->frame().minX(), 0);

    // At the left end a legend tap scrolls back to the collapsed position.
    t.scrollTo(0);
    EXPECT_TRUE(t.view->leftLegendVisible());
    t.view->didTapOnLegend(true);
    t.settle();
    EXPECT_FALSE(t.view->isExpanded());
    EXPECT_DOUBLE_EQ(t.offset(), wl - m);
}

TEST(KLVWindTableView, CompactLegendFadesAsTheContentReachesTheLeftEnd) {
    TableFixture t;
    const double wl = t.legendWidth();
    const double m = t.margin();
    t.scrollTo(wl - m - m / 2);
    EXPECT_DOUBLE_EQ(t.view->legendViewLeft()->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(t.view->legendOverlayView()->alpha(), 0.5);
    t.scrollTo(0);
    EXPECT_DOUBLE_EQ(t.view->legendViewLeft()->alpha(), 1);
    EXPECT_DOUBLE_EQ(t.view->legendOverlayView()->alpha(), 0);
}

// The label column hides what scrolls under it: its pixels stay the same wherever the hours are,
// in both colour themes.
TEST(KLVWindTableView, LabelColumnStaysOpaqueWhileTheTableScrolls) {
    struct ThemeScope {
        explicit ThemeScope(bool light) { KLVAppTheme::setLightColorThemeEnabled(light); }
        ~ThemeScope() { KLVAppTheme::setLightColorThemeEnabled(false); }
    };
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light theme" : "dark theme");
        ThemeScope theme(light);
        TableFixture t;
        const double wl = t.legendWidth();
        const double m = t.margin();
        ASSERT_GT(m, 0);
        auto labelColumn = [&] { return t.view->snapshotImage(1).cropped(Rect(0, 0, m, 200)).rgbaPixels(); };
        t.scrollTo(wl - m);
        const auto atRest = labelColumn();
        ASSERT_FALSE(atRest.empty());
        for (const double x : {wl + m / 2, wl + 3 * m, wl + 3 * m + 5 * 32 + 11, wl + 12 * 32.0}) {
            t.scrollTo(x);
            EXPECT_TRUE(labelColumn() == atRest) << "scrolled to " << x;
            EXPECT_TRUE(t.view->legendOverlayBlurView()->isHidden());
        }
    }
}

TEST(KLVWindTableView, HiddenCompactLegendLeavesNoMarginUntilTheLeftEnd) {
    testing::TempDir dir;
    UserDefaults defaults(dir.path() / "defaults.json");
    ASSERT_TRUE(defaults.setBool(KLVWindTableView::kSmallLegendHiddenKey, true));
    TableFixture t(24, 320, &defaults);

    EXPECT_EQ(t.margin(), 0);
    EXPECT_DOUBLE_EQ(t.offset(), t.legendWidth());
    t.view->didTap(Point(5, 100));  // no margin: the first column takes the tap
    EXPECT_EQ(t.delegate->selected, std::vector<long>{0});

    t.scrollTo(0);
    t.view->layoutIfNeeded();
    EXPECT_FALSE(t.view->smallLegendHidden());
    EXPECT_GE(t.margin(), 32);
    EXPECT_EQ(defaults.boolValue(KLVWindTableView::kSmallLegendHiddenKey), true);  // not written back
}

TEST(KLVWindTableView, TextLegendReplacesTheCompactLegend) {
    TableFixture t;
    auto legend = tabletest::makeLegend();
    legend->textLegendRows = {KlvTableTextLegendLabelRow("WIND", 106, Color::blackColor())};
    t.view->setColumns(t.columns, legend);
    t.view->layoutIfNeeded();

    ASSERT_NE(t.view->legendTextBlocksView(), nullptr);
    EXPECT_TRUE(t.view->legendOverlayView()->isHidden());
    const Rect text = t.view->legendTextBlocksView()->frame();
    const Rect compact = t.view->legendOverlayView()->frame();
    EXPECT_NEAR(text.minX(), compact.minX(), 1e-9);
    EXPECT_NEAR(text.width(), compact.width(), 1e-9);
    EXPECT_NEAR(text.height(), compact.height(), 1e-9);

    t.view->setColumns(t.columns, tabletest::makeLegend());
    t.view->layoutIfNeeded();
    EXPECT_EQ(t.view->legendTextBlocksView(), nullptr);
    EXPECT_FALSE(t.view->legendOverlayView()->isHidden());
}

TEST(KLVWindTableView, AfterAReloadATapIsANewSelection) {
    TableFixture t;
    const double m = t.margin();
    t.view->didTap(Point(m + 3 * 32 + 5, 100));
    ASSERT_EQ(t.delegate->selected, std::vector<long>{3});
    auto old = t.view->selectedColumn();

    std::vector<std::shared_ptr<KLVWindTableColumn>> fresh;
    for (int i = 0; i < 24; ++i) fresh.push_back(tabletest::makeColumn(i, i % 8 == 0));
    t.view->setColumns(fresh, tabletest::makeLegend());
    // The marker stays where it is; until the next scroll event the selection is the old column.
    EXPECT_DOUBLE_EQ(t.offset(), t.legendWidth() - m);
    EXPECT_FALSE(t.view->selectionView()->isHidden());
    EXPECT_EQ(t.view->selectedColumn(), old);
    // The selection does not keep the old table alive.
    old.reset();
    t.columns.clear();
    EXPECT_EQ(t.view->selectedColumn(), nullptr);

    // A tap on the column under the marker is a new selection, not a deselection.
    t.view->didTap(Point(m + 3 * 32 + 5, 100));
    EXPECT_EQ(t.delegate->selected, (std::vector<long>{3, 3}));
    EXPECT_TRUE(t.delegate->deselected.empty());
    EXPECT_EQ(t.view->selectedColumn(), fresh[3]);
}

TEST(KLVWindTableView, TheNextScrollAfterAReloadSelectsTheColumnUnderTheMarker) {
    TableFixture t;
    const double m = t.margin();
    t.view->didTap(Point(m + 3 * 32 + 5, 100));
    std::vector<std::shared_ptr<KLVWindTableColumn>> fresh;
    for (int i = 0; i < 24; ++i) fresh.push_back(tabletest::makeColumn(i, i % 8 == 0));
    t.view->setColumns(fresh, tabletest::makeLegend());
    t.view->layoutIfNeeded();
    EXPECT_EQ(t.delegate->selected, (std::vector<long>{3, 3}));
    EXPECT_EQ(t.view->selectedColumn(), fresh[3]);
}

TEST(KLVWindTableView, DayHeadersFollowTheScroll) {
    TableFixture t;
    const double before = t.dayViews[0]->containerOffsetX();
    t.scrollTo(t.offset() + 100);
    EXPECT_NE(t.dayViews[0]->containerOffsetX(), before);
}

// A tide over 22 three-hour columns: high water at the start, a period of 12 h 25 min, so five
// low waters.
constexpr double kTableTideStart = 1717200000, kTableTidePeriod = 44712, kTableTideSpan = 22 * 10800;

std::shared_ptr<KLVTideView> tideOver22Columns() {
    std::vector<KLVTideValue> values;
    for (double s = 0; s <= kTableTideSpan; s += 1800)
        values.push_back({kTableTideStart + s, -0.2 + std::cos(2 * std::numbers::pi * s / kTableTidePeriod)});
    auto tide = View::create<KLVTideView>(Rect(0, 0, 500, 40));
    tide->setTideValues(std::move(values));
    tide->minTideValue = -1.2;
    tide->maxTideValue = 0.8;
    tide->startTimestamp = static_cast<std::int64_t>(kTableTideStart);
    tide->endTimestamp = static_cast<std::int64_t>(kTableTideStart + kTableTideSpan);
    return tide;
}

// The table opens at the current hour, so a high or low water may lie just right of the legend:
// its label moves clear of the legend while the point is in view, and the captions stay on the
// same low waters as the labels move.
TEST(KLVWindTableView, TideLabelsStayClearOfTheLegendWhileTheTableScrolls) {
    TableFixture t(22, 320, nullptr, true);
    constexpr double period = kTableTidePeriod, span = kTableTideSpan;
    auto tide = tideOver22Columns();
    t.view->setTideView(tide);
    ASSERT_EQ(tide->tileViews.size(), 1u);
    const auto& tile = *tide->tileViews.front();
    const Rect strip = tile.frame();

    // The compact legend covers the margin; the expanded one its whole width.
    for (const bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        t.view->setIsExpanded(expanded, false);
        for (double shift = 0; shift <= 200; shift += 5) {
            t.scrollTo(t.legendWidth() - t.margin() + shift);
            renderViewToImage(*t.window, 1);
            const double edge = t.offset() + (expanded ? t.legendWidth() : t.margin());
            const auto labelAt = [&](double x, double fontSize) {
                for (const auto& label : tile.drawnLabels()) {
                    const Rect r = label.rect.offsetBy(strip.minX(), 0);
                    if (label.fontSize == fontSize && r.minX() - 5 <= x && x <= r.maxX()) return true;
                }
                return false;
            };
            for (const auto& label : tile.drawnLabels())
                EXPECT_GE(strip.minX() + label.rect.minX(), edge) << label.text << " at shift " << shift;
            // The k-th turning point after the start: lows at odd k, the first, third and fifth captioned.
            for (int k = 1; k * period / 2 < span; ++k) {
                const double x = strip.minX() + k * period / 2 / span * strip.width();
                if (x < edge || x > strip.maxX() - 60) continue;
                EXPECT_TRUE(labelAt(x, 10)) << "turning point " << k << " at shift " << shift;
                if (k % 2 == 1) {
                    EXPECT_EQ(labelAt(x, 8), k % 4 == 1) << "caption of low " << k << " at shift " << shift;
                }
            }
        }
    }
}

// Scrolling moves the tide labels with the legend and never draws the tile's curve and its
// blurred shadow again; what shows over the tide row, right of the compact legend, is what a
// table opened at that offset draws there.
TEST(KLVWindTableView, ScrollingMovesTideLabelsWithoutDrawingTheTileAgain) {
    const auto table = [](double shift) {
        auto t = std::make_unique<TableFixture>(22, 320, nullptr, true);
        t->view->setTideView(tideOver22Columns());
        t->scrollTo(t->legendWidth() - t->margin() + shift);
        return t;
    };
    // RGBA rows of the tide row at scale 2, from the compact legend's right edge on.
    const auto tideRowPixels = [](TableFixture& t) {
        const Image image = renderViewToImage(*t.window, 2);
        const auto rgba = image.rgbaPixels();
        const Rect row = t.view->tideView()->frame();
        const auto width = static_cast<std::size_t>(std::lround(t.window->bounds().width() * 2));
        const auto left = static_cast<std::size_t>(std::lround(t.margin() * 2));
        std::vector<std::uint8_t> band;
        for (auto y = static_cast<std::size_t>(row.minY() * 2); y < static_cast<std::size_t>(row.maxY() * 2); ++y)
            band.insert(band.end(), rgba.begin() + static_cast<std::ptrdiff_t>((y * width + left) * 4),
                        rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * width * 4));
        return band;
    };
    auto scrolled = table(0);
    tideRowPixels(*scrolled);
    const auto& tile = *scrolled->view->tideView()->tileViews.front();
    ASSERT_EQ(tile.drawCount(), 1);
    // Whole points, then a fraction of one: a label's pixels move, or it alone draws again.
    for (const double shift : {5.0, 40.0, 95.0, 137.5}) {
        SCOPED_TRACE(shift);
        scrolled->scrollTo(scrolled->legendWidth() - scrolled->margin() + shift);
        const auto shown = tideRowPixels(*scrolled);
        EXPECT_EQ(tile.drawCount(), 1);
        auto fresh = table(shift);
        EXPECT_TRUE(shown == tideRowPixels(*fresh)) << "the tide row differs from that of a table opened there";
        const auto& freshLabels = fresh->view->tideView()->tileViews.front()->drawnLabels();
        ASSERT_EQ(freshLabels.size(), tile.drawnLabels().size());
        for (std::size_t i = 0; i < freshLabels.size(); ++i) EXPECT_EQ(freshLabels[i].rect, tile.drawnLabels()[i].rect) << i;
    }
}

TEST(KLVWindTableView, PeriodButtonShowsTheStepAndReportsPresses) {
    TableFixture t;
    EXPECT_FALSE(t.view->periodButton()->isEnabled());
    t.view->setPeriod(10800);
    t.view->setAvailableChangePeriod(true);
    EXPECT_TRUE(t.view->periodButton()->isEnabled());
    t.view->layoutIfNeeded();
    const Rect frame = t.view->periodButton()->frame();
    EXPECT_EQ(frame.size, Size(40, 40));
    EXPECT_DOUBLE_EQ(frame.minX(), t.margin() / 2 - 20);
    t.view->didPressOnPeriodButton();
    EXPECT_EQ(t.delegate->periodPresses, 1);
}

TEST(KLVWindTableView, EmptyTableMeasuresZeroAndIgnoresTaps) {
    TableFixture t(0);
    EXPECT_EQ(t.view->sizeThatFits(Size(320, 1000)), Size(0, 0));
    EXPECT_EQ(t.view->columnIndexForX(500), KLVWindTableView::kNotFound);
    t.view->didTap(Point(200, 100));
    EXPECT_TRUE(t.delegate->selected.empty());

    TableFixture full;
    EXPECT_EQ(full.view->sizeThatFits(Size(320, 1000)), Size(24 * 32, 30 + 20 + 46 + 40));
}

}  // namespace
}  // namespace kelvra

// The compact report row: the speed figure in the user's unit, which parts take room in the row,
// the button's shapes, the shadow that only the view model's style draws, and the selection fade.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/core/yq_session.h"
#include "app/forecast/units.h"
#include "app/reports/klv_report_compact_cell.h"
#include "app/reports/screens/klv_report_view_model_builder.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra {
namespace {

// Checks how a report becomes a compact row and how a cell lays that row out and paints it.
// rowFor() turns plain numbers into a view model, a test may then swap or change the style on it,
// and host() puts it in a cell inside a window and lays it out so that frames can be read. The
// wind unit lives in the shared session, which the view model builder is not handed, so it must be
// set before a row is built. The fixture sets m/s for each test and puts the earlier unit back
// afterwards.
class ReportCompactCellTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedUnit = session->windSpeedUnit();
        session->setWindSpeedUnit(KLVWindSpeedUnitMS);
    }
    // The session outlives the test, so without this a unit chosen here would leak into later
    // tests in the same process. It runs even when an assertion has failed.
    void TearDown() override { session->setWindSpeedUnit(savedUnit); }

    // Speed and units are stored in the view model as finished text, so a later change of unit
    // needs a new row.
    KLVReportCompactViewModelPtr rowFor(float speedMS, std::uint64_t gust, std::uint64_t kite) const {
        KLVWeatherReport report;
        report.spotID = "12";
        report.reportID = "1201";
        report.windSpeed = speedMS;
        report.windGust = gust;
        report.kiteSize = kite;
        return KLVReportViewModelBuilder().viewModelForReport(report);
    }
    // The order counts: the cell's style and the view model go in before measuring, because the
    // height depends on both, and layout runs last so that the subviews have their frames when the
    // cell is returned. Any style the view model should carry must be set before this call.
    std::shared_ptr<KLVReportCompactCell> host(const KLVReportCompactViewModelPtr& vm, double width = 375,
                                               KLVReportCompactCellStyle::Ref cellStyle = nullptr) {
        auto cell = View::create<KLVReportCompactCell>();
        if (cellStyle) cell->setStyle(cellStyle);
        cell->setViewModel(vm);
        // The huge height stands for no limit, so the cell answers with the height its content
        // needs at this width.
        cell->setFrame(Rect(0, 0, width, cell->sizeThatFits(Size(width, 1e9)).height));
        window->addSubview(cell);
        cell->layoutIfNeeded();
        return cell;
    }

    std::shared_ptr<YQSession> session = YQSession::session();
    std::int32_t savedUnit = 0;
    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window = std::make_shared<Window>(Rect(0, 0, 600, 300));
};

TEST_F(ReportCompactCellTest, TheSpeedIsConvertedThenRoundedHalfAwayFromZero) {
    struct Case {
        std::int32_t unit;
        float ms;
        const char* shown;
    };
    // 8.5 tells the rounding rules apart: half away from zero gives 9, while half to even would
    // give 8. 7.49 lies just under the half and must go down.
    const std::vector<Case> cases = {
        {KLVWindSpeedUnitMS, 8.5f, "9"},
        {KLVWindSpeedUnitMS, 7.49f, "7"},
        {KLVWindSpeedUnitMS, 0.f, "0"},
        {KLVWindSpeedUnitKnots, 5.f, "10"},  // 9.72 kn: rounding the m/s first would give 5 -> 9.7
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        session->setWindSpeedUnit(c.unit);
        const auto vm = rowFor(c.ms, 0, 0);
        EXPECT_EQ(vm->speed, c.shown);
        EXPECT_EQ(vm->units, session->windSpeedUnitStringShort());
        EXPECT_TRUE(vm->style) << "rows come with the plain preset";
    }
}

TEST_F(ReportCompactCellTest, WithoutKiteSizeTheBadgeAndItsLineLeaveTheRow) {
    auto withKite = host(rowFor(8, KLVWeatherReportWindGustGusty, 9));
    auto noKite = host(rowFor(8, KLVWeatherReportWindGustGusty, 0));
    EXPECT_FALSE(withKite->line2()->isHidden());
    EXPECT_EQ(withKite->kiteSizeImageView()->frame().size, Size(29, 29));
    EXPECT_TRUE(noKite->line2()->isHidden());
    const auto style = KLVReportCompactCellStyle::reportsStyle();
    // The block loses the 29-point badge, the 1-point line and the gap that goes with each of
    // them; hiding the views without closing their room would leave the widths equal.
    EXPECT_NEAR(withKite->dataContainerView()->frame().size.width - noKite->dataContainerView()->frame().size.width,
                29 + 1 + 2 * style->horizontalGap, 0.5);
    EXPECT_NEAR(noKite->dataContainerView()->frame().size.width, noKite->dateLabel()->frame().maxX(), 0.5)
        << "the date closes the report block";
    // The small texts stand on the foot of the figure.
    EXPECT_NEAR(noKite->unitsLabel()->frame().maxY(), noKite->speedLabel()->frame().maxY(), 0.01);
    EXPECT_NEAR(noKite->dateLabel()->frame().maxY(), noKite->speedLabel()->frame().maxY(), 0.01);

    auto noGust = host(rowFor(8, KLVWeatherReportWindGustNone, 9));
    EXPECT_FALSE(noGust->gustImageView()->image());
    EXPECT_EQ(noGust->gustImageView()->frame().size, Size(20, 20)) << "an empty gust symbol keeps its room";
}

TEST_F(ReportCompactCellTest, TheButtonsShapes) {
    const double width = 375;
    {
        auto hidden = KLVReportCompactCellStyle::reportStyleOnWhiteBg();
        // This changes the object the preset returned. The next block calls the same preset and
        // expects a visible button, so each call has to give a separate object.
        hidden->buttonHidden = true;
        auto vm = rowFor(8, 1, 9);
        vm->style = hidden;
        auto cell = host(vm, width);
        EXPECT_TRUE(cell->button()->isHidden());
        EXPECT_NEAR(cell->dataContainerView()->frame().maxX(), width - hidden->contentInsets.right, 0.5)
            << "the growing report block takes the button's room";
    }
    {
        auto square = KLVReportCompactCellStyle::reportStyleOnWhiteBg();
        auto vm = rowFor(8, 1, 9);
        vm->style = square;
        auto cell = host(vm, width);
        const Rect button = cell->button()->frame();
        // The button's side is the row height less the top and bottom insets: a 60-point row with
        // insets of 10 each would give a 40 by 40 button.
        const double content = cell->frame().size.height - square->contentInsets.top - square->contentInsets.bottom;
        EXPECT_NEAR(button.size.height, content, 0.5);
        EXPECT_NEAR(button.size.width, button.size.height, 0.5);
        EXPECT_NEAR(button.maxX(), width - square->contentInsets.right, 0.5);
    }
    {
        auto fixed = KLVReportCompactCellStyle::reportsStyle();
        // An explicit size replaces the square rule, so the button is 88 by 30 whatever the row's
        // height.
        fixed->buttonSize = {88, 30};
        auto vm = rowFor(8, 1, 9);
        vm->style = fixed;
        EXPECT_EQ(host(vm, width)->button()->frame().size, Size(88, 30));
    }
}

TEST_F(ReportCompactCellTest, OnlyTheViewModelsStyleDrawsTheButtonShadow) {
    auto shadowed = KLVReportCompactCellStyle::reportsStyle();
    shadowed->dropBgShadow = true;
    // The shadow is cast by the one view inside the shadow view.
    const auto casts = [](const KLVReportCompactCell& cell) {
        const auto& inside = cell.shadowView()->subviews();
        // The empty check comes first because front() on an empty list is undefined; having no
        // inner view counts as no shadow.
        return !inside.empty() && inside.front()->layer().shadowPath().has_value();
    };
    auto own = rowFor(8, 1, 9);
    // The same style object is used in both halves of the test, so the only difference is whether
    // it arrives through the view model or through the cell.
    own->style = shadowed;
    EXPECT_TRUE(casts(*host(own)));

    auto bare = rowFor(8, 1, 9);
    bare->style = nullptr;
    auto cell = host(bare, 375, shadowed);
    EXPECT_FALSE(casts(*cell));
    // Shows that the cell's style was really in use, so the missing shadow above cannot come from
    // the style being ignored. Reading the attributes at 0 needs a non-empty figure, here "8".
    EXPECT_EQ(cell->speedLabel()->attributedText()->attributesAt(0).font, shadowed->speedAttributes->font)
        << "everything else follows the cell's style";
}

TEST_F(ReportCompactCellTest, SelectionFadesTheBackgroundAndTheSameRowDoesNotReload) {
    auto style = KLVReportCompactCellStyle::reportsStyle();
    // Two opaque colours that differ clearly, so each state can be told from the background colour
    // alone.
    style->bgContentColor = makeColor(Color(0, 0, 1, 1));
    style->selectedBgContentColor = makeColor(Color(1, 0, 0, 1));
    auto vm = rowFor(8, 1, 9);
    vm->style = style;
    auto cell = host(vm);
    const auto& bg = cell->bgContentView();
    cell->setSelected(true);
    // The property holds the final colour at once while the animation only changes what is seen,
    // so both can be checked without moving the clock.
    EXPECT_EQ(bg->backgroundColor(), Color(1, 0, 0, 1));
    EXPECT_TRUE(bg->hasAnimations());
    // Moves virtual time on so that the fade can progress before the cell is deselected.
    clock.advance(0.11);
    window->layoutIfNeeded();
    pump();
    cell->setSelected(false);
    EXPECT_EQ(bg->backgroundColor(), Color(0, 0, 1, 1));

    // The view model points to this same style object, so the change reaches the cell at the next
    // selection without setting the view model again.
    style->selectedBgContentColor = nullptr;
    cell->setSelected(true);
    // Accepts either no colour or a fully transparent one, but not the blue left from the
    // unselected state.
    EXPECT_FALSE(bg->backgroundColor() && bg->backgroundColor()->alpha > 0) << "no selected colour: clear";

    const std::string shown = cell->speedLabel()->text();
    vm->speed = "99";
    // Setting the same view model object again does nothing, so the "99" written into it stays
    // unseen. A row whose content has changed must come as a new object to be shown.
    cell->setViewModel(vm);
    EXPECT_EQ(cell->speedLabel()->text(), shown);
}

}  // namespace
}  // namespace kelvra

// The legend of a chart's lines: entries packed from the left, wrapping onto rows that stand
// centred in the legend.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "app/charts/line_chart_legends.h"
#include "platform/graphics/engine.h"

namespace kelvra {
namespace {

class ModelsLegendTest : public ::testing::Test {
protected:
    void SetUp() override {
        graphics::setScreenScale(2);
        legend_ = std::make_shared<KLVLineChartCellModelsLegendView>();
        legend_->entryGap = 6;
        legend_->imageGap = 3;
        legend_->contentInsets = {3, 3, 3, 3};
    }

    void show(const std::vector<std::string>& titles) {
        std::vector<KLVLineChartDataSet::Ref> sets;
        for (const auto& title : titles) {
            auto set = std::make_shared<KLVLineChartDataSet>();
            set->title = title;
            set->lineColor = makeColor(Color::redColor());
            sets.push_back(set);
        }
        legend_->setDataSets(sets);
    }

    // Lays the legend out at its fitting size for `width`, `extraHeight` taller.
    Size layOut(double width, double extraHeight = 0) {
        const Size fit = legend_->sizeThatFits(Size(width, DBL_MAX));
        legend_->setFrame(Rect(0, 0, fit.width, fit.height + extraHeight));
        legend_->layoutIfNeeded();
        return fit;
    }

    Rect entry(std::size_t i) const { return legend_->views().at(i)->frame(); }
    // An entry's size on one line: swatch, gap and the upper-cased title at its natural size.
    Size naturalSize(std::size_t i) const {
        const Size title = legend_->views().at(i)->subviews().at(1)->sizeThatFits(Size(DBL_MAX, DBL_MAX));
        return {10 + 3 + title.width, std::max(10.0, title.height)};
    }

    std::shared_ptr<KLVLineChartCellModelsLegendView> legend_;
};

TEST_F(ModelsLegendTest, EntriesWrapOntoCentredRows) {
    show({"ecmwf", "gfs", "icon"});
    const double w0 = naturalSize(0).width, w1 = naturalSize(1).width, w2 = naturalSize(2).width;
    const double rowHeight = naturalSize(0).height;

    // Room for all three: one row from the left, each entry followed by its gap.
    Size fit = layOut(400);
    EXPECT_EQ(fit.width, 400);
    EXPECT_EQ(entry(0), Rect(3, 3, w0, rowHeight));
    EXPECT_EQ(entry(1), Rect(3 + w0 + 6, 3, w1, rowHeight));
    EXPECT_EQ(entry(2), Rect(3 + w0 + 6 + w1 + 6, 3, w2, rowHeight));
    EXPECT_EQ(fit.height, 3 + rowHeight + 3);
    // Inside an entry the swatch is 10 x 10, centred, and the title follows the image gap.
    const auto& parts = legend_->views()[0]->subviews();
    EXPECT_EQ(parts[0]->frame(), Rect(0, (rowHeight - 10) / 2, 10, 10));
    EXPECT_EQ(parts[1]->frame().minX(), 13);

    // The third entry no longer fits (by half a point): it starts the second row.
    const double twoEntries = 3 + w0 + 6 + w1 + 6 + w2 + 6 + 3 - 0.5;
    fit = layOut(twoEntries);
    EXPECT_EQ(entry(1).minY(), 3);
    EXPECT_EQ(entry(2), Rect(3, 3 + rowHeight, w2, rowHeight));
    EXPECT_EQ(fit.height, 3 + 2 * rowHeight + 3);

    // In a taller legend the rows stand centred.
    layOut(twoEntries, 20);
    EXPECT_EQ(entry(0).minY(), 3 + 10);
    EXPECT_EQ(entry(2).minY(), 3 + 10 + rowHeight);
}

TEST_F(ModelsLegendTest, AnEntryWiderThanTheLegendTakesARowAndItsTitleGivesWay) {
    show({"gfs", "a model with a very long name indeed"});
    const Size fit = layOut(120);
    EXPECT_EQ(entry(1).minY(), 3 + naturalSize(0).height) << "a row of its own";
    EXPECT_EQ(entry(1).width(), 120 - 3 - 3 - 6);
    const auto& title = legend_->views()[1]->subviews()[1];
    EXPECT_EQ(title->frame().maxX(), entry(1).width());
    EXPECT_EQ(fit.width, 120);
}

TEST_F(ModelsLegendTest, NoLinesTakeNoRoomAndNewLinesReplaceTheEntries) {
    EXPECT_EQ(legend_->sizeThatFits(Size(300, DBL_MAX)), Size(0, 0));
    show({"ecmwf", "gfs"});
    EXPECT_EQ(legend_->contentView()->subviews().size(), 2u);
    show({"icon"});
    ASSERT_EQ(legend_->views().size(), 1u);
    EXPECT_EQ(legend_->contentView()->subviews().size(), 1u);
    EXPECT_GT(layOut(300).height, 10);
}

}  // namespace
}  // namespace kelvra

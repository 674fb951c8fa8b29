// The catalogue's page of selectors and sliders, headless: every row is on the page with its
// sample data, a tap on a date moves the strip's highlight, and the page is written to
// segments.png (docs/screens with KELVRA_UPDATE_DOCS=1).

#include "host/catalogue/segments_page.h"

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "screens.h"

namespace kelvra::formtest {
namespace {

class SegmentsPageTest : public FormFixture {};

TEST_F(SegmentsPageTest, ShowsEveryRowAndMovesTheDateHighlight) {
    auto page = segmentsCataloguePage(Size(375, 812));
    window->addSubview(page);
    settle();

    const auto segments = rowsOf<KLVSegmentCell>(*page);
    ASSERT_EQ(segments.size(), 5u);
    EXPECT_EQ(segments[0]->buttons().size(), 7u);
    EXPECT_GT(segments[0]->scrollView()->contentSize().width, 375);
    EXPECT_EQ(rowsOf<KLVSliderCell>(*page).size(), 3u);
    const auto strips = rowsOf<KLVGroupedSegmentCell>(*page);
    ASSERT_EQ(strips.size(), 1u);
    auto& strip = *strips[0];
    EXPECT_EQ(strip.groupViews()[1]->selectedItemIdentifier(), "1:12");

    const auto png = renderViewToImage(*page, 2).pngData();
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(::kelvra::testing::saveScreen("segments.png", png));

    // A tap on the first hour of the first day: the page's bus sets the strip's selection.
    strip.groupViews()[0]->didTapAtX(1);
    step(0.5);
    EXPECT_EQ(*strip.selectedItemIdentifier(), "0:6");
    EXPECT_EQ(strip.groupViews()[0]->selectedItemIdentifier(), "0:6");
    EXPECT_EQ(strip.groupViews()[1]->selectedItemIdentifier(), "");
}

}  // namespace
}  // namespace kelvra::formtest

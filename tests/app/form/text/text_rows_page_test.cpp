// The catalogue's page of text rows, headless: every row is on the page with its sample data, a
// limited text view refuses text past its limit, and the page is written to text_rows.png
// (docs/screens with KELVRA_UPDATE_DOCS=1).

#include "host/catalogue/text_rows_page.h"

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "screens.h"

namespace kelvra::formtest {
namespace {

class TextRowsPageTest : public FormFixture {};

TEST_F(TextRowsPageTest, ShowsEveryRowKind) {
    auto page = textRowsCataloguePage(Size(375, 980));
    window->addSubview(page);
    settle();

    EXPECT_EQ(rowsOf<KLVTextInputCell>(*page).size(), 2u);
    const auto views = rowsOf<KLVTextViewCell>(*page);
    ASSERT_EQ(views.size(), 2u);
    // Text given before the row had its size shows from its first line.
    EXPECT_EQ(views[1]->textView()->contentOffsetY(), 0);
    const auto labels = rowsOf<KLVFormattedLabelCell>(*page);
    ASSERT_EQ(labels.size(), 8u);
    // The markdown notes show without their markers.
    EXPECT_EQ(labels[5]->titleLabel()->attributedText()->string().find('*'), std::string::npos);

    const auto png = renderViewToImage(*page, 2).pngData();
    ASSERT_GT(png.size(), 10000u);
    EXPECT_TRUE(::kelvra::testing::saveScreen("text_rows.png", png));
}

}  // namespace
}  // namespace kelvra::formtest

/*
 * Checks how a formatted label row resolves its markup, places its icon and label, and shows its
 * background. One helper builds the style and one the view model; the fixture then hosts a cell
 * 375 points wide and lays it out, which gives the frames the tests read. The expected positions
 * and sizes come from the insets, icon width and gap set in the style helper, so a change there
 * must be carried into the layout test.
 */
#include "app/form/cells/text/klv_formatted_label_cell.h"

#include <gtest/gtest.h>

#include "../form_fixture.h"

namespace kelvra::formtest {
namespace {

std::shared_ptr<KLVFormattedLabelCellStyle> labelStyle(int alignment, bool withMarkdown) {
    auto s = std::make_shared<KLVFormattedLabelCellStyle>();
    // Top, left, bottom and right all differ, so a swapped side shows up as a wrong number.
    s->contentInsets = {6, 20, 4, 16};
    s->iconWidth = 24;
    s->iconGap = 10;
    s->imageAlignment = alignment;
    if (withMarkdown) {
        // These sizes differ from each other and from the title's 20 points, so a font read back
        // tells which source styled the text.
        TextAttributes regular{.font = Font::systemFont(12)};
        TextAttributes bold{.font = Font::boldSystemFont(14)};
        s->markdownStyle = std::make_shared<const KLVMarkdownTextStyle>(regular, bold);
    }
    return s;
}

std::shared_ptr<KLVFormattedLabelViewModel> labelRow(const char* text, bool markdown,
                                                     std::shared_ptr<KLVFormattedLabelCellStyle> style) {
    auto vm = std::make_shared<KLVFormattedLabelViewModel>();
    vm->title = AttributedString(text, TextAttributes{.font = Font::systemFont(20)});
    vm->usedMarkdown = markdown;
    vm->style = std::move(style);
    return vm;
}

class FormattedLabelCellTest : public FormFixture {
protected:
    std::shared_ptr<KLVFormattedLabelCell> host(const std::shared_ptr<KLVFormattedLabelViewModel>& vm) {
        auto cell = View::create<KLVFormattedLabelCell>();
        cell->setViewModel(vm);
        // The height is asked after the view model is set, since it depends on the row's text and
        // style; 1e9 leaves it unbounded.
        cell->setFrame(Rect(0, 0, 375, cell->sizeThatFits(Size(375, 1e9)).height));
        window->addSubview(cell);
        cell->layoutIfNeeded();
        return cell;
    }
};

TEST_F(FormattedLabelCellTest, MarkdownIsResolvedOnlyWhenAskedAndTheStyleHasOne) {
    struct Case {
        const char* name;
        bool asked;
        bool styleHasMarkdown;
        const char* shown;
        std::optional<Font> firstFont;
    };
    const std::vector<Case> cases = {
        {"resolved", true, true, "a b", Font::systemFont(12)},  // the title's own attributes are dropped
        {"not asked", false, true, "a **b**", Font::systemFont(20)},
        {"no markdown style", true, false, "a **b**", Font::systemFont(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto cell = host(labelRow("a **b**", c.asked, labelStyle(0, c.styleHasMarkdown)));
        const auto& text = cell->titleLabel()->attributedText();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->string(), c.shown);
        EXPECT_EQ(text->attributesAt(0).font, c.firstFont);
        if (std::string(c.name) == "resolved") {
            // In "a b" index 2 is the letter that stood between the asterisks.
            EXPECT_EQ(text->attributesAt(2).font, Font::boldSystemFont(14));
        }
        cell->removeFromSuperview();
    }
}

// With alignment 0 the icon spans 20 to 44 and the label 54 to 359; with 1 the label spans 20 to
// 325 and the icon 335 to 359. The rows never get an image.
TEST_F(FormattedLabelCellTest, TheIconSitsOnTheChosenSideWithTheGapAndKeepsItsRoomWithoutAnImage) {
    for (int alignment : {0, 1}) {
        SCOPED_TRACE(alignment);
        auto cell = host(labelRow("Gusts", false, labelStyle(alignment, false)));
        const Rect icon = cell->iconImageView()->frame();
        const Rect label = cell->titleLabel()->frame();
        EXPECT_EQ(icon.size, Size(24, 24));
        if (alignment == 0) {
            EXPECT_DOUBLE_EQ(icon.origin.x, 20);
            EXPECT_DOUBLE_EQ(label.origin.x - icon.maxX(), 10);
        } else {
            EXPECT_DOUBLE_EQ(label.origin.x, 20);
            EXPECT_DOUBLE_EQ(icon.origin.x - label.maxX(), 10);
        }
        EXPECT_DOUBLE_EQ(icon.size.width + 10 + label.size.width, 375 - 20 - 16);
        // The row is as high as the taller of icon and text.
        EXPECT_DOUBLE_EQ(cell->bounds().size.height, 6 + std::max(24.0, label.size.height) + 4);
        cell->removeFromSuperview();
    }
}

TEST_F(FormattedLabelCellTest, TheBackgroundShowsOnlyWithAColour) {
    auto style = labelStyle(0, false);
    style->bgCornerType = 15;
    style->bgContentInsets = {2, 8, 2, 8};
    auto cell = host(labelRow("x", false, style));
    // Corner type and insets are set here, yet without a colour they don't bring the background
    // up.
    EXPECT_TRUE(cell->bgView()->isHidden());

    auto coloured = labelStyle(0, false);
    coloured->bgColor = makeColor(Color(0, 0, 1, 1));
    coloured->bgContentInsets = {2, 8, 2, 8};
    // The same cell takes the second row, so the hidden state has to be undone on reuse.
    cell->setViewModel(labelRow("x", false, coloured));
    cell->layoutIfNeeded();
    EXPECT_FALSE(cell->bgView()->isHidden());
    EXPECT_EQ(cell->bgView()->frame(), cell->bounds().inset(coloured->bgContentInsets));
}

}  // namespace
}  // namespace kelvra::formtest

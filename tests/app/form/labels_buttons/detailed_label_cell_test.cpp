/*
 * Checks a row with a title, up to two details texts, an image, an arrow, a separator and a card,
 * first by its measured frames and then by its behaviour. The labels are replaced by ones with a
 * fixed text size, so that each expected frame is plain arithmetic on insets and gaps. A row
 * helper joins style, view model and cell; tests change or copy its view model and hand it back to
 * make the cell reload. Remote images are answered by hand through a shared manager, and the glare
 * runs on a virtual clock.
 */
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"

#include <gtest/gtest.h>

#include <limits>

#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/new_button.h"
#include "cells_fixture.h"
#include "app/form/cells/klv_card_shadow.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"

namespace kelvra::labelstest {
namespace {


// The cell with labels of given text sizes.
class SizedDetailedLabelCell : public KLVDetailedLabelCell {
public:
    // Each assignment inside the call keeps a typed handle to the label the cell now uses, so
    // setSize on the handle changes what the cell measures. Until a size is given, the labels
    // measure as nothing, whatever their text.
    SizedDetailedLabelCell() {
        replaceLabel(titleLabel_, title = std::make_shared<SizedLabel>(0, 0));
        replaceLabel(detailsLabel_, details = std::make_shared<SizedLabel>(0, 0));
        replaceLabel(details2Label_, details2 = std::make_shared<SizedLabel>(0, 0));
    }
    std::shared_ptr<SizedLabel> title, details, details2;
};

// With side insets of 16 a row 375 wide has 343 points for its content, from x = 16 to x = 359.
// Many expected frames below start from these two edges.
std::shared_ptr<KLVDetailedLabelCellStyle> rowStyle(unsigned alignment) {
    auto s = std::make_shared<KLVDetailedLabelCellStyle>();
    s->contentInsets = {8, 16, 8, 16};
    s->horizontalGap = 8;
    s->verticalGap = 8;
    s->alignment = alignment;
    return s;
}

// Ties one cell to one view model. The sizes are set before the view model is handed over, so the
// cell never loads texts with stale sizes. The texts themselves matter only by not being empty; a
// label whose size is left out takes up no room. The view model stays reachable, so a test can
// change it in place or copy it.
struct Row {
    std::shared_ptr<SizedDetailedLabelCell> cell = std::make_shared<SizedDetailedLabelCell>();
    std::shared_ptr<KLVDetailedLabelViewModel> vm = std::make_shared<KLVDetailedLabelViewModel>();

    Row(std::shared_ptr<KLVDetailedLabelCellStyle> style, Size title, Size details = {}, Size details2 = {}) {
        vm->style = std::move(style);
        vm->title = "title";
        vm->details = "details";
        vm->details2 = "more";
        cell->title->setSize(title.width, title.height);
        cell->details->setSize(details.width, details.height);
        cell->details2->setSize(details2.width, details2.height);
        cell->setViewModel(vm);
    }
    // Leaves the height open, so the measure gives the height the row would like to have.
    KLVDetailedLabelCellMeasure measure(double width = 375) const {
        return cell->measureForSize(Size(width, kUnbounded));
    }
};

// The details end at the right edge, 359 - 60 = 299. The taller title sets the height, 8 + 20 + 8
// = 36, and the details are centred on it: 8 + (20 - 18) / 2 = 9.
TEST(DetailedLabelMeasure, HorizontalRowPlacesTitleLeftAndDetailsRight) {
    Row row(rowStyle(KLVDetailedLabelAlignment::Horizontal), {100, 20}, {60, 18});
    const auto m = row.measure();
    EXPECT_EQ(m.titleFrame, Rect(16, 8, 100, 20));
    EXPECT_EQ(m.detailsFrame, Rect(299, 9, 60, 18));
    EXPECT_EQ(m.cellHeight, 36);
    EXPECT_EQ(row.cell->sizeThatFits(Size(375, kUnbounded)), Size(375, 36));
}

TEST(DetailedLabelMeasure, HorizontalTextsTooWideShareTheRow) {
    // F' = 375 - 32 - 8 = 335.
    struct Case {
        const char* name;
        double titleWidth, detailsWidth;
        Rect title, details;
    };
    const Case cases[] = {
        // Wide details: the title gets F' / 2 and wraps; the details the rest less a gap.
        {"wide details", 300, 200, Rect(16, 8, 167.5, 40), Rect(199.5, 10, 159.5, 36)},
        // Short details keep their width; the title gets the rest less one more gap.
        {"short details", 300, 60, Rect(16, 8, 267, 40), Rect(299, 19, 60, 18)},
    };
    // In the first case the title's 300 points need two lines in 167.5, so it is 40 high; the
    // details get 335 - 167.5 - 8 = 159.5, wrap to 36 and sit at 8 + (40 - 36) / 2 = 10. In the
    // second the title gets 335 - 60 - 8 = 267, again two lines, and the single line of details is
    // centred at 8 + (40 - 18) / 2 = 19.
    for (const auto& c : cases) {
        Row row(rowStyle(KLVDetailedLabelAlignment::Horizontal), {c.titleWidth, 20}, {c.detailsWidth, 18});
        const auto m = row.measure();
        EXPECT_EQ(m.titleFrame, c.title) << c.name;
        EXPECT_EQ(m.detailsFrame, c.details) << c.name;
    }
}

TEST(DetailedLabelMeasure, VerticalTitleOnlyIsCentredInHalfAGapEitherSide) {
    Row row(rowStyle(KLVDetailedLabelAlignment::Vertical), {100, 20});
    row.vm->details.reset();
    row.vm->details2.reset();
    row.cell->details->setSize(0, 0);
    row.cell->details2->setSize(0, 0);
    const auto m = row.measure();
    // The gap below the title is counted although nothing follows it. Half of it goes above, so
    // the title starts at 8 + 4 = 12 and not at 8.
    EXPECT_EQ(m.cellHeight, 8 + 20 + 8 + 8);
    EXPECT_EQ(m.titleFrame, Rect(16, 12, 343, 20));
}

// Each text starts a gap below the one before: 8 + 20 + 8 = 36, then 36 + 18 + 8 = 62. In a
// vertical row the labels take the full 343 points, not just the width of their text.
TEST(DetailedLabelMeasure, VerticalStackWithSecondDetails) {
    Row row(rowStyle(KLVDetailedLabelAlignment::Vertical), {100, 20}, {100, 18}, {100, 16});
    const auto m = row.measure();
    EXPECT_EQ(m.cellHeight, 8 + 20 + 8 + 18 + 8 + 16 + 8);
    EXPECT_EQ(m.titleFrame, Rect(16, 8, 343, 20));
    EXPECT_EQ(m.detailsFrame, Rect(16, 36, 343, 18));
    EXPECT_EQ(m.details2Frame, Rect(16, 62, 343, 16));
}

// Left alone this stack would be 86 high, as in the test above; the forced 52 replaces that both
// when sizing and when laying out.
TEST(DetailedLabelMeasure, ForcedHeightSizesAndLaysOutInsideIt) {
    auto style = rowStyle(KLVDetailedLabelAlignment::Vertical);
    style->forcedHeight = 52;
    Row row(style, {100, 20}, {100, 18}, {100, 16});
    EXPECT_EQ(row.cell->sizeThatFits(Size(375, kUnbounded)).height, 52);

    // Content height 36: the details give up the 42 points that do not fit.
    layOut(*row.cell, Size(375, 52));
    const auto m = row.cell->measureForSize(Size(375, 52));
    // The details are only 18 high, less than what is missing, so their height stops at 0 and does
    // not turn negative.
    EXPECT_EQ(m.detailsFrame.size.height, 0);
    EXPECT_EQ(m.cellHeight, 52);
    // The second details run below the bounds; the details label is cut at the bounds.
    EXPECT_LE(row.cell->detailsLabel()->frame().maxY(), 52);

    // A forced height of 0 switches it off, and the minimum then lifts the natural 86 to 200.
    style->forcedHeight = 0;
    style->forcedMinHeight = 200;
    // The copy shares the changed style. A new object is needed because the cell does not reload
    // for the view model it already has.
    row.cell->setViewModel(std::make_shared<KLVDetailedLabelViewModel>(*row.vm));
    EXPECT_EQ(row.cell->sizeThatFits(Size(375, kUnbounded)).height, 200);
}

TEST(DetailedLabelMeasure, SeparatorLiesBelowTheMeasuredHeight) {
    auto style = rowStyle(KLVDetailedLabelAlignment::Horizontal);
    style->separatorHeight = 1;
    style->bgContentInsets = {2, 10, 2, 10};
    Row row(style, {100, 20}, {60, 18});
    const auto m = row.measure();
    // The separator's one point is part of the height, 36 + 1, and its frame begins where that
    // height ends. The card is inset from the same 37: 37 - 2 - 2 = 33 high.
    EXPECT_EQ(m.cellHeight, 37);
    EXPECT_EQ(m.separatorFrame, Rect(0, 37, 375, 1));
    EXPECT_EQ(m.bgContentViewFrame, Rect(10, 2, 355, 33));
}

// The arrow keeps its proportions: 18 / 8 x 14 = 31.5. That is more than the title's 20, so the
// arrow now decides the row's height.
TEST(DetailedLabelMeasure, FixedArrowWidthScalesTheArrowAndItSpansTheContent) {
    auto style = rowStyle(KLVDetailedLabelAlignment::Horizontal);
    style->arrowImage = Image::withColor(Color::blackColor(), Size(8, 14));
    style->fixedArrowImageWidth = 18;
    Row row(style, {100, 20}, {60, 18});
    const auto m = row.measure();
    EXPECT_EQ(m.arrowFrame, Rect(375 - 16 - 18, 8, 18, 31.5));
    EXPECT_EQ(m.cellHeight, 8 + 31.5 + 8);
    // The details end one gap left of the arrow.
    EXPECT_EQ(m.detailsFrame.maxX(), 375 - 16 - 18 - 8);
}

TEST(DetailedLabelMeasure, ImageAndOtherAlignments) {
    auto style = rowStyle(2);
    // A zero side in the fixed size means that side comes from the image itself, so 24 x 0 with a
    // 10 x 30 image gives 24 x 30.
    style->fixedImageSize = {24, 0};
    Row row(style, {100, 20}, {60, 18});
    row.vm = std::make_shared<KLVDetailedLabelViewModel>(*row.vm);
    row.vm->image = Image::withColor(Color::blackColor(), Size(10, 30));
    row.cell->setViewModel(row.vm);
    const auto m = row.measure();
    // Only the image counts: 24 wide (fixed), 30 high (its own).
    EXPECT_EQ(m.imageFrame, Rect(16, 8, 24, 30));
    EXPECT_EQ(m.titleFrame, Rect());
    EXPECT_EQ(m.detailsFrame, Rect());
    EXPECT_EQ(m.cellHeight, 46);
}

// The cell compares view models by object, so a text changed in place stays unseen when the same
// pointer is set again. Setting a style does reload, and only then does the new title arrive. Code
// that edits a view model must hand over a copy or force a reload in this way.
TEST(DetailedLabelCell, ReloadsOnlyForADifferentObject) {
    Row row(rowStyle(KLVDetailedLabelAlignment::Horizontal), {100, 20});
    EXPECT_EQ(row.cell->titleLabel()->text(), "title");
    row.vm->title = "changed";
    row.cell->setViewModel(row.vm);
    EXPECT_EQ(row.cell->titleLabel()->text(), "title");
    row.cell->setStyle(KLVDetailedLabelCellStyle::horizontalStyle());
    EXPECT_EQ(row.cell->titleLabel()->text(), "changed");
}

// An attributed title that is present but empty falls back to the plain one, so the row does not
// lose its title.
TEST(DetailedLabelCell, AttributedTitleWinsOnlyWhenNotEmpty) {
    for (const std::string text : {"", "X"}) {
        Row row(rowStyle(KLVDetailedLabelAlignment::Horizontal), {100, 20});
        auto vm = std::make_shared<KLVDetailedLabelViewModel>(*row.vm);
        vm->attributedTitle = AttributedString(text);
        row.cell->setViewModel(vm);
        EXPECT_EQ(row.cell->titleLabel()->text(), text.empty() ? "title" : "X");
    }
}

// Template rendering is what makes the tint show in place of the image's own colours. The
// highlight only selects which of the two tints is used.
TEST(DetailedLabelCell, ImageTintFollowsHighlight) {
    auto style = rowStyle(KLVDetailedLabelAlignment::Horizontal);
    style->imageTintColor = makeColor(Color::redColor());
    style->highlightedImageTintColor = makeColor(Color::greenColor());
    for (const bool highlighted : {false, true}) {
        Row row(style, {100, 20});
        auto vm = std::make_shared<KLVDetailedLabelViewModel>(*row.vm);
        vm->image = Image::withColor(Color::blackColor(), Size(10, 10));
        vm->highlighted = highlighted;
        row.cell->setViewModel(vm);
        EXPECT_EQ(row.cell->imageView()->renderingMode(), ImageRenderingMode::AlwaysTemplate);
        EXPECT_EQ(row.cell->imageView()->tintColor(), highlighted ? Color::greenColor() : Color::redColor());
    }
}

TEST(DetailedLabelCell, ArrowRunsTheCallbackThenSendsTheAction) {
    auto style = rowStyle(KLVDetailedLabelAlignment::Horizontal);
    style->arrowImage = Image::withColor(Color::blackColor(), Size(8, 14));
    Row row(style, {100, 20});
    auto delegate = std::make_shared<RecordingDelegate>();
    row.cell->setActionsDelegate(delegate);
    std::vector<std::string> order;
    // Set on the view model the cell already holds, so the callback must be read when the arrow is
    // pressed.
    row.vm->onArrowDidPress = [&](const std::shared_ptr<KLVDetailedLabelViewModel>& vm) {
        EXPECT_EQ(vm, row.vm);
        order.push_back("callback");
    };
    delegate->onSend = [&](const std::string& name) { order.push_back(name); };
    row.cell->arrowButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(order, (std::vector<std::string>{"callback", "pressOnArrow"}));
    ASSERT_EQ(delegate->sent.size(), 1u);
    EXPECT_EQ(delegate->sent[0].viewModel, row.vm);
    EXPECT_EQ(delegate->sent[0].cell, row.cell);
    EXPECT_FALSE(delegate->sent[0].hasUserData);

    // Neither a callback nor a delegate: nothing breaks.
    row.vm->onArrowDidPress = nullptr;
    row.cell->setActionsDelegate({});
    // Calls the handler directly, with both receivers gone, to show that each is checked before
    // use.
    row.cell->arrowDidPress();
}

// The view model carries a local 5 x 5 image as well; once there is a URL, the 20 x 20 placeholder
// is shown and not the local one. The three images differ in size so that each can be recognised
// in the view.
TEST(DetailedLabelCell, RemoteImageShowsPlaceholderThenTintedDownload) {
    ScopedWebImages images;
    auto style = rowStyle(KLVDetailedLabelAlignment::Horizontal);
    style->placeholderImageTintColor = makeColor(Color::grayColor());
    Row row(style, {100, 20});
    auto vm = std::make_shared<KLVDetailedLabelViewModel>(*row.vm);
    vm->image = Image::withColor(Color::blackColor(), Size(5, 5));
    vm->imageURL = "https://example.org/a.png";
    vm->placeholderImage = Image::withColor(Color::blackColor(), Size(20, 20));
    row.cell->setViewModel(vm);

    auto& view = *row.cell->imageView();
    ASSERT_TRUE(view.image());
    EXPECT_EQ(view.image()->size(), Size(20, 20));
    EXPECT_EQ(view.renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(view.tintColor(), Color::grayColor());
    EXPECT_EQ(images.manager->urls, std::vector<std::string>{"https://example.org/a.png"});

    // Without an image tint the download shows in its own colours.
    images.manager->answer(Image::withColor(Color::blueColor(), Size(40, 40)));
    EXPECT_EQ(view.image()->size(), Size(40, 40));
    EXPECT_EQ(view.renderingMode(), ImageRenderingMode::Automatic);

    // With one it is tinted.
    style->imageTintColor = makeColor(Color::redColor());
    auto next = std::make_shared<KLVDetailedLabelViewModel>(*vm);
    row.cell->setViewModel(next);
    images.manager->answer(Image::withColor(Color::blueColor(), Size(40, 40)));
    EXPECT_EQ(view.renderingMode(), ImageRenderingMode::AlwaysTemplate);
    EXPECT_EQ(view.tintColor(), Color::redColor());
}

// A row that is reused must not receive the picture of its former content. Loading a view model
// with only a local image therefore leaves no load pending.
TEST(DetailedLabelCell, NextReloadCancelsTheDownloadAndAFailureKeepsThePlaceholder) {
    ScopedWebImages images;
    Row row(rowStyle(KLVDetailedLabelAlignment::Horizontal), {100, 20});
    auto vm = std::make_shared<KLVDetailedLabelViewModel>(*row.vm);
    vm->imageURL = "https://example.org/a.png";
    row.cell->setViewModel(vm);
    auto local = std::make_shared<KLVDetailedLabelViewModel>(*row.vm);
    local->image = Image::withColor(Color::blackColor(), Size(5, 5));
    row.cell->setViewModel(local);
    EXPECT_TRUE(images.manager->pending.empty());
    EXPECT_GE(images.manager->cancelled, 1);
    EXPECT_EQ(row.cell->imageView()->image()->size(), Size(5, 5));

    auto failing = std::make_shared<KLVDetailedLabelViewModel>(*vm);
    failing->placeholderImage = Image::withColor(Color::blackColor(), Size(20, 20));
    row.cell->setViewModel(failing);
    // The load ends in an error, and the view keeps the 20 x 20 placeholder instead of going
    // blank.
    images.manager->answer(Error::make("test", 1, "no image"));
    EXPECT_EQ(row.cell->imageView()->image()->size(), Size(20, 20));
}

TEST(DetailedLabelCell, ShadowFollowsTheViewModelsStyleAndItsInsets) {
    struct Case {
        EdgeInsets bgInsets;
        Rect path;
    };
    // A 375 x 36 row (its card inset as given).
    const Case cases[] = {
        {{0, 12, 0, 12}, Rect(12, -10, 351, 56)},
        {{10, 12, 10, 12}, Rect(12, 13, 351, 13)},
    };
    // Without vertical insets the path reaches 10 points past the row at both ends, from -10 to
    // 46. With insets of 10 the card spans 10 to 26 and the path starts 3 below its top, at 13,
    // leaving 13 points.
    for (const auto& c : cases) {
        auto style = rowStyle(KLVDetailedLabelAlignment::Horizontal);
        style->dropBgShadow = true;
        style->bgContentInsets = c.bgInsets;
        Row row(style, {100, 20});
        layOut(*row.cell, Size(375, 36));
        const auto& path = KLVCardShadow::caster(*row.cell->shadowView()).layer().shadowPath();
        ASSERT_TRUE(path);
        EXPECT_EQ(path->bounds(), c.path);
        EXPECT_EQ(row.cell->cachedBgViewFrame(), row.cell->bgContentView()->frame());
        EXPECT_TRUE(row.cell->shadowView()->clipsToBounds());
    }

    // The same style set on the cell only draws no shadow.
    auto style = rowStyle(KLVDetailedLabelAlignment::Horizontal);
    style->dropBgShadow = true;
    // The view model has no style here, and the shadow looks only there. The style given to the
    // cell still counts for other things, but no path is made and the cached card frame stays
    // empty.
    Row row(nullptr, {100, 20});
    row.cell->setStyle(style);
    layOut(*row.cell, Size(375, 36));
    EXPECT_FALSE(KLVCardShadow::caster(*row.cell->shadowView()).layer().shadowPath());
    EXPECT_EQ(row.cell->cachedBgViewFrame(), Rect());
}

// Without a style there are no insets and no gaps: the title starts at the origin, the details end
// at the row's edge, and the height is just the title's 20. The title may wrap without limit.
TEST(DetailedLabelCell, NullStyleLaysOutBare) {
    Row row(nullptr, {100, 20}, {60, 18});
    const auto m = row.measure();
    EXPECT_EQ(m.titleFrame, Rect(0, 0, 100, 20));
    EXPECT_EQ(m.detailsFrame, Rect(375 - 60, 1, 60, 18));
    EXPECT_EQ(m.cellHeight, 20);
    EXPECT_EQ(row.cell->titleLabel()->numberOfLines(), 0);
}

TEST(DetailedLabelCell, TitleGlareMasksTheGradientWithTheTitle) {
    // Made first, so the animation starts on virtual time, and destroyed last, after the row that
    // uses it.
    testing::ScopedVirtualClock clock;
    auto style = rowStyle(KLVDetailedLabelAlignment::Horizontal);
    style->titleAnimation = true;
    style->normalAnimationTitleColor = makeColor(Color::whiteColor());
    style->glareAnimationTitleColor = makeColor(Color::yellowColor());
    Row row(style, {100, 20});
    layOut(*row.cell, Size(375, 36));
    const auto& gradient = row.cell->titleGradientLayer();
    EXPECT_FALSE(gradient->isHidden());
    // The label leaves the view tree and becomes the gradient's mask, so the gradient is seen only
    // through the letters. The gradient takes over the title's frame, and the label moves to the
    // origin because it now lies in the gradient's coordinates.
    EXPECT_EQ(row.cell->titleLabel()->superview(), nullptr);
    EXPECT_EQ(gradient->layer().mask().view, row.cell->titleLabel());
    EXPECT_EQ(gradient->frame(), Rect(16, 8, 100, 20));
    EXPECT_EQ(row.cell->titleLabel()->frame(), Rect(0, 0, 100, 20));

    // The glare sweeps the locations from (0, 0, 0.25) to (0.75, 1, 1), linearly, every 2.7 s for
    // ever; the gradient's own locations stay, and a row that only glares has settled.
    EXPECT_EQ(gradient->locations(), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_EQ(AnimationEngine::shared().animatingViewCount(), 0u);
    double phase = 0;
    for (const double t : {0.27, 1.35, 2.43}) {
        // Each round below advances by whole periods, which leaves the phase where it was, so only
        // the difference to the next phase is added here. At 0.27 s the fraction is 0.1 and the
        // locations are 0.075, 0.1 and 0.325.
        clock.advance(t - phase);
        phase = t;
        const double f = t / 2.7;
        for (int pass = 0; pass < 3; ++pass) {
            const AnimValue shown = gradient->presentationValue(GradientLayer::kLocationsKey);
            ASSERT_EQ(shown.count, 3u);
            EXPECT_NEAR(shown.v[0], 0.75 * f, 1e-9) << t << " + " << pass << " passes";
            EXPECT_NEAR(shown.v[1], f, 1e-9) << t << " + " << pass << " passes";
            EXPECT_NEAR(shown.v[2], 0.25 + 0.75 * f, 1e-9) << t << " + " << pass << " passes";
            clock.advance(2.7);
        }
    }
    EXPECT_EQ(gradient->locations(), (std::vector<double>{0.25, 0.5, 0.75}));

    row.cell->setStyle(style);  // the view model's style still wins: no change
    auto plain = rowStyle(KLVDetailedLabelAlignment::Horizontal);
    auto vm = std::make_shared<KLVDetailedLabelViewModel>(*row.vm);
    vm->style = plain;
    // A style without the animation must undo all of it on the same cell: the gradient is hidden,
    // its animation removed and the label put back into the content view, or the title would stay
    // invisible.
    row.cell->setViewModel(vm);
    EXPECT_TRUE(gradient->isHidden());
    EXPECT_FALSE(gradient->hasAnimations());
    EXPECT_EQ(row.cell->titleLabel()->superview(), &row.cell->contentView());
}

}  // namespace
}  // namespace kelvra::labelstest

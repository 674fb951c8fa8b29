// The snow panel's cell and its weather-by-altitude table laid out at a phone's width: the height
// by rows, the buttons at the top right, the chat markers, the actions, and the table's columns,
// rows and dashed separators.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/widgets/snow/klv_snow_widget_cell.h"

namespace kelvra {
namespace {

// Binds view models to the snow cell and to its altitude table, lays them out without a window,
// and compares frames, texts and actions with values worked out from the style. snowPanel() makes
// the model and laidOutSnow() binds, measures and lays out the cell; laidOutTable() does the same
// for the table alone at a fixed size. Binding and layout are separate steps: labels can be read
// as soon as a model is set, while frames are read after a layout. Both views compare models by
// object and not by content, so a test that wants an update has to pass new objects.
constexpr double kPanelWidth = 375;
using Rows = KlvSnowWeatherByAltitudeView::ViewModels;

// Makes a new object at every call, which matters because the table tells lists apart by their
// objects.
KlvSnowWeatherByAltitudeViewModelPtr altitudeRow(KlvSnowWeatherByAltitudeType type, std::string altitude,
                                                 std::string temperature = "-4°") {
    return std::make_shared<KlvSnowWeatherByAltitudeViewModel>(type, std::move(altitude), std::nullopt,
                                                               std::move(temperature), "12");
}

// Two calls give lists with equal texts but different objects, which the table treats as a change.
Rows threeRows() {
    return {altitudeRow(KlvSnowWeatherByAltitudeTypeTop, "2300 m"),
            altitudeRow(KlvSnowWeatherByAltitudeTypeMiddle, "1800 m"),
            altitudeRow(KlvSnowWeatherByAltitudeTypeBottom, "1300 m")};
}

// The default rows are made anew for each call, so two panels do not share row objects. Both
// buttons are on; a test turns off what it does not want.
std::shared_ptr<KlvSnowWidgetViewModel> snowPanel(Rows rows = threeRows()) {
    auto vm = std::make_shared<KlvSnowWidgetViewModel>();
    vm->weatherByAltitudeViewModels = std::move(rows);
    vm->shouldShowChatButton = true;
    vm->shouldShowWindAlertButton = true;
    vm->windSpeed = "5 m/s";
    vm->snowDepth = "80 cm";
    vm->lastSnowfall = "2 days ago";
    // The layout tests read the insets through this style, so it has to be set.
    vm->style = KlvSnowWidgetStyle::darkStyle();
    return vm;
}

std::shared_ptr<KlvSnowWidgetCell> laidOutSnow(const std::shared_ptr<KlvSnowWidgetViewModel>& vm) {
    auto cell = View::create<KlvSnowWidgetCell>();
    // The model comes before measuring, because the height depends on its number of rows. Only the
    // width limits the measuring; the height passed in is 0 and the result gives the real one.
    cell->setViewModel(vm);
    const Size size = cell->sizeThatFits(Size(kPanelWidth, 0));
    cell->setFrame(Rect(0, 0, size.width, size.height));
    cell->layoutIfNeeded();
    return cell;
}

class SnowRecordingDelegate : public KLVFormCellActionsDelegate {
public:
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any) override {
        // Actions are collected in order, while only the latest cell and model are kept.
        sent.push_back(action);
        lastCell = cell;
        lastViewModel = viewModel;
    }
    std::vector<std::string> sent;
    std::shared_ptr<CollectionViewCell> lastCell;
    KLVBaseViewModelPtr lastViewModel;
};

TEST(SnowWidgetCellTest, HeightFollowsTheNumberOfAltitudeRows) {
    EXPECT_EQ(laidOutSnow(snowPanel())->frame().height(), 218);
    // One row in place of three takes 64 off the height: 218 - 64 = 154.
    EXPECT_EQ(laidOutSnow(snowPanel({altitudeRow(KlvSnowWeatherByAltitudeTypeTop, "900 m")}))->frame().height(), 154);
    auto empty = View::create<KlvSnowWidgetCell>();
    // A cell that has no model yet measures like one with three rows.
    EXPECT_EQ(empty->sizeThatFits(Size(kPanelWidth, 0)).height, 218);
}

TEST(SnowWidgetCellTest, LayoutOfTheBandsAndTheFiguresRow) {
    auto vm = snowPanel();
    auto cell = laidOutSnow(vm);
    const EdgeInsets in = *vm->style->contentInsets;
    const Rect bg = cell->bgView()->frame();
    // The background is narrower than the cell by the side insets, and the frames below are
    // relative to it, so they use its width W and not 375.
    EXPECT_EQ(bg, Rect(vm->style->bgInsets->left, 0, kPanelWidth - vm->style->bgInsets->left - vm->style->bgInsets->right, 218));
    const double W = bg.width();
    EXPECT_EQ(cell->todayLabel()->frame(), Rect(in.left, in.top, W, 33));
    // The table fills what is left between the title and the figures row. The title takes 33 with
    // the top inset above and below it and the figures row takes 44, which leaves 218 - 33 - 44 =
    // 141 less two top insets.
    EXPECT_EQ(cell->weatherByAltitudeView()->frame(), Rect(0, 2 * in.top + 33, W, 218 - 2 * in.top - 33 - 44));
    EXPECT_EQ(cell->parametersContainerView()->frame(), Rect(0, 218 - 44, W, 44));
    // The line is one high and sits directly on the figures row: it starts at 173, the row at 174.
    EXPECT_EQ(cell->parametersSeparator()->frame(), Rect(0, 218 - 45, W, 1));
    // Three equal columns between the side insets, with two gaps of 10 between them, hence the 20.
    // The division by three is why the frames built on it are compared with a tolerance.
    const double n = (W - in.left - in.right - 20) / 3;
    EXPECT_EQ(cell->windImageView()->frame(), Rect(in.left, 7, 28, 28));
    // The wind column also holds the picture: 28 for it and 8 of space make 36, which is taken off
    // the width of the text so that the column still measures n.
    EXPECT_NEAR(cell->windParameterView()->frame().minX(), in.left + 36, 1e-9);
    EXPECT_NEAR(cell->windParameterView()->frame().width(), n - 36, 1e-9);
    EXPECT_NEAR(cell->snowDepthParameterView()->frame().minX(), cell->windParameterView()->frame().maxX() + 10, 1e-9);
    EXPECT_NEAR(cell->lastSnowfallParameterView()->frame().width(), n, 1e-9);
    EXPECT_EQ(cell->snowDepthParameterView()->dataLabel()->text(), "80 cm");
    EXPECT_EQ(cell->lastSnowfallParameterView()->dataLabel()->text(), "2 days ago");
}

TEST(SnowWidgetCellTest, ChatButtonMovesToTheEdgeWhenTheWindAlertButtonIsHidden) {
    struct Case {
        bool alert;
        double chatRightGap;  // from the right edge of the picture to the chat button's right edge
    };
    // With the alert button shown, the chat button gives way by that button's width of 33 and a
    // gap of 12, so 45 from the right edge. With it hidden the gap is 0.
    for (const auto& c : std::vector<Case>{{true, 33 + 12}, {false, 0}}) {
        auto vm = snowPanel();
        vm->shouldShowWindAlertButton = c.alert;
        // Each case gets a new cell, so neither layout depends on the one before.
        auto cell = laidOutSnow(vm);
        const double right = cell->bgView()->frame().width() - vm->style->contentInsets->right;
        EXPECT_EQ(cell->windAlertButton()->isHidden(), !c.alert);
        EXPECT_NEAR(cell->chatButton()->frame().maxX(), right - c.chatRightGap, 1e-9) << c.alert;
        EXPECT_EQ(cell->chatButton()->frame().size, Size(33, 33));
    }
}

TEST(SnowWidgetCellTest, ChatMarkersFollowTheCountAndTheRedDot) {
    // One cell serves all the cases, so a badge or dot left over from the case before would be
    // noticed.
    auto cell = laidOutSnow(snowPanel());
    struct Case {
        std::optional<std::int64_t> count;
        bool redDot;
        std::optional<std::string> badge;
    };
    // 1500 is shortened and rounded up to "2K", 7 is shown as it is, and 0 removes the badge that
    // the first case put there.
    for (const auto& c : std::vector<Case>{{1500, true, "2K"}, {0, false, std::nullopt}, {7, false, "7"}}) {
        // A new model for each case: setting the same object again would change nothing.
        auto vm = snowPanel();
        vm->unreadMessageCount = c.count;
        vm->showRedDotOnChat = c.redDot;
        cell->setViewModel(vm);
        EXPECT_EQ(cell->chatButton()->badge(), c.badge);
        EXPECT_EQ(cell->chatButton()->isRedDot(), c.redDot);
        EXPECT_EQ(cell->chatButton()->customBadgeOffset(), Size(3, 5));
    }
}

TEST(SnowWidgetCellTest, ButtonsSendTheirActionsOnlyWithADelegate) {
    auto vm = snowPanel();
    auto cell = laidOutSnow(vm);
    auto delegate = std::make_shared<SnowRecordingDelegate>();
    cell->setActionsDelegate(delegate);
    cell->chatButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    cell->windAlertButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(delegate->sent, (std::vector<std::string>{"pressOnChat", "pressOnAlert"}));
    // The delegate gets the sending cell and the very model that was bound, not copies.
    EXPECT_EQ(delegate->lastCell, cell);
    EXPECT_EQ(delegate->lastViewModel, vm);
    // An empty weak pointer takes the delegate away. The tap below then has nobody to go to, must
    // not crash, and leaves the count at two.
    cell->setActionsDelegate(std::weak_ptr<KLVFormCellActionsDelegate>());
    cell->didTapOnChat();
    EXPECT_EQ(delegate->sent.size(), 2u);
}

TEST(SnowWidgetCellTest, TableTakesTheCellsStyleAndTheSameObjectIsNotAppliedAgain) {
    auto vm = snowPanel();
    auto cell = laidOutSnow(vm);
    const auto& tableStyle = cell->weatherByAltitudeView()->style();
    ASSERT_NE(tableStyle, nullptr);
    // The table has a style type of its own, filled from the cell's: the left inset becomes its
    // left padding, and the title, light and regular text attributes go to titles, altitudes and
    // values.
    EXPECT_EQ(tableStyle->leftPadding, vm->style->contentInsets->left);
    EXPECT_EQ(tableStyle->columnTitleAttributes, vm->style->weatherTableTitleAttributes);
    EXPECT_EQ(tableStyle->altitudeTextAttributes, vm->style->lightTextAttributes);
    EXPECT_EQ(tableStyle->weatherValuetextAttributes, vm->style->regularTextAttributes);

    // Changes the model that is already bound. Setting it again is recognised as the same object
    // and skipped, so the label keeps "80 cm"; the copy below has the same contents but is a new
    // object and is applied.
    vm->snowDepth = "95 cm";
    cell->setViewModel(vm);
    EXPECT_EQ(cell->snowDepthParameterView()->dataLabel()->text(), "80 cm");
    cell->setViewModel(std::make_shared<KlvSnowWidgetViewModel>(*vm));
    EXPECT_EQ(cell->snowDepthParameterView()->dataLabel()->text(), "95 cm");
}

// --- The weather-by-altitude table.

std::shared_ptr<KlvSnowWeatherByAltitudeView> laidOutTable(const std::optional<Rows>& rows,
                                                           std::shared_ptr<KlvSnowWeatherByAltitudeView::Style> style = nullptr) {
    auto view = View::create<KlvSnowWeatherByAltitudeView>();
    // The style goes first because rows take it up when they are loaded; set after the rows, it
    // would wait for the next different list. A null style is allowed.
    view->setStyle(std::move(style));
    view->setViewModels(rows);
    view->setFrame(Rect(0, 0, 343, 120));
    view->layoutIfNeeded();
    return view;
}

std::size_t dashedLayers(const View& view) {
    std::size_t n = 0;
    // Looks at direct subviews only; each match adds 1.
    for (const auto& subview : view.subviews()) n += dynamic_cast<KlvStrokedPathView*>(subview.get()) != nullptr;
    return n;
}

TEST(SnowWeatherByAltitudeViewTest, ThreeRowsAreStackedUnderTheTitlesAndPartedByDashes) {
    auto view = laidOutTable(threeRows(), std::make_shared<KlvSnowWeatherByAltitudeView::Style>(
                                              textAttributes(Font::systemFont(11), nullptr), nullptr, nullptr, 16));
    const double c = 80;
    // Columns are placed from the right: 20 of margin and a width of 80 put this one at 343 - 20 -
    // 80 = 243. The weather column lies 40 further left, at 243 - 40 - 80 = 123.
    EXPECT_EQ(view->snowHeightColumnContainer()->frame(), Rect(343 - 20 - c, 0, c, 120));
    EXPECT_EQ(view->weatherColumnContainer()->frame(), Rect(343 - 20 - c - 40 - c, 0, c, 120));
    // Rows are 34 high and start where the title ends, so the third begins 68 below the first.
    const double firstRowY = view->snowHeightColumnTitle()->frame().maxY();
    for (std::size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(view->snowHeightLabel(row)->frame(), Rect(0, firstRowY + 34 * row, c, 34));
        EXPECT_EQ(view->temperatureLabel(row)->frame().minY(), firstRowY + 34 * row);
        // The temperature follows the weather picture with a gap of 4.
        EXPECT_EQ(view->temperatureLabel(row)->frame().minX(), view->conditionImageView(row)->frame().maxX() + 4);
    }
    EXPECT_EQ(view->bottomAltitudeLabel()->text(), "1300 m");
    EXPECT_EQ(view->topAltitudeLabel()->frame().minY(), firstRowY);

    ASSERT_NE(view->separatorsLayer(), nullptr);
    EXPECT_EQ(view->separatorsLayer()->dashPattern(), (std::vector<double>{2, 3}));
    EXPECT_EQ(view->separatorsLayer()->strokeColor(), Color::fromHex(0x647F92));
    // Redrawn at every layout, one layer at a time.
    for (int pass = 0; pass < 3; ++pass) {
        view->setNeedsLayout();
        view->layoutIfNeeded();
    }
    EXPECT_EQ(dashedLayers(*view), 1u);
}

TEST(SnowWeatherByAltitudeViewTest, OneRowFillsTheTopRowWithoutDashes) {
    // Starts with three rows, so the texts and dashes of the unused rows have to be cleared and
    // not merely left unset.
    auto view = laidOutTable(threeRows());
    view->setViewModels(Rows{altitudeRow(KlvSnowWeatherByAltitudeTypeBottom, "700 m", "+2°")});
    view->layoutIfNeeded();
    // A single row goes into the top place whatever its type; this one is of the bottom type.
    EXPECT_EQ(view->topAltitudeLabel()->text(), "700 m");
    EXPECT_EQ(view->temperatureLabel(0)->text(), "+2°");
    EXPECT_EQ(view->midAltitudeLabel()->text(), "");
    EXPECT_EQ(view->bottomAltitudeLabel()->text(), "");
    EXPECT_EQ(view->separatorsLayer(), nullptr);
    EXPECT_EQ(dashedLayers(*view), 0u);
}

TEST(SnowWeatherByAltitudeViewTest, UnknownAltitudeTypeLeavesItsRowAsItWas) {
    auto view = laidOutTable(threeRows());
    Rows rows = threeRows();
    // The value 5 is none of the three altitude types, so this row has no place to go. The list
    // still has three rows, so the single-row case does not apply.
    rows[1] = altitudeRow(static_cast<KlvSnowWeatherByAltitudeType>(5), "9999 m");
    rows[0] = altitudeRow(KlvSnowWeatherByAltitudeTypeTop, "2400 m");
    view->setViewModels(rows);
    EXPECT_EQ(view->topAltitudeLabel()->text(), "2400 m");
    // The old text stays and "9999 m" appears nowhere, while the known row beside it is updated.
    EXPECT_EQ(view->midAltitudeLabel()->text(), "1800 m");
}

TEST(SnowWeatherByAltitudeViewTest, OnlyADifferentListReloads) {
    const Rows rows = threeRows();
    auto view = laidOutTable(rows);
    // Larger text for the altitudes and a left padding of 16, to be seen once the table reloads.
    auto style = std::make_shared<KlvSnowWeatherByAltitudeView::Style>(
        nullptr, textAttributes(Font::systemFont(30), nullptr), nullptr, 16);
    view->setStyle(style);
    view->setViewModels(rows);  // the same objects: nothing reloads, the new style waits
    // The labels still have the look of the first load, which had no style and hence no font.
    EXPECT_EQ(view->topAltitudeLabel()->attributedText()->attributesAt(0).font, std::nullopt);
    view->setViewModels(threeRows());  // new objects with equal texts
    ASSERT_TRUE(view->topAltitudeLabel()->attributedText()->attributesAt(0).font);
    EXPECT_EQ(view->topAltitudeLabel()->attributedText()->attributesAt(0).font->pointSize(), 30);
    view->layoutIfNeeded();
    // The padding takes effect at layout, unlike the font, which was there as soon as the rows
    // were set.
    EXPECT_EQ(view->topAltitudeLabel()->frame().minX(), 16);
}

TEST(SnowWeatherByAltitudeViewTest, LongSnowTitleWidensBothColumns) {
    auto style = std::make_shared<KlvSnowWeatherByAltitudeView::Style>(textAttributes(Font::systemFont(40), nullptr),
                                                                       nullptr, nullptr, std::nullopt);
    auto view = laidOutTable(threeRows(), style);
    // Measures the title as the table would, so the expected width follows the font and is not a
    // fixed number.
    const double c = view->snowHeightColumnTitle()->sizeThatFits(view->bounds().size).width;
    // Makes sure the title really is wider than the usual 80; otherwise the checks below would
    // prove nothing about widening.
    ASSERT_GT(c, 80);
    EXPECT_EQ(view->snowHeightColumnContainer()->frame().width(), c);
    // The weather column takes the same width although its own title did not ask for it, and the
    // gap of 40 between the two stays.
    EXPECT_EQ(view->weatherColumnContainer()->frame().width(), c);
    EXPECT_EQ(view->weatherColumnContainer()->frame().maxX(), view->snowHeightColumnContainer()->frame().minX() - 40);
}

}  // namespace
}  // namespace kelvra

// The rows in a list screen's display manager with the default registry: sized on prototypes,
// configured on screen, their actions reaching the handlers bound on the rows.

#include <gtest/gtest.h>

#include "../form_fixture.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/klv_card_shadow.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/klv_form_action.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/ui_foundation/new_button.h"
#include "platform/ui/image_view.h"
#include "style_test_support.h"

namespace kelvra::labelstest {
namespace {

// Holds a 375 x 700 list in the fixture's window, driven by a display manager with the default
// registrations. A test hands over view models, calls settle() and then looks at the cells and
// frames that came out.
class RowsInList : public formtest::FormFixture {
protected:
    // The screen is set before any view exists, and the list is in the window before the display
    // manager is attached to it.
    void SetUp() override {
        testing::startOnScreen(testing::kPhone375x667);
        collectionView = View::create<CollectionView>(Rect(0, 0, 375, 700), std::make_shared<CollectionViewFlowLayout>());
        window->addSubview(collectionView);
        ddm = KLVFormDDM::defaultDDMWithCollectionView(collectionView);
        settle();
    }
    void TearDown() override { KLVAppTheme::resetDefaultTheme(); }
    // Each view model gets a section of its own with one item, so the section number is the
    // model's position in setViewModels. The cast gives null for a cell of another class, which
    // makes a plain truth check also a check of the class.
    template <class Cell>
    std::shared_ptr<Cell> cellAt(long section) {
        return std::dynamic_pointer_cast<Cell>(collectionView->cellForItemAtIndexPath({section, 0}));
    }
    // Without layout attributes this gives an empty rectangle, so a missing row fails the size
    // comparison and does not dereference null.
    Rect frameAt(long section) {
        auto attributes = collectionView->layoutAttributesForItemAtIndexPath({section, 0});
        return attributes ? attributes->frame : Rect();
    }

    std::shared_ptr<CollectionView> collectionView;
    std::shared_ptr<KLVFormDDM> ddm;
};

TEST_F(RowsInList, EachRowKindIsServedAndSized) {
    auto label = std::make_shared<KLVDetailedLabelViewModel>();
    label->title = "Tarifa";
    label->details = "24 kn";
    label->style = KLVDetailedLabelCellStyle::horizontalStyle();
    auto share = std::make_shared<KLVButtonViewModel>();
    share->title = "Share";
    share->style = KLVButtonCellStyle::defaultStyle();
    auto option = std::make_shared<KLVCheckboxViewModel>();
    option->title = "Light theme";
    option->style = KLVCheckboxCellStyle::colorTheme();
    auto consent = std::make_shared<KLVCheckmarkViewModel>();
    consent->title = "I agree";
    consent->style = KLVCheckmarkCellStyle::gdprStyle();
    // The pair reuses the share model that already has its own row, next to a button with neither
    // title nor style. One model can therefore appear in two rows, and a bare button must not
    // break the pair.
    auto pair = KLVButtonPairViewModel::buttonPairForButtons({share, std::make_shared<KLVButtonViewModel>()});
    ddm->setViewModels({label, share, option, consent, pair});
    settle();

    EXPECT_TRUE(cellAt<KLVDetailedLabelCell>(0));
    EXPECT_TRUE(cellAt<KLVButtonCell>(1));
    EXPECT_TRUE(cellAt<KLVCheckboxCell>(2));
    EXPECT_TRUE(cellAt<KLVCheckmarkCell>(3));
    EXPECT_TRUE(cellAt<KLVButtonPairCell>(4));
    EXPECT_EQ(frameAt(1).size, Size(375, 61));
    EXPECT_EQ(frameAt(2).size, Size(375, 80));
    // The on-screen cell lays out at the height its prototype measured.
    auto labelCell = cellAt<KLVDetailedLabelCell>(0);
    // Measuring the visible cell again at the height the list gave it must return that same
    // height. A difference would mean that sizing and display disagree, leaving content cut off or
    // a gap.
    EXPECT_EQ(frameAt(0).size.height, labelCell->measureForSize(Size(375, frameAt(0).size.height)).cellHeight);
    EXPECT_EQ(labelCell->titleLabel()->text(), "Tarifa");
}

// Walks the full loop: the tap sends the action, the handler bound on the row flips the model, and
// the forced reload configures the cell from it.
TEST_F(RowsInList, CheckboxRoundTripThroughTheScreensHandler) {
    auto option = std::make_shared<KLVCheckboxViewModel>();
    option->title = "Light theme";
    option->style = KLVCheckboxCellStyle::colorTheme();
    int changes = 0;
    option->on(KLVFormActionEnum::checkboxChangedValue(), [&](const KLVFormActionOptionsPtr& options) {
        // The handler gets its row from the action's options, and the cast also checks that the
        // sender passed the checkbox's own model.
        auto vm = std::dynamic_pointer_cast<KLVCheckboxViewModel>(options->viewModel());
        ASSERT_TRUE(vm);
        vm->checked = !vm->checked;
        ++changes;
        // The cell sets its mark from the model when it is configured, so the flip has to come
        // before the reload. Reloading first would show the old value.
        ddm->forcedReloadViewModel(vm);
    });
    ddm->setViewModels({option});
    settle();
    auto cell = cellAt<KLVCheckboxCell>(0);
    ASSERT_TRUE(cell);
    const Point box = cell->checkboxView()->convertPointToView(cell->checkboxView()->bounds().center(), nullptr);
    tap(box);
    step(0.2);
    // One tap must give exactly one action. Two would flip the model back to unchecked.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(option->checked);
    // The mark is still visible after the reload because the model now agrees with it. With an
    // unchanged model the same reload would hide it.
    EXPECT_FALSE(cell->checkmarkView()->isHidden());
    EXPECT_EQ(cell->checkmarkView()->presentationAlpha(), 1);
}

TEST_F(RowsInList, ButtonSectionControllerGivesTheDefaultLookAndNoDelegate) {
    auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(ddm->sectionControllerBuilder());
    ASSERT_TRUE(builder);
    // Registering the class binds this controller to button models in place of the default
    // handling. It has to happen before setViewModels, which builds the sections.
    builder->registerSectionControlerClass<KLVButtonSectionController, KLVButtonViewModel>();
    auto bare = std::make_shared<KLVButtonViewModel>();
    bare->title = "Call";
    int presses = 0, actions = 0;
    bare->didPressCallback = [&](const auto&, const auto&) { ++presses; };
    bare->on(KLVFormActionEnum::buttonDidPress(), [&](const KLVFormActionOptionsPtr&) { ++actions; });
    ddm->setViewModels({bare});
    settle();
    // The model has no style, yet the row gets the same 375 x 61 as a button with defaultStyle, so
    // the look comes from the controller.
    EXPECT_EQ(frameAt(0).size, Size(375, 61));
    auto cell = cellAt<KLVButtonCell>(0);
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->button()->backgroundImageForState(ControlState::Normal));
    EXPECT_FALSE(KLVCardShadow::caster(*cell->shadowView()).layer().shadowPath());
    cell->button()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    // With this controller the press reaches the model's own callback, but the action handler
    // bound on the row stays silent, because the cell has no delegate to send it through.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(actions, 0);
}

TEST_F(RowsInList, DetailedLabelControllerFallsBackToTheHorizontalStyle) {
    auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(ddm->sectionControllerBuilder());
    ASSERT_TRUE(builder);
    builder->registerSectionControlerClass<KLVDetailedLabelSectionController, KLVDetailedLabelViewModel>();
    auto bare = std::make_shared<KLVDetailedLabelViewModel>();
    bare->title = "No style of its own";
    auto own = std::make_shared<KLVDetailedLabelViewModel>();
    own->title = "Its own style";
    // The second row brings its own style to show that the fallback fills in a missing style and
    // does not override one that is set.
    own->style = std::make_shared<KLVDetailedLabelCellStyle>();
    own->style->contentInsets = {30, 0, 30, 0};
    ddm->setViewModels({bare, own});
    settle();
    auto cell = cellAt<KLVDetailedLabelCell>(0);
    ASSERT_TRUE(cell);
    // horizontalStyle: insets (8, 16, 8, 16) around the title.
    EXPECT_EQ(cell->titleLabel()->frame().origin, Point(16, 8));
    // The 16 is the top and bottom inset of 8 each, so the row is just the title's height plus its
    // insets.
    EXPECT_EQ(frameAt(0).size.height, 16 + cell->titleLabel()->frame().size.height);
    auto styled = cellAt<KLVDetailedLabelCell>(1);
    ASSERT_TRUE(styled);
    // With insets of 30 at the top and 0 at the left the title starts at (0, 30). The fallback
    // would have put it at (16, 8).
    EXPECT_EQ(styled->titleLabel()->frame().origin, Point(0, 30));
}

// Stands in for the tips drawer and keeps each request in order without drawing anything. The
// short overload forwards with a null superview, so both forms end up in one list and a test can
// tell which was used. Dismissals are ignored.
class RecordingTips : public KLVTipsDrawerI {
public:
    void showTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view) override { showTip(tip, view, nullptr); }
    void showTip(const std::shared_ptr<KLVTip>& tip, const std::shared_ptr<View>& view,
                 const std::shared_ptr<View>& superview) override {
        shown.push_back({tip, view, superview});
    }
    void dismissTip(const std::shared_ptr<KLVTip>&) override {}
    void dismissTipWithId(const std::string&) override {}
    struct Shown {
        std::shared_ptr<KLVTip> tip;
        std::shared_ptr<View> view, superview;
    };
    std::vector<Shown> shown;
};

// The tip is anchored to the title label but hosted by the cell's superview, so it is not confined
// to the row. The drawer is set before showTips(), so that the request lands in the recorder.
TEST_F(RowsInList, TipRowShowsItsTipAtTheTitleOverTheList) {
    auto row = std::make_shared<KLVDetailedLabelWithTipViewModel>();
    row->title = "New: wind alerts";
    row->style = KLVDetailedLabelCellStyle::horizontalStyle();
    row->tip = std::make_shared<KLVTip>("alerts");
    ddm->setViewModels({row});
    settle();
    auto cell = cellAt<KLVDetailedLabelCellWithTip>(0);
    ASSERT_TRUE(cell);
    auto tips = std::make_shared<RecordingTips>();
    cell->setTipsDrawer(tips);
    cell->showTips();
    ASSERT_EQ(tips->shown.size(), 1u);
    EXPECT_EQ(tips->shown[0].tip, row->tip);
    EXPECT_EQ(tips->shown[0].view, cell->titleLabel());
    EXPECT_EQ(tips->shown[0].superview.get(), cell->superview());
}

}  // namespace
}  // namespace kelvra::labelstest

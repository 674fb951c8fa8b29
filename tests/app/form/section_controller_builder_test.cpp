// The cell registry: exact-class lookup with the default cell class as fallback, section-controller
// rows, and rows measured on one shared prototype at the list's width.

#include "app/form/klv_form_section_controller_builder.h"
#include "form_fixture.h"

namespace kelvra {
namespace {

using namespace formtest;

struct OtherCell : CollectionViewCell {};
// Inherits the base constructors, so it is built from a prototype cache just as the base class is.
struct CustomController : KLVBaseSectionController {
    using KLVBaseSectionController::KLVBaseSectionController;
};
// Diffable but not a KLVBaseViewModel, so a section controller can be handed one and still find no
// view model in it.
struct PlainViewModel : ListDiffable {
    std::string diffIdentifier() const override { return "plain"; }
};

// The cast is to a reference, so a controller of another type throws std::bad_cast and fails the
// test instead of yielding a null pointer. The controller itself must not be null.
KLVBaseSectionController& base(const std::shared_ptr<ListSectionController>& controller) {
    return dynamic_cast<KLVBaseSectionController&>(*controller);
}

TEST(KLVFormSectionControllerBuilderTest, LooksUpTheExactClass) {
    KLVFormSectionControllerBuilder builder;
    builder.registerCellClass<OtherCell, TextRowViewModel>("OtherCell");
    builder.registerCellClass<TextRowCell, TextRowViewModel>("TextRowCell");  // replaces
    // Controller class and cell class are registered apart for the same view model: the third case
    // below expects both CustomController and TextRowCell, so neither call may undo the other.
    builder.registerSectionControlerClass<CustomController, SelectableRowViewModel>();
    builder.registerCellClass<TextRowCell, SelectableRowViewModel>("TextRowCell");

    struct Case {
        KLVBaseViewModelPtr viewModel;
        std::string cellClass;
        bool custom;
    };
    const std::vector<Case> cases = {
        {std::make_shared<TextRowViewModel>(), "TextRowCell", false},
        {std::make_shared<TextRowSubclassViewModel>(), "CollectionViewCell", false},  // no walk up the tree
        {std::make_shared<SelectableRowViewModel>(), "TextRowCell", true},
    };
    for (const auto& c : cases) {
        auto controller = builder.sectionControllerForViewModel(c.viewModel);
        EXPECT_EQ(base(controller).cellClass().name, c.cellClass);
        EXPECT_EQ(dynamic_cast<CustomController*>(controller.get()) != nullptr, c.custom);
        // Sharing the builder's cache is what lets separate sections measure on one prototype.
        EXPECT_EQ(base(controller).prototypeCache(), builder.prototypeCache());
    }
    // Even the same view model gets a new controller on each call. Both results live until the end
    // of the expression, so their addresses cannot coincide by chance.
    EXPECT_NE(builder.sectionControllerForViewModel(cases[0].viewModel),
              builder.sectionControllerForViewModel(cases[0].viewModel));
}

TEST(KLVFormSectionControllerBuilderTest, WithoutACellClassTheRowIsEmpty) {
    KLVBaseSectionController controller(std::make_shared<KLVPrototypeCache>());
    // One item is counted although there is nothing to show, so index 0 is valid and has to give a
    // zero size and a null cell.
    EXPECT_EQ(controller.numberOfItems(), 1);
    EXPECT_EQ(controller.sizeForItemAtIndex(0), Size());
    EXPECT_EQ(controller.cellForItemAtIndex(0), nullptr);
    // An object that is not a view model leaves the section without one.
    controller.didUpdateToObject(std::make_shared<PlainViewModel>());
    EXPECT_EQ(controller.viewModel(), nullptr);
}

TEST(KLVFormSectionControllerBuilderTest, DefaultBuildersAreNewAndCarryFeatureRows) {
    // The class is local to the test, so a registration made for it cannot change the rows of
    // other tests.
    struct FeatureViewModel : KLVBaseViewModel {};
    // The registration is made on the class before the builders exist; builder a below must carry
    // it without being told.
    KLVFormSectionControllerBuilder::addDefaultRegistration(
        [](KLVFormSectionControllerBuilder& b) { b.registerCellClass<OtherCell, FeatureViewModel>("OtherCell"); });
    auto a = KLVFormSectionControllerBuilder::defaultSectionControllerBuilder();
    auto b = KLVFormSectionControllerBuilder::defaultSectionControllerBuilder();
    EXPECT_NE(a, b);
    EXPECT_NE(a->prototypeCache(), b->prototypeCache());
    EXPECT_EQ(base(a->sectionControllerForViewModel(std::make_shared<FeatureViewModel>())).cellClass().name, "OtherCell");
}

class MeasureTest : public DDMFixture {};

TEST_F(MeasureTest, RowsShareOnePrototypeAndTakeTheContainerWidth) {
    // The counter belongs to the class and other tests may raise it too, so only the difference is
    // compared below.
    const int madeBefore = TextRowCell::made;
    auto shortRow = textRow("Short");
    auto longRow = textRow(std::string(400, 'w') + " end");
    // The last row's class has no registration of its own. It gets the plain cell and so adds
    // nothing to TextRowCell::made.
    ddm->setViewModels({shortRow, longRow, textRow("Short"), std::make_shared<TextRowSubclassViewModel>("unregistered")});
    settle();
    EXPECT_EQ(frameAt(3).size.height, 0) << "a row without a cell class of its own shows a plain cell of no height";

    const Rect a = frameAt(0), b = frameAt(1), c = frameAt(2);
    for (const Rect& r : {a, b, c}) EXPECT_DOUBLE_EQ(r.size.width, 375) << "the cell's own width is not used";
    EXPECT_GT(b.size.height, a.size.height);
    EXPECT_DOUBLE_EQ(c.size.height, a.size.height);

    // One prototype for the class, flagged; cells on screen are not.
    auto prototype = builder->prototypeCache()->object("TextRowCell");
    ASSERT_TRUE(prototype && *prototype);
    auto* proto = dynamic_cast<TextRowCell*>(prototype->get());
    EXPECT_TRUE(proto->isPrototypeCell());
    EXPECT_FALSE(cellAt(0)->isPrototypeCell());
    EXPECT_EQ(TextRowCell::made - madeBefore, 1 + 3) << "one prototype and three cells";
    EXPECT_EQ(proto->actionsDelegate(), ddm) << "prototypes are configured like real cells";

    // After a purge the next measure makes a new prototype with the same answer.
    builder->prototypeCache()->didReceiveMemoryWarning();
    // Invalidating makes the list measure its rows again, and that is what calls for a prototype
    // after the purge.
    collectionView->collectionViewLayout().invalidateLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(frameAt(1), b);
    auto again = builder->prototypeCache()->object("TextRowCell");
    ASSERT_TRUE(again && *again);
    EXPECT_NE(again->get(), proto);
}

TEST_F(MeasureTest, TheCellsStyleComesFromItsViewModelFirst) {
    auto own = std::make_shared<TextRowStyle>(TextRowStyle{30});
    auto row = textRow("Styled");
    ddm->setViewModels({row});
    settle();
    auto cell = cellAt(0);
    const double plain = frameAt(0).size.height;
    const int reloads = cell->reloads;
    cell->setStyle(own);
    cell->setStyle(own);  // the same object again does nothing
    EXPECT_EQ(cell->reloads, reloads + 1);
    EXPECT_DOUBLE_EQ(cell->padding(), 30);
    // No setter of the cell is called here, so padding() has to look at the view model each time
    // and prefer its style to the cell's own.
    row->style = std::make_shared<TextRowStyle>(TextRowStyle{2});
    EXPECT_DOUBLE_EQ(cell->padding(), 2);

    // The list measures afresh: the view model's style shrinks the row.
    collectionView->collectionViewLayout().invalidateLayout();
    window->layoutIfNeeded();
    // Both heights are measured on the prototype, so the 30 set on the visible cell has no part in
    // the result; the 20 comes from the change to padding 2 alone.
    EXPECT_DOUBLE_EQ(frameAt(0).size.height, plain - 20);
}

}  // namespace
}  // namespace kelvra

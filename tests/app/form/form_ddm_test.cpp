// The form display manager: identity-gated list changes, the animated diff, re-measuring of a new
// instance in place, taps and display events as actions, cell actions, forced reloads and
// replacements, the intercepting delegate and the configurator chain.

#include "app/form/klv_form_ddm.h"
#include "app/onboarding/klv_tips_queue.h"
#include "../onboarding/tips_test_environment.h"
#include "form_fixture.h"

namespace kelvra {
namespace {

using namespace formtest;

class KLVFormDDMTest : public DDMFixture {
protected:
    std::vector<std::shared_ptr<TextRowViewModel>> rows(int count, const std::string& prefix = "Row ") {
        std::vector<std::shared_ptr<TextRowViewModel>> list;
        for (int i = 0; i < count; ++i) list.push_back(textRow(prefix + std::to_string(i)));
        return list;
    }
    // Converts to base pointers without copying the rows, so identity checks against the original
    // list still hold.
    static std::vector<KLVBaseViewModelPtr> base(const std::vector<std::shared_ptr<TextRowViewModel>>& list) {
        return {list.begin(), list.end()};
    }
    // Each row is a section of its own, so the index is that of the row. The point is converted to
    // window coordinates for tap and holds only for the current layout: ask for it again after the
    // list changes or scrolls.
    Point centerOf(long section) {
        const Rect f = frameAt(section);
        return collectionView->convertPointToView(f.center(), window.get());
    }
    std::vector<std::string> log;
    KLVFormActionBlock record(std::string name) {
        return [this, name](const KLVFormActionOptionsPtr&) { log.push_back(name); };
    }
};

TEST_F(KLVFormDDMTest, InsertDeleteAndMoveAnimateThroughTheDiff) {
    auto r = rows(3);  // a b c
    ddm->setViewModels(base(r));
    settle();
    // Kept to check that a section controller stays with its row: c's moves from section 2 to 0
    // and a's from 0 to 1.
    auto controllerA = ddm->listAdapter()->sectionControllerForSection(0);
    auto controllerC = ddm->listAdapter()->sectionControllerForSection(2);

    auto d = textRow("Row d");
    ddm->setViewModels({r[2], r[0], d});  // move c up, delete b, insert d
    // pump only lets the update begin, so that it can be caught while running; settle waits until
    // it is over.
    pump();
    EXPECT_TRUE(collectionView->isPerformingUpdates()) << "the change is animated";
    settle();
    EXPECT_FALSE(collectionView->isPerformingUpdates());
    EXPECT_EQ(shownIds(), (std::vector<std::string>{r[2]->identifier(), r[0]->identifier(), d->identifier()}));
    EXPECT_EQ(ddm->listAdapter()->sectionControllerForSection(0), controllerC);
    EXPECT_EQ(ddm->listAdapter()->sectionControllerForSection(1), controllerA);
    EXPECT_EQ(cellAt(2)->label->text(), "Row d");
}

TEST_F(KLVFormDDMTest, TheStoredArrayChangesNothingAndItsCompletionNeverRuns) {
    auto r = rows(2);
    auto array = KLVMakeViewModelArray(base(r));
    std::vector<std::string> completions;
    ddm->setViewModels(array, [&](bool) { completions.push_back("first"); });
    settle();
    ASSERT_EQ(completions, std::vector<std::string>{"first"});

    // A handler bound on the bus and not on a row is lost when the bus is rebuilt. Its survival
    // shows that none of the three calls below got that far.
    ddm->on("didSelect", r[0]->identifier(), record("bound on the bus"));
    const int reloads = cellAt(0)->reloads;
    // The array is compared by identity. A caller that waits for the completion must not pass the
    // stored array, since the completion is then dropped without being called.
    ddm->setViewModels(array, [&](bool) { completions.push_back("same array"); });
    ddm->setViewModels(ddm->viewModels(), [&](bool) { completions.push_back("stored array"); });
    ddm->setViewModels(array);
    settle();
    EXPECT_EQ(completions, std::vector<std::string>{"first"});
    EXPECT_EQ(ddm->actionBus()->actions().size(), 1u) << "the bus is untouched";
    EXPECT_EQ(cellAt(0)->reloads, reloads);

    // An equal list in a new array: the bus is rebuilt, the rows (same instances) are left alone.
    ddm->setViewModels(base(r));
    settle();
    // The rows carry no actions themselves, so a bus rebuilt from them is empty and the handler
    // added above is gone.
    EXPECT_TRUE(ddm->actionBus()->actions().empty());
    EXPECT_EQ(cellAt(0)->reloads, reloads);
}

TEST_F(KLVFormDDMTest, ANewInstanceWithAnOldIdentifierIsMeasuredAgainInPlace) {
    auto r = rows(3);
    ddm->setViewModels(base(r));
    settle();
    auto controller = ddm->listAdapter()->sectionControllerForSection(1);
    const Rect before = frameAt(1);
    const Rect third = frameAt(2);

    // sameRow gives a new object with the identifier of r[1]. The diff matches rows by identifier,
    // so the section and its controller stay while the view model and the size are replaced. The
    // 300 characters force a taller row.
    auto longer = sameRow(r[1], std::string(300, 'x') + " end");
    ddm->setViewModels({r[0], longer, r[2]});
    settle();
    EXPECT_EQ(ddm->listAdapter()->sectionControllerForSection(1), controller) << "the same section";
    EXPECT_EQ(std::dynamic_pointer_cast<KLVBaseSectionController>(controller)->viewModel(), longer);
    EXPECT_EQ(cellAt(1)->viewModel(), longer);
    EXPECT_GT(frameAt(1).size.height, before.size.height);
    // The row below moves down by exactly as much as this one has grown.
    EXPECT_DOUBLE_EQ(frameAt(2).origin.y - third.origin.y, frameAt(1).size.height - before.size.height);
}

TEST_F(KLVFormDDMTest, ATapRunsOnSelectThenTheHandlersInOrderThenDeselects) {
    auto selectable = std::make_shared<SelectableRowViewModel>("Tap me");
    bool selectedDuringHandlers = false;
    selectable->setOnSelect([&](const KLVBaseViewModelPtr& vm) {
        EXPECT_EQ(vm, selectable);
        log.push_back("onSelect");
    });
    selectable->on("didSelect", record("first"));
    selectable->on("didSelect", [&](const KLVFormActionOptionsPtr& options) {
        log.push_back("second");
        EXPECT_EQ(options->viewModel(), selectable);
        EXPECT_NE(options->cell(), nullptr);
        EXPECT_FALSE(options->userData().has_value());
        // The selection is read while a handler runs, because the row must still be selected then;
        // deselection follows the handlers.
        selectedDuringHandlers = !collectionView->indexPathsForSelectedItems().empty();
        // Bound while dispatching: runs from the next tap on.
        ddm->on("didSelect", selectable->identifier(), record("late"));
    });
    ddm->setViewModels({textRow("Other"), selectable});
    settle();

    tap(centerOf(1));
    EXPECT_EQ(log, (std::vector<std::string>{"onSelect", "first", "second"}));
    EXPECT_TRUE(selectedDuringHandlers);
    settle();
    EXPECT_TRUE(collectionView->indexPathsForSelectedItems().empty());

    log.clear();
    tap(centerOf(1));
    // The second tap binds one more late handler, but only the one from the first tap was present
    // when this send began, so it appears once.
    EXPECT_EQ(log, (std::vector<std::string>{"onSelect", "first", "second", "late"}));

    // Handlers bound on the bus die at the next list; those on the view model stay.
    ddm->setViewModels({selectable});
    settle();
    log.clear();
    tap(centerOf(0));
    EXPECT_EQ(log, (std::vector<std::string>{"onSelect", "first", "second"}));
}

TEST_F(KLVFormDDMTest, DisplayEventsBecomeActionsWithoutACellOffScreen) {
    // Forty rows are more than fit on screen, so row 39 is not displayed at first and row 0 is
    // gone after scrolling to the end.
    auto r = rows(40);
    std::vector<std::pair<std::string, bool>> events;  // (name, had a cell)
    auto watch = [&](const std::string& name) {
        return [&events, name](const KLVFormActionOptionsPtr& o) { events.push_back({name, o->cell() != nullptr}); };
    };
    r[0]->on("didEndDisplay", watch("end 0"));
    r[39]->on("willDisplay", watch("show 39"));
    r[0]->on("willDisplay", watch("show 0"));
    ddm->setViewModels(base(r));
    settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].first, "show 0");

    collectionView->setContentOffset(Point(0, collectionView->contentSize().height - collectionView->bounds().size.height));
    window->layoutIfNeeded();
    // Row 0 reports its end before row 39 reports its start. None of these events carries a cell,
    // not even for a row that is coming into view, so handlers of display events must accept a
    // null cell.
    EXPECT_EQ(events, (std::vector<std::pair<std::string, bool>>{{"show 0", false}, {"end 0", false}, {"show 39", false}}));
}

TEST_F(KLVFormDDMTest, CellsSendTheirOwnActionsThroughTheManager) {
    auto row = textRow("Sender");
    KLVFormActionOptionsPtr got;
    row->on("custom", [&](const KLVFormActionOptionsPtr& o) { got = o; });
    ddm->setViewModels({row});
    settle();
    auto cell = cellAt(0);
    ASSERT_EQ(cell->actionsDelegate(), ddm);
    // The caller gives only a name and a value; the options arrive with the cell and its view
    // model filled in. The path runs through the actions delegate checked above.
    cell->sendAction("custom", 7);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->cell(), cell);
    EXPECT_EQ(got->viewModel(), row);
    ASSERT_NE(got->userDataAs<int>(), nullptr);
    EXPECT_EQ(*got->userDataAs<int>(), 7);
}

TEST_F(KLVFormDDMTest, ForcedReloadReappliesTheStoredViewModelToAVisibleCell) {
    auto r = rows(40);
    ddm->setViewModels(base(r));
    settle();
    const Rect frame = frameAt(0);

    r[0]->text = "Changed inside";
    // Only the identifier of the argument counts. The cell is given the stored r[0] again, with
    // its changed text, and not the impostor.
    auto impostor = sameRow(r[0], "Not this one");
    ddm->forcedReloadViewModel(impostor);
    EXPECT_EQ(cellAt(0)->label->text(), "Changed inside");
    EXPECT_EQ(cellAt(0)->viewModel(), r[0]);
    EXPECT_EQ(frameAt(0), frame) << "no sizing";

    r[39]->text = "Off screen";
    ddm->forcedReloadViewModelWithIdentifier(r[39]->identifier());  // nothing to do
    ddm->forcedReloadViewModelWithIdentifier("unknown");
    EXPECT_EQ(collectionView->cellForItemAtIndexPath({39, 0}), nullptr);
}

TEST_F(KLVFormDDMTest, ReplaceAndReloadSwapsOneRowAndKeepsTheBus) {
    auto r = rows(3);
    r[1]->on("didSelect", record("old handler"));
    ddm->setViewModels(base(r));
    settle();
    const auto stored = ddm->viewModels();

    // The stranger has a fresh identifier that no stored row shares, so there is nothing to
    // replace, and null is ignored too. Both calls leave the very same array in place.
    ddm->replaceAndReloadViewModel(textRow("Stranger"));
    ddm->replaceAndReloadViewModel(nullptr);
    EXPECT_EQ(ddm->viewModels(), stored) << "unknown identifiers change nothing";

    auto replacement = sameRow(r[1], "Replaced");
    // This handler does not run at the tap below. Replacing a row does not rebuild the bus, so the
    // tap finds the handler of the old instance under the shared identifier. New handlers on a
    // view model take effect when a new list is set.
    replacement->on("didSelect", record("new handler"));
    ddm->replaceAndReloadViewModel(replacement);
    settle();
    EXPECT_EQ((*ddm->viewModels())[1], replacement);
    EXPECT_EQ(cellAt(1)->label->text(), "Replaced");
    tap(centerOf(1));
    EXPECT_EQ(log, std::vector<std::string>{"old handler"});

    auto animated = sameRow(r[2], "Animated");
    ddm->replaceAndReloadWithAnimation(animated);
    settle();
    EXPECT_EQ(cellAt(2)->label->text(), "Animated");
}

TEST_F(KLVFormDDMTest, ViewModelForIndexPath) {
    auto r = rows(2);
    ddm->setViewModels(base(r));
    // Only the section selects the row, so item 5 still gives r[1], and a section past the end or
    // below zero gives null. There is no settle before these calls: the answer does not wait for
    // the list update to finish.
    EXPECT_EQ(ddm->viewModelForIndexPath({1, 5}), r[1]);
    EXPECT_EQ(ddm->viewModelForIndexPath({2, 0}), nullptr);
    EXPECT_EQ(ddm->viewModelForIndexPath({-1, 0}), nullptr);
}

TEST_F(KLVFormDDMTest, AnOutsideDelegateHearsEverythingButTheRowTap) {
    struct Screen : CollectionViewDelegate {
        void didSelectItemAtIndexPath(CollectionView&, const IndexPath&) override { ++taps; }
        void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) override { ++shown; }
        int taps = 0, shown = 0;
    };
    auto screen = std::make_shared<Screen>();
    ddm->setCollectionViewDelegate(screen);
    EXPECT_EQ(ddm->collectionViewDelegate(), screen);
    auto row = textRow("Row");
    row->on("didSelect", record("handled"));
    ddm->setViewModels({row});
    settle();
    tap(centerOf(0));
    // The manager keeps the row tap to itself and turns it into an action, while display events
    // are passed on to the outside delegate.
    EXPECT_EQ(log, std::vector<std::string>{"handled"});
    EXPECT_EQ(screen->taps, 0);
    EXPECT_EQ(screen->shown, 1);
    EXPECT_EQ(collectionView->delegateAs<Screen>(), screen.get());

    // Clearing the outside delegate must not cut off the manager's own handling: the second tap
    // still reaches the row's handler.
    ddm->setCollectionViewDelegate(nullptr);
    EXPECT_EQ(ddm->collectionViewDelegate(), nullptr);
    tap(centerOf(0));
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(KLVFormDDMTest, TheChainConfiguresActionsAndTips) {
    struct TipCell : TextRowCell, KLVFormCellWithTipsI {
        void setTipsDrawer(std::shared_ptr<KLVTipsDrawerI> d) override { drawer = std::move(d); }
        std::shared_ptr<KLVTipsDrawerI> drawer;
    };
    // The cell class is registered for a view model type, so the tip cell needs a row type of its
    // own, even one that adds nothing.
    struct TipRow : TextRowViewModel {};
    builder->registerCellClass<TipCell, TipRow>("TipCell");
    ddm->setViewModels({std::make_shared<TipRow>()});
    settle();
    auto cell = std::dynamic_pointer_cast<TipCell>(collectionView->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell && cell->drawer);
    EXPECT_EQ(cell->actionsDelegate(), ddm);
    ASSERT_EQ(ddm->cellConfigurator()->configurators()->size(), 2u);

    // This configurator is built by hand around a queue the test holds, so the active tip can be
    // read directly after each call.
    auto queue = std::make_shared<KLVTipsQueue>(testing::tipsEnvironmentShowingTips());
    KLVFormDDMTipsCellConfigurator tips(queue);
    auto tip = std::make_shared<KLVTip>("form-test-tip");
    tips.showTip(tip, cell);
    ASSERT_EQ(queue->activeTip(), tip);
    tips.dismissTipWithId(tip->tipId());
    EXPECT_EQ(queue->activeTip(), tip) << "dismissing by id does nothing";
    tips.dismissTip(tip);
    EXPECT_EQ(queue->activeTip(), nullptr);
}

TEST_F(KLVFormDDMTest, CompoundConfiguratorAddsAndRemovesByIdentity) {
    struct Counting : KLVFormDDMCellConfigurator {
        void configureCell(const std::shared_ptr<CollectionViewCell>&, const KLVBaseViewModelPtr&) override { ++calls; }
        int calls = 0;
    };
    KLVFormDDMCompoundCellConfigurator chain;
    auto counting = std::make_shared<Counting>();
    chain.addConfigurator(counting);
    // The chain does not filter duplicates: an object added twice is called twice for each cell.
    // One removal takes out both entries.
    chain.addConfigurator(counting);
    // Null will do for both arguments because Counting reads neither of them.
    chain.configureCell(nullptr, nullptr);
    EXPECT_EQ(counting->calls, 2);
    chain.removeConfigurator(counting);
    EXPECT_TRUE(chain.configurators()->empty());
}

}  // namespace
}  // namespace kelvra

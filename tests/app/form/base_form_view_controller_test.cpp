// The base list screen: where the list sits, re-measuring on a width change, the bottom fade,
// hiding the keyboard on scroll and on tap, and the list operations it forwards.

#include "app/form/klv_base_form_view_controller.h"
#include "form_fixture.h"
#include "platform/ui/keyboard.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/text_field.h"

namespace kelvra {
namespace {

using namespace formtest;

// A list screen with one registered cell class and a text field of its own. The field gives the
// tests something that can become first responder and so bring up the keyboard, independent of the
// rows.
class ListScreen : public KLVBaseFormViewController {
public:
    void viewDidLoad() override {
        // The base class runs first; the builder is then fetched from the display manager, and the
        // cell class must be registered with it before rows of that type are shown.
        KLVBaseFormViewController::viewDidLoad();
        auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(ddm()->sectionControllerBuilder());
        builder->registerCellClass<TextRowCell, TextRowViewModel>("TextRowCell");
        field = View::create<TextField>(Rect(0, 0, 10, 10));
        view()->addSubview(field);
    }
    std::shared_ptr<TextField> field;
};

class KLVBaseFormViewControllerTest : public FormFixture {
protected:
    // The insets of 44 at the top and 34 at the bottom are what the expected list frames are
    // worked out from. They are in place before the screen is created.
    void SetUp() override {
        Screen::mainScreen().setSafeAreaInsets(EdgeInsets{44, 0, 34, 0});
        screen = std::make_shared<ListScreen>();
    }
    // Keyboard and screen are shared by the whole process, so a raised keyboard or changed insets
    // would carry over into the next test.
    void TearDown() override {
        Keyboard::shared().reset();
        Screen::mainScreen().reset();
    }
    void show(std::shared_ptr<ViewController> root) {
        window->setRootViewController(std::move(root));
        window->makeKeyAndVisible();
        settle();
    }
    // Numbers the texts from 0, so every row differs, and waits until the list has settled.
    // Callers can read content size and cells straight afterwards.
    void showRows(int count, const std::string& text = "A row of the list") {
        std::vector<KLVBaseViewModelPtr> list;
        for (int i = 0; i < count; ++i) list.push_back(textRow(text + " " + std::to_string(i)));
        screen->setViewModels(std::move(list));
        settle();
    }
    // Looks up the measuring cell under the name used at registration. The result is null while
    // the cache has no such cell, and the pointer is borrowed from the cache, so it must not be
    // kept beyond it.
    TextRowCell* prototype() {
        auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(screen->ddm()->sectionControllerBuilder());
        auto cell = builder->prototypeCache()->object("TextRowCell");
        return cell ? dynamic_cast<TextRowCell*>(cell->get()) : nullptr;
    }
    void scrollTo(double y) {
        screen->collectionView()->setContentOffset(Point(0, y));
        pump();
    }
    std::shared_ptr<ListScreen> screen;
};

TEST_F(KLVBaseFormViewControllerTest, TheListSitsBelowTheBarsAndFiveAboveTheSafeArea) {
    // With neither flag the list starts below the lowest bar. The navigation bar flag lets it rise
    // to the status bar's lower edge, and both flags together take it to 0.
    struct Case {
        bool inNavigation, underNavBar, underStatusBar;
        const char* top;  // "status", "nav", "zero"
    };
    const std::vector<Case> cases = {
        {false, false, false, "status"}, {false, false, true, "zero"}, {true, false, false, "nav"},
        {true, true, false, "status"},   {true, true, true, "zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.inNavigation << c.underNavBar << c.underStatusBar);
        // Replaces the screen from SetUp, so each case starts with a fresh one and its flags are
        // set before the view is shown.
        screen = std::make_shared<ListScreen>();
        screen->setAllowCollectionViewUnderNavBar(c.underNavBar);
        screen->setAllowCollectionViewUnderStatusBar(c.underStatusBar);
        std::shared_ptr<NavigationController> nav;
        if (c.inNavigation) nav = std::make_shared<NavigationController>(screen);
        show(nav ? std::shared_ptr<ViewController>(nav) : screen);

        const Rect frame = screen->collectionViewContainerView()->frame();
        // The three outcomes are 0, the lower edge of the navigation bar, and the 44 points of the
        // top inset. nav is only dereferenced for "nav", and the one case with that value has a
        // navigation controller.
        const double expectedTop = std::string(c.top) == "zero" ? 0
                                   : std::string(c.top) == "nav" ? nav->navigationBar().frame().maxY()
                                                                  : 44;
        EXPECT_DOUBLE_EQ(frame.origin.y, expectedTop);
        if (nav) {
            EXPECT_DOUBLE_EQ(nav->navigationBar().frame().maxY(), 88) << "the bar sits below the status bar";
        }
        // The bottom does not depend on the flags: 34 points of safe area and a gap of 5 keep the
        // list 39 above the view's lower edge.
        EXPECT_DOUBLE_EQ(frame.maxY(), screen->view()->bounds().size.height - 34 - 5);
        EXPECT_DOUBLE_EQ(frame.size.width, 375);
        EXPECT_EQ(screen->collectionView()->frame(), Rect(Point(), frame.size));
    }
}

TEST_F(KLVBaseFormViewControllerTest, AWidthChangeMeasuresEveryRowAgain) {
    show(screen);
    // The long text makes the rows wrap at the narrow width, so the wider layout later needs fewer
    // lines and a smaller content height.
    showRows(6, std::string(120, 'm'));
    ASSERT_NE(prototype(), nullptr);
    const double narrowHeight = screen->collectionView()->contentSize().height;

    // Measuring a row loads it into the prototype, so the prototype's reload counter shows how
    // many measurements took place.
    int measures = prototype()->reloads;
    screen->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(prototype()->reloads, measures) << "the same width keeps the layout";

    window->setFrame(Rect(0, 0, 812, 375));
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(screen->lastCollectionViewWidth(), 812);
    // At least one measurement for each of the six rows. More are allowed, so only the lower bound
    // is checked.
    EXPECT_GE(prototype()->reloads - measures, 6);
    EXPECT_LT(screen->collectionView()->contentSize().height, narrowHeight);
    // Every row is a section of its own, so section 5, item 0 is the last of the six rows.
    auto attributes = screen->collectionView()->layoutAttributesForItemAtIndexPath({5, 0});
    ASSERT_TRUE(attributes);
    EXPECT_DOUBLE_EQ(attributes->frame.size.width, 812);
}

TEST_F(KLVBaseFormViewControllerTest, TheBottomFadeFollowsTheContentLeftBelow) {
    show(screen);
    std::vector<double> atCompletion;
    // Reads the fade inside the completion block, before settle() returns. Comparing the whole
    // vector also proves that the block ran exactly once.
    screen->setViewModels(KLVMakeViewModelArray({textRow("one"), textRow("two")}), [&](bool) {
        atCompletion.push_back(screen->collectionViewContainerView()->gradientWidth());
    });
    settle();
    EXPECT_EQ(atCompletion, std::vector<double>{0}) << "a short list has no fade, already at completion";

    showRows(60);
    auto& list = *screen->collectionView();
    EXPECT_DOUBLE_EQ(screen->collectionViewContainerView()->gradientWidth(), 20);
    // The offset at which the last row touches the list's lower edge. Scrolling to end - left
    // leaves that many points of content below.
    const double end = list.contentSize().height - list.bounds().size.height;
    // The fade is as wide as the content still hidden below, up to 20 points: 10 gives 10, 15
    // gives 15, and at the very end it is 0. The values go down and up again to show that it
    // follows in both directions.
    for (double left : {10.0, 0.0, 15.0}) {
        scrollTo(end - left);
        step(0.2);
        EXPECT_DOUBLE_EQ(screen->collectionViewContainerView()->gradientWidth(), left);
    }
}

// The screen compares the offset with its last sample once enough time has passed. A move of 40
// points between samples keeps the keyboard and one of 60 hides it, so the limit lies between the
// two.
TEST_F(KLVBaseFormViewControllerTest, AFastScrollHidesTheKeyboard) {
    show(screen);
    showRows(60);
    screen->setHideKeyboardOnScroll(true);
    scrollTo(600);  // the first sample, well past the keyboard's inset
    ASSERT_TRUE(screen->field->becomeFirstResponder());
    ASSERT_TRUE(Keyboard::shared().isVisible());

    clock.advance(0.2);
    scrollTo(640);  // 40 points: kept
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_DOUBLE_EQ(screen->lastOffset().y, 640);

    // These 260 points would be far beyond the limit, but they come only 0.05 seconds after the
    // last sample. The stored offset has to stay at 640, or the next distance would be measured
    // from the wrong place.
    clock.advance(0.05);
    scrollTo(900);  // too soon after the last sample: ignored, the sample stays
    EXPECT_TRUE(Keyboard::shared().isVisible());
    EXPECT_DOUBLE_EQ(screen->lastOffset().y, 640);
    // Goes back to the stored sample, so the next move is 700 - 640 = 60 points.
    scrollTo(640);

    clock.advance(0.2);
    scrollTo(700);  // 60 points: hidden
    EXPECT_FALSE(screen->field->isFirstResponder());
    EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST_F(KLVBaseFormViewControllerTest, TheKeyboardAddsItsOverlapToTheListsBottomInset) {
    show(screen);
    showRows(60);
    const double before = screen->collectionView()->contentInset().bottom;
    ASSERT_TRUE(screen->field->becomeFirstResponder());
    pump();
    EXPECT_GT(screen->collectionView()->contentInset().bottom, before);
    screen->field->resignFirstResponder();
    pump();
    // The inset must return to its exact earlier value. A leftover would add up each time the
    // keyboard is shown and hidden.
    EXPECT_DOUBLE_EQ(screen->collectionView()->contentInset().bottom, before);
}

// The same kind of jump that hides the keyboard with the flag on; here the flag is left at its
// default.
TEST_F(KLVBaseFormViewControllerTest, ScrollingWithoutTheFlagKeepsTheKeyboard) {
    show(screen);
    showRows(60);
    ASSERT_TRUE(screen->field->becomeFirstResponder());
    clock.advance(0.2);
    scrollTo(600);
    EXPECT_TRUE(screen->field->isFirstResponder());
}

TEST_F(KLVBaseFormViewControllerTest, ATapHidesTheKeyboardWhileTheFlagIsOn) {
    show(screen);
    showRows(3);
    screen->setHideKeyboardOnTap(true);
    // Setting the flag a second time must not add a second recogniser, which the count of one
    // below confirms.
    screen->setHideKeyboardOnTap(true);
    EXPECT_EQ(screen->view()->gestureRecognizers().size(), 1u);

    auto tapped = 0;
    screen->on("didSelect", (*screen->viewModels())[0]->identifier(), [&](const KLVFormActionOptionsPtr&) { ++tapped; });
    ASSERT_TRUE(screen->field->becomeFirstResponder());
    // The list starts at 44 without a navigation bar, so y = 70 lies 26 points inside it, on the
    // first row.
    tap(Point(200, 70));
    EXPECT_FALSE(screen->field->isFirstResponder());
    EXPECT_EQ(tapped, 1) << "the cell still gets the tap";

    screen->setHideKeyboardOnTap(false);
    EXPECT_TRUE(screen->view()->gestureRecognizers().empty());
    ASSERT_TRUE(screen->field->becomeFirstResponder());
    tap(Point(200, 600));
    EXPECT_TRUE(screen->field->isFirstResponder());
}

TEST_F(KLVBaseFormViewControllerTest, ListOperationsGoToTheDisplayManager) {
    show(screen);
    auto row = textRow("Bound");
    int calls = 0;
    // Both ways of binding, on() and addActions(), end up on the same action bus, hence the two
    // actions counted below.
    screen->on("didSelect", row->identifier(), [&](const KLVFormActionOptionsPtr&) { ++calls; });
    screen->addActions({KLVFormAction::actionWithSenderID(row->identifier(), "didSelect",
                                                          [&](const KLVFormActionOptionsPtr&) { ++calls; })});
    EXPECT_EQ(screen->ddm()->actionBus()->actions().size(), 2u);
    screen->setViewModels({row});
    EXPECT_TRUE(screen->ddm()->actionBus()->actions().empty()) << "bus bindings end with the next list";
    EXPECT_EQ(screen->viewModels(), screen->ddm()->viewModels());
    pump();
    // With a full reload no batch update is in progress after the first pump, and the new section
    // count can be read at once.
    EXPECT_FALSE(screen->collectionView()->isPerformingUpdates()) << "the screen reloads in full";
    EXPECT_EQ(screen->collectionView()->numberOfSections(), 1);
    screen->setViewModels({textRow("Before"), row, textRow("After")});
    pump();
    EXPECT_FALSE(screen->collectionView()->isPerformingUpdates());
    EXPECT_EQ(screen->collectionView()->numberOfSections(), 3);
    screen->setViewModels({row});
    settle();

    // Edits the view model that is already in the list. The list cannot notice this by itself, so
    // the reload is requested by identifier, and the visible cell shows the new text without
    // waiting.
    row->text = "Changed";
    screen->forcedReloadViewModelWithIdentifier(row->identifier());
    auto cell = std::dynamic_pointer_cast<TextRowCell>(screen->collectionView()->cellForItemAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->label->text(), "Changed");
    screen->replaceAndReloadViewModel(sameRow(row, "Replaced"));
    settle();
    EXPECT_EQ(std::dynamic_pointer_cast<TextRowCell>(screen->collectionView()->cellForItemAtIndexPath({0, 0}))->label->text(),
              "Replaced");
    // Setting, reloading and replacing rows must not count as selecting them, so neither handler
    // has run.
    EXPECT_EQ(calls, 0);
}

TEST_F(KLVBaseFormViewControllerTest, RevealContainerInsetsApplyToItsScreens) {
    // A minimal container with only a front controller. That pointer does not own anything; the
    // local nav keeps the controller alive.
    struct Reveal : ViewController, KLVRevealContainerI {
        ViewController* rearViewController() const override { return nullptr; }
        ViewController* frontViewController() const override { return front; }
        View* containerView() const override { return insetsView.get(); }
        ViewController* front = nullptr;
        std::shared_ptr<View> insetsView = View::create(Rect(0, 0, 375, 812));
    };
    auto reveal = std::make_shared<Reveal>();
    auto nav = std::make_shared<NavigationController>(screen);
    // The lookup below climbs from the screen through the navigation controller to the container,
    // so this parent link has to exist first. Starting at the container itself finds nothing, as
    // there is no other container above it.
    reveal->addChildViewController(nav);
    reveal->front = nav.get();
    EXPECT_EQ(klvRevealViewController(*screen), reveal.get());
    EXPECT_EQ(klvRevealViewController(*reveal), nullptr);
    // The container's root view is not in a window: no safe area, so only the 5-point gap.
    const Rect frame = screen->collectionViewFrameForBounds(Rect());
    EXPECT_DOUBLE_EQ(frame.maxY(), screen->view()->bounds().size.height - 5);
}

}  // namespace
}  // namespace kelvra

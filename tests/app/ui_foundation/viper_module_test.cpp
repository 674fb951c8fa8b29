// A screen module built the way every module is wired: pushed onto a stack and popped again, its
// view controller, presenter, interactor and router are all released with the screen.
#include "app/ui_foundation/viper_bases.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "virtual_clock.h"
#include "pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace kelvra {
namespace {

using Log = std::vector<std::string>;

// Wires a small screen module from four parts that talk through narrow interfaces, then checks
// that popping the screen releases all of them. The view controller owns the presenter, which owns
// the interactor and router; links back up are weak, so no ownership cycle forms. Loading the view
// calls the presenter, which asks the interactor for a text that returns through the presenter to
// the view. The parts must be wired, and the spot id set, before the view loads.
struct DemoViewInput {
    virtual ~DemoViewInput() = default;
    virtual void show(const std::string& text) = 0;
};
struct DemoViewOutput {
    virtual ~DemoViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};
struct DemoModuleInput {
    virtual ~DemoModuleInput() = default;
    virtual void configureWithSpotId(int spotId) = 0;
};
struct DemoInteractorOutput {
    virtual ~DemoInteractorOutput() = default;
    virtual void didLoad(const std::string& text) = 0;
};

class DemoInteractor : public Interactor {
public:
    // Weak because the presenter owns this interactor; a strong link would keep both alive after
    // the pop.
    std::weak_ptr<DemoInteractorOutput> output;
    void load(int spotId) {
        if (auto out = output.lock()) out->didLoad("spot " + std::to_string(spotId));
    }
};

class DemoRouter : public Wireframe {
public:
    // Weak for the same reason: the view controller owns the router through the presenter.
    std::weak_ptr<ViewController> transitionHandler;
};

class DemoPresenter : public Presenter,
                      public DemoViewOutput,
                      public DemoModuleInput,
                      public DemoInteractorOutput {
public:
    std::weak_ptr<DemoViewInput> view;
    std::shared_ptr<DemoInteractor> interactor;
    std::shared_ptr<DemoRouter> router;
    // Read when the view becomes ready, so an id configured later does not reach that load;
    // without one the interactor gets 0.
    int spotId = 0;
    void configureWithSpotId(int id) override { spotId = id; }
    void didTriggerViewReadyEvent() override { interactor->load(spotId); }
    void didLoad(const std::string& text) override {
        // If the view is already gone, the result is dropped.
        if (auto v = view.lock()) v->show(text);
    }
};

class DemoViewController : public ViewController, public DemoViewInput {
public:
    // The strong link that keeps the rest of the module alive; the assembly's own pointers end
    // when it returns.
    std::shared_ptr<DemoViewOutput> output;
    std::weak_ptr<DemoModuleInput> moduleInput;
    std::string shown;
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        // Called without a null check, so output must be set before the view loads.
        output->didTriggerViewReadyEvent();
    }
    void show(const std::string& text) override { shown = text; }
};

// Stateless: made, asked for the screen and dropped.
struct DemoAssembly {
    std::shared_ptr<DemoViewController> viewDemo() const {
        auto view = std::make_shared<DemoViewController>();
        auto presenter = std::make_shared<DemoPresenter>();
        auto interactor = std::make_shared<DemoInteractor>();
        auto router = std::make_shared<DemoRouter>();
        view->output = presenter;
        view->moduleInput = presenter;
        presenter->view = view;
        presenter->interactor = interactor;
        presenter->router = router;
        interactor->output = presenter;
        router->transitionHandler = view;
        return view;
    }
};

TEST(ViperModule, LivesExactlyAsLongAsItsScreen) {
    testing::ScopedVirtualClock clock;
    Log released;
    // The sink captures the local list by reference, so it is replaced at the end of the test
    // before the list goes away.
    setViperLogSink([&](const std::string& line) { released.push_back(line); });

    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto nav = std::make_shared<NavigationController>(std::make_shared<ViewController>());
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    pump();

    std::weak_ptr<DemoViewController> weakView;
    std::weak_ptr<DemoPresenter> weakPresenter;
    std::weak_ptr<DemoInteractor> weakInteractor;
    std::weak_ptr<DemoRouter> weakRouter;
    {
        auto screen = DemoAssembly().viewDemo();
        // Configured before the push, so that 42 is in place when the view loads.
        screen->moduleInput.lock()->configureWithSpotId(42);
        auto presenter = std::dynamic_pointer_cast<DemoPresenter>(screen->output);
        weakView = screen;
        weakPresenter = presenter;
        weakInteractor = presenter->interactor;
        weakRouter = presenter->router;
        nav->pushViewController(screen, false);
    }
    window->layoutIfNeeded();
    pump();
    ASSERT_FALSE(weakView.expired());
    EXPECT_EQ(weakView.lock()->shown, "spot 42");  // view ready -> interactor -> presenter -> view
    EXPECT_FALSE(weakPresenter.expired());
    EXPECT_FALSE(weakInteractor.expired());
    EXPECT_FALSE(weakRouter.expired());
    EXPECT_TRUE(released.empty());

    nav->popViewControllerAnimated(false);
    pump();
    // Gives delayed work as much as one virtual second, in ten steps of 0.1, to let go of the
    // screen, and stops early once it has.
    for (int i = 0; i < 10 && !weakView.expired(); ++i) {
        clock.advance(0.1);
        pump();
    }
    EXPECT_TRUE(weakView.expired());
    EXPECT_TRUE(weakPresenter.expired());
    EXPECT_TRUE(weakInteractor.expired());
    EXPECT_TRUE(weakRouter.expired());
    // Sorted because the test fixes which parts are released, not in what order. The lines carry
    // the base class names, and the view controller is checked through its weak pointer alone.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (Log{"-[Interactor dealloc]", "-[Presenter dealloc]", "-[Wireframe dealloc]"}));
    setViperLogSink({});
}

}  // namespace
}  // namespace kelvra

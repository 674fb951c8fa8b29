// The application's life cycle, the URL opener, and what the window routes: keys to the first
// responder, wheel turns to the view under the pointer; the navigation bar's layout.

#include "platform/ui/application.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/notification_center.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Writes each callback as a short phrase into one log, so a test can compare the whole sequence at
// once and a missing, repeated or misplaced call shows up.
class RecordingAppDelegate : public ApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(Application&, const std::optional<nlohmann::json>& options) override {
        log.push_back(options ? "launch with options" : "launch");
        return true;
    }
    void applicationDidBecomeActive(Application&) override { log.push_back("active"); }
    void applicationWillResignActive(Application&) override { log.push_back("resign"); }
    void applicationDidEnterBackground(Application&) override { log.push_back("background"); }
    void applicationWillEnterForeground(Application&) override { log.push_back("foreground"); }
    void applicationWillTerminate(Application&) override { log.push_back("terminate"); }
    bool openURL(Application&, const std::string& url, const nlohmann::json&) override {
        log.push_back("open " + url);
        return url.rfind("kelvra:", 0) == 0;
    }
    std::vector<std::string> log;
};

TEST(ApplicationTest, LifeCycleInThePhonesOrder) {
    auto& app = Application::shared();
    // The application object is shared by the whole process, so its state is reset before and
    // after the test.
    app.reset();
    auto delegate = std::make_shared<RecordingAppDelegate>();
    app.setDelegate(delegate);
    int becameActive = 0;
    // Only the address of this variable matters: it identifies the observer for the later removal.
    // The observer's lambda refers to a local counter, so it has to be removed before the test
    // returns.
    int token = 0;
    NotificationCenter::defaultCenter().addObserver(&token, Application::kDidBecomeActiveNotification,
                                                    [&](const Notification&) { ++becameActive; });

    EXPECT_TRUE(app.launch(nlohmann::json{{"url", "kelvra://spot/1"}}));
    // The refused launch must not reach the delegate either: the expected log holds a single
    // launch entry.
    EXPECT_FALSE(app.launch()) << "one launch per process";
    app.activate();  // active already: nothing
    // Each change of state makes two entries: "resign" and "background" on the way out,
    // "foreground" and "active" on the way back.
    app.enterBackground();
    EXPECT_EQ(app.applicationState(), ApplicationState::Background);
    app.enterForeground();
    EXPECT_EQ(app.applicationState(), ApplicationState::Active);
    EXPECT_TRUE(app.openURL("kelvra://spot/2"));
    EXPECT_FALSE(app.openURL("https://example.com"));
    app.terminate();
    // The second call must do nothing, since the log ends with one "terminate".
    app.terminate();
    EXPECT_EQ(delegate->log, (std::vector<std::string>{"launch with options", "active", "resign", "background",
                                                       "foreground", "active", "open kelvra://spot/2",
                                                       "open https://example.com", "terminate"}));
    // Once for the launch and once for the return from the background; the activate() call in
    // between posts nothing.
    EXPECT_EQ(becameActive, 2);
    NotificationCenter::defaultCenter().removeObserver(&token);
    app.reset();
}

TEST(ApplicationTest, OnlyWebMailAndPhoneURLsReachTheOpener) {
    struct Case {
        const char* url;
        // The expected answer of canOpenURL, and also whether the URL may reach the opener. The
        // rows cover an upper-case scheme, a bare path, an empty string and a web URL spoilt by a
        // line break.
        bool opens;
    } cases[] = {
        {"https://kelvra.example/help", true}, {"HTTP://kelvra.example", true}, {"mailto:team@kelvra.example", true},
        {"tel:+4930123456", true},             {"file:///etc/passwd", false},  {"javascript:alert(1)", false},
        {"kelvra://spot/1", false},            {"/usr/bin/xterm", false},      {"https://a.example/\nrm", false},
        {"", false},
    };
    auto& app = Application::shared();
    app.reset();
    std::vector<std::string> opened;
    // Takes the place of the desktop's opener, so no program starts here. It refers to a local
    // vector and must not be called once the test is over.
    app.setURLOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    for (const auto& c : cases) {
        EXPECT_EQ(Application::canOpenURL(c.url), c.opens) << c.url;
        app.openExternalURL(c.url);
    }
    // Four rows are marked true. The count shows that openExternalURL applies the filter itself,
    // without the caller asking canOpenURL first.
    EXPECT_EQ(opened.size(), 4u);
    app.reset();
}

// A stand-in for the desktop's opener on PATH: writes its argument count and arguments to "args"
// beside itself and ends with `exitCode`.
void writeOpener(const std::filesystem::path& dir, int exitCode) {
    const auto program = dir / "xdg-open";
    // The arguments go to "args.tmp" and are then renamed, so whoever waits for "args" never sees
    // it half written. mv is named by its full path because the test's PATH holds nothing but the
    // temporary directory. The stream is a temporary, so the file is closed before the next
    // statement.
    std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << (dir / "args.tmp").string() << "\"\n/bin/mv \""
                           << (dir / "args.tmp").string() << "\" \"" << (dir / "args").string() << "\"\nexit " << exitCode
                           << "\n";
    // A file made by a stream has no execute permission, and without it the script could not be
    // started.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

// Keeps every byte, the last newline included. A file that cannot be opened reads as an empty
// string.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ApplicationTest, TheDesktopOpenerTakesTheURLAsOneArgumentAndAWebURLNoneTookIsTold) {
    auto& app = Application::shared();
    app.reset();
    std::vector<std::string> refused;
    app.setURLRefusalHandler([&](const std::string& url) { refused.push_back(url); });
    const char* oldPath = std::getenv("PATH");
    // Copied at once, because the pointer from getenv may not survive the setenv calls below.
    const std::string savedPath = oldPath ? oldPath : "";
    testing::TempDir works, fails, empty;
    writeOpener(works.path(), 0);
    writeOpener(fails.path(), 3);

    // Nothing a shell would read in the URL is read: it arrives whole, as the one argument.
    const std::string tricky = "https://a.example/p?q=a b;touch " + (works / "pwned").string() + "&r='$(id)'";
    ::setenv("PATH", works.path().c_str(), 1);
    app.openExternalURL(tricky);
    // The opener is a separate process, so the test keeps the run loop turning until its file
    // appears.
    ASSERT_TRUE(RunLoop::runUntil([&] { return std::filesystem::exists(works / "args"); }, 10));
    // "1" is the argument count; the URL follows on a line of its own, unchanged.
    EXPECT_EQ(readFile(works / "args"), "1\n" + tricky + "\n");
    EXPECT_FALSE(std::filesystem::exists(works / "pwned"));

    // No opener on PATH, or one that found no browser: the user is told of web URLs only.
    ::setenv("PATH", empty.path().c_str(), 1);
    app.openExternalURL("mailto:team@kelvra.example");
    app.openExternalURL("https://kelvra.example/route");
    ::setenv("PATH", fails.path().c_str(), 1);
    app.openExternalURL("http://kelvra.example/site");
    // Waits for both refusals, as the failing program is known to have failed only once it has
    // ended with its code 3.
    EXPECT_TRUE(RunLoop::runUntil([&] { return refused.size() >= 2; }, 10));
    EXPECT_EQ(refused, (std::vector<std::string>{"https://kelvra.example/route", "http://kelvra.example/site"}));

    // A refused scheme is no browser's matter.
    app.openExternalURL("file:///etc/passwd");
    // The condition is never true, so the loop runs its full time and a late, unwanted report
    // would still be caught.
    RunLoop::runUntil([] { return false; }, 0.05);
    EXPECT_EQ(refused.size(), 2u);
    ::setenv("PATH", savedPath.c_str(), 1);
    app.reset();
}

class WheelTaker : public View {
public:
    using View::View;
    // Adds up the deltas and returns true, which ends the event's way up the chain here.
    bool scrollWheel(const ScrollWheelEvent& e) override {
        wheel.x += e.delta.x;
        wheel.y += e.delta.y;
        return true;
    }
    Point wheel;
};

TEST(WindowRoutingTest, WheelsGoUpTheChainThenToTheScrollView) {
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    auto taker = View::create<WheelTaker>(Rect(0, 0, 375, 400));
    auto plain = View::create(Rect(10, 10, 50, 50));  // takes no wheel: passes it up
    taker->addSubview(plain);
    // With 2000 points of content in a height of 412, the offset can run from 0 to 1588.
    auto scroller = View::create<ScrollView>(Rect(0, 400, 375, 412));
    scroller->setContentSize(Size(375, 2000));
    auto row = View::create(Rect(0, 0, 375, 44));
    scroller->addSubview(row);
    window->addSubview(taker);
    window->addSubview(scroller);

    EXPECT_TRUE(window->handleScrollWheel(Point(20, 20), Point(0, 40)));
    EXPECT_EQ(taker->wheel, Point(0, 40)) << "from the plain view up to the one that takes it";
    // The row covers 400 to 444 in the window, so it is the view hit, and the wheel passes from it
    // to the scroll view.
    EXPECT_TRUE(window->handleScrollWheel(Point(20, 420), Point(0, 40)));
    EXPECT_EQ(scroller->contentOffset(), Point(0, 40));
    // 40 - 100 would be -60 and is held at 0. The offset still moved, so the event counts as
    // taken; the next turn moves nothing and is refused.
    EXPECT_TRUE(window->handleScrollWheel(Point(20, 420), Point(0, -100)));
    EXPECT_EQ(scroller->contentOffset(), Point(0, 0)) << "kept in range";
    EXPECT_FALSE(window->handleScrollWheel(Point(20, 420), Point(0, -100))) << "at the top edge nothing moves";
}

TEST(NavigationBarTest, ItemsBackButtonAndTitle) {
    auto bar = View::create<NavigationBar>(Rect(0, 44, 375, 44));
    auto first = std::make_shared<NavigationItem>("Spots");
    auto second = std::make_shared<NavigationItem>("A very long title that cannot fit between the items");
    int tapped = 0;
    second->setRightBarButtonItems({BarButtonItem::withTitle("Map", BarButtonItem::Style::Plain, [&](BarButtonItem&) { ++tapped; }),
                                    BarButtonItem::withTitle("Find")});
    bar->setItems({first, second});
    bar->layoutIfNeeded();

    ASSERT_NE(bar->backButton(), nullptr);
    EXPECT_EQ(bar->backButton()->title(), "Spots");
    ASSERT_EQ(bar->rightViews().size(), 2u);
    const Rect map = bar->rightViews()[0]->frame(), find = bar->rightViews()[1]->frame();
    EXPECT_EQ(map.maxX(), 375 - 16) << "the first item outermost";
    EXPECT_EQ(find.maxX(), map.minX() - 8);
    const Rect title = bar->titleViewShown()->frame();
    // The title keeps 8 points from its neighbours on both sides; the tiny tolerance is for
    // floating-point rounding.
    EXPECT_GE(title.minX(), bar->backButton()->frame().maxX() + 8 - 1e-9);
    EXPECT_LE(title.maxX(), find.minX() - 8 + 1e-9);
    // The cast is unchecked and relies on the bar making a Control for a titled item. The event is
    // sent straight to it, without a touch through the window.
    static_cast<Control*>(bar->rightViews()[0].get())->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    EXPECT_EQ(tapped, 1);

    // A back item titled with a space shows the arrow alone; hiding the back button removes it.
    first->setBackBarButtonItem(BarButtonItem::withTitle(" "));
    bar->setItems({first, second});
    EXPECT_EQ(bar->backButton()->title(), " ");
    second->setHidesBackButton(true);
    EXPECT_EQ(bar->backButton(), nullptr) << "the top item's change shows at once";
    // A short title sits in the middle of the bar.
    second->setTitle("Map");
    bar->layoutIfNeeded();
    // 187.5 is half of 375; half a point is allowed for rounding.
    EXPECT_NEAR(bar->titleViewShown()->frame().midX(), 187.5, 0.5);
}

}  // namespace
}  // namespace kelvra

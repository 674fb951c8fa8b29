// The web page screen: the navigation policy as a table, the screen's handling of each decision
// through a scripted web engine, the page without an engine, the progress bar and the layout.
#include "app/ui_foundation/screens/web_view_view_controller.h"

#include "app/data/klv_api_instance_config.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "platform/foundation/locale.h"
#include "platform/ui/navigation_controller.h"
#include "screens_test_support.h"

namespace kelvra {
namespace {

using testing::ScreenTest;

// An engine that loads nothing by itself; the test drives its reports.
class ScriptedEngine : public WebEngine {
public:
    // The vector is borrowed: it belongs to the fixture and must outlive each engine. A load only
    // appends its request there, so a test reads `loads` to see what the screen asked for.
    explicit ScriptedEngine(std::vector<WebRequest>* loads) : loads_(loads) {}
    void load(const WebRequest& request) override { loads_->push_back(request); }
    void stopLoading() override {}

private:
    std::vector<WebRequest>* loads_;
};

// Drives a real screen through its web view while standing in for the engine: requests go into
// `loads`, and the tests call the web view's engine callbacks themselves to report decisions,
// progress, finish and failure.
class WebPageTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // The factory is static state of WebView, so it has to be in place before a test builds
        // its screen. The lambda captures the fixture through `this` and hands out a pointer to
        // its `loads`.
        WebView::setEngineFactory([this](WebView&) { return std::make_unique<ScriptedEngine>(&loads); });
    }
    void TearDown() override {
        // Cleared before the base teardown, because the factory holds `this` and would otherwise
        // outlive the fixture and reach into the next test.
        WebView::setEngineFactory(nullptr);
        ScreenTest::TearDown();
    }
    // The decision the screen makes for a link clicked on `page`.
    WebNavigationPolicy click(WebViewViewController& screen, const std::string& url, const std::string& page,
                              bool newWindow = false) {
        WebNavigationAction action;
        action.request.url = url;
        action.navigationType = WebNavigationType::LinkActivated;
        // A request for a new window is expressed as the absence of a target frame, not as a flag
        // of its own.
        action.hasTargetFrame = !newWindow;
        action.sourceURL = page;
        // Starts empty so that a decision that was not made differs from any real answer. The
        // handler writes to a local by reference, so the screen has to answer before
        // engineDecidePolicy returns.
        std::optional<WebNavigationPolicy> policy;
        screen.webView()->engineDecidePolicy(action, [&](WebNavigationPolicy p) { policy = p; });
        EXPECT_TRUE(policy.has_value()) << url;
        // The expectation above does not stop the helper, so a missing answer still needs some
        // value. Allow is only that filler; the test has already failed by then.
        return policy.value_or(WebNavigationPolicy::Allow);
    }
    std::vector<WebRequest> loads;
};

TEST(WebLinkPolicy, DecisionPerSchemeAndPage) {
    const std::vector<std::string> trusted = {"www.kelvrapro.example", "127.0.0.1"};
    struct Case {
        const char* url;
        const char* page;
        // Whether the opener would take the URL. The two itms-apps rows differ in this value alone
        // and move from OpenStore to Allow; tel: stays Allow although it is true.
        bool canOpen;
        // Turns the same https link from Allow into OpenNewScreen. The ftp row shows that a new
        // window alone is not enough.
        bool newWindow;
        WebLinkDecision expected;
    };
    const Case cases[] = {
        {"", "https://www.kelvrapro.example/", true, false, WebLinkDecision::Allow},
        {"https://other.example/a", "https://www.kelvrapro.example/", true, false, WebLinkDecision::Allow},
        {"https://other.example/a", "https://www.kelvrapro.example/", true, true, WebLinkDecision::OpenNewScreen},
        {"ftp://other.example/a", "https://www.kelvrapro.example/", false, true, WebLinkDecision::Allow},
        {"mailto:team@kelvrapro.example", "https://foreign.example/", true, false, WebLinkDecision::ComposeMail},
        {"MAILTO:team@kelvrapro.example", "https://foreign.example/", true, false, WebLinkDecision::ComposeMail},
        {"mailto:", "https://foreign.example/", true, false, WebLinkDecision::IgnoreMail},
        {"itms-apps://store.example/app/id1", "https://foreign.example/", true, false, WebLinkDecision::OpenStore},
        // The opener takes no store links here: the web view is left to it.
        {"itms-apps://store.example/app/id1", "https://foreign.example/", false, false, WebLinkDecision::Allow},
        {"kelvraapp://spot/42", "https://www.kelvrapro.example/help", true, false, WebLinkDecision::OpenAppLink},
        {"kelvraapp://spot/42", "http://127.0.0.1:8080/page", true, false, WebLinkDecision::OpenAppLink},
        {"kelvraapp://spot/42", "https://WWW.KELVRAPRO.EXAMPLE/", true, false, WebLinkDecision::OpenAppLink},
        {"kelvraapp://spot/42", "https://foreign.example/", true, false, WebLinkDecision::RefuseAppLink},
        {"kelvraapp://spot/42", "https://www.kelvrapro.example.evil.example/", true, false, WebLinkDecision::RefuseAppLink},
        {"kelvraapp://spot/42", "https://www.kelvrapro.example@evil.example/", true, false, WebLinkDecision::RefuseAppLink},
        {"kelvraapp://spot/42", "file:///tmp/page.html", true, false, WebLinkDecision::RefuseAppLink},
        {"kelvraapp://spot/42", "", true, false, WebLinkDecision::RefuseAppLink},
        {"tel:+123", "https://foreign.example/", true, false, WebLinkDecision::Allow},
    };
    for (const auto& c : cases) {
        WebNavigationAction action;
        action.request.url = c.url;
        action.navigationType = WebNavigationType::LinkActivated;
        action.hasTargetFrame = !c.newWindow;
        // The policy is a static function of its arguments, so no screen or engine is needed. The
        // page goes in as its own argument, and the action's sourceURL stays empty here.
        EXPECT_EQ(WebViewViewController::decisionForNavigation(action, c.page, c.canOpen, trusted), c.expected)
            << c.url << " on " << c.page;
    }
}

TEST(WebLinkPolicy, MakerPagesByLocale) {
    // The language part decides, with or without a region: "RU" alone counts, "uk_UA" does not,
    // and an empty identifier falls back to false.
    for (const auto& [id, ru] : std::vector<std::pair<std::string, bool>>{
             {"ru_RU", true}, {"RU", true}, {"en_US", false}, {"uk_UA", false}, {"", false}}) {
        EXPECT_EQ(WebViewViewController::isRussianLocale(id), ru) << id;
    }
    const std::string privacy = WebViewViewController::makerPageURL(26, true);
    EXPECT_EQ(privacy, KLVMakerSiteBaseURLString() + "/CustomMenuItems/26/ru");
    EXPECT_EQ(WebViewViewController::makerPageURL(34, false), KLVMakerSiteBaseURLString() + "/CustomMenuItems/34/en");
    // The maker's site is one of our hosts, so its pages keep their app links.
    const auto trusted = WebViewViewController::trustedHosts();
    // The host is taken from the built address rather than written out, so the check follows a
    // change of the base URL.
    EXPECT_NE(std::find(trusted.begin(), trusted.end(), WebURL::host(privacy)), trusted.end());
}

TEST_F(WebPageTest, ScreenActsOnEachDecision) {
    auto screen = std::make_shared<WebViewViewController>("https://www.kelvrapro.example/help", "help");
    // The screen sits in a navigation controller that is itself presented. The pushed screen can
    // then be counted in the stack, and closing shows as the presenter losing its presented
    // controller.
    auto nav = std::make_shared<NavigationController>(screen);
    auto presenter = std::make_shared<ViewController>();
    show(presenter);
    presenter->presentViewController(nav, false);
    settle();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].url, "https://www.kelvrapro.example/help");
    // The title given as "help" is shown in upper case; the host title of the pushed screen below
    // follows the same rule.
    EXPECT_EQ(screen->title(), "HELP");

    const std::string ours = "https://www.kelvrapro.example/help";
    // Mail: the composer gets the address only; nothing loads.
    EXPECT_EQ(click(*screen, "mailto:team@kelvrapro.example", ours), WebNavigationPolicy::Cancel);
    settle();
    ASSERT_TRUE(screen->emailRouter());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "mailto:team@kelvrapro.example");
    EXPECT_EQ(click(*screen, "mailto:", ours), WebNavigationPolicy::Cancel);
    settle();
    // Still the one entry from the first mail link: an address-less mailto: is cancelled without
    // reaching the opener.
    EXPECT_EQ(opened.size(), 1u);

    // A link to a new window: a second screen titled with the host, pushed.
    EXPECT_EQ(click(*screen, "https://news.example/story", ours, true), WebNavigationPolicy::Allow);
    settle();
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    auto second = std::dynamic_pointer_cast<WebViewViewController>(nav->viewControllers().back());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->title(), "NEWS.EXAMPLE");
    EXPECT_EQ(second->urlRequest().url, "https://news.example/story");

    // An app link from a foreign page is refused and the screens stay.
    EXPECT_EQ(click(*second, "kelvraapp://spot/42", "https://news.example/story"), WebNavigationPolicy::Cancel);
    settle();
    EXPECT_TRUE(presenter->presentedViewController());

    // From our page it goes to the application and the screen closes.
    struct Delegate : ApplicationDelegate {
        std::vector<std::string> urls;
        bool openURL(Application&, const std::string& url, const nlohmann::json&) override {
            urls.push_back(url);
            return true;
        }
    };
    auto delegate = std::make_shared<Delegate>();
    Application::shared().setDelegate(delegate);
    // Goes through the first screen while the second still lies on top of it. The whole presented
    // stack has to go, not just the top screen.
    EXPECT_EQ(click(*screen, "kelvraapp://spot/42", ours), WebNavigationPolicy::Cancel);
    settle();
    EXPECT_EQ(delegate->urls, std::vector<std::string>{"kelvraapp://spot/42"});
    EXPECT_FALSE(presenter->presentedViewController());
    EXPECT_EQ(opened.size(), 1u);  // the opener saw no app link
}

TEST_F(WebPageTest, FailureShowsTheErrorInThePageArea) {
    auto screen = std::make_shared<WebViewViewController>("https://www.kelvrapro.example/", "Terms");
    show(std::make_shared<NavigationController>(screen));
    // The failure is reported straight to the web view, as an engine would do it. The label is
    // expected to show the message of this error unchanged.
    screen->webView()->engineDidFail(Error::make(Error::kURLDomain, -1009, "The Internet connection appears to be offline."),
                                     false);
    settle();
    EXPECT_EQ(screen->errorLabel()->text(), "The Internet connection appears to be offline.");
    EXPECT_FALSE(screen->errorLabel()->isHidden());
    EXPECT_FALSE(screen->bgWebView()->isHidden());
    EXPECT_EQ(screen->errorLabel()->alpha(), 1);
    // The page and the error swap places: the background view and the label show while the web
    // view hides.
    EXPECT_TRUE(screen->webView()->isHidden());
    EXPECT_TRUE(screen->openInBrowserButton()->isHidden());  // an engine was there: no browser offer
}

TEST_F(WebPageTest, TheErrorReadsOnTheLightThemeToo) {
    for (const bool light : {false, true}) {
        // The theme is global and is switched before the screen is built, so each pass checks a
        // label created under that theme.
        KLVAppTheme::setLightColorThemeEnabled(light);
        auto screen = std::make_shared<WebViewViewController>("https://www.kelvrapro.example/", "Terms");
        show(std::make_shared<NavigationController>(screen));
        EXPECT_EQ(screen->errorLabel()->textColor(), *KLVAppTheme::colorTheme()->mainTintColor) << "light " << light;
        if (light) {
            // The comparison with the tint would also pass if the light theme's tint were white;
            // this one excludes that.
            EXPECT_NE(screen->errorLabel()->textColor(), Color::whiteColor()) << "white on the light page";
        }
    }
    // Puts back the global theme for later tests. The loop uses only EXPECT checks, which carry on
    // after a failure, so this line is still reached.
    KLVAppTheme::setLightColorThemeEnabled(false);
}

TEST_F(WebPageTest, WithoutEngineTheScreenOffersTheBrowser) {
    // Undoes the factory from SetUp before the screen exists, so its web view is built without an
    // engine.
    WebView::setEngineFactory(nullptr);
    auto screen = std::make_shared<WebViewViewController>("https://www.kelvrapro.example/page", "Info");
    show(std::make_shared<NavigationController>(screen));
    EXPECT_FALSE(screen->errorLabel()->isHidden());
    // Only the word is checked, which leaves the rest of the message free to change.
    EXPECT_NE(screen->errorLabel()->text().find("browser"), std::string::npos);
    ASSERT_FALSE(screen->openInBrowserButton()->isHidden());
    screen->openInBrowserButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(opened, std::vector<std::string>{"https://www.kelvrapro.example/page"});

    // A page that is not on the web is never handed to the opener.
    auto local = std::make_shared<WebViewViewController>("file:///etc/passwd", "Local");
    show(std::make_shared<NavigationController>(local));
    EXPECT_TRUE(local->openInBrowserButton()->isHidden());
    // Fires the hidden button's action anyway: hiding it is not the only barrier, the action must
    // also refuse a file URL. The single entry in `opened` is the tap on the web page above.
    local->openInBrowserButton()->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    settle();
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(WebPageTest, ProgressRunsToTheEndFadesAndRestarts) {
    auto screen = std::make_shared<WebViewViewController>("https://www.kelvrapro.example/", "Help");
    show(std::make_shared<NavigationController>(screen));
    auto& bar = *screen->progressView();
    screen->webView()->engineProgressChanged(0.5);
    EXPECT_FLOAT_EQ(bar.progress(), 0.5f);
    EXPECT_EQ(bar.alpha(), 1);
    screen->webView()->engineDidFinish();
    EXPECT_FLOAT_EQ(bar.progress(), 1.0f);
    // 0.2 s is short of the 0.3 s delay, so the fade must not have begun. Only the main queue is
    // pumped here, since settle() would carry the fade to its end.
    clock.advance(0.2);
    testing::pumpMainQueue();
    // The alpha on display is read, because the model value can already be the target of the
    // waiting animation.
    EXPECT_GT(bar.presentationAlpha(), 0.99);  // still waiting out the 0.3 s delay
    settle();
    EXPECT_EQ(bar.alpha(), 0);
    // The reset to 0 comes with the end of the fade; a new load then does not start from a full
    // bar.
    EXPECT_FLOAT_EQ(bar.progress(), 0.0f);
    screen->webView()->engineProgressChanged(0.1);
    // After the fade the bar is transparent, so new progress must also bring the alpha back or the
    // second load would run unseen.
    EXPECT_EQ(bar.alpha(), 1);
    EXPECT_FLOAT_EQ(bar.progress(), 0.1f);
}

TEST_F(WebPageTest, PageAreaSitsUnderTheBarAndAboveTheBottomInset) {
    auto screen = std::make_shared<WebViewViewController>("https://www.kelvrapro.example/", "Help");
    auto nav = std::make_shared<NavigationController>(screen);
    show(nav);
    const Rect bar = nav->navigationBar().frame();
    const Rect page = screen->webView()->frame();
    const double bottomInset = screen->view()->safeAreaInsets().bottom;
    EXPECT_EQ(page.origin.y, bar.origin.y + bar.size.height);
    // The page ends 11 points above the bottom inset: in a view 800 high with an inset of 34 it
    // would end at 755.
    EXPECT_EQ(page.origin.y + page.size.height, screen->view()->bounds().size.height - 11 - bottomInset);
    EXPECT_EQ(screen->bgWebView()->frame(), page);
    EXPECT_EQ(screen->progressView()->frame(), Rect(0, page.origin.y, page.size.width, 2));
    // The label is inset by 23 on all four sides of the page area, hence 46 off the width and the
    // height.
    EXPECT_EQ(screen->errorLabel()->frame(), Rect(23, page.origin.y + 23, page.size.width - 46, page.size.height - 46));
}

}  // namespace
}  // namespace kelvra

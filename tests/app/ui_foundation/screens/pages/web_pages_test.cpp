// The web page screen's link policy on real pages: the development backend serves the maker's menu
// pages with links of every kind; an engine that fetches them offers each link to the screen. The
// same backend reached as "localhost" stands for a foreign site (only 127.0.0.1 is ours here).
#include <cstdlib>
#include <map>
#include <regex>

#include <httplib.h>

#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "devbackend_fixture.h"
#include "platform/ui/navigation_controller.h"
#include "../screens_test_support.h"

namespace kelvra {
namespace {

struct Link {
    std::string href;
    bool newWindow = false;
};

// Fetches the page over HTTP and keeps its links; the page's address is where links come from.
class FetchingEngine : public WebEngine {
public:
    FetchingEngine(WebView& view, int port, std::vector<Link>* links) : view_(view), port_(port), links_(links) {}
    void load(const WebRequest& request) override {
        const std::string path = request.url.substr(request.url.find('/', request.url.find("//") + 2));
        httplib::Client client("127.0.0.1", port_);
        auto res = client.Get(path);
        if (!res || res->status != 200) {
            view_.engineDidFail(Error::make(Error::kURLDomain, -1011, "bad server response"), true);
            return;
        }
        static const std::regex anchor(R"re(<a href="([^"]*)"( target="_blank")?>)re");
        links_->clear();
        for (std::sregex_iterator it(res->body.begin(), res->body.end(), anchor), end; it != end; ++it) {
            links_->push_back({(*it)[1].str(), (*it)[2].matched});
        }
        view_.engineDidCommit(request.url);
        view_.engineDidFinish();
    }
    void stopLoading() override {}

private:
    WebView& view_;
    int port_;
    std::vector<Link>* links_;
};

class WebPagesTest : public testing::ScreenTest {
protected:
    static void SetUpTestSuite() {
        backend = new testing::DevBackendProcess();
        setenv("KELVRA_BACKEND_URL", backend->baseURL().c_str(), 1);
    }
    static void TearDownTestSuite() {
        delete backend;
        backend = nullptr;
    }
    void SetUp() override {
        ScreenTest::SetUp();
        WebView::setEngineFactory([this](WebView& view) { return std::make_unique<FetchingEngine>(view, backend->port(), &links); });
    }
    void TearDown() override {
        WebView::setEngineFactory(nullptr);
        ScreenTest::TearDown();
    }
    // Clicks every link of the page the screen shows; the decisions by link text.
    std::map<std::string, WebNavigationPolicy> clickAll(WebViewViewController& screen) {
        std::map<std::string, WebNavigationPolicy> decisions;
        const std::string page = screen.webView()->url();
        for (const auto& link : std::vector<Link>(links)) {
            WebNavigationAction action;
            action.request.url = link.href.rfind("/", 0) == 0 ? page.substr(0, page.find('/', page.find("//") + 2)) + link.href
                                                               : link.href;
            action.navigationType = WebNavigationType::LinkActivated;
            action.hasTargetFrame = !link.newWindow;
            action.sourceURL = page;
            screen.webView()->engineDecidePolicy(action, [&](WebNavigationPolicy p) { decisions[link.href] = p; });
            settle();
        }
        return decisions;
    }

    static testing::DevBackendProcess* backend;
    std::vector<Link> links;
};

testing::DevBackendProcess* WebPagesTest::backend = nullptr;

struct AppLinks : ApplicationDelegate {
    std::vector<std::string> urls;
    bool openURL(Application&, const std::string& url, const nlohmann::json&) override {
        urls.push_back(url);
        return true;
    }
};

TEST_F(WebPagesTest, OurPageFollowsThePolicyPerScheme) {
    auto delegate = std::make_shared<AppLinks>();
    Application::shared().setDelegate(delegate);
    const std::string url = backend->baseURL() + "/CustomMenuItems/links/en";
    auto screen = std::make_shared<WebViewViewController>(url, "Privacy policy");
    auto nav = std::make_shared<NavigationController>(screen);
    auto root = std::make_shared<ViewController>();
    show(root);
    root->presentViewController(nav, false);
    settle();
    ASSERT_EQ(screen->webView()->url(), url);
    ASSERT_EQ(links.size(), 6u);

    const auto decisions = clickAll(*screen);
    EXPECT_EQ(decisions.at("/CustomMenuItems/links/en#more"), WebNavigationPolicy::Allow);
    EXPECT_EQ(decisions.at("https://news.example/story"), WebNavigationPolicy::Allow);
    EXPECT_EQ(decisions.at("mailto:team@kelvrapro.example"), WebNavigationPolicy::Cancel);
    EXPECT_EQ(decisions.at("mailto:"), WebNavigationPolicy::Cancel);
    // The opener takes no store links: the engine is left to fail on it.
    EXPECT_EQ(decisions.at("itms-apps://apps.store.example/app/id1000000001?action=write-review"), WebNavigationPolicy::Allow);
    EXPECT_EQ(decisions.at("kelvraapp://spot/1"), WebNavigationPolicy::Cancel);

    // The new-window link opened a second screen; mail went out once, with the address only.
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->viewControllers().back()->title(), "NEWS.EXAMPLE");
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:team@kelvrapro.example"});
    // Our page's app link reached the application and closed the screen.
    EXPECT_EQ(delegate->urls, std::vector<std::string>{"kelvraapp://spot/1"});
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(WebPagesTest, AForeignPageCannotOpenAppLinks) {
    auto delegate = std::make_shared<AppLinks>();
    Application::shared().setDelegate(delegate);
    const std::string url = "http://localhost:" + std::to_string(backend->port()) + "/CustomMenuItems/links/ru";
    auto screen = std::make_shared<WebViewViewController>(url, "Terms");
    auto nav = std::make_shared<NavigationController>(screen);
    auto root = std::make_shared<ViewController>();
    show(root);
    root->presentViewController(nav, false);
    settle();
    ASSERT_EQ(links.size(), 6u);
    const auto decisions = clickAll(*screen);
    EXPECT_EQ(decisions.at("kelvraapp://spot/1"), WebNavigationPolicy::Cancel);
    EXPECT_TRUE(delegate->urls.empty());
    EXPECT_TRUE(root->presentedViewController());  // the screen stays
    // Mail still works from any page.
    EXPECT_EQ(opened, std::vector<std::string>{"mailto:team@kelvrapro.example"});
}

}  // namespace
}  // namespace kelvra

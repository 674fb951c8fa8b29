// In-app web pages on Qt WebEngine, under an X server of the test's own (Xvfb) against the
// development backend: its page of links loads to the end, its links go where the web page screen
// sends them (clicked as a person clicks them), a failed load shows its error in the page area,
// the models help request carries its headers, and `kelvrapro --screenshot` shows the page.
// Without Xvfb every test is skipped.
#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/spot/forecast/klv_models_helper_view_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "devbackend_fixture.h"
#include "host/web/web_engine_host.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"
#include "screens.h"
#include "temp_dir.h"

// The web engine frees some of its own objects with another size than it made them with; under
// AddressSanitizer that stops every page, in this program and in the kelvrapro it starts. The
// check stays on for everything else.
static constexpr const char* kEngineAsanOptions = "new_delete_type_mismatch=0";
extern "C" const char* __asan_default_options() { return kEngineAsanOptions; }

namespace kelvra::host {
namespace {

// An X server for the test program (Xvfb on a display it picks), the Qt application on it and the
// web engine; none of it when Xvfb is not installed.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const char* candidates[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
        std::string xvfb;
        for (const char* c : candidates) {
            if (::access(c, X_OK) == 0) xvfb = c;
        }
        if (xvfb.empty()) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        server_ = ::fork();
        if (server_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // the server ends with the test program, however it ends
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            ::execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1024x1024x24",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        host_ = makeWebEngineHost();
        host_->prepare(false);
        static int argc = 1;
        static char name[] = "test_host_web";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        canvas_ = new QWidget;
        canvas_->setFixedSize(375, 812);
        canvas_->show();
        host_->attach(canvas_, 2, true);
    }
    void TearDown() override {
        if (host_) host_->detach();
        delete canvas_;
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            ::waitpid(server_, nullptr, 0);
        }
    }
    static std::shared_ptr<NativeViewHost> host() { return host_; }

private:
    pid_t server_ = -1;
    QWidget* canvas_ = nullptr;
    static inline std::shared_ptr<NativeViewHost> host_;
};
[[maybe_unused]] auto* const backendEnvironment = testing::programDevBackend();
[[maybe_unused]] auto* const xvfbEnvironment = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

// Keeps the URLs handed to the application.
class LinkRecorder : public ApplicationDelegate {
public:
    bool openURL(Application&, const std::string& url, const nlohmann::json&) override {
        urls.push_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

// The web page screen, telling when its page finished.
class FinishingWebScreen : public WebViewViewController {
public:
    using WebViewViewController::WebViewViewController;
    void didFinishNavigation(WebView& view) override {
        WebViewViewController::didFinishNavigation(view);
        ++finished;
    }
    int finished = 0;
};

class WebPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbEnvironment::host()) GTEST_SKIP() << "no Xvfb";
        Application::shared().setDelegate(links);
        Application::shared().setURLOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        window = View::create<Window>(Rect(0, 0, 375, 812));
        window->setRootViewController(std::make_shared<ViewController>());
        window->makeKeyAndVisible();
    }
    void TearDown() override {
        if (!window) return;
        window->setRootViewController(nullptr);
        spin([] { return false; }, 0.2);
        window.reset();
        Application::shared().reset();
    }

    // Presents `screen` in a navigation controller, as the side menu opens web pages.
    NavigationController& present(std::shared_ptr<ViewController> screen) {
        auto navigation = std::make_shared<NavigationController>(std::move(screen));
        window->rootViewController()->presentViewController(navigation, false);
        spin([] { return false; }, 0.1);
        return *navigation;
    }

    // Handles Qt's events and the main queue until `done` holds (false after `seconds`).
    bool spin(const std::function<bool()>& done, double seconds = 20) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            QEventLoop turn;
            QTimer::singleShot(10, &turn, &QEventLoop::quit);
            turn.exec();
            RunLoop::runPending();
            window->layoutIfNeeded();
            XvfbEnvironment::host()->follow();
            if (done()) return true;
        }
        return done();
    }

    static QWebEngineView* engineView(const WebViewViewController& screen) {
        return qobject_cast<QWebEngineView*>(webEngineWidget(*screen.webView()));
    }

    // The result of a script on the screen's page.
    QVariant evaluate(const WebViewViewController& screen, const QString& script) {
        auto* view = engineView(screen);
        if (!view) return {};
        std::optional<QVariant> result;
        view->page()->runJavaScript(script, [&](const QVariant& v) { result = v; });
        spin([&] { return result.has_value(); }, 10);
        return result.value_or(QVariant());
    }

    // Clicks the first link that `selector` finds, with the mouse (links to mail and to the
    // application's own scheme follow only a person's click).
    void click(const WebViewViewController& screen, const QString& selector) {
        const QVariant at = evaluate(screen, "(function(){var r=document.querySelector(\"" + selector +
                                                 "\").getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()");
        const QVariantList xy = at.toList();
        ASSERT_EQ(xy.size(), 2) << selector.toStdString();
        QWidget* target = engineView(screen)->focusProxy();
        ASSERT_TRUE(target);
        const QPointF p(xy[0].toDouble(), xy[1].toDouble());
        QMouseEvent press(QEvent::MouseButtonPress, p, target->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, p, target->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(target, &release);
    }

    // Adds a link to the page and clicks it.
    void clickAddedLink(const WebViewViewController& screen, const std::string& href) {
        evaluate(screen, QString::fromStdString("(function(){var a=document.createElement('a');a.id='added';a.href='" + href +
                                                "';a.textContent='Added link';document.body.prepend(a);return 1;})()"));
        click(screen, "#added");
    }

    // The development backend's page of links of every kind.
    static std::string linksPage(const std::string& base) { return base + "/CustomMenuItems/links/en"; }
    static std::string backendURL() { return testing::DevBackendEnvironment::backend().baseURL(); }

    std::shared_ptr<LinkRecorder> links = std::make_shared<LinkRecorder>();
    std::vector<std::string> opened;
    std::shared_ptr<Window> window;
};

TEST_F(WebPageTest, ThePageLoadsAndItsLinksGoWhereTheScreenSendsThem) {
    auto screen = std::make_shared<FinishingWebScreen>(linksPage(backendURL()), "Links");
    auto& navigation = present(screen);
    ASSERT_TRUE(spin([&] { return screen->finished > 0; })) << "the page did not finish";
    EXPECT_EQ(screen->webView()->estimatedProgress(), 1.0);
    EXPECT_EQ(screen->webView()->url(), linksPage(backendURL()));
    EXPECT_EQ(evaluate(*screen, "document.querySelector('h1').textContent").toString(), "Links");
    ASSERT_TRUE(spin([&] { return engineView(*screen) && engineView(*screen)->isVisible(); }));

    // Mail: to the opener (the user's mail program), nothing loads in the page.
    click(*screen, "a[href^='mailto:team']");
    EXPECT_TRUE(spin([&] { return !opened.empty(); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("mailto:team@kelvrapro.example", 0), 0u) << opened[0];
    EXPECT_EQ(screen->webView()->url(), linksPage(backendURL()));

    // A link to a new window: a second screen titled with the link's host.
    click(*screen, "a[target='_blank']");
    ASSERT_TRUE(spin([&] { return navigation.viewControllers().size() == 2; }));
    auto second = std::dynamic_pointer_cast<WebViewViewController>(navigation.topViewController());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->titleStr(), "NEWS.EXAMPLE");
    EXPECT_EQ(second->urlRequest().url, "https://news.example/story");
    navigation.popViewControllerAnimated(false);
    ASSERT_TRUE(spin([&] { return engineView(*screen) && engineView(*screen)->isVisible(); }));

    // The application's own link from our page: cancelled, the screen closes, the app opens it.
    clickAddedLink(*screen, "kelvraapp://open?action=openSpot&spotID=1");
    EXPECT_TRUE(spin([&] { return !links->urls.empty() && !window->rootViewController()->presentedViewController(); }));
    EXPECT_EQ(links->urls, std::vector<std::string>{"kelvraapp://open?action=openSpot&spotID=1"});
    EXPECT_EQ(screen->webView()->url(), linksPage(backendURL()));
}

TEST_F(WebPageTest, APageOfAnotherHostCannotOpenTheApplicationsLinks) {
    // The backend answers at 127.0.0.1; the same page under "localhost" is a foreign page.
    const std::string foreign = "http://localhost:" + std::to_string(testing::DevBackendEnvironment::backend().port());
    auto screen = std::make_shared<FinishingWebScreen>(linksPage(foreign), "Links");
    present(screen);
    ASSERT_TRUE(spin([&] { return screen->finished > 0; }));
    ::testing::internal::CaptureStderr();
    clickAddedLink(*screen, "kelvraapp://open?action=openSpot&spotID=1");
    spin([] { return false; }, 1.0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(links->urls.empty());
    EXPECT_NE(window->rootViewController()->presentedViewController(), nullptr) << "the screen stays";
    EXPECT_NE(log.find("app link refused on a page of localhost\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("CustomMenuItems"), std::string::npos) << "the host only, not the address";
}

TEST_F(WebPageTest, AConnectionResetShowsTheErrorInThePageArea) {
    auto screen = std::make_shared<WebViewViewController>(linksPage(backendURL()) + "?_fault=reset", "Links");
    present(screen);
    ASSERT_TRUE(spin([&] { return !screen->errorLabel()->isHidden() && screen->webView()->isHidden(); }));
    EXPECT_EQ(screen->errorLabel()->text(), "The network connection was lost.");
    EXPECT_FALSE(screen->bgWebView()->isHidden());
    EXPECT_FALSE(engineView(*screen)->isVisible()) << "the page's widget goes with its view";
}

TEST_F(WebPageTest, TheModelsHelpRequestReachesTheBackendWithItsHeaders) {
    httplib::Client client("127.0.0.1", testing::DevBackendEnvironment::backend().port());
    client.Delete("/_devbackend/requests");
    auto screen = std::make_shared<KlvModelsHelperViewController>();
    present(screen);
    std::optional<nlohmann::json> asked;
    spin([&] {
        auto answer = client.Get("/_devbackend/requests");
        if (!answer || answer->status != 200) return false;
        const auto journal = nlohmann::json::parse(answer->body);
        for (const auto& request : journal["requests"]) {
            if (request["params"].value("method", "") == "modelsHelp") asked = request;
        }
        return asked.has_value();
    });
    ASSERT_TRUE(asked) << "no modelsHelp request reached the backend";
    const auto& headers = (*asked)["headers"];
    EXPECT_EQ(headers.value("App-Platform", ""), "ios");
    EXPECT_EQ(headers.value("App-Version", ""), KlvModelsHelperViewController::currentInputs().shortVersion + " (" +
                                                    KlvModelsHelperViewController::currentInputs().build + ")");
    EXPECT_TRUE(headers.contains("App-Identifier"));
}

#ifdef KELVRAPRO_PATH

// Runs kelvrapro with `args` in `home` (with `platform` as Qt's platform when given) and reads the
// picture it writes to `png`.
QImage runForPicture(const std::vector<std::string>& args, const std::filesystem::path& home,
                     const std::filesystem::path& png, const char* platform) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("KELVRA_HOME", home.c_str(), 1);
        if (platform) ::setenv("QT_QPA_PLATFORM", platform, 1);
        ::setenv("ASAN_OPTIONS", kEngineAsanOptions, 0);
        std::vector<char*> argv{const_cast<char*>(KELVRAPRO_PATH)};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(KELVRAPRO_PATH, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return QImage(QString::fromStdString(png.string()));
}

// Dark pixels (text) in the rectangle of a picture at scale 2.
int darkPixels(const QImage& image, const QRect& points) {
    int dark = 0;
    for (int y = points.top() * 2; y < (points.top() + points.height()) * 2; ++y) {
        for (int x = points.left() * 2; x < (points.left() + points.width()) * 2; ++x) {
            if (qGray(image.pixel(x, y)) < 80) ++dark;
        }
    }
    return dark;
}

TEST_F(WebPageTest, TheCataloguesPictureShowsThePageOnADisplayAndTheBrowserOfferWithout) {
    testing::TempDir home;
    const auto png = home / "web.png";
    const std::vector<std::string> args = {"--catalogue", "system-screens:web", "--screenshot", png.string()};
    const QImage page = runForPicture(args, home.path(), png, nullptr);
    ASSERT_FALSE(page.isNull());
    // The page's white background and its black text inside the rounded area under the bar;
    // its corner outside the rounding keeps the screen's dark background.
    const QRect text(40, 130, 295, 120);
    EXPECT_GT(qGray(page.pixel(187 * 2, 400 * 2)), 240);
    EXPECT_GT(darkPixels(page, text), 200);
    const QImage offer = runForPicture(args, home.path(), png, "offscreen");
    ASSERT_FALSE(offer.isNull());
    EXPECT_LT(qGray(offer.pixel(187 * 2, 400 * 2)), 128) << "no page: the dark screen with the browser offer";
    QImage written = page;
    written.save(QString::fromStdString((home / "page.png").string()));
    std::ifstream in(home / "page.png", std::ios::binary);
    testing::saveScreen("system_screens_web_page.png", {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()});
}

#endif

}  // namespace
}  // namespace kelvra::host

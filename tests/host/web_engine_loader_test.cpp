// The web engine's loader without its module: no engine where none may start, and a module that is
// missing or cannot be loaded is logged once, after which web views fail at once as having no
// engine (their screens then offer the browser). Loading the real module is shown by the web page
// tests (tests/host/web), which run kelvrapro on a display.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "host/web_engine_loader.h"
#include "platform/ui/web_view.h"
#include "temp_dir.h"

namespace kelvra::host {
namespace {

// Records the failures of a page's loads.
class FailureRecorder : public WebNavigationDelegate {
public:
    void didFailProvisionalNavigation(WebView&, const Error& error) override { failures.push_back(error.code); }
    std::vector<long> failures;
};

// Counts the lines of `text` that contain `part`.
int linesWith(const std::string& text, const std::string& part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

class WebEngineLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qobject_cast<QApplication*>(QCoreApplication::instance()));
        if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        if (const auto problem = webEngineStartProblem(); !problem.empty()) GTEST_SKIP() << problem;
    }
    void TearDown() override { WebView::setEngineFactory(nullptr); }

    // Loads a page in a new web view; the failure codes it reports.
    static std::vector<long> loadPage() {
        auto view = View::create<WebView>();
        auto recorder = std::make_shared<FailureRecorder>();
        view->setNavigationDelegate(recorder);
        view->loadRequest({"https://kelvrapro.example/privacy", {}});
        EXPECT_FALSE(view->hasEngine());
        return recorder->failures;
    }

    QWidget canvas;
    testing::TempDir dir;
};

TEST_F(WebEngineLoaderTest, OffscreenMakesNoEngineAndLogsNothing) {
    auto host = makeDeferredWebEngineHost(dir / "kelvrapro-web.so");
    ::testing::internal::CaptureStderr();
    host->prepare(true);
    host->attach(&canvas, 2, false);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(WebView::hasEngineFactory());
    EXPECT_EQ(loadPage(), std::vector<long>{WebView::kEngineUnavailableCode});
}

TEST_F(WebEngineLoaderTest, AModuleThatCannotLoadIsLoggedOnceAndPagesFailWithoutAnEngine) {
    // A shared library of the system that is not the module (it has no entry).
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &info), 0);
    const auto notALibrary = dir / "not-a-library.so";
    std::ofstream(notALibrary) << "text";
    struct Case {
        const char* name;
        std::filesystem::path module;
        bool factoryAtStart;  // missing: known before the first page
        const char* why;  // null: the system's own words
    };
    const Case cases[] = {
        {"missing", dir / "kelvrapro-web.so", false, "(no such file)"},
        {"not a library", notALibrary, true, nullptr},
        {"no entry", info.dli_fname, true, "(it has no kelvraWebEngineModule)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto host = makeDeferredWebEngineHost(c.module);
        ::testing::internal::CaptureStderr();
        host->prepare(false);
        host->attach(&canvas, 2, true);
        EXPECT_EQ(WebView::hasEngineFactory(), c.factoryAtStart);
        EXPECT_EQ(loadPage(), std::vector<long>{WebView::kEngineUnavailableCode});
        EXPECT_EQ(loadPage(), std::vector<long>{WebView::kEngineUnavailableCode});
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(linesWith(log, "kelvrapro: the web engine module " + c.module.string() + " cannot be loaded"), 1) << log;
        if (c.why) { EXPECT_EQ(linesWith(log, c.why), 1) << log; }
        EXPECT_EQ(linesWith(log, "; web pages open in the browser\n"), 1) << log;
        EXPECT_FALSE(WebView::hasEngineFactory()) << "no second try";
        EXPECT_FALSE(host->busy());
        host->detach();
    }
}

}  // namespace
}  // namespace kelvra::host

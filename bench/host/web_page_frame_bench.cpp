// Opening the in-app web page screen to the first frame that shows the development backend's
// privacy page: the screen is presented, Qt WebEngine loads the page, and the time ends when the
// engine's widget first shows the page's text. Needs a display: run it under xvfb-run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "devbackend_fixture.h"
#include "host/web/web_engine_host.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/window.h"

namespace {

using namespace kelvra;

// One turn of Qt's events and the main queue.
void turn(Window& window, host::NativeViewHost& native) {
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
    RunLoop::runPending();
    window.layoutIfNeeded();
    native.follow();
}

// Whether the widget shows text (dark pixels on the white page).
bool showsText(QWidget* widget) {
    if (!widget || !widget->isVisible()) return false;
    const QImage image = widget->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            if (qGray(image.pixel(x, y)) < 80 && ++dark > 50) return true;
        }
    }
    return false;
}

void BM_OpenWebPageToFirstFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("needs a display (run under xvfb-run)");
        return;
    }
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    kelvra::testing::DevBackendProcess backend;
    ::setenv("KELVRA_BACKEND_URL", backend.baseURL().c_str(), 1);
    auto native = host::makeWebEngineHost();
    native->prepare(false);
    static int argc = 1;
    static char name[] = "web_page_frame_bench";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    (void)app;
    QWidget canvas;
    canvas.setFixedSize(375, 812);
    canvas.show();
    native->attach(&canvas, 2, true);
    auto window = View::create<Window>(Rect(0, 0, 375, 812));
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    const std::string url = backend.baseURL() + "/CustomMenuItems/26/en";

    for (auto _ : state) {
        auto screen = std::make_shared<WebViewViewController>(url, "Privacy policy");
        window->rootViewController()->presentViewController(std::make_shared<NavigationController>(screen), false);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!showsText(host::webEngineWidget(*screen->webView())) && std::chrono::steady_clock::now() < end) {
            turn(*window, *native);
        }
        state.PauseTiming();
        if (!showsText(host::webEngineWidget(*screen->webView()))) state.SkipWithError("the page did not show");
        window->rootViewController()->dismissViewControllerAnimated(false);
        screen.reset();
        for (int i = 0; i < 5; ++i) turn(*window, *native);
        state.ResumeTiming();
    }
    window->setRootViewController(nullptr);
    native->detach();
}
BENCHMARK(BM_OpenWebPageToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

/*
 * Stands in front of the web engine module as the host's native views and postpones the dlopen
 * until a web view needs an engine. prepare() decides whether an engine may start, attach() then
 * registers a factory with WebView, and the first view to call that factory loads the module. The
 * canvas, scale and onScreen values remembered by attach() are replayed to the module's host, and
 * later calls are forwarded to it. A failure at any stage leaves loaded_ empty, and the factory is
 * then absent or removed.
 */
#include "host/web_engine_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QWidget>

#include <cstdio>
#include <system_error>
#include <utility>

#include "platform/ui/web_view.h"

namespace kelvra::host {

namespace fs = std::filesystem;

namespace {

void reportUnloadableModule(const fs::path& module, const std::string& why) {
    std::fprintf(stderr, "kelvrapro: the web engine module %s cannot be loaded (%s); web pages open in the browser\n",
                 module.c_str(), why.c_str());
}

// Stands in for the module's host until the first web view asks for an engine.
class DeferredWebEngineHost final : public NativeViewHost, public std::enable_shared_from_this<DeferredWebEngineHost> {
public:
    explicit DeferredWebEngineHost(fs::path module) : module_(std::move(module)) {}

    // Must run before attach(), which reads available_. The flag is cleared first so both early
    // returns leave it false. Only the file's presence is checked here; a file that exists but
    // does not load is found out in load().
    void prepare(bool offscreen) override {
        available_ = false;
        if (!prepareWebEngineStart(offscreen)) return;
        std::error_code ec;
        if (!fs::is_regular_file(module_, ec)) {
            reportUnloadableModule(module_, "no such file");
            return;
        }
        available_ = true;
    }

    void attach(QWidget* canvas, double scale, bool onScreen) override {
        canvas_ = canvas;
        scale_ = scale;
        onScreen_ = onScreen;
        if (loaded_) {
            loaded_->attach(canvas, scale, onScreen);
            return;
        }
        // No factory where no engine starts: pages know at once that they offer the browser.
        if (!available_) return;
        // WebView keeps the factory beyond this call, so it holds the host weakly: it neither
        // extends the host's life nor uses it after destruction. shared_from_this() needs an
        // owning shared_ptr, which makeDeferredWebEngineHost() provides.
        std::weak_ptr<DeferredWebEngineHost> weak = shared_from_this();
        WebView::setEngineFactory([weak](WebView& view) -> std::unique_ptr<WebEngine> {
            auto host = weak.lock();
            return host ? host->engineFor(view) : nullptr;
        });
    }

    // Before the load the registered factory is this object's own, so it is removed here;
    // afterwards the module's host does its own detaching.
    void detach() override {
        if (loaded_) {
            loaded_->detach();
        } else {
            WebView::setEngineFactory(nullptr);
        }
        canvas_ = nullptr;
    }

    bool busy() const override { return loaded_ && loaded_->busy(); }

    void follow() override {
        if (loaded_) loaded_->follow();
    }

    void paint(QPainter& painter) override {
        if (loaded_) loaded_->paint(painter);
    }

private:
    // Runs inside the WebView factory call. After a successful load loaded_ is set, so the module
    // is not opened again; after a failed one available_ stays false and a later attach()
    // registers no factory.
    std::unique_ptr<WebEngine> engineFor(WebView& view) {
        if (!loaded_ && !load()) {
            // Logged once; later pages know at once that they offer the browser.
            available_ = false;
            WebView::setEngineFactory(nullptr);
            return nullptr;
        }
        if (!canvas_) return nullptr;
        // The view that caused the load came in through the deferred factory, so its engine is
        // made directly and returned along the same call.
        return moduleEntry_->makeEngine(*loaded_, view);
    }

    // Loads the module and hands over to its host (which from then on makes the engines). The
    // module stays loaded for the life of the process.
    bool load() {
        // RTLD_NOW resolves the module's functions at once, so a missing symbol fails here, where
        // it can be reported, and not at some later call. RTLD_LOCAL keeps its symbols out of the
        // lookup for other libraries.
        void* handle = ::dlopen(module_.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            reportUnloadableModule(module_, why ? why : "unknown error");
            return false;
        }
        auto entry = reinterpret_cast<WebEngineModuleEntry>(::dlsym(handle, kWebEngineModuleEntry));
        const WebEngineModule* module = entry ? entry() : nullptr;
        if (!module || !module->makeHost || !module->makeEngine) {
            reportUnloadableModule(module_, std::string("it has no ") + kWebEngineModuleEntry);
            return false;
        }
        auto host = module->makeHost();
        if (!host) {
            reportUnloadableModule(module_, "it made no engine host");
            return false;
        }
        // Members are set only after every check has passed, so a failed load leaves loaded_ null.
        // The entry points into the module's own memory, which stays valid because the handle is
        // never closed.
        moduleEntry_ = module;
        loaded_ = std::move(host);
        // The checks passed before the application was made; the engine's own settings now.
        loaded_->prepare(false);
        loaded_->attach(canvas_, scale_, onScreen_);
        return true;
    }

    fs::path module_;
    bool available_ = false;
    // Becomes null by itself when the widget is destroyed, so engineFor() sees no canvas instead
    // of a dangling pointer.
    QPointer<QWidget> canvas_;
    double scale_ = 1;
    bool onScreen_ = true;
    const WebEngineModule* moduleEntry_ = nullptr;
    std::shared_ptr<NativeViewHost> loaded_;
};

}  // namespace

fs::path defaultWebEngineModulePath() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    // The link gives the program's real location, even when it was started through a symlink:
    // /opt/k/kelvrapro leads to /opt/k/kelvrapro-web.so. If the link cannot be read, the current
    // folder is used.
    return (ec ? fs::current_path(ec) : program.parent_path()) / kWebEngineModuleFileName;
}

std::string webEngineStartProblem() {
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The effective user counts, not the one who started the program. Any non-empty value of the
    // variable passes, as does the flag given directly to Chromium.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX") &&
        !flags.contains("--no-sandbox")) {
        return "the web engine does not run as root with its sandbox (QTWEBENGINE_DISABLE_SANDBOX=1 turns it off)";
    }
    // A path set in the environment wins over the Qt installation's own folder.
    QString helper = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    if (helper.isEmpty()) helper = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + "/QtWebEngineProcess";
    if (!QFileInfo(helper).isExecutable()) return "the web engine's helper " + helper.toStdString() + " is missing";
    return {};
}

bool prepareWebEngineStart(bool offscreen) {
    if (offscreen) return false;
    if (const std::string problem = webEngineStartProblem(); !problem.empty()) {
        std::fprintf(stderr, "kelvrapro: %s; web pages open in the browser\n", problem.c_str());
        return false;
    }
    // The engine shares the application's drawing contexts (set before the application exists),
    // and draws without the GPU.
    if (!QCoreApplication::instance()) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    // The test keeps a second call from adding the flag twice. Trimming drops the leading blank
    // when the variable was empty; "--no-sandbox" becomes "--no-sandbox --disable-gpu".
    if (!flags.contains("--disable-gpu")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --disable-gpu").trimmed());
    return true;
}

std::shared_ptr<NativeViewHost> makeDeferredWebEngineHost(fs::path module) {
    return std::make_shared<DeferredWebEngineHost>(std::move(module));
}

}  // namespace kelvra::host

#include "host/desktop_host.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "host/catalogue/catalogue.h"
#include "host/desktop_image_chooser.h"
#include "host/native_view_host.h"
#include "platform/foundation/build_info.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/first_frame_hold.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/run_loop.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/worker_idle.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"
#include "platform/net/image_data_loader.h"
#include "platform/net/url_session.h"
#include "platform/services/searchable_index.h"
#include "platform/store/object_database.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/responder.h"
#include "platform/ui/text_input.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace kelvra::host {
namespace {

// One notch of a mouse wheel scrolls this far.
constexpr double kPointsPerWheelNotch = 40;

// A desktop key as the first responder takes it (the table in responder.h).
std::optional<KeyPress> keyPressFrom(const QKeyEvent& e) {
    const auto m = e.modifiers();
    unsigned modifiers = KeyModifier::None;
    if (m & Qt::ShiftModifier) modifiers |= KeyModifier::Shift;
    if (m & (Qt::ControlModifier | Qt::MetaModifier)) modifiers |= KeyModifier::Command;
    if (m & Qt::AltModifier) modifiers |= KeyModifier::Alternate;
    const bool command = (modifiers & KeyModifier::Command) != 0;
    switch (e.key()) {
        case Qt::Key_Backspace: return KeyPress::press(Key::Backspace);
        case Qt::Key_Delete: return KeyPress::press(Key::DeleteForward);
        case Qt::Key_Left: return KeyPress::press(Key::Left, modifiers);
        case Qt::Key_Right: return KeyPress::press(Key::Right, modifiers);
        case Qt::Key_Up: return KeyPress::press(Key::Up, modifiers);
        case Qt::Key_Down: return KeyPress::press(Key::Down, modifiers);
        case Qt::Key_Home: return KeyPress::press(Key::Home, modifiers);
        case Qt::Key_End: return KeyPress::press(Key::End, modifiers);
        case Qt::Key_Return:
        case Qt::Key_Enter: return KeyPress::press(Key::Return);
        case Qt::Key_Tab: return KeyPress::press(Key::Tab, modifiers);
        case Qt::Key_Backtab: return KeyPress::press(Key::Tab, modifiers | KeyModifier::Shift);
        case Qt::Key_Escape: return KeyPress::press(Key::Escape);
        case Qt::Key_A:
            if (command) return KeyPress::press(Key::SelectAll);
            break;
        case Qt::Key_C:
            if (command) return KeyPress::press(Key::Copy);
            break;
        case Qt::Key_X:
            if (command) return KeyPress::press(Key::Cut);
            break;
        case Qt::Key_V:
            if (command) return KeyPress::press(Key::Paste);
            break;
        case Qt::Key_Z:
            if (command) return KeyPress::press(Key::Undo);
            break;
        default: break;
    }
    if (command) return std::nullopt;
    const QString text = e.text();
    if (text.isEmpty() || std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; })) {
        return std::nullopt;
    }
    return KeyPress::characters(text.toStdString());
}

// The canvas that shows the window: the tree is drawn at the screen scale into a kept image (only
// what changed), which is shown at the canvas's size in points. Mouse as one finger, wheel as
// scrolling (with Ctrl: zoom), a touchpad's zoom gesture as a pinch, keys to the first responder.
// Native views (the web page) are its child widgets.
class HostCanvas final : public QWidget {
public:
    HostCanvas(int widthPoints, int heightPoints, double scale) : scale_(scale) {
        setFixedSize(widthPoints, heightPoints);
        setWindowTitle(QStringLiteral("KelvraPRO"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
        image_ = QImage(qRound(widthPoints * scale), qRound(heightPoints * scale), QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(scale);
        image_.fill(Qt::white);
    }
    HostCanvas(std::shared_ptr<Window> window, int widthPoints, int heightPoints, double scale)
        : HostCanvas(widthPoints, heightPoints, scale) {
        setWindow(std::move(window));
    }
    ~HostCanvas() override {
        if (window_) window_->setDisplayNeededHandler({});
    }
    // Runs once, after the first frame is shown.
    void setFirstFrameHandler(std::function<void()> handler) { firstFrame_ = std::move(handler); }
    void setWindow(std::shared_ptr<Window> window) {
        window_ = std::move(window);
        window_->setDisplayNeededHandler([this] { update(); });
        window_->setNeedsDisplayAll();
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::NativeGesture && window_) {
            nativeGesture(*static_cast<QNativeGestureEvent*>(e));
            return true;
        }
        return QWidget::event(e);
    }
    void paintEvent(QPaintEvent*) override {
        if (!window_) return;
        {
            QPainter imagePainter(&image_);
            imagePainter.setRenderHint(QPainter::Antialiasing);
            auto context = GraphicsContext::forNativePainter(&imagePainter, Size(width(), height()), scale_);
            window_->renderDirty(*context);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width(), height()), image_);
        if (auto native = nativeViewHost()) native->follow();
        if (auto firstFrame = std::exchange(firstFrame_, {})) firstFrame();
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && window_) pointer(PointerPhase::Down, e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if ((e->buttons() & Qt::LeftButton) && window_) pointer(PointerPhase::Moved, e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && window_) pointer(PointerPhase::Up, e->position());
    }
    void wheelEvent(QWheelEvent* e) override {
        if (!window_) return;
        if (e->modifiers() & Qt::ControlModifier) {
            // Ctrl and the wheel zoom: each notch (120 eighths of a degree) is a pinch.
            const QPoint angle = e->angleDelta();
            window_->handleZoomWheel(Point(e->position().x(), e->position().y()),
                                     (angle.y() != 0 ? angle.y() : angle.x()) / 120.0);
            update();
            return;
        }
        Point delta;
        if (!e->pixelDelta().isNull()) {
            delta = Point(-e->pixelDelta().x(), -e->pixelDelta().y());
        } else {
            delta = Point(-e->angleDelta().x() / 120.0 * kPointsPerWheelNotch,
                          -e->angleDelta().y() / 120.0 * kPointsPerWheelNotch);
        }
        window_->handleScrollWheel(Point(e->position().x(), e->position().y()), delta);
        update();
    }
    // Tab and Shift+Tab belong to the window's fields, not to Qt's focus chain of widgets.
    bool focusNextPrevChild(bool) override { return false; }
    void keyPressEvent(QKeyEvent* e) override {
        if (!window_) return;
        if (auto key = keyPressFrom(*e); key && sendKeyPress(*window_, *key)) {
            update();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    // Text committed by an input method (accents, compositions) arrives as characters.
    void inputMethodEvent(QInputMethodEvent* e) override {
        if (window_ && !e->commitString().isEmpty()) sendKeyPress(*window_, KeyPress::characters(e->commitString().toStdString()));
        update();
    }
    void focusOutEvent(QFocusEvent*) override {
        if (pressed_ && window_) pointer(PointerPhase::Cancelled, last_);
    }

private:
    // A touchpad's zoom gesture: its zoom steps multiply the scale since it began (a step of 0.5
    // makes it 1.5 times as large); a step without a beginning begins one.
    void nativeGesture(const QNativeGestureEvent& e) {
        const Point at(e.position().x(), e.position().y());
        switch (e.gestureType()) {
            case Qt::BeginNativeGesture:
                pinchScale_ = 0;
                break;
            case Qt::ZoomNativeGesture:
                if (pinchScale_ <= 0) {
                    pinchScale_ = 1;
                    if (!window_->handlePinch(GestureRecognizerState::Began, at, 1)) {
                        pinchScale_ = 0;
                        break;
                    }
                }
                pinchScale_ *= std::max(0.01, 1 + e.value());
                window_->handlePinch(GestureRecognizerState::Changed, at, pinchScale_);
                break;
            case Qt::EndNativeGesture:
                if (pinchScale_ > 0) window_->handlePinch(GestureRecognizerState::Ended, at, pinchScale_);
                pinchScale_ = 0;
                break;
            default: break;
        }
        update();
    }

    void pointer(PointerPhase phase, QPointF at) {
        last_ = at;
        pressed_ = phase == PointerPhase::Down || phase == PointerPhase::Moved;
        window_->handlePointer(phase, Point(at.x(), at.y()));
        update();
    }

    std::shared_ptr<Window> window_;
    std::function<void()> firstFrame_;
    double scale_;
    QImage image_;
    QPointF last_;
    bool pressed_ = false;
    double pinchScale_ = 0;  // 0: no pinch running
};

std::shared_ptr<NativeViewHost>& nativeViewHostSlot() {
    static std::shared_ptr<NativeViewHost> host;
    return host;
}

// How long a headless start may take until its picture is written (seconds from the host's start;
// the README promises 20, leaving room for drawing the picture and ending), and the part of it kept
// for the wait after the first drawing.
constexpr double kHeadlessBudget = 15.0;
constexpr double kHeadlessSecondWait = 3.0;
// Seconds after which a headless screen that has not settled is drawn aside once.
constexpr double kHeadlessEarlyDraw = 4.0;
// The main thread's fresh heap from the host's start to the first frame (about 5 MB), with room.
constexpr std::size_t kStartHeapBytes = std::size_t(6) << 20;
// Seconds the other threads give way to a first frame that does not come.
constexpr double kFirstFrameWait = 1.0;

// Whether the program has settled: no main-queue work waiting, no transfer of the shared URL
// session running or about to start, no transition or animation in flight, no native view loading.
bool isIdle() {
    auto native = nativeViewHost();
    if (native) native->follow();
    return MainQueue::shared().pendingCount() == 0 && net::URLSession::shared().allTasks().empty() &&
           net::ImageDataLoader::startsPendingCount() == 0 &&
           !ViewController::isTransitionRunning() && AnimationEngine::shared().animatingViewCount() == 0 &&
           !(native && native->busy());
}

// Runs the tasks waiting on the main queue one at a time until none waits or `end` (monotonic
// seconds) has come: a screen that keeps posting costly work (a wind animation drawing each frame
// in software) cannot hold the caller past its time.
void drainUntil(double end) {
    while (Clock::current().monotonic() < end && MainQueue::shared().drain(1) > 0) {
    }
}

// Runs the main queue until the program stays idle for `quiet` seconds, at most `limit` seconds;
// whether it settled. With `qtEvents` Qt's events are handled too (native views load through them).
bool waitUntilIdle(double quiet, double limit, bool qtEvents) {
    double idleSince = -1;
    auto settled = [&] {
        const double now = Clock::current().monotonic();
        if (!isIdle()) {
            idleSince = -1;
            return false;
        }
        if (idleSince < 0) idleSince = now;
        return now - idleSince >= quiet;
    };
    const double end = Clock::current().monotonic() + limit;
    for (;;) {
        drainUntil(end);
        if (settled()) return true;
        const double left = end - Clock::current().monotonic();
        if (left <= 0) return false;
        if (qtEvents) {
            QEventLoop turn;
            QTimer::singleShot(10, &turn, &QEventLoop::quit);
            turn.exec();
        } else {
            MainQueue::shared().waitForTask(std::min(left, 0.05));
        }
    }
}

// Draws the whole window into an image that is thrown away.
void drawAside(Window& window, const HostOptions& options) {
    // The drawing code's own off-screen image: a large one comes in few pages.
    ImageContext image(Size(options.widthPoints, options.heightPoints), false, options.scale);
    window.setNeedsDisplayAll();
    window.renderDirty(image.context());
}

Result<std::string> readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error::make("kelvra.host", 1, "cannot read " + path);
    std::string text(kMaxInstanceMessageBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxInstanceMessageBytes) {
        return Error::make("kelvra.host", 1, path + " is larger than 64 KiB");
    }
    return text;
}

Result<std::shared_ptr<Window>> makeRootWindow(const HostOptions& options) {
    const Size size(options.widthPoints, options.heightPoints);
    if (options.catalogue) return catalogue::makeWindow(options.cataloguePage, size);
    if (auto window = Application::shared().keyWindow()) return window;
    // Nothing to show yet: an empty screen.
    auto window = View::create<Window>(Rect(Point(), size));
    window->setBackgroundColor(Color::whiteColor());
    window->setRootViewController(std::make_shared<ViewController>());
    window->makeKeyAndVisible();
    return window;
}

// The window with what its native views show, as a PNG file (folders on the way made).
Result<void> writeWindowWithNativeViews(Window& window, NativeViewHost& native, const std::string& path,
                                        const HostOptions& options) {
    QImage image(qRound(options.widthPoints * options.scale), qRound(options.heightPoints * options.scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        {
            auto context = GraphicsContext::forNativePainter(&painter, Size(options.widthPoints, options.heightPoints),
                                                             options.scale);
            window.setNeedsDisplayAll();
            window.render(*context);
        }
        painter.resetTransform();
        painter.scale(options.scale, options.scale);
        native.paint(painter);
    }
    std::error_code ignored;
    if (const auto folder = std::filesystem::path(path).parent_path(); !folder.empty()) {
        std::filesystem::create_directories(folder, ignored);
    }
    if (!image.save(QString::fromStdString(path), "PNG")) {
        return Error::make("kelvra.host", 1, "cannot write " + path);
    }
    return {};
}

QString screenshotPathFor(const HostOptions& options) {
    if (options.screenshotPath) return QString::fromStdString(*options.screenshotPath);
    std::string name = "main";
    if (options.catalogue) {
        name = "catalogue-" + options.cataloguePage;
        for (char& c : name) {
            if (c == ':') c = '-';
        }
    }
    return QDir(QString::fromStdString(options.screensDir.value_or("."))).filePath(QString::fromStdString(name + ".png"));
}

}  // namespace

void prefaultHeap(std::size_t bytes) {
    // Blocks under the allocator's threshold for mappings of their own, so that they come from the
    // heap; the highest stays taken (cut to a few bytes) and keeps the rest from the top of the heap,
    // which would go back to the system.
    constexpr std::size_t kBlock = 64 * 1024;
    std::vector<char*> blocks;
    blocks.reserve(bytes / kBlock + 1);
    for (std::size_t taken = 0; taken < bytes; taken += kBlock) {
        auto* block = static_cast<char*>(std::malloc(kBlock));
        if (block == nullptr) break;
        blocks.push_back(block);
    }
    if (blocks.empty()) return;
    std::sort(blocks.begin(), blocks.end());
    char* const highest = blocks.back();
    blocks.pop_back();
    if (!blocks.empty()) {
        // One call maps the run in (a range with a hole in it is mapped in up to the hole).
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto from = reinterpret_cast<std::uintptr_t>(blocks.front()) & ~(page - 1);
        const auto to = reinterpret_cast<std::uintptr_t>(highest) & ~(page - 1);
        if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
    }
    for (char* block : blocks) std::free(block);
    static auto* const fences = new std::vector<void*>;  // kept to the end
    fences->push_back(std::realloc(highest, 16));
}

std::vector<InstanceMessage> requestsFromOptions(const HostOptions& options, std::string& error) {
    std::vector<InstanceMessage> messages;
    auto object = [&](const std::string& text, const std::string& what) -> std::optional<nlohmann::json> {
        auto j = parseJson(text);
        if (!j || !j->is_object()) {
            error = what + " is not a JSON object";
            return std::nullopt;
        }
        return std::move(*j);
    };
    if (options.url) {
        InstanceMessage m;
        m.url = *options.url;
        messages.push_back(std::move(m));
    }
    if (options.pushFile) {
        auto text = readSmallFile(*options.pushFile);
        if (!text) {
            error = text.error().description;
            return {};
        }
        auto payload = object(*text, *options.pushFile);
        if (!payload) return {};
        messages.push_back(InstanceMessage{InstanceMessage::Kind::Push, {}, *payload});
    }
    if (options.activity) {
        std::string text = *options.activity;
        if (text.find('{') != 0) {
            auto read = readSmallFile(text);
            if (!read) {
                error = read.error().description;
                return {};
            }
            text = *read;
        }
        auto activity = object(text, "the activity");
        if (!activity) return {};
        messages.push_back(InstanceMessage{InstanceMessage::Kind::Activity, {}, *activity});
    }
    // What the channel would refuse is refused here too.
    for (const auto& m : messages) {
        if (auto checked = parseInstanceMessage(encodeInstanceMessage(m)); !checked) {
            error = checked.error().description;
            return {};
        }
    }
    return messages;
}

void deliverToApplication(const InstanceMessage& message) {
    auto& application = Application::shared();
    switch (message.kind) {
        case InstanceMessage::Kind::URL: application.openURL(message.url); break;
        case InstanceMessage::Kind::Push: application.receiveRemoteNotification(message.payload); break;
        case InstanceMessage::Kind::Activity: application.continueUserActivity(message.payload); break;
        case InstanceMessage::Kind::Activate: break;  // the host brings its window to the front
    }
}

bool handOverToRunningInstance(const std::filesystem::path& socket, const std::vector<InstanceMessage>& requests) {
    const std::vector<InstanceMessage> messages =
        requests.empty() ? std::vector<InstanceMessage>{InstanceMessage{InstanceMessage::Kind::Activate, {}, {}}} : requests;
    for (const auto& message : messages) {
        if (!sendToRunningInstance(socket, message)) return false;
    }
    return true;
}

void setNativeViewHost(std::shared_ptr<NativeViewHost> host) { nativeViewHostSlot() = std::move(host); }

std::shared_ptr<NativeViewHost> nativeViewHost() { return nativeViewHostSlot(); }

std::unique_ptr<QWidget> makeHostCanvas(std::shared_ptr<Window> window, int widthPoints, int heightPoints, double scale) {
    return std::make_unique<HostCanvas>(std::move(window), widthPoints, heightPoints, scale);
}

int runDesktopHost(const HostOptions& options, int& argc, char** argv, DelegateMaker makeDelegate,
                   std::function<void()> firstFrameDrawn) {
    const double hostStarted = Clock::current().monotonic();
    std::string requestError;
    const auto requests = requestsFromOptions(options, requestError);
    if (!requestError.empty()) {
        std::fprintf(stderr, "kelvrapro: %s\n", requestError.c_str());
        return 2;
    }
    const bool interactive = !options.headless;
    // One window per user: a start that asks for no picture of its own hands its requests (or,
    // without any, "activate") to the instance that is already running, with or without a display,
    // and ends.
    if (!options.renderRequested && !options.catalogue && options.singleInstance &&
        handOverToRunningInstance(defaultInstanceSocketPath(), requests)) {
        return 0;
    }
    // Without a window, pictures go only where the command line says.
    if (options.headless && !options.screenshotPath && !options.screensDir && !options.exitAfterFirstFrame) {
        std::fprintf(stderr,
                     "kelvrapro: no display and no running instance to hand this to; --screens-dir DIR or "
                     "--screenshot FILE.png renders it without a window\n");
        return 2;
    }
    auto native = nativeViewHost();
    // A picture is taken on the display when there is one and native views may show in it (the
    // canvas then renders without showing); else offscreen.
    const bool pictureOnDisplay = options.headless && options.display && native && !options.exitAfterFirstFrame;
    const bool offscreen = options.headless && !pictureOnDisplay;
    if (offscreen) qputenv("QT_QPA_PLATFORM", "offscreen");
    graphics::prepareRuntimeDirectory();
    if (native) native->prepare(offscreen);
    // The heap the start takes, mapped in at once rather than page by page on first touch.
    prefaultHeap(kStartHeapBytes);
    // Until the first frame is drawn the other threads give way to the main thread (on every way
    // out the hold ends, so that nothing stays lowered).
    holdUntilFirstFrame();
    struct FirstFrameHoldEnds {
        ~FirstFrameHoldEnds() { releaseFirstFrameHold(); }
    } firstFrameHoldEnds;
    QApplication app(argc, argv);
    // Once the workers are idle, the databases close on every way out (the worker threads keep
    // their connections, which would otherwise stay open to the end and leave each file's
    // write-ahead log beside it).
    bool workersIdle = false;
    struct DatabasesCloseAfterTheWorkers {
        const bool& workersIdle;
        ~DatabasesCloseAfterTheWorkers() {
            if (!workersIdle) return;
            store::ObjectDatabase::closeAll();
            SearchableIndex::defaultSearchableIndex().close();
        }
    } databasesClose{workersIdle};
    // Work still running on the worker threads (a map tile being decoded, say) uses the toolkit:
    // on every way out it ends before the application object goes, and none starts after (a tile
    // whose download finishes late).
    struct WorkersEndBeforeTheToolkit {
        bool& workersIdle;
        ~WorkersEndBeforeTheToolkit() { workersIdle = stopWorkers(3.0); }
    } workersEndFirst{workersIdle};
    QApplication::setApplicationName(QStringLiteral("KelvraPRO"));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));
    graphics::setScreenScale(options.scale);
    graphics::ensureInitialized();
    DeviceProfile::install(DeviceProfile::forWindowSize(options.widthPoints, options.heightPoints, options.scale));

    // The main queue is drained from Qt's event loop: a post from any thread queues one drain.
    QObject pump;
    MainQueue::shared().setWakeHandler([&pump] {
        QMetaObject::invokeMethod(&pump, [] { MainQueue::shared().drain(); }, Qt::QueuedConnection);
    });
    struct UnsetPump {
        ~UnsetPump() { MainQueue::shared().setWakeHandler({}); }
    } unsetPump;
    MainQueue::shared().drain();

    // The pasteboard is the desktop clipboard (copy and paste, and the share sheet's copied link).
    Pasteboard::general().setBackend(
        []() -> std::optional<std::string> {
            const QString text = QGuiApplication::clipboard()->text();
            if (text.isNull()) return std::nullopt;
            return text.toStdString();
        },
        [](const std::string& text) { QGuiApplication::clipboard()->setText(QString::fromStdString(text)); });
    struct UnsetPasteboard {
        ~UnsetPasteboard() { Pasteboard::general().setBackend({}, {}); }
    } unsetPasteboard;
    // The image picker chooses a picture file (interactive windows only).
    if (interactive) host::installDesktopImageChooser();
    struct UnsetImageChooser {
        ~UnsetImageChooser() { host::removeDesktopImageChooser(); }
    } unsetImageChooser;

    // The canvas comes before the window, so that views made at launch can place native views on it.
    std::unique_ptr<HostCanvas> canvas;
    if (interactive || pictureOnDisplay) {
        canvas = std::make_unique<HostCanvas>(options.widthPoints, options.heightPoints, options.scale);
        if (pictureOnDisplay) canvas->setAttribute(Qt::WA_DontShowOnScreen);
        if (native) native->attach(canvas.get(), options.scale, interactive);
    }
    struct DetachNative {
        std::shared_ptr<NativeViewHost> native;
        ~DetachNative() {
            if (native) native->detach();
        }
    } detachNative{canvas ? native : nullptr};

    // The application: launched with its delegate, which makes the window.
    const double launchStarted = Clock::current().monotonic();
    if (!options.catalogue && makeDelegate && !Application::shared().isLaunched()) {
        Application::shared().setDelegate(makeDelegate());
        Application::shared().launch();
    }
    auto made = makeRootWindow(options);
    if (!made) {
        std::fprintf(stderr, "kelvrapro: %s\n", made.error().description.c_str());
        return 2;
    }
    auto window = *made;
    if (canvas) canvas->setWindow(window);
    if (!Application::shared().isLaunched()) Application::shared().launch();
    // The threads the launch started from the main thread give way too.
    holdUntilFirstFrame();
    // The first frame is drawn: the other threads run at their priority again and the work that
    // waited for the frame comes, before what the application waited for.
    auto frameDrawn = [firstFrameDrawn = std::move(firstFrameDrawn)] {
        releaseFirstFrameHold();
        if (firstFrameDrawn) firstFrameDrawn();
    };

    for (const auto& request : requests) deliverToApplication(request);

    if (options.exitAfterFirstFrame) {
        // Lay out and draw the window once, then end (start-up benchmarks).
        const double t0 = Clock::current().monotonic();
        RunLoop::runPending();
        const double t1 = Clock::current().monotonic();
        drawAside(*window, options);
        const double drawn = Clock::current().monotonic();
        frameDrawn();
        std::printf("kelvrapro: first frame drawn (pending %.0f ms, drawing %.0f ms)\n", (t1 - t0) * 1000,
                    (drawn - t1) * 1000);
        // When each phase ended, on the monotonic clock (the start-up benchmark reads them).
        std::printf("kelvrapro: start-up phases: host %.6f launch %.6f window %.6f drawn %.6f\n", hostStarted,
                    launchStarted, t0, drawn);
        std::fflush(stdout);
        std::_Exit(0);  // no orderly shutdown: only the start is measured
    }

    if (options.headless) {
        // Let what was started settle (main queue, network, transitions, animations, native views
        // loading; the deferred start-up work comes 0.5 s after launch), then draw the window once.
        // Some screens never settle (a wind animation draws every frame, a failed load is tried
        // again every few seconds): the waits share one budget, so the picture is written within
        // kHeadlessBudget seconds of the start whatever runs.
        const double budgetEnd = hostStarted + kHeadlessBudget;
        const auto left = [budgetEnd](double reserve) {
            return std::max(0.0, budgetEnd - reserve - Clock::current().monotonic());
        };
        frameDrawn();
        if (canvas) canvas->show();
        // Some work starts only when a view draws (a map asks for the tiles of what it shows): a
        // screen that has not settled after a few seconds is drawn aside once then, so that such
        // work starts early enough to arrive; at the end it is drawn once more and let settle too.
        if (!waitUntilIdle(1.0, std::min(kHeadlessEarlyDraw, left(kHeadlessSecondWait)), canvas != nullptr)) {
            drawAside(*window, options);
            waitUntilIdle(1.0, left(kHeadlessSecondWait), canvas != nullptr);
        }
        drawAside(*window, options);
        // With the stall log on, the lines after this one are the tasks that held a drawn screen.
        if (const char* stalls = std::getenv("KELVRA_MAIN_STALL_LOG"); stalls && std::string_view(stalls) == "1") {
            std::fprintf(stderr, "kelvrapro: first frame drawn\n");
            std::fflush(stderr);
        }
        waitUntilIdle(0.5, std::min(10.0, left(0)), canvas != nullptr);
        const QString path = screenshotPathFor(options);
        auto written = canvas && native
                           ? writeWindowWithNativeViews(*window, *native, path.toStdString(), options)
                           : writeViewPNG(*window, path.toStdString(), Size(options.widthPoints, options.heightPoints),
                                          options.scale);
        Application::shared().terminate();
        if (!written) {
            std::fprintf(stderr, "kelvrapro: could not write %s: %s\n", path.toUtf8().constData(),
                         written.error().description.c_str());
            return 1;
        }
        std::printf("kelvrapro: wrote %s\n", path.toUtf8().constData());
        return 0;
    }

    // The single-instance channel: later invocations hand their requests to this instance, and a
    // plain later start brings its window to the front.
    std::unique_ptr<InstanceServer> channel;
    QWidget* shown = canvas.get();
    if (options.singleInstance && !options.catalogue) {
        auto listening = InstanceServer::listen(defaultInstanceSocketPath(), [shown](const InstanceMessage& message) {
            MainQueue::shared().async([message, shown] {
                if (message.kind == InstanceMessage::Kind::Activate) {
                    std::fprintf(stderr, "kelvrapro: activated by another start\n");
                }
                if (message.kind != InstanceMessage::Kind::Push) {
                    shown->showNormal();
                    shown->raise();
                    shown->activateWindow();
                }
                deliverToApplication(message);
            });
        });
        if (listening) {
            channel = std::move(*listening);
        } else {
            std::fprintf(stderr, "kelvrapro: single-instance channel: %s\n", listening.error().description.c_str());
        }
    }

    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            Application::shared().activate();
        } else {
            Application::shared().resignActive();
        }
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { Application::shared().terminate(); });
    canvas->setFirstFrameHandler(frameDrawn);
    // A window that is never drawn (started minimised, say) holds the other threads back not for
    // long.
    [[maybe_unused]] const auto firstFrameWait =
        dispatchAfter(kFirstFrameWait, MainQueue::shared(), [] { releaseFirstFrameHold(); });
    canvas->show();
    return QApplication::exec();
}

}  // namespace kelvra::host

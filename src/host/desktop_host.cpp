#include "host/desktop_host.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/catalogue/catalogue.h"
#include "platform/foundation/build_info.h"
#include "platform/foundation/clock.h"
#include "platform/net/url_session.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/run_loop.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"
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
        case Qt::Key_Tab: return KeyPress::press(Key::Tab);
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
// scrolling, keys to the first responder.
class HostCanvas final : public QWidget {
public:
    HostCanvas(std::shared_ptr<Window> window, int widthPoints, int heightPoints, double scale)
        : window_(std::move(window)), scale_(scale) {
        setFixedSize(widthPoints, heightPoints);
        setWindowTitle(QStringLiteral("KelvraPRO"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::StrongFocus);
        setAttribute(Qt::WA_InputMethodEnabled);
        image_ = QImage(qRound(widthPoints * scale), qRound(heightPoints * scale), QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(scale);
        image_.fill(Qt::white);
        window_->setDisplayNeededHandler([this] { update(); });
        window_->setNeedsDisplayAll();
    }
    ~HostCanvas() override { window_->setDisplayNeededHandler({}); }

protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter imagePainter(&image_);
            imagePainter.setRenderHint(QPainter::Antialiasing);
            auto context = GraphicsContext::forNativePainter(&imagePainter, Size(width(), height()), scale_);
            window_->renderDirty(*context);
        }
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width(), height()), image_);
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) pointer(PointerPhase::Down, e->position());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) pointer(PointerPhase::Moved, e->position());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) pointer(PointerPhase::Up, e->position());
    }
    void wheelEvent(QWheelEvent* e) override {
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
    void keyPressEvent(QKeyEvent* e) override {
        if (auto key = keyPressFrom(*e); key && sendKeyPress(*window_, *key)) {
            update();
            return;
        }
        QWidget::keyPressEvent(e);
    }
    // Text committed by an input method (accents, compositions) arrives as characters.
    void inputMethodEvent(QInputMethodEvent* e) override {
        if (!e->commitString().isEmpty()) sendKeyPress(*window_, KeyPress::characters(e->commitString().toStdString()));
        update();
    }
    void focusOutEvent(QFocusEvent*) override {
        if (pressed_) pointer(PointerPhase::Cancelled, last_);
    }

private:
    void pointer(PointerPhase phase, QPointF at) {
        last_ = at;
        pressed_ = phase == PointerPhase::Down || phase == PointerPhase::Moved;
        window_->handlePointer(phase, Point(at.x(), at.y()));
        update();
    }

    std::shared_ptr<Window> window_;
    double scale_;
    QImage image_;
    QPointF last_;
    bool pressed_ = false;
};

// Whether the program has settled: no main-queue work waiting, no transfer of the shared URL
// session running, no transition or animation in flight.
bool isIdle() {
    return MainQueue::shared().pendingCount() == 0 && net::URLSession::shared().allTasks().empty() &&
           !ViewController::isTransitionRunning() && AnimationEngine::shared().animatingViewCount() == 0;
}

// Runs the main queue until the program stays idle for `quiet` seconds, at most `limit` seconds.
void waitUntilIdle(double quiet, double limit) {
    double idleSince = -1;
    RunLoop::runUntil(
        [&] {
            const double now = Clock::current().monotonic();
            if (!isIdle()) {
                idleSince = -1;
                return false;
            }
            if (idleSince < 0) idleSince = now;
            return now - idleSince >= quiet;
        },
        limit);
}

Result<std::string> readSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"kelvra.host", 1, "cannot read " + path, nlohmann::json::object()};
    std::string text(kMaxInstanceMessageBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxInstanceMessageBytes) {
        return Error{"kelvra.host", 1, path + " is larger than 64 KiB", nlohmann::json::object()};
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

QString screenshotPathFor(const HostOptions& options) {
    if (options.screenshotPath) return QString::fromStdString(*options.screenshotPath);
    std::string name = "main";
    if (options.catalogue) {
        name = "catalogue-" + options.cataloguePage;
        for (char& c : name) {
            if (c == ':') c = '-';
        }
    }
    return QDir(QString::fromStdString(options.screensDir)).filePath(QString::fromStdString(name + ".png"));
}

}  // namespace

std::vector<InstanceMessage> requestsFromOptions(const HostOptions& options, std::string& error) {
    std::vector<InstanceMessage> messages;
    auto object = [&](const std::string& text, const std::string& what) -> std::optional<nlohmann::json> {
        auto j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            error = what + " is not a JSON object";
            return std::nullopt;
        }
        return j;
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
    }
}

int runDesktopHost(const HostOptions& options, int& argc, char** argv, DelegateMaker makeDelegate) {
    std::string requestError;
    const auto requests = requestsFromOptions(options, requestError);
    if (!requestError.empty()) {
        std::fprintf(stderr, "kelvrapro: %s\n", requestError.c_str());
        return 2;
    }
    if (options.headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    graphics::prepareRuntimeDirectory();
    QApplication app(argc, argv);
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

    // The application: launched with its delegate, which makes the window.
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
    if (!Application::shared().isLaunched()) Application::shared().launch();

    for (const auto& request : requests) deliverToApplication(request);

    if (options.exitAfterFirstFrame) {
        // Lay out and draw the window once, then end (start-up benchmarks).
        const double t0 = Clock::current().monotonic();
        RunLoop::runPending();
        const double t1 = Clock::current().monotonic();
        QImage image(qRound(options.widthPoints * options.scale), qRound(options.heightPoints * options.scale),
                     QImage::Format_ARGB32_Premultiplied);
        {
            QPainter painter(&image);
            auto context = GraphicsContext::forNativePainter(&painter, Size(options.widthPoints, options.heightPoints),
                                                             options.scale);
            window->setNeedsDisplayAll();
            window->renderDirty(*context);
        }
        std::printf("kelvrapro: first frame drawn (pending %.0f ms, drawing %.0f ms)\n", (t1 - t0) * 1000,
                    (Clock::current().monotonic() - t1) * 1000);
        std::fflush(stdout);
        std::_Exit(0);  // no orderly shutdown: only the start is measured
    }

    if (options.headless) {
        // Let what was started settle (main queue, network, transitions, animations; the deferred
        // start-up work comes 0.5 s after launch), then draw the window once.
        waitUntilIdle(1.0, 20.0);
        const QString path = screenshotPathFor(options);
        auto written = writeViewPNG(*window, path.toStdString(), Size(options.widthPoints, options.heightPoints),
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

    // The single-instance channel: later invocations hand their requests to this instance.
    std::unique_ptr<InstanceServer> channel;
    if (options.singleInstance && !options.catalogue) {
        auto listening = InstanceServer::listen(defaultInstanceSocketPath(), [](const InstanceMessage& message) {
            MainQueue::shared().async([message] { deliverToApplication(message); });
        });
        if (listening) {
            channel = std::move(*listening);
        } else {
            std::fprintf(stderr, "kelvrapro: single-instance channel: %s\n", listening.error().description.c_str());
        }
    }

    HostCanvas canvas(window, options.widthPoints, options.heightPoints, options.scale);
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            Application::shared().activate();
        } else {
            Application::shared().resignActive();
        }
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { Application::shared().terminate(); });
    canvas.show();
    return QApplication::exec();
}

}  // namespace kelvra::host

#include "host/desktop_host.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdio>

#include "platform/foundation/build_info.h"
#include "platform/foundation/dispatch.h"
#include "platform/graphics/engine.h"

namespace kelvra::host {
namespace {

// The canvas on which the root view is drawn, sized in points.
class HostCanvas final : public QWidget {
public:
    HostCanvas(int widthPoints, int heightPoints) {
        setFixedSize(widthPoints, heightPoints);
        setWindowTitle(QStringLiteral("KelvraPRO"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void renderTo(QPainter& painter) const {
        painter.fillRect(QRect(QPoint(0, 0), size()), Qt::white);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        renderTo(painter);
    }
};

bool writeFrame(const HostCanvas& canvas, double scale, const QString& path) {
    QImage image(qRound(canvas.width() * scale), qRound(canvas.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        canvas.renderTo(painter);
    }
    const QFileInfo info(path);
    if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath())) return false;
    return image.save(path, "PNG");
}

}  // namespace

int runDesktopHost(const HostOptions& options, int& argc, char** argv) {
    if (options.headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    graphics::prepareRuntimeDirectory();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KelvraPRO"));
    QApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));
    graphics::setScreenScale(options.scale);
    graphics::ensureInitialized();

    // The main queue is drained from Qt's event loop: a post from any thread queues one drain.
    QObject pump;
    MainQueue::shared().setWakeHandler([&pump] {
        QMetaObject::invokeMethod(&pump, [] { MainQueue::shared().drain(); }, Qt::QueuedConnection);
    });
    struct UnsetPump {
        ~UnsetPump() { MainQueue::shared().setWakeHandler({}); }
    } unsetPump;
    MainQueue::shared().drain();

    HostCanvas canvas(options.widthPoints, options.heightPoints);

    if (options.headless) {
        const QString path = options.screenshotPath
                                 ? QString::fromStdString(*options.screenshotPath)
                                 : QDir(QString::fromStdString(options.screensDir)).filePath("main.png");
        if (!writeFrame(canvas, options.scale, path)) {
            std::fprintf(stderr, "kelvrapro: could not write %s\n", path.toUtf8().constData());
            return 1;
        }
        std::printf("kelvrapro: wrote %s\n", path.toUtf8().constData());
        return 0;
    }

    canvas.show();
    return QApplication::exec();
}

}  // namespace kelvra::host

#include "host/web/web_engine_host.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QQuickWindow>
#include <QRegion>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "host/web_engine_loader.h"
#include "platform/foundation/clock.h"
#include "platform/ui/web_view.h"

namespace kelvra::host {

namespace {

class QtWebEngine;

// The schemes a page may load in the view. Every other one (mail, the application's own, store
// links) is the navigation delegate's to handle and never reaches the system's URL handlers.
bool loadsInView(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("about") || scheme == QLatin1String("blob");
}

WebNavigationType navigationTypeFor(QWebEnginePage::NavigationType type) {
    switch (type) {
        case QWebEnginePage::NavigationTypeLinkClicked: return WebNavigationType::LinkActivated;
        case QWebEnginePage::NavigationTypeFormSubmitted: return WebNavigationType::FormSubmitted;
        case QWebEnginePage::NavigationTypeBackForward: return WebNavigationType::BackForward;
        case QWebEnginePage::NavigationTypeReload: return WebNavigationType::Reload;
        default: return WebNavigationType::Other;
    }
}

// What a failed load says to the user, after the network error Chromium reports.
std::string loadFailureText(int code, const QString& errorString) {
    switch (code) {
        case -100:  // connection closed
        case -101:  // connection reset
        case -21:   // network changed
            return "The network connection was lost.";
        case -102:  // connection refused
        case -104:  // connection failed
        case -109:  // address unreachable
            return "Could not connect to the server.";
        case -105:  // name not resolved
        case -137:  // name resolution failed
            return "A server with the specified hostname could not be found.";
        case -7:    // timed out
        case -118:  // connection timed out
            return "The request timed out.";
        case -106: return "The Internet connection appears to be offline.";
        default: break;
    }
    if (code <= -200 && code > -300) {
        return "An SSL error has occurred and a secure connection to the server cannot be made.";
    }
    return "The page could not be loaded (" + errorString.toStdString() + ").";
}

// The page of one web view: navigations go to the engine's policy.
class EnginePage final : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, QObject* parent, QtWebEngine* engine)
        : QWebEnginePage(profile, parent), engine_(engine) {}
    void forgetEngine() { engine_ = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    QtWebEngine* engine_;
};

// Stands in for the window a link asks for: it takes the link's address and loads nothing; the
// engine that opened it asks its view's delegate about the link as one without a target frame.
class NewWindowPage final : public QWebEnginePage {
public:
    NewWindowPage(QWebEngineProfile* profile, QObject* parent, QPointer<QObject> source, QtWebEngine* engine)
        : QWebEnginePage(profile, parent), source_(std::move(source)), engine_(engine) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

private:
    QPointer<QObject> source_;  // the opening engine's guard: gone with the engine
    QtWebEngine* engine_;
    bool asked_ = false;
};

}  // namespace

// The host: the canvas, the factory and the live engines.
class WebEngineHost final : public NativeViewHost, public std::enable_shared_from_this<WebEngineHost> {
public:
    void prepare(bool offscreen) override;
    void attach(QWidget* canvas, double scale, bool onScreen) override;
    void detach() override;
    bool busy() const override;
    void follow() override;
    void paint(QPainter& painter) override;

    QWidget* canvas() const { return canvas_; }
    double scale() const { return scale_; }
    bool onScreen() const { return onScreen_; }
    // The pages' profile, off the record; it lives as long as the application (after every page).
    QWebEngineProfile* profile();
    void add(QtWebEngine* engine) { engines_.push_back(engine); }
    void remove(QtWebEngine* engine) { engines_.erase(std::remove(engines_.begin(), engines_.end(), engine), engines_.end()); }
    QWidget* widgetFor(const WebView& view) const;
    // An engine for `view` on the canvas; null before attach, or where no engine starts.
    std::unique_ptr<WebEngine> makeEngine(WebView& view);

private:
    bool available_ = false;
    QPointer<QWidget> canvas_;
    double scale_ = 1;
    bool onScreen_ = true;
    QPointer<QWebEngineProfile> profile_;
    std::vector<QtWebEngine*> engines_;
};

namespace {

std::weak_ptr<WebEngineHost>& currentHost() {
    static std::weak_ptr<WebEngineHost> host;
    return host;
}

class QtWebEngine final : public WebEngine {
public:
    QtWebEngine(WebEngineHost& host, WebView& view) : host_(host), view_(view), guard_(new QObject) {
        widget_ = new QWebEngineView(host.canvas());
        page_ = new EnginePage(host.profile(), widget_, this);
        widget_->setPage(page_);
        widget_->setAttribute(Qt::WA_DeleteOnClose, false);
        keepPictureZoom();
        QObject::connect(page_, &QWebEnginePage::loadingChanged, guard_.get(),
                         [this](const QWebEngineLoadingInfo& info) { loadingChanged(info); });
        QObject::connect(page_, &QWebEnginePage::loadProgress, guard_.get(), [this](int percent) {
            // The finish reports the whole.
            if (loading_ && percent < 100) view_.engineProgressChanged(percent / 100.0);
        });
        QObject::connect(page_, &QWebEnginePage::urlChanged, guard_.get(), [this](const QUrl& url) {
            if (!loadsInView(url.scheme())) return;
            keepPictureZoom();
            committed_ = true;
            pageURL_ = url.toString(QUrl::FullyEncoded).toStdString();
            view_.engineDidCommit(pageURL_);
        });
        QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, guard_.get(),
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                             if (status == QWebEnginePage::NormalTerminationStatus) return;
                             loading_ = false;
                             view_.engineDidFail(Error::make(WebView::kErrorDomain, 2, "The page stopped unexpectedly."),
                                                 !committed_);
                         });
        widget_->hide();
        host_.add(this);
    }

    ~QtWebEngine() override {
        host_.remove(this);
        guard_.reset();  // no more reports to the view
        if (page_) static_cast<EnginePage*>(page_.data())->forgetEngine();
        // Later: this may run inside one of the page's own calls (a link that closes the screen).
        if (widget_) {
            widget_->hide();
            widget_->deleteLater();
        }
    }

    void load(const WebRequest& request) override {
        if (!page_) return;
        QWebEngineHttpRequest http(QUrl(QString::fromStdString(request.url)));
        for (const auto& [name, value] : request.headers) {
            http.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
        }
        page_->load(http);
    }

    void stopLoading() override {
        if (page_) page_->triggerAction(QWebEnginePage::Stop);
        loading_ = false;
    }

    void setGeometry(const Rect& windowFrame, bool visible) override { place(windowFrame, visible); }

    // Follows the view: its frame in the window, and shown only while the view and every view
    // above it are shown and not transparent.
    void follow() {
        bool visible = view_.window() != nullptr;
        for (const View* v = &view_; v && visible; v = v->superview()) {
            if (v->isHidden() || v->alpha() < 0.01) visible = false;
        }
        place(view_.convertRectToView(view_.bounds(), nullptr), visible);
    }

    bool busy() {
        if (loading_) return true;
        if (!finished_ || painted_ || !widget_ || !widget_->isVisible()) return false;
        // Drawn once the page shows more than one colour, or a while after it finished (a blank page).
        const double now = Clock::current().monotonic();
        if (now - finishedAt_ > 2.0) {
            painted_ = true;
            return false;
        }
        if (now - lastLook_ < 0.05) return true;
        lastLook_ = now;
        painted_ = showsContent(widget_->grab().toImage());
        return !painted_;
    }

    void paint(QPainter& painter) {
        if (!widget_ || !widget_->isVisible()) return;
        const QImage image = widget_->grab().toImage();
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipPath(outline(QRectF(0, 0, frame_.size.width, frame_.size.height))
                                .translated(frame_.origin.x, frame_.origin.y));
        painter.drawImage(QRectF(frame_.origin.x, frame_.origin.y, frame_.size.width, frame_.size.height), image);
        painter.restore();
    }

    const WebView& view() const { return view_; }
    QWidget* widget() const { return widget_; }
    QObject* guard() const { return guard_.get(); }

    // Drops the widget now (the canvas goes).
    void dropWidget() {
        if (page_) static_cast<EnginePage*>(page_.data())->forgetEngine();
        delete widget_.data();
    }

    // Asks the view's delegate about a navigation. True: the page may load it. `this` may be gone
    // when it returns (the delegate can close the screen).
    bool decide(const QUrl& url, QWebEnginePage::NavigationType type, bool hasTargetFrame) {
        WebNavigationAction action;
        action.request.url = url.toString(QUrl::FullyEncoded).toStdString();
        action.navigationType = navigationTypeFor(type);
        action.hasTargetFrame = hasTargetFrame;
        action.sourceURL = pageURL_;
        const bool inView = loadsInView(url.scheme()) && hasTargetFrame;
        struct Decision {
            bool returned = false;
            std::optional<WebNavigationPolicy> policy;
        };
        auto decision = std::make_shared<Decision>();
        QPointer<QWebEnginePage> page = page_;
        view_.engineDecidePolicy(action, [decision, page, url, inView](WebNavigationPolicy policy) {
            if (!decision->returned) {
                decision->policy = policy;
            } else if (policy == WebNavigationPolicy::Allow && inView && page) {
                page->load(url);  // decided after the page asked: load it now
            }
        });
        decision->returned = true;
        return inView && decision->policy == WebNavigationPolicy::Allow;
    }

private:
    static bool showsContent(const QImage& image) {
        if (image.isNull()) return false;
        const QRgb first = image.pixel(0, 0);
        for (int y = 0; y < image.height(); y += 3) {
            for (int x = 0; x < image.width(); x += 3) {
                if (image.pixel(x, y) != first) return true;
            }
        }
        return false;
    }

    QPainterPath outline(const QRectF& rect) const {
        QPainterPath path;
        const double radius = std::max(0.0, view_.layer().cornerRadius());
        path.addRoundedRect(rect, radius, radius);
        return path;
    }

    void place(const Rect& frame, bool visible) {
        if (!widget_) return;
        frame_ = frame;
        const double k = host_.onScreen() ? 1 : host_.scale();
        const QRect r(qRound(frame.origin.x * k), qRound(frame.origin.y * k), qRound(frame.size.width * k),
                      qRound(frame.size.height * k));
        if (widget_->geometry() != r) {
            widget_->setGeometry(r);
            const double radius = view_.layer().cornerRadius() * k;
            if (radius > 0) {
                QPainterPath path;
                path.addRoundedRect(QRectF(0, 0, r.width(), r.height()), radius, radius);
                widget_->setMask(QRegion(path.toFillPolygon().toPolygon()));
            } else {
                widget_->clearMask();
            }
        }
        // Until its first page has loaded the engine would show a blank white area: the view's
        // own loading state shows through instead.
        const bool show = visible && revealed_ && r.width() > 0 && r.height() > 0;
        if (widget_->isVisible() != show) widget_->setVisible(show);
    }

    void loadingChanged(const QWebEngineLoadingInfo& info) {
        if (!loadsInView(info.url().scheme())) return;  // a link handed to the delegate, not loaded here
        switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                keepPictureZoom();
                loading_ = true;
                committed_ = finished_ = painted_ = false;
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                finish();
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                // A page with an HTTP error status is still a page.
                if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && !info.isErrorPage()) {
                    finish();
                } else if (info.errorCode() == -3) {
                    loading_ = false;  // aborted: replaced by another navigation
                } else {
                    loading_ = false;
                    view_.engineDidFail(Error::make(WebView::kErrorDomain, info.errorCode(),
                                                    loadFailureText(info.errorCode(), info.errorString())),
                                        !committed_);
                }
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                loading_ = false;
                break;
        }
    }

    // For a picture the page is drawn at the picture's scale (the engine keeps zoom per site, so
    // each new page is told again).
    void keepPictureZoom() {
        if (page_ && !host_.onScreen() && page_->zoomFactor() != host_.scale()) page_->setZoomFactor(host_.scale());
    }

    void finish() {
        keepPictureZoom();
        loading_ = false;
        finished_ = true;
        painted_ = false;
        finishedAt_ = Clock::current().monotonic();
        if (!revealed_) {
            revealed_ = true;
            follow();
        }
        view_.engineDidFinish();
    }

    WebEngineHost& host_;
    WebView& view_;
    std::unique_ptr<QObject> guard_;  // receives the page's signals; gone first
    QPointer<QWebEngineView> widget_;
    QPointer<QWebEnginePage> page_;
    Rect frame_;
    std::string pageURL_;
    bool loading_ = false;
    bool committed_ = false;
    bool finished_ = false;
    bool painted_ = false;
    bool revealed_ = false;  // a page has loaded: the engine's area shows
    double finishedAt_ = 0;
    double lastLook_ = 0;
};

bool EnginePage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool) {
    return engine_ && engine_->decide(url, type, true);
}

QWebEnginePage* EnginePage::createWindow(WebWindowType) {
    if (!engine_) return nullptr;
    return new NewWindowPage(profile(), this, engine_->guard(), engine_);
}

bool NewWindowPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool) {
    if (!asked_) {
        asked_ = true;
        if (source_) engine_->decide(url, type, false);
        deleteLater();
    }
    return false;
}

}  // namespace

void WebEngineHost::prepare(bool offscreen) {
    available_ = prepareWebEngineStart(offscreen);
    // The engine draws into a software scene (set before its first page).
    if (available_) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void WebEngineHost::attach(QWidget* canvas, double scale, bool onScreen) {
    canvas_ = canvas;
    scale_ = scale;
    onScreen_ = onScreen;
    std::weak_ptr<WebEngineHost> weak = shared_from_this();
    currentHost() = weak;
    // No factory where no engine starts: pages know at once that they offer the browser.
    if (!available_) return;
    WebView::setEngineFactory([weak](WebView& view) -> std::unique_ptr<WebEngine> {
        auto host = weak.lock();
        return host ? host->makeEngine(view) : nullptr;
    });
}

std::unique_ptr<WebEngine> WebEngineHost::makeEngine(WebView& view) {
    if (!available_ || !canvas_) return nullptr;
    return std::make_unique<QtWebEngine>(*this, view);
}

void WebEngineHost::detach() {
    WebView::setEngineFactory(nullptr);
    for (auto* engine : engines_) engine->dropWidget();
    canvas_ = nullptr;
}

QWebEngineProfile* WebEngineHost::profile() {
    // Off the record: nothing of the pages (cookies, cache) is kept on disk.
    if (!profile_) {
        profile_ = new QWebEngineProfile(QCoreApplication::instance());
        profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        profile_->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    }
    return profile_;
}

bool WebEngineHost::busy() const {
    return std::any_of(engines_.begin(), engines_.end(), [](QtWebEngine* engine) { return engine->busy(); });
}

void WebEngineHost::follow() {
    for (auto* engine : engines_) engine->follow();
}

void WebEngineHost::paint(QPainter& painter) {
    for (auto* engine : engines_) engine->paint(painter);
}

QWidget* WebEngineHost::widgetFor(const WebView& view) const {
    for (auto* engine : engines_) {
        if (&engine->view() == &view) return engine->widget();
    }
    return nullptr;
}

std::shared_ptr<NativeViewHost> makeWebEngineHost() { return std::make_shared<WebEngineHost>(); }

std::unique_ptr<WebEngine> makeWebEngine(NativeViewHost& host, WebView& view) {
    return static_cast<WebEngineHost&>(host).makeEngine(view);
}

QWidget* webEngineWidget(const WebView& view) {
    auto host = currentHost().lock();
    return host ? host->widgetFor(view) : nullptr;
}

}  // namespace kelvra::host

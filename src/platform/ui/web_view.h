#pragma once
// The in-app web page view. The page itself is drawn by a web engine that the host provides (the
// desktop host places its engine's widget over the canvas at this view's frame); this view keeps
// what the application sees of it: the request, the estimated progress, and the navigation
// delegate that decides each navigation and hears of failures.
//
// Without an engine (headless, or an engine that cannot start) `loadRequest` fails at once with
// `kEngineUnavailableCode`, and the screen that shows the view offers the system browser instead.
//
// Main thread only; the engine reports on the main thread. The delegate is held weakly.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/error.h"
#include "platform/ui/view.h"

namespace kelvra {

class WebView;

// The parts of a URL that navigation policy needs. Scheme and host are lower-cased; the host
// loses user information and port. A text without "scheme:" has an empty scheme.
struct WebURL {
    static std::string scheme(const std::string& url);
    static std::string host(const std::string& url);
};

struct WebRequest {
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    // Seconds before a load that has not finished gives up.
    double timeoutInterval = 60;
};

enum class WebNavigationType { LinkActivated = 0, FormSubmitted = 1, BackForward = 2, Reload = 3, FormResubmitted = 4, Other = -1 };

struct WebNavigationAction {
    WebRequest request;
    WebNavigationType navigationType = WebNavigationType::Other;
    // False for a link that opens a new window (no target frame).
    bool hasTargetFrame = true;
    // The address of the page the navigation starts from (empty for the first load).
    std::string sourceURL;
};

enum class WebNavigationPolicy { Cancel = 0, Allow = 1 };

class WebNavigationDelegate {
public:
    virtual ~WebNavigationDelegate() = default;
    virtual void decidePolicyForNavigationAction(WebView& /*webView*/, const WebNavigationAction& /*action*/,
                                                 std::function<void(WebNavigationPolicy)> decisionHandler) {
        decisionHandler(WebNavigationPolicy::Allow);
    }
    virtual void didFailProvisionalNavigation(WebView& /*webView*/, const Error& /*error*/) {}
    virtual void didFailNavigation(WebView& /*webView*/, const Error& /*error*/) {}
    virtual void didFinishNavigation(WebView& /*webView*/) {}
    // The estimated progress changed (0 … 1).
    virtual void estimatedProgressDidChange(WebView& /*webView*/, double /*progress*/) {}
};

// What a web engine does for one web view. The engine calls back through the view's
// `engine...` methods.
class WebEngine {
public:
    virtual ~WebEngine() = default;
    virtual void load(const WebRequest& request) = 0;
    virtual void stopLoading() = 0;
    // The view's frame in window points changed, or the view was shown or hidden.
    virtual void setGeometry(const Rect& /*windowFrame*/, bool /*visible*/) {}
};

class WebView : public View {
public:
    static constexpr const char* kErrorDomain = "KelvraWebViewErrorDomain";
    static constexpr long kEngineUnavailableCode = 1;

    // Makes an engine for a view; returns null when no engine can start.
    using EngineFactory = std::function<std::unique_ptr<WebEngine>(WebView& view)>;
    // Set by the host at start (tests install doubles); none means no engine.
    static void setEngineFactory(EngineFactory factory);
    static bool hasEngineFactory();

    WebView();
    ~WebView() override;

    std::shared_ptr<WebNavigationDelegate> navigationDelegate() const { return delegate_.lock(); }
    void setNavigationDelegate(std::weak_ptr<WebNavigationDelegate> delegate) { delegate_ = std::move(delegate); }

    void loadRequest(const WebRequest& request);
    void stopLoading();
    const WebRequest& request() const { return request_; }
    // The address of the page on display (after redirects and allowed navigations).
    const std::string& url() const { return url_; }
    double estimatedProgress() const { return progress_; }
    bool isLoading() const { return loading_; }
    bool hasEngine() const { return engine_ != nullptr; }
    // The scroll view's look (the engine draws the page's own scrolling).
    View& scrollView() { return *scrollView_; }

    // --- For engines (main thread).
    // Asks the delegate; `decided` gets the answer (Allow without a delegate).
    void engineDecidePolicy(const WebNavigationAction& action, std::function<void(WebNavigationPolicy)> decided);
    void engineDidCommit(const std::string& url);
    void engineProgressChanged(double progress);
    void engineDidFinish();
    void engineDidFail(const Error& error, bool provisional);

    void layoutSubviews() override;
    void didMoveToWindow() override;
    std::string debugName() const override { return "WebView"; }

private:
    std::weak_ptr<WebNavigationDelegate> delegate_;
    std::unique_ptr<WebEngine> engine_;
    std::shared_ptr<View> scrollView_;
    WebRequest request_;
    std::string url_;
    double progress_ = 0;
    bool loading_ = false;
};

}  // namespace kelvra

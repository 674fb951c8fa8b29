/*
 * Connects a web page view to an engine made by a process-wide factory, and splits URLs for
 * navigation policy. The first load makes the engine and the view keeps it; requests, stops and
 * geometry go down to it, while its policy questions, commits, progress and outcomes come back
 * through the engine methods, which update the view's state before telling the weakly held
 * delegate. The factory must be installed before a load can succeed.
 */
#include "platform/ui/web_view.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/foundation/text.h"

namespace kelvra {

namespace {

std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}

// Callers hold factoryMutex while they use the returned reference, since the slot itself has no
// guard.
WebView::EngineFactory& factorySlot() {
    static WebView::EngineFactory factory;
    return factory;
}

}  // namespace

std::string WebURL::scheme(const std::string& url) {
    const auto colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    for (std::size_t i = 0; i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        // Digits and + - . count only after the first character, so "1a:x" has no scheme, and a
        // slash before the colon, as in "/a:b", rules one out too.
        const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
    }
    return text::lowercase(url.substr(0, colon));
}

std::string WebURL::host(const std::string& url) {
    const std::string s = scheme(url);
    if (s.empty()) return {};
    std::size_t start = s.size() + 1;
    if (url.compare(start, 2, "//") != 0) return {};
    start += 2;
    std::size_t end = url.find_first_of("/?#", start);
    if (end == std::string::npos) end = url.size();
    std::string authority = url.substr(start, end - start);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    // A bracketed IPv6 address has colons of its own, so it is cut at the bracket: "[::1]:80"
    // gives "[::1]".
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        return text::lowercase(close == std::string::npos ? authority : authority.substr(0, close + 1));
    }
    if (const auto colon = authority.find(':'); colon != std::string::npos) authority = authority.substr(0, colon);
    return text::lowercase(authority);
}

void WebView::setEngineFactory(EngineFactory factory) {
    std::lock_guard lock(factoryMutex());
    factorySlot() = std::move(factory);
}

bool WebView::hasEngineFactory() {
    std::lock_guard lock(factoryMutex());
    return static_cast<bool>(factorySlot());
}

WebView::WebView() : scrollView_(View::create()) {
    scrollView_->setUserInteractionEnabled(false);
    addSubview(scrollView_);
}

WebView::~WebView() = default;

void WebView::loadRequest(const WebRequest& request) {
    request_ = request;
    if (!engine_) {
        EngineFactory factory;
        {
            // Copies the factory and releases the lock before calling it; the mutex is not
            // recursive, so a factory that used the functions above would otherwise deadlock.
            std::lock_guard lock(factoryMutex());
            factory = factorySlot();
        }
        if (factory) engine_ = factory(*this);
    }
    if (!engine_) {
        // No engine is stored here, so the next load asks the factory again.
        engineDidFail(Error::make(kErrorDomain, kEngineUnavailableCode, "The page can't be shown inside the app."), true);
        return;
    }
    // Set before the engine starts, so that an engine finishing or failing inside load has the
    // last word on the loading state.
    loading_ = true;
    engineProgressChanged(0.1);
    engine_->load(request);
}

void WebView::stopLoading() {
    if (engine_) engine_->stopLoading();
    loading_ = false;
}

void WebView::engineDecidePolicy(const WebNavigationAction& action, std::function<void(WebNavigationPolicy)> decided) {
    if (auto delegate = navigationDelegate()) {
        delegate->decidePolicyForNavigationAction(*this, action, std::move(decided));
    } else {
        decided(WebNavigationPolicy::Allow);
    }
}

void WebView::engineDidCommit(const std::string& url) { url_ = url; }

void WebView::engineProgressChanged(double progress) {
    progress_ = std::clamp(progress, 0.0, 1.0);
    if (auto delegate = navigationDelegate()) delegate->estimatedProgressDidChange(*this, progress_);
}

void WebView::engineDidFinish() {
    loading_ = false;
    engineProgressChanged(1.0);
    if (auto delegate = navigationDelegate()) delegate->didFinishNavigation(*this);
}

void WebView::engineDidFail(const Error& error, bool provisional) {
    loading_ = false;
    auto delegate = navigationDelegate();
    if (!delegate) return;
    if (provisional) {
        delegate->didFailProvisionalNavigation(*this, error);
    } else {
        delegate->didFailNavigation(*this, error);
    }
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    scrollView_->setFrame(bounds());
    if (engine_) engine_->setGeometry(convertRectToView(bounds(), nullptr), window() != nullptr && !isHidden());
}

void WebView::didMoveToWindow() {
    View::didMoveToWindow();
    // Entering or leaving a window changes visibility even when the bounds stay the same.
    if (engine_) engine_->setGeometry(convertRectToView(bounds(), nullptr), window() != nullptr && !isHidden());
}

}  // namespace kelvra

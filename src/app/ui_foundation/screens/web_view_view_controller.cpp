/*
 * Shows a web page inside the application, with a progress bar, an error text and rules for links
 * that leave the page. Loading the view builds the subviews and then starts the request; from
 * there the web view drives the screen through its delegate calls for policy, progress and
 * failure. Each navigation is first classified by a function that depends on its arguments alone,
 * and the delegate method then carries out the decision and answers the web view. Links with the
 * application's own scheme are followed only from pages on a list of known hosts, built from the
 * services configuration and the backend in use.
 */
#include "app/ui_foundation/screens/web_view_view_controller.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "app/core/klv_run_on_main_thread.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_services_config.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

// The switch has no default, so a compiler can warn when a new decision lacks a name; a value
// outside the enumerators prints "?".
std::ostream& operator<<(std::ostream& os, WebLinkDecision decision) {
    switch (decision) {
        case WebLinkDecision::Allow: return os << "Allow";
        case WebLinkDecision::OpenNewScreen: return os << "OpenNewScreen";
        case WebLinkDecision::ComposeMail: return os << "ComposeMail";
        case WebLinkDecision::IgnoreMail: return os << "IgnoreMail";
        case WebLinkDecision::OpenStore: return os << "OpenStore";
        case WebLinkDecision::OpenAppLink: return os << "OpenAppLink";
        case WebLinkDecision::RefuseAppLink: return os << "RefuseAppLink";
    }
    return os << "?";
}

namespace {

// Nearly transparent white, shared by the web view's scroll area and the plain view that replaces
// it after an error, so the page area keeps its look.
const Color kPageAreaColor(1, 1, 1, 0.07);

bool isWebScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// The application's own links are opened by the application; everything else by the opener.
bool systemCanOpen(const std::string& url) {
    return WebURL::scheme(url) == WebViewViewController::kAppScheme || Application::canOpenURL(url);
}

std::string mailAddress(const std::string& url) {
    // The absolute URL less "mailto:" (the scheme compares without case).
    return url.size() > 7 ? url.substr(7) : std::string();
}

}  // namespace

WebViewViewController::WebViewViewController(const std::string& url, const std::string& title)
    : WebViewViewController(WebRequest{url, {}}, title) {}

// The title is stored in upper case, so titles passed in, including the host name used for a
// pushed screen, appear that way.
WebViewViewController::WebViewViewController(const WebRequest& request, const std::string& title)
    : urlRequest_(request), titleStr_(text::uppercase(title)) {}

WebViewViewController::~WebViewViewController() {
    // The delegate is detached only if viewDidLoad ran to its end; before that there may be no web
    // view at all.
    if (subscribed_ && webView_) webView_->setNavigationDelegate({});
}

bool WebViewViewController::isRussianLocale(const std::string& localeIdentifier) {
    // Compares the start of the identifier without case: "ru_RU" and "RU" match, while "en_RU"
    // does not, since the language counts and not the region.
    return text::lowercase(localeIdentifier).rfind("ru", 0) == 0;
}

bool WebViewViewController::p_isRU() { return isRussianLocale(Locale::current().identifier()); }

// Item 26 in Russian gives the base address followed by "/CustomMenuItems/26/ru"; for any other
// language the ending is "/en".
std::string WebViewViewController::makerPageURL(int item, bool russian) {
    return KLVMakerSiteBaseURLString() + "/CustomMenuItems/" + std::to_string(item) +
           (russian ? "/ru" : "/en");
}

std::shared_ptr<WebViewViewController> WebViewViewController::privacyPolicyViewController() {
    return std::make_shared<WebViewViewController>(makerPageURL(26, p_isRU()), localizedString("label_privacy_policy"));
}

std::shared_ptr<WebViewViewController> WebViewViewController::termsOfUseViewController() {
    return std::make_shared<WebViewViewController>(makerPageURL(34, p_isRU()), localizedString("label_terms_of_use"));
}

// The list is built anew on every call, so it follows the current configuration. It is matched
// against whole host names: a subdomain of a listed host does not match unless it is listed too.
std::vector<std::string> WebViewViewController::trustedHosts() {
    std::vector<std::string> hosts;
    for (const char* name : {"makerSiteHost", "backendMainHost", "backendMapHost", "backendDev1Host", "backendDev2Host",
                             "backendDev3Host", "backendDev4Host", "backendDwhParserHost", "backendApi1Host",
                             "offersHost", "kvsHost"}) {
        std::string host = text::lowercase(KLVServicesConfig::value(name));
        // A service with no configured host is left out, so no empty entry gets into the list.
        if (!host.empty()) hosts.push_back(std::move(host));
    }
    // The backend in use (KELVRA_BACKEND_URL points every service at one address).
    if (auto config = KLVAPIInstanceConfig::defaultConfig()) {
        std::string host = WebURL::host(config->kelvraBaseURL());
        if (!host.empty()) hosts.push_back(std::move(host));
    }
    return hosts;
}

// The order of the tests matters: an address nobody can open is settled first, then links that
// want a new window, then the special schemes. The method touches no state of the screen, so
// callers supply whether the address can be opened and which hosts count as known.
WebLinkDecision WebViewViewController::decisionForNavigation(const WebNavigationAction& action, const std::string& pageURL,
                                                             bool canOpen, const std::vector<std::string>& trusted) {
    const std::string& url = action.request.url;
    if (url.empty()) return WebLinkDecision::Allow;
    // An address that cannot be opened outside is left to the web view, even with a mail or store
    // scheme, so the branches below can rely on an opener being there.
    if (!canOpen) return WebLinkDecision::Allow;
    const std::string scheme = WebURL::scheme(url);
    // A link without a target frame asks for a new window. For a web address it becomes a new
    // screen, while the same link with a target frame falls through to Allow and loads in place.
    if (action.navigationType == WebNavigationType::LinkActivated && !action.hasTargetFrame && isWebScheme(scheme)) {
        return WebLinkDecision::OpenNewScreen;
    }
    if (scheme == "mailto") return mailAddress(url).empty() ? WebLinkDecision::IgnoreMail : WebLinkDecision::ComposeMail;
    if (scheme == "itms-apps") return WebLinkDecision::OpenStore;
    if (scheme == kAppScheme) {
        const std::string pageHost = WebURL::host(pageURL);
        // The page holding the link decides, not the link: it must be an http or https page with a
        // host on the list. A page with another scheme or without a host is refused.
        const bool ours = isWebScheme(WebURL::scheme(pageURL)) && !pageHost.empty() &&
                          std::find(trusted.begin(), trusted.end(), pageHost) != trusted.end();
        return ours ? WebLinkDecision::OpenAppLink : WebLinkDecision::RefuseAppLink;
    }
    return WebLinkDecision::Allow;
}

void WebViewViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    setTitle(titleStr_);
    auto root = view();
    const double radius = KLVAppTheme::defaultTheme()->contentCornerRadius() / 2;

    // Added first because p_setupWebView inserts the web view directly above it, which also puts
    // the web view below the error label.
    bgWebView_ = View::create();
    bgWebView_->setBackgroundColor(kPageAreaColor);
    bgWebView_->layer().setCornerRadius(radius);
    root->addSubview(bgWebView_);

    errorLabel_ = View::create<Label>();
    // The theme's tint: white on the dark theme, dark on the light one, where white would not show.
    const auto tint = KLVAppTheme::colorTheme()->mainTintColor;
    errorLabel_->setTextColor(tint ? *tint : Color::whiteColor());
    errorLabel_->setTextAlignment(TextAlignment::Center);
    errorLabel_->setHidden(true);
    if (auto font = ztmFontOfSize(25)) errorLabel_->setFont(*font);
    errorLabel_->setNumberOfLines(0);
    root->addSubview(errorLabel_);

    p_setupWebView();
    // Hidden while the page shows, because two layers of 7% white would add up to about 13.5%.
    // p_showError brings it back as the web view fades.
    bgWebView_->setHidden(true);

    progressView_ = View::create<ProgressView>();
    progressView_->setProgressTintColor(*KLVAppTheme::colorTheme()->mainAccentColor);
    progressView_->setTrackTintColor(Color::clearColor());
    // A small start value makes the bar visible before the web view reports any progress.
    progressView_->setProgress(0.05f);
    root->addSubview(progressView_);

    // Shown only when the page cannot be shown here (no web engine).
    browserButton_ = View::create<Button>();
    browserButton_->setTitle(std::string(kOpenInBrowserTitle), ControlState::Normal);
    browserButton_->setTitleColor(*KLVAppTheme::colorTheme()->mainAccentColor, ControlState::Normal);
    browserButton_->setHidden(true);
    // The button belongs to this controller, so its action holds the controller weakly to avoid a
    // cycle.
    std::weak_ptr<WebViewViewController> weak = std::static_pointer_cast<WebViewViewController>(shared_from_this());
    browserButton_->addAction([weak](Control&, unsigned) {
        auto self = weak.lock();
        if (!self) return;
        // Opens the address this screen was created with, not a page reached later through links.
        const std::string& url = self->urlRequest_.url;
        if (isWebScheme(WebURL::scheme(url))) Application::shared().openExternalURL(url);
    }, ControlEvent::TouchUpInside);
    root->addSubview(browserButton_);

    // Comes last because the load can report progress or failure, and those handlers use the
    // label, bar and button created above.
    p_startLoading();
    subscribed_ = true;
}

void WebViewViewController::p_setupWebView() {
    const double radius = KLVAppTheme::defaultTheme()->contentCornerRadius() / 2;
    webView_ = View::create<WebView>();
    webView_->setNavigationDelegate(std::static_pointer_cast<WebViewViewController>(shared_from_this()));
    webView_->setBackgroundColor(Color::clearColor());
    webView_->scrollView().setBackgroundColor(kPageAreaColor);
    webView_->layer().setCornerRadius(radius);
    webView_->scrollView().layer().setCornerRadius(radius);
    // Placed relative to the background view instead of on top, so the error label added earlier
    // stays in front of the web view.
    view()->insertSubviewAbove(webView_, bgWebView_.get());
}

void WebViewViewController::p_startLoading() { webView_->loadRequest(urlRequest_); }

void WebViewViewController::viewWillLayoutSubviews() {
    KLVBaseViewController::viewWillLayoutSubviews();
    auto root = view();
    double top = 0;
    if (auto* navigation = navigationController()) {
        const Rect barFrame = navigation->navigationBar().frame();
        // The page begins at the lower edge of the navigation bar: a bar at 20 that is 44 high
        // gives 64. Without a navigation controller it begins at the top of the view.
        top = barFrame.origin.y + barFrame.size.height;
    }
    // The safe area is added to the fixed margin, so the page ends above any system area at the
    // bottom.
    const double bottomMargin = kBottomMargin + root->safeAreaInsets().bottom;
    const Rect b = root->bounds();
    const Rect page(b.origin.x, b.origin.y + top, b.size.width, b.size.height - top - bottomMargin);
    webView_->setFrame(page);
    bgWebView_->setFrame(page);
    errorLabel_->setFrame(Rect(page.origin.x + kErrorInset, page.origin.y + kErrorInset,
                               page.size.width - 2 * kErrorInset, page.size.height - 2 * kErrorInset));
    progressView_->setFrame(Rect(0, page.origin.y, page.size.width, 2));
    // Below the error text, which the label centres vertically.
    const Rect label = errorLabel_->frame();
    // Measured with the label's current text, which is why p_showError asks for a layout pass
    // after changing it. Centred text ends at half the sum of label and text heights: a label at
    // 100 that is 500 high with 60 of text puts the button at 100 + 280 + 12 = 392.
    const double textHeight = errorLabel_->sizeThatFits(Size(label.size.width, label.size.height)).height;
    browserButton_->setFrame(Rect(label.origin.x, label.origin.y + (label.size.height + textHeight) / 2 + 12, label.size.width, 44));
}

// Every case answers decisionHandler exactly once. A new case must do the same, since the web view
// waits for the answer.
void WebViewViewController::decidePolicyForNavigationAction(WebView& webView, const WebNavigationAction& action,
                                                            std::function<void(WebNavigationPolicy)> decisionHandler) {
    const std::string& url = action.request.url;
    // The page that holds the link is preferred; the web view's own address stands in when the
    // action names no source.
    const std::string pageURL = action.sourceURL.empty() ? webView.url() : action.sourceURL;
    const WebLinkDecision decision =
        decisionForNavigation(action, pageURL, !url.empty() && systemCanOpen(url), trustedHosts());
    switch (decision) {
        case WebLinkDecision::Allow:
            decisionHandler(WebNavigationPolicy::Allow);
            return;
        case WebLinkDecision::OpenNewScreen: {
            if (auto* navigation = navigationController()) {
                // The new screen takes the link's host as its title. Without a navigation
                // controller nothing is pushed.
                navigation->pushViewController(std::make_shared<WebViewViewController>(url, WebURL::host(url)), true);
            }
            decisionHandler(WebNavigationPolicy::Allow);
            return;
        }
        case WebLinkDecision::ComposeMail:
            // The router is created at the first mail link and kept as a member, because the
            // composer receives it only as a weak delegate and a local one would be gone when this
            // method returns. Its reference back to this screen is weak, so the two do not keep
            // each other alive.
            if (!emailRouter_) {
                emailRouter_ = std::make_shared<KLVEmailRouter>();
                emailRouter_->viewController = shared_from_this();
            }
            emailRouter_->presentEmailTo(mailAddress(url), std::nullopt, std::nullopt);
            decisionHandler(WebNavigationPolicy::Cancel);
            return;
        case WebLinkDecision::IgnoreMail:
            decisionHandler(WebNavigationPolicy::Cancel);
            return;
        case WebLinkDecision::OpenStore:
            if (Application::canOpenURL(url)) Application::shared().openExternalURL(url);
            decisionHandler(WebNavigationPolicy::Cancel);
            return;
        case WebLinkDecision::OpenAppLink: {
            decisionHandler(WebNavigationPolicy::Cancel);
            // The address is captured by value: the local name refers into the action, which need
            // not exist any more when the block runs.
            KLVRunOnMainThread([url] { Application::shared().openURL(url); });
            dismissViewControllerAnimated(true);
            return;
        }
        case WebLinkDecision::RefuseAppLink:
            // Only the page's host goes to the log, not the refused link.
            std::fprintf(stderr, "[WARN] web page: app link refused on a page of %s\n", WebURL::host(pageURL).c_str());
            decisionHandler(WebNavigationPolicy::Cancel);
            return;
    }
}

void WebViewViewController::didFailProvisionalNavigation(WebView&, const Error& error) { p_showError(error); }

void WebViewViewController::didFailNavigation(WebView&, const Error& error) { p_showError(error); }

// Swaps the page for the error text. The new views are first made visible at alpha 0, so the
// animation can fade them in while the web view fades out; the web view is hidden only when the
// animation has ended, as hiding it earlier would cut the fade short.
void WebViewViewController::p_showError(const Error& error) {
    // A failure may be reported when the views do not exist, and there is then nothing to show it
    // on.
    if (!isViewLoaded() || !errorLabel_) return;
    // Both domain and code must match, since a code has meaning only within its domain. An
    // ordinary load failure shows its description without the browser button.
    const bool noEngine = error.domain == WebView::kErrorDomain && error.code == WebView::kEngineUnavailableCode;
    errorLabel_->setText(noEngine ? error.description + "\n" + "Open the page in your browser instead." : error.description);
    view()->setNeedsLayout();
    bgWebView_->setAlpha(0);
    errorLabel_->setAlpha(0);
    bgWebView_->setHidden(false);
    errorLabel_->setHidden(false);
    // The button appears only for an http or https address, the same test its action makes, so it
    // is not offered where a press would do nothing.
    if (browserButton_ && noEngine && isWebScheme(WebURL::scheme(urlRequest_.url))) {
        browserButton_->setAlpha(0);
        browserButton_->setHidden(false);
    }
    std::weak_ptr<WebViewViewController> weak = std::static_pointer_cast<WebViewViewController>(shared_from_this());
    ViewAnimation::animate(0.1, [weak] {
        auto self = weak.lock();
        if (!self) return;
        self->webView_->setAlpha(0);
        self->bgWebView_->setAlpha(1);
        self->errorLabel_->setAlpha(1);
        // The button stays out of the fade unless it was revealed above.
        if (!self->browserButton_->isHidden()) self->browserButton_->setAlpha(1);
    }, [weak](bool) {
        if (auto self = weak.lock()) self->webView_->setHidden(true);
    });
}

void WebViewViewController::estimatedProgressDidChange(WebView& webView, double progress) {
    // Reports from any web view but this screen's own are ignored, as are those that arrive before
    // the bar exists.
    if (&webView != webView_.get() || !progressView_) return;
    // A finished load leaves the bar at alpha 0, so a later load in the same web view has to make
    // it visible again.
    progressView_->setAlpha(1);
    progressView_->setProgress(static_cast<float>(progress), true);
    if (progress >= 1.0) {
        // The animation needs only the bar, so it holds that weakly and does not keep the screen
        // alive.
        std::weak_ptr<ProgressView> bar = progressView_;
        ViewAnimation::animate(0.3, 0.3, AnimationOptions::withCurve(AnimationCurve::EaseOut), [bar] {
            if (auto b = bar.lock()) b->setAlpha(0);
        }, [bar](bool) {
            // Reset after the fade and without animation, so the user does not see the bar run
            // backwards and the next load starts from the left.
            if (auto b = bar.lock()) b->setProgress(0, false);
        });
    }
}

}  // namespace kelvra

#pragma once
// The in-app web page screen: a rounded, lightly tinted page area under the navigation bar, a thin
// progress bar, an error text in place of the page when loading fails, and its own handling of
// mail links, store links, the application's own links and links that open a new window.
//
// Links of the application's own scheme ("kelvraapp") are followed only from pages of our own
// hosts (the backend hosts and the maker's site in the services configuration); from any other
// page they are refused and logged. Without a web engine the screen says so and offers to open the
// page in the system browser (http and https only). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/progress_view.h"
#include "platform/ui/web_view.h"

namespace kelvra {

// What the screen does with one navigation.
enum class WebLinkDecision {
    Allow,            // the web view loads it
    OpenNewScreen,    // a link to a new window: a new web page screen for it (the navigation is allowed)
    ComposeMail,      // "mailto:" with an address: the mail composer; cancelled
    IgnoreMail,       // "mailto:" without an address; cancelled
    OpenStore,        // "itms-apps:": the system opener; cancelled
    OpenAppLink,      // "kelvraapp:" from one of our pages: handed to the application, screen closes
    RefuseAppLink,    // "kelvraapp:" from a foreign page; cancelled and logged
};

std::ostream& operator<<(std::ostream& os, WebLinkDecision decision);

class WebViewViewController : public KLVBaseViewController,
                              public WebNavigationDelegate {
public:
    static constexpr const char* kAppScheme = "kelvraapp";
    static constexpr double kBottomMargin = 11;
    static constexpr double kErrorInset = 23;
    static constexpr const char* kOpenInBrowserTitle = "Open in browser";

    WebViewViewController(const std::string& url, const std::string& title);
    WebViewViewController(const WebRequest& request, const std::string& title);
    ~WebViewViewController() override;

    static std::shared_ptr<WebViewViewController> privacyPolicyViewController();
    static std::shared_ptr<WebViewViewController> termsOfUseViewController();
    // The maker's page at "<maker site>/CustomMenuItems/<item>/ru" or ".../en" (KLVMakerSiteBaseURLString).
    static std::string makerPageURL(int item, bool russian);
    // The current locale's identifier, lower-cased, begins with "ru".
    static bool p_isRU();
    static bool isRussianLocale(const std::string& localeIdentifier);

    // The hosts whose pages may open the application's own links.
    static std::vector<std::string> trustedHosts();
    // The navigation policy, apart from the screen. `canOpen` tells whether the system (or the
    // application, for its own scheme) can open the URL; `pageURL` is the page the navigation
    // starts from.
    static WebLinkDecision decisionForNavigation(const WebNavigationAction& action, const std::string& pageURL,
                                                 bool canOpen, const std::vector<std::string>& trusted);

    const WebRequest& urlRequest() const { return urlRequest_; }
    const std::string& titleStr() const { return titleStr_; }
    const std::shared_ptr<WebView>& webView() const { return webView_; }
    const std::shared_ptr<View>& bgWebView() const { return bgWebView_; }
    const std::shared_ptr<Label>& errorLabel() const { return errorLabel_; }
    const std::shared_ptr<ProgressView>& progressView() const { return progressView_; }
    const std::shared_ptr<Button>& openInBrowserButton() const { return browserButton_; }
    bool subscribed() const { return subscribed_; }
    const std::shared_ptr<KLVEmailRouter>& emailRouter() const { return emailRouter_; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    // --- WebNavigationDelegate
    void decidePolicyForNavigationAction(WebView& webView, const WebNavigationAction& action,
                                         std::function<void(WebNavigationPolicy)> decisionHandler) override;
    void didFailProvisionalNavigation(WebView& webView, const Error& error) override;
    void didFailNavigation(WebView& webView, const Error& error) override;
    void estimatedProgressDidChange(WebView& webView, double progress) override;

    std::string debugName() const override { return "WebViewViewController"; }

private:
    void p_setupWebView();
    void p_startLoading();
    void p_showError(const Error& error);

    WebRequest urlRequest_;
    std::string titleStr_;
    std::shared_ptr<WebView> webView_;
    std::shared_ptr<View> bgWebView_;
    std::shared_ptr<Label> errorLabel_;
    std::shared_ptr<ProgressView> progressView_;
    std::shared_ptr<Button> browserButton_;
    bool subscribed_ = false;
    std::shared_ptr<KLVEmailRouter> emailRouter_;
};

}  // namespace kelvra

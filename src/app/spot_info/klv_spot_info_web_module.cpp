/*
 * Loads a spot's web page into a child web view controller once the screen's own view has loaded.
 * Control makes a round trip: the controller tells its delegate, the presenter asks the
 * interactor, and the interactor hands a title and a request back through the presenter to the
 * view. The links to the delegates and the view are weak, so a party that has gone just ends the
 * chain. The delegates must be set before the view loads, because viewDidLoad is what starts it.
 */
#include "app/spot_info/klv_spot_info_web_module.h"

#include "app/core/yq_session.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_spot_data_source.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/percent_encoding.h"

namespace kelvra {

WebRequest KlvSpotInfoWebInteractor::pageRequest(const std::string& spotId, const std::optional<std::string>& userID,
                                                 const Bundle& bundle) {
    WebRequest request;
    // Without a user the address still carries the parameter, as "/?userID=" with nothing after
    // it.
    request.url = KLVMakerSiteBaseURLString() + "/forecast2/spot/" +
                  percentEncoded(spotId) + "/?userID=" + percentEncoded(userID.value_or(""));
    request.timeoutInterval = kTimeout;
    request.headers = {{"App-Identifier", bundle.identifier()},
                       {"App-Platform", "ios"},
                       {"App-Version", bundle.shortVersion() + " (" + bundle.build() + ")"}};
    return request;
}

void KlvSpotInfoWebInteractor::loadPage() {
    const auto session = YQSession::session();
    const WebRequest request = pageRequest(spotId, session ? session->userID() : std::nullopt, Bundle::main());
    // A spot absent from the catalogue only costs the title: the page request needs nothing but
    // the id.
    const auto spot = spotService_.spotByID(spotId);
    const std::string title = spot ? spot->name : std::string();
    if (auto d = delegate.lock()) d->interactorDidPreparePage(title, request);
}

void KlvSpotInfoWebPresenter::didLoadView() {
    if (dependency_.interactor) dependency_.interactor->loadPage();
}

void KlvSpotInfoWebPresenter::interactorDidPreparePage(const std::string& title, const WebRequest& request) {
    auto view = dependency_.view.lock();
    if (!view) return;
    view->showPage(request);
    view->setTitle(title);
}

KlvSpotInfoWebViewController::KlvSpotInfoWebViewController() { KLVBaseViewController::setTitle(""); }

void KlvSpotInfoWebViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    if (auto d = delegate.lock()) d->didLoadView();
}

void KlvSpotInfoWebViewController::showPage(const WebRequest& request) {
    // A second call must detach the former child first, or both pages would stay in the hierarchy.
    // viewIfLoaded avoids creating a view just to remove it.
    if (webViewController_) {
        webViewController_->removeFromParentViewController();
        if (auto* pageView = webViewController_->viewIfLoaded()) pageView->removeFromSuperview();
    }
    webViewController_ = std::make_shared<WebViewViewController>(request, "");
    addChildViewController(webViewController_);
    view()->addSubview(webViewController_->view());
}

void KlvSpotInfoWebViewController::viewDidLayoutSubviews() {
    KLVBaseViewController::viewDidLayoutSubviews();
    // Layout can run before a page has been shown, when there is no child to size.
    if (!webViewController_) return;
    webViewController_->view()->setFrame(view()->bounds());
    // The page places itself below the navigation bar, which moves without changing the page's
    // frame (it takes its place below the status bar as the presentation settles).
    webViewController_->view()->setNeedsLayout();
}

}  // namespace kelvra

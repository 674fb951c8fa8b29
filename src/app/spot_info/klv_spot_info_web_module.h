#pragma once
// The spot's page of the maker's web site, for a spot whose forecast carried no attributes: the
// in-app web page screen embedded as a child, its request carrying the user's identifier and the
// application's headers, the bar titled with the spot's name from the catalogue. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "app/ui_foundation/base_view_controller.h"
#include "platform/ui/web_view.h"

namespace kelvra {

class Bundle;
class KLVSpotDataSource;
class WebViewViewController;

class KlvSpotInfoWebViewDelegate {
public:
    virtual ~KlvSpotInfoWebViewDelegate() = default;
    virtual void didLoadView() = 0;
};

class KlvSpotInfoWebInteractorInput {
public:
    virtual ~KlvSpotInfoWebInteractorInput() = default;
    virtual void loadPage() = 0;
};

class KlvSpotInfoWebInteractorDelegate {
public:
    virtual ~KlvSpotInfoWebInteractorDelegate() = default;
    virtual void interactorDidPreparePage(const std::string& title, const WebRequest& request) = 0;
};

class KlvSpotInfoWebViewInput {
public:
    virtual ~KlvSpotInfoWebViewInput() = default;
    virtual void showPage(const WebRequest& request) = 0;
    virtual void setTitle(const std::string& title) = 0;
};

class KlvSpotInfoWebModuleInput {
public:
    virtual ~KlvSpotInfoWebModuleInput() = default;
};
class KlvSpotInfoWebRouterInput {
public:
    virtual ~KlvSpotInfoWebRouterInput() = default;
};
class KlvSpotInfoWebModuleDelegate {
public:
    virtual ~KlvSpotInfoWebModuleDelegate() = default;
};

class KlvSpotInfoWebInteractor final : public KlvSpotInfoWebInteractorInput {
public:
    static constexpr double kTimeout = 60;

    explicit KlvSpotInfoWebInteractor(KLVSpotDataSource& spotService) : spotService_(spotService) {}

    // "<maker site>/forecast2/spot/<id>/?userID=<user>" (both values encoded), 60 s, the
    // headers "App-Identifier", "App-Platform" ("ios") and "App-Version" ("<version> (<build>)").
    static WebRequest pageRequest(const std::string& spotId, const std::optional<std::string>& userID,
                                  const Bundle& bundle);

    std::string spotId;
    std::weak_ptr<KlvSpotInfoWebInteractorDelegate> delegate;

    // The request for the session's user and the main bundle; the title is the catalogue spot's
    // name (empty when it is not there).
    void loadPage() override;

private:
    KLVSpotDataSource& spotService_;
};

struct KlvSpotInfoWebPresenterDependency {
    std::shared_ptr<KlvSpotInfoWebInteractorInput> interactor;
    std::shared_ptr<KlvSpotInfoWebRouterInput> router;
    std::weak_ptr<KlvSpotInfoWebViewInput> view;
};

class KlvSpotInfoWebPresenter final : public KlvSpotInfoWebViewDelegate,
                                      public KlvSpotInfoWebInteractorDelegate,
                                      public KlvSpotInfoWebModuleInput {
public:
    explicit KlvSpotInfoWebPresenter(KlvSpotInfoWebPresenterDependency dependency)
        : dependency_(std::move(dependency)) {}

    const KlvSpotInfoWebPresenterDependency& dependency() const { return dependency_; }
    std::weak_ptr<KlvSpotInfoWebModuleDelegate> delegate;

    void didLoadView() override;
    void interactorDidPreparePage(const std::string& title, const WebRequest& request) override;

private:
    KlvSpotInfoWebPresenterDependency dependency_;
};

class KlvSpotInfoWebRouter final : public KlvSpotInfoWebRouterInput {
public:
    std::weak_ptr<ViewController> viewController;
};

class KlvSpotInfoWebViewController final : public KLVBaseViewController, public KlvSpotInfoWebViewInput {
public:
    KlvSpotInfoWebViewController();

    std::weak_ptr<KlvSpotInfoWebViewDelegate> delegate;
    std::shared_ptr<KlvSpotInfoWebModuleInput> moduleInput;
    const std::shared_ptr<WebViewViewController>& webViewController() const { return webViewController_; }

    // Replaces the embedded page: one child page at a time.
    void showPage(const WebRequest& request) override;
    void setTitle(const std::string& title) override { KLVBaseViewController::setTitle(title); }

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::string debugName() const override { return "KlvSpotInfoWebViewController"; }

private:
    std::shared_ptr<WebViewViewController> webViewController_;
};

}  // namespace kelvra

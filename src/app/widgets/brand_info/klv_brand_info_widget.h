#pragma once
// The brand information widget of the spot screen: for a brand spot, one formatted-label row with
// the brand's sponsored text at the top of the list; a tap opens the brand's page in the in-app
// web page screen and logs "brand_info_on_spot". Any other spot shows nothing.
//
// VIPER: the assembly wires the presenter (the widget), the interactor (spot and spot-info
// loading through the spot info service, which answers from its one-hour cache after the first
// load) and the router (pushes the web page on the parent's navigation controller).
//
// Every `start` of a configured widget loads again; a load asked for before `stop` still
// completes and rebuilds. The spot info service may answer on a background queue: the presenter
// rebuilds there and the host (the form widget manager) moves the list update to the main thread.
// A failed load changes nothing. Attributes without any sponsored text show no row.

#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/spot_info/model/klv_spot_attributes_storage.h"
#include "app/spot_info/model/klv_spot_info_service.h"
#include "app/widgets/klv_spot_widgets.h"
#include "platform/foundation/error.h"

namespace kelvra {

class ViewController;

class KLVBrandInfoWidgetInteractorOutput {
public:
    virtual ~KLVBrandInfoWidgetInteractorOutput() = default;
    virtual void didLoadSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo) = 0;
    virtual void didFailLoadingWithError(const Error& error) = 0;
};

class KLVBrandInfoWidgetInteractorInput {
public:
    virtual ~KLVBrandInfoWidgetInteractorInput() = default;
    // A brand spot with an identifier.
    virtual bool isBrandInfoVisibled() const = 0;
    virtual void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) = 0;
    virtual void loadSpotInfo() = 0;
    virtual std::optional<KLVSpotViewModel> spot() const = 0;
};

class KLVBrandInfoWidgetRouterInput {
public:
    virtual ~KLVBrandInfoWidgetRouterInput() = default;
    virtual void showWeb(const std::string& url) = 0;
};

class KLVBrandInfoWidgetInteractor final : public KLVBrandInfoWidgetInteractorInput,
                                           public std::enable_shared_from_this<KLVBrandInfoWidgetInteractor> {
public:
    bool isBrandInfoVisibled() const override;
    void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) override;
    // Nothing when not visible; the answers hold the interactor weakly.
    void loadSpotInfo() override;
    std::optional<KLVSpotViewModel> spot() const override;

    std::shared_ptr<KLVSpotInfoServiceInterface> spotInfoService;
    std::weak_ptr<KLVBrandInfoWidgetInteractorOutput> output;

private:
    mutable std::mutex mutex_;
    std::optional<KLVSpotViewModel> spot_;
};

class KLVBrandInfoWidgetRouter final : public KLVBrandInfoWidgetRouterInput {
public:
    // Pushes, animated, a web page screen for the URL (no title) on the navigation controller of
    // the transition handler. A URL other than http or https opens nothing and is logged.
    void showWeb(const std::string& url) override;

    std::weak_ptr<ViewController> transitionHandler;
};

class KLVBrandInfoWidgetPresenter final : public KLVBaseFormWidget,
                                          public KLVBrandInfoWidgetModuleInput,
                                          public KLVBrandInfoWidgetInteractorOutput,
                                          public std::enable_shared_from_this<KLVBrandInfoWidgetPresenter> {
public:
    // An event by name and parameters; by default to both event loggers.
    using EventLog = std::function<void(const std::string& name, const nlohmann::json& parameters)>;

    KLVBrandInfoWidgetPresenter();

    void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) override;
    void start() override;

    void didLoadSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo) override;
    void didFailLoadingWithError(const Error&) override {}

    bool isConfigured() const { return configured_; }
    KLVSpotAttributesStoragePtr spotInfo() const;

    std::shared_ptr<KLVBrandInfoWidgetInteractorInput> interactor;
    std::shared_ptr<KLVBrandInfoWidgetRouterInput> router;
    EventLog logEvent;

private:
    void p_reloadData();
    void p_presentDetails();

    mutable std::mutex mutex_;
    KLVSpotAttributesStoragePtr spotInfo_;
    bool configured_ = false;
};

class KLVBrandInfoWidgetAssembly {
public:
    // `spotInfoService` null: the shared one.
    std::shared_ptr<KLVBrandInfoWidgetPresenter> brandInfoWidgetWidgetWithParentViewController(
        ViewController* parent, std::shared_ptr<KLVSpotInfoServiceInterface> spotInfoService = nullptr);
};

}  // namespace kelvra

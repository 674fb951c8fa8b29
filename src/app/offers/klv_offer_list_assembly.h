#pragma once
// The business offers list module: a map of the offers (and the spot), one compact row per offer,
// a loading row while more pages exist, a banner inviting the first offer when none is found, and
// an error row when a page fails. Lists the offers near a spot (`configureWithSpot`, with filter
// and menu buttons) or the signed-in user's own offers (`configureWithMyOffersList`, add button).
// Starts over when its view is ready, on "offerUpdated", on a new filter and when shown again
// after the add form. Pages arrive on the main queue; the interactor's loader and offers cache are
// main-thread state. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/klv_address_cache.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/offers/klv_offer_details_callbacks_handler.h"
#include "app/offers/klv_offer_list_view_model_builder.h"
#include "app/offers/klv_offers_filter_module.h"
#include "app/offers/klv_special_offers_offset_list_loader.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class Button;
struct KLVInfoBannerViewModel;

// ---- Interactor

class KLVOfferListInteractorOutput {
public:
    virtual ~KLVOfferListInteractorOutput() = default;
    virtual void didLoadOffers(const std::vector<KLVSpecialOffer>& offers, const KLVAddressCache& addressCache) = 0;
    virtual void didFailWithError(const Error& error) = 0;
};

class KLVOfferListInteractor final : public KLVSpecialOffersOffsetListLoaderDelegate,
                                     public std::enable_shared_from_this<KLVOfferListInteractor> {
public:
    // `service` none: the shared offers service; `addressUpdater` none: no look-ups, the shared
    // address cache as it is.
    explicit KLVOfferListInteractor(std::shared_ptr<KLVSpecialOfferServiceInterface> service = nullptr,
                                    std::shared_ptr<KLVAddressCacheUpdater> addressUpdater = nullptr);

    std::weak_ptr<KLVOfferListInteractorOutput> output;

    // With a filter the next page of it; without, every offer of the signed-in user.
    void loadNextOffers();
    const std::optional<KLVSpecialOfferFilter>& filter() const { return filter_; }
    // A new filter drops the loader and the offers cache.
    void setFilter(const std::optional<KLVSpecialOfferFilter>& filter);
    void resetLoader();
    bool nextPageAvailable() const { return loader_ && loader_->nextPageAvailable(); }
    std::optional<KLVSpecialOffer> offerForId(const std::string& offerID) const;
    const std::shared_ptr<KLVSpecialOffersOffsetListLoader>& loader() const { return loader_; }

    void offersListLoaderDidLoadOffers(KLVSpecialOffersOffsetListLoader& loader,
                                       const std::vector<KLVSpecialOffer>& offers) override;
    void offersListLoaderDidFailLoadingOffers(KLVSpecialOffersOffsetListLoader& loader, const Error& error) override;

private:
    KLVAddressCache& addressCache() const;

    std::shared_ptr<KLVSpecialOfferServiceInterface> service_;
    std::shared_ptr<KLVAddressCacheUpdater> addressUpdater_;
    std::optional<KLVSpecialOfferFilter> filter_;
    std::shared_ptr<KLVSpecialOffersOffsetListLoader> loader_;
    std::map<std::string, KLVSpecialOffer> offersCache_;
};

// ---- Router

class KLVOfferListRouterInput {
public:
    virtual ~KLVOfferListRouterInput() = default;
    virtual void presentOfferDetails(const KLVSpecialOffer& offer) = 0;
    virtual void presentFilter(const KLVSpecialOfferFilter& filter, std::weak_ptr<KLVOffersFilterModuleOutput> delegate) = 0;
    virtual void presentAddOfferForSpotViewModel(const std::optional<KLVSpotViewModel>& spot) = 0;
    virtual void presentMyOfferList() = 0;
};

class KLVOfferListRouter final : public KLVOfferListRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;

    void presentOfferDetails(const KLVSpecialOffer& offer) override;
    void presentFilter(const KLVSpecialOfferFilter& filter, std::weak_ptr<KLVOffersFilterModuleOutput> delegate) override;
    void presentAddOfferForSpotViewModel(const std::optional<KLVSpotViewModel>& spot) override;
    void presentMyOfferList() override;

private:
    void push(const std::shared_ptr<ViewController>& screen) const;
};

// ---- View

class KLVOfferListViewInput {
public:
    virtual ~KLVOfferListViewInput() = default;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setFilterButtonsHidden(bool hidden) = 0;
    virtual void setMyOffersButtonHidden(bool hidden) = 0;
    virtual void setViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels) = 0;
    // Replaces the row actions: "didSelect" on each listed identifier, "willDisplay" on "loading".
    virtual void bindActions(const std::vector<std::string>& selectableIDs, std::function<void(const std::string&)> select,
                             std::function<void()> reachedEnd) = 0;
    virtual void scrollToTop() = 0;
};

// ---- Presenter

class KLVOfferListPresenter final : public KLVOfferListInteractorOutput,
                                    public KLVOffersFilterModuleOutput,
                                    public std::enable_shared_from_this<KLVOfferListPresenter> {
public:
    ~KLVOfferListPresenter() override;

    KLVOfferListViewInput* view = nullptr;
    std::shared_ptr<KLVOfferListInteractor> interactor;
    std::shared_ptr<KLVOfferListRouterInput> router;
    KLVOfferListViewModelBuilder builder;
    // Acts for the map, its pins and the banner; the assembly makes it for the view controller.
    std::shared_ptr<KLVOfferDetailsCallbacksHandler> callbacksHandler = KLVOfferDetailsCallbacksHandler::initWithViewController({});

    // Module input.
    void configureWithSpot(const KLVSpotViewModel& spot);
    void configureWithMyOffersList();
    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }

    // View output.
    void didTriggerViewReadyEvent();
    void viewDidAppear();
    void didReachEndOfList();
    void didPressOnFilterButton();
    void didPressOnAddButton();
    void didPressOnMyOffersButton();

    void didLoadOffers(const std::vector<KLVSpecialOffer>& offers, const KLVAddressCache& addressCache) override;
    void didFailWithError(const Error& error) override;
    void offersFilterModuleDidChangeFilter(KLVOffersFilterModuleInput& module, const KLVSpecialOfferFilter& filter) override;

    bool loading() const { return loading_; }
    bool reloadAfterDidAppear() const { return reloadAfterDidAppear_; }
    const std::vector<KLVBaseViewModelPtr>& shownViewModels() const { return shownViewModels_; }

private:
    void startOver();
    void loadNextPage();
    void rebuildList();
    void openOffer(const std::string& offerID);
    std::optional<KLVCoordinate2D> spotCoordinate() const;

    std::optional<KLVSpotViewModel> spot_;
    bool loading_ = false;
    bool reloadAfterDidAppear_ = false;
    std::optional<Error> lastError_;
    std::vector<KLVSpecialOffer> page_;
    const KLVAddressCache* addressCache_ = nullptr;
    std::vector<KLVBaseViewModelPtr> shownViewModels_;
    const void* offerUpdatedToken_ = nullptr;
};

class KLVOfferListViewController final : public KLVBaseFormViewController, public KLVOfferListViewInput {
public:
    KLVOfferListViewController();

    std::shared_ptr<KLVOfferListPresenter> output;

    // Module input (forwarded to the presenter).
    void configureWithSpot(const KLVSpotViewModel& spot) { output->configureWithSpot(spot); }
    void configureWithMyOffersList() { output->configureWithMyOffersList(); }
    const std::optional<KLVSpotViewModel>& spot() const { return output->spot(); }

    void setTitle(const std::string& title) override { KLVBaseFormViewController::setTitle(title); }
    void setFilterButtonsHidden(bool hidden) override;
    void setMyOffersButtonHidden(bool hidden) override;
    bool filterButtonsHidden() const { return filterButtonsHidden_; }
    bool myOffersButtonHidden() const { return myOffersButtonHidden_; }
    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels) override;
    void bindActions(const std::vector<std::string>& selectableIDs, std::function<void(const std::string&)> select,
                     std::function<void()> reachedEnd) override;
    void scrollToTop() override;

    // The right-hand navigation buttons, from the right edge.
    const std::vector<std::shared_ptr<Button>>& navigationButtons() const { return navigationButtons_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    std::string debugName() const override { return "KLVOfferListViewController"; }

private:
    void rebuildNavigationButtons();
    void showMenu();

    bool filterButtonsHidden_ = false;
    bool myOffersButtonHidden_ = false;
    std::vector<std::shared_ptr<Button>> navigationButtons_;
    std::vector<std::string> boundIDs_;
};

class KLVOfferListAssembly {
public:
    // `service` none: the shared offers service; `geocoder` none: the stored spots' geocoder.
    explicit KLVOfferListAssembly(std::shared_ptr<KLVSpecialOfferServiceInterface> service = nullptr,
                                  std::shared_ptr<ReverseGeocoder> geocoder = nullptr)
        : service_(std::move(service)), geocoder_(std::move(geocoder)) {}

    std::shared_ptr<KLVOfferListViewController> viewOfferList();
    KLVOfferListViewController* moduleInput() const { return view_.get(); }

private:
    std::shared_ptr<KLVSpecialOfferServiceInterface> service_;
    std::shared_ptr<ReverseGeocoder> geocoder_;
    std::shared_ptr<KLVOfferListViewController> view_;
};

}  // namespace kelvra

#pragma once
// The offer details module: one business offer in full (photos, name, discount, description, tags)
// and, on demand, its contacts (call, web page, e-mail, address, small map, contact-us mail).
// Opening a module counts one view of the offer on the offers service. The author of an offer not
// yet verified gets an edit button that opens the add-offer form filled in with the offer; after a
// successful upload the screen shows the updated offer. The caller configures the module
// (`configureWithOffer`) before the screen loads. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/klv_address_cache.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/offers/klv_add_offer_module.h"
#include "app/offers/klv_offer_details_callbacks_handler.h"
#include "app/offers/klv_offer_details_view_model_builder.h"
#include "app/offers/klv_special_offer.h"

namespace kelvra {

class KLVSpecialOfferServiceInterface;

// ---- Interactor

class KLVOfferDetailsInteractorOutput {
public:
    virtual ~KLVOfferDetailsInteractorOutput() = default;
    // May come more than once per load: again when a missing address arrived.
    virtual void didLoadOffer(const KLVSpecialOffer& offer, const std::optional<std::string>& address) = 0;
};

class KLVOfferDetailsInteractorInput {
public:
    virtual ~KLVOfferDetailsInteractorInput() = default;
    virtual void configureWithOffer(const KLVSpecialOffer& offer) = 0;
    virtual void loadOffer() = 0;
    virtual bool isEditable() const = 0;
    virtual const KLVSpecialOffer& offer() const = 0;
    virtual const std::optional<std::string>& address() const = 0;
};

class KLVOfferDetailsInteractor final : public KLVOfferDetailsInteractorInput,
                                        public std::enable_shared_from_this<KLVOfferDetailsInteractor> {
public:
    // The signed-in user's identifier; none: the session's.
    using UserIDSource = std::function<std::optional<std::string>()>;

    std::weak_ptr<KLVOfferDetailsInteractorOutput> output;
    std::shared_ptr<KLVSpecialOfferServiceInterface> offerService;
    // None: no look-ups, the shared address cache as it is.
    std::shared_ptr<KLVAddressCacheUpdater> addressCacheUpdater;
    UserIDSource currentUserID;

    void configureWithOffer(const KLVSpecialOffer& offer) override { offer_ = offer; }
    // The first call of the interactor's life counts a view. Reports the offer with the cached
    // address of its business; without one, looks it up once and reports again when it is done.
    void loadOffer() override;
    // Not verified, and written by the signed-in user.
    bool isEditable() const override;
    const KLVSpecialOffer& offer() const override { return offer_; }
    const std::optional<std::string>& address() const override { return address_; }
    bool didIncrement() const { return didIncrement_; }

private:
    KLVAddressCache& addressCache() const;

    KLVSpecialOffer offer_;
    std::optional<std::string> address_;
    bool didIncrement_ = false;
};

// ---- Router

class KLVOfferDetailsRouterInput {
public:
    virtual ~KLVOfferDetailsRouterInput() = default;
    virtual void presentEditOffer(const KLVSpecialOffer& offer, std::weak_ptr<KLVAddOfferModuleDelegate> detailsModule) = 0;
};

class KLVOfferDetailsRouter final : public KLVOfferDetailsRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
    // Pushes the add-offer form filled in with the offer, the details module as its delegate.
    void presentEditOffer(const KLVSpecialOffer& offer, std::weak_ptr<KLVAddOfferModuleDelegate> detailsModule) override;
};

// ---- View

class KLVOfferDetailsViewInput {
public:
    virtual ~KLVOfferDetailsViewInput() = default;
    virtual void setViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels) = 0;
    virtual void setEditButtonHidden(bool hidden) = 0;
};

// ---- Presenter

class KLVOfferDetailsPresenter final : public KLVAddOfferModuleDelegate,
                                       public KLVOfferDetailsInteractorOutput,
                                       public std::enable_shared_from_this<KLVOfferDetailsPresenter> {
public:
    std::weak_ptr<KLVOfferDetailsViewInput> view;
    std::shared_ptr<KLVOfferDetailsInteractorInput> interactor;
    std::shared_ptr<KLVOfferDetailsRouterInput> router;
    KLVOfferDetailsViewModelBuilder viewModelsBuilder;
    std::shared_ptr<KLVOfferDetailsCallbacksHandler> callbacksHandler;

    // Module input.
    void configureWithOffer(const KLVSpecialOffer& offer) { interactor->configureWithOffer(offer); }

    // View output.
    void didTriggerViewReadyEvent() { reload(); }
    void didPressOnEditButton();

    // The report is built into rows on a later turn of the main queue.
    void didLoadOffer(const KLVSpecialOffer& offer, const std::optional<std::string>& address) override;
    void addOfferModuleDidUpdateOffer(KLVAddOfferModuleInput& module, const KLVSpecialOffer& offer) override;

    bool contactsIsOpen() const { return contactsIsOpen_; }

private:
    void reload();
    void displayContacts();
    void hideContacts();

    bool contactsIsOpen_ = false;
};

class KLVOfferDetailsViewController final : public KLVBaseFormViewController, public KLVOfferDetailsViewInput {
public:
    KLVOfferDetailsViewController();

    std::shared_ptr<KLVOfferDetailsPresenter> output;
    std::weak_ptr<KLVOfferDetailsPresenter> moduleInput;

    // Module input (forwarded to the presenter).
    void configureWithOffer(const KLVSpecialOffer& offer);

    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels) override;
    void setEditButtonHidden(bool hidden) override;
    bool editButtonHidden() const { return editButtonHidden_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::string debugName() const override { return "KLVOfferDetailsViewController"; }

private:
    bool editButtonHidden_ = true;
};

class KLVOfferDetailsAssembly {
public:
    // `service` none: the shared offers service; `geocoder` none: the stored spots' geocoder.
    explicit KLVOfferDetailsAssembly(std::shared_ptr<KLVSpecialOfferServiceInterface> service = nullptr,
                                     std::shared_ptr<ReverseGeocoder> geocoder = nullptr)
        : service_(std::move(service)), geocoder_(std::move(geocoder)) {}

    std::shared_ptr<KLVOfferDetailsViewController> viewOfferDetails() const;

private:
    std::shared_ptr<KLVSpecialOfferServiceInterface> service_;
    std::shared_ptr<ReverseGeocoder> geocoder_;
};

}  // namespace kelvra

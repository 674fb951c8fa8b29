#pragma once
// The add and edit offer module: a grouped form of the offer's texts, discount, contacts, business
// location, business types and sports. Done validates the rows in form order, uploads the offer
// through the offers service and, on success, tells the user the offer goes to moderation, posts
// "offerUpdated", tells the delegate and closes on the alert's close button. The form writes into
// a copy of the offer; the caller's offer is never changed. Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/offers/klv_form_rows.h"
#include "app/offers/klv_special_offer.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/ui/forms/form_view_controller.h"

namespace kelvra {

class KLVPopupRouterInput;
class KLVSpecialOfferServiceInterface;

inline constexpr const char* KLVAddOfferNameTag = "KLVAddOfferNameTag";
inline constexpr const char* KLVAddOfferDetailsTag = "KLVAddOfferDetailsTag";
inline constexpr const char* KLVAddOfferDiscountTag = "KLVAddOfferDiscountTag";
inline constexpr const char* KLVAddOfferContactNameTag = "KLVAddOfferContactNameTag";
inline constexpr const char* KLVAddOfferPhoneTag = "KLVAddOfferPhoneTag";
inline constexpr const char* KLVAddOfferEmailTag = "KLVAddOfferEmailTag";
inline constexpr const char* KLVAddOfferBusinessEmailTag = "KLVAddOfferBusinessEmailTag";
inline constexpr const char* KLVAddOfferURLTag = "KLVAddOfferURLTag";
inline constexpr const char* KLVAddOfferBusinessLocationTag = "KLVAddOfferBusinessLocationTag";
inline constexpr const char* KLVAddOfferServiceTypeTag = "KLVAddOfferServiceTypeTag";
inline constexpr const char* KLVAddOfferSportTypeTag = "KLVAddOfferSportTypeTag";

// Posted with the presenter as object after an offer was uploaded.
inline constexpr const char* KLVOfferUpdatedNotification = "offerUpdated";

using KLVFormSections = std::vector<std::shared_ptr<FormSectionDescriptor>>;

class KLVAddOfferModuleInput;

class KLVAddOfferModuleDelegate {
public:
    virtual ~KLVAddOfferModuleDelegate() = default;
    virtual void addOfferModuleDidUpdateOffer(KLVAddOfferModuleInput& module, const KLVSpecialOffer& offer) = 0;
};

class KLVAddOfferModuleInput {
public:
    virtual ~KLVAddOfferModuleInput() = default;
    // An offer to edit, or none and the spot a new offer is for.
    virtual void configureWithOffer(const std::optional<KLVSpecialOffer>& offer,
                                    const std::optional<KLVSpotViewModel>& spot) = 0;
    virtual std::shared_ptr<KLVAddOfferModuleDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<KLVAddOfferModuleDelegate> delegate) = 0;
};

class KLVAddOfferViewInput {
public:
    virtual ~KLVAddOfferViewInput() = default;
    virtual void reloadWithViewModels(const KLVFormSections& viewModels) = 0;
    virtual const KLVFormSections& viewModels() const = 0;
    virtual void setViewModels(KLVFormSections viewModels) = 0;
};

class KLVAddOfferViewOutput {
public:
    virtual ~KLVAddOfferViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void didPressOnDoneButton() = 0;
    virtual void didFailValidationWithErrors(const std::vector<FormValidationStatus>& errors) = 0;
};

class KLVAddOfferInteractorOutput {
public:
    virtual ~KLVAddOfferInteractorOutput() = default;
    virtual void didLoadOffer(const KLVSpecialOffer& offer) = 0;
    virtual void didUploadOffer(const KLVSpecialOffer& offer) = 0;
    virtual void didFailUploadingOfferWithError(const Error& error) = 0;
};

class KLVAddOfferInteractorInput {
public:
    virtual ~KLVAddOfferInteractorInput() = default;
    virtual void configureWithOffer(const KLVSpecialOffer& offer) = 0;
    virtual void loadOffer() = 0;
    virtual void uploadOffer(const KLVSpecialOffer& offer) = 0;
    virtual const std::optional<KLVSpecialOffer>& offer() const = 0;
};

class KLVAddOfferRouterInput {
public:
    virtual ~KLVAddOfferRouterInput() = default;
    virtual void dismiss() = 0;
};

// Builds the form sections from an offer and writes the rows back into a copy of it.
class KLVAddOfferViewModelBuilder {
public:
    std::map<std::string, std::string> sportByTypes;
    std::map<std::string, std::string> serviceByTypes;

    KLVFormSections viewModelsForOffer(const KLVSpecialOffer& offer) const;
    KLVSpecialOffer mutateSpecialOffer(const std::optional<KLVSpecialOffer>& offer,
                                       const KLVFormSections& viewModels) const;
};

class KLVAddOfferInteractor : public KLVAddOfferInteractorInput,
                              public std::enable_shared_from_this<KLVAddOfferInteractor> {
public:
    // Logs one analytics event (by default to both event loggers).
    using EventLogger = std::function<void(const std::string& name)>;

    void configureWithOffer(const KLVSpecialOffer& offer) override { offer_ = offer; }
    // Hands the held offer to the output at once.
    void loadOffer() override;
    void uploadOffer(const KLVSpecialOffer& offer) override;
    const std::optional<KLVSpecialOffer>& offer() const override { return offer_; }

    std::weak_ptr<KLVAddOfferInteractorOutput> output;
    std::shared_ptr<KLVSpecialOfferServiceInterface> offerService;
    EventLogger eventLogger;

private:
    std::optional<KLVSpecialOffer> offer_;
};

class KLVAddOfferRouter : public KLVAddOfferRouterInput {
public:
    // Pops the transition handler's navigation controller, animated.
    void dismiss() override;
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVAddOfferPresenter : public KLVAddOfferModuleInput,
                             public KLVAddOfferViewOutput,
                             public KLVAddOfferInteractorOutput,
                             public std::enable_shared_from_this<KLVAddOfferPresenter> {
public:
    void configureWithOffer(const std::optional<KLVSpecialOffer>& offer,
                            const std::optional<KLVSpotViewModel>& spot) override;
    std::shared_ptr<KLVAddOfferModuleDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KLVAddOfferModuleDelegate> delegate) override { delegate_ = std::move(delegate); }

    void didTriggerViewReadyEvent() override;
    void didPressOnDoneButton() override;
    void didFailValidationWithErrors(const std::vector<FormValidationStatus>& errors) override;

    void didLoadOffer(const KLVSpecialOffer& offer) override;
    void didUploadOffer(const KLVSpecialOffer& offer) override;
    void didFailUploadingOfferWithError(const Error& error) override;

    std::weak_ptr<KLVAddOfferViewInput> view;
    std::shared_ptr<KLVAddOfferInteractorInput> interactor;
    std::shared_ptr<KLVAddOfferRouterInput> router;
    std::shared_ptr<KLVPopupRouterInput> alertRouter;
    std::shared_ptr<KLVAddOfferViewModelBuilder> viewModelsBuilder;

private:
    std::weak_ptr<KLVAddOfferModuleDelegate> delegate_;
};

class KLVAddOfferViewController : public KLVOfferFormViewController, public KLVAddOfferViewInput {
public:
    void reloadWithViewModels(const KLVFormSections& viewModels) override;
    const KLVFormSections& viewModels() const override { return viewModels_; }
    void setViewModels(KLVFormSections viewModels) override { viewModels_ = std::move(viewModels); }
    // Validates the rows in form order: the errors go to the output, or the output hears Done.
    void pressDone();

    void viewDidLoad() override;
    std::string debugName() const override { return "KLVAddOfferViewController"; }

    std::shared_ptr<KLVAddOfferViewOutput> output;
    std::weak_ptr<KLVAddOfferModuleInput> moduleInput;
};

class KLVAddOfferAssembly {
public:
    // A new module over the shared offers service (`offerService` none) or the given one.
    std::shared_ptr<KLVAddOfferViewController> viewAddOffer(
        std::shared_ptr<KLVSpecialOfferServiceInterface> offerService = nullptr) const;
};

}  // namespace kelvra

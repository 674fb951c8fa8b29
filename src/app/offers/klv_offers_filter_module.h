#pragma once
// The offers filter module: one section of business types, sports and the search radius (0 to
// 200 km). There is no apply button: leaving the screen (back) hands a new filter to the module
// output, even when nothing changed; covering it with an option list is not leaving. The radius is
// shown in the user's distance unit, and follows a change of it while the screen is open.
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/offers/klv_add_offer_module.h"
#include "app/offers/klv_special_offer_service.h"
#include "platform/ui/forms/form_view_controller.h"

namespace kelvra {

inline constexpr const char* KLVOfferFilterServiceRowTag = "KLVOfferFilterServiceRowTag";
inline constexpr const char* KLVOfferFilterSportRowTag = "KLVOfferFilterSportRowTag";
inline constexpr const char* KLVOfferFilterRadiusRowTag = "KLVOfferFilterRadiusRowTag";

class KLVOffersFilterModuleInput;

class KLVOffersFilterModuleOutput {
public:
    virtual ~KLVOffersFilterModuleOutput() = default;
    virtual void offersFilterModuleDidChangeFilter(KLVOffersFilterModuleInput& module,
                                                   const KLVSpecialOfferFilter& filter) = 0;
};

class KLVOffersFilterModuleInput {
public:
    virtual ~KLVOffersFilterModuleInput() = default;
    virtual void configureWithFilter(const KLVSpecialOfferFilter& filter) = 0;
    virtual std::shared_ptr<KLVOffersFilterModuleOutput> moduleOutput() const = 0;
    virtual void setModuleOutput(std::weak_ptr<KLVOffersFilterModuleOutput> output) = 0;
};

class KLVOffersFilterViewInput {
public:
    virtual ~KLVOffersFilterViewInput() = default;
    virtual void reloadWithViewModels(const KLVFormSections& viewModels) = 0;
    virtual const KLVFormSections& viewModels() const = 0;
    virtual void setViewModels(KLVFormSections viewModels) = 0;
};

class KLVOffersFilterViewOutput {
public:
    virtual ~KLVOffersFilterViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void didPressOnBackButton() = 0;
};

class KLVOffersFilterInteractorOutput {
public:
    virtual ~KLVOffersFilterInteractorOutput() = default;
};

class KLVOffersFilterInteractorInput {
public:
    virtual ~KLVOffersFilterInteractorInput() = default;
};

class KLVOffersFilterRouterInput {
public:
    virtual ~KLVOffersFilterRouterInput() = default;
    virtual void dismiss() = 0;
};

class KLVOfferFilterViewModelsBuilder {
public:
    static constexpr int kMaxRadiusKM = 200;

    std::map<std::string, std::string> sportByTypes;
    std::map<std::string, std::string> serviceByTypes;

    KLVFormSections viewModelsForFilter(const KLVSpecialOfferFilter& filter) const;
    // A new filter at the old one's coordinate; all or no codes ticked: no restriction.
    KLVSpecialOfferFilter mutateFilter(const KLVSpecialOfferFilter& filter, const KLVFormSections& viewModels) const;
};

class KLVOffersFilterInteractor : public KLVOffersFilterInteractorInput {
public:
    std::weak_ptr<KLVOffersFilterInteractorOutput> output;
};

class KLVOffersFilterRouter : public KLVOffersFilterRouterInput {
public:
    void dismiss() override;
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVOffersFilterPresenter : public KLVOffersFilterModuleInput,
                                 public KLVOffersFilterViewOutput,
                                 public KLVOffersFilterInteractorOutput {
public:
    // Stores the filter; rebuilds the form once the screen has loaded.
    void configureWithFilter(const KLVSpecialOfferFilter& filter) override;
    std::shared_ptr<KLVOffersFilterModuleOutput> moduleOutput() const override { return moduleOutput_.lock(); }
    void setModuleOutput(std::weak_ptr<KLVOffersFilterModuleOutput> output) override { moduleOutput_ = std::move(output); }

    void didTriggerViewReadyEvent() override;
    void didPressOnBackButton() override;

    const std::optional<KLVSpecialOfferFilter>& filter() const { return filter_; }
    bool viewIsReady() const { return viewIsReady_; }

    std::weak_ptr<KLVOffersFilterViewInput> view;
    std::shared_ptr<KLVOffersFilterInteractorInput> interactor;
    std::shared_ptr<KLVOffersFilterRouterInput> router;
    std::shared_ptr<KLVOfferFilterViewModelsBuilder> viewModelsBuilder;

private:
    void build();
    std::optional<KLVSpecialOfferFilter> filter_;
    bool viewIsReady_ = false;
    std::weak_ptr<KLVOffersFilterModuleOutput> moduleOutput_;
};

class KLVOffersFilterViewController : public KLVOfferFormViewController, public KLVOffersFilterViewInput {
public:
    ~KLVOffersFilterViewController() override;
    void reloadWithViewModels(const KLVFormSections& viewModels) override;
    const KLVFormSections& viewModels() const override { return viewModels_; }
    void setViewModels(KLVFormSections viewModels) override { viewModels_ = std::move(viewModels); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void formRowDescriptorValueHasChanged(const std::shared_ptr<FormRowDescriptor>& row, const FormValue& oldValue,
                                          const FormValue& newValue) override;
    std::string debugName() const override { return "KLVOffersFilterViewController"; }

    std::shared_ptr<KLVOffersFilterViewOutput> output;
    std::weak_ptr<KLVOffersFilterModuleInput> moduleInput;

private:
    // "%@ %i km" of "flea_set_radius_of_search" and the slider's whole kilometres.
    void refreshRadiusTitle();

    const void* unitsToken_ = nullptr;
};

class KLVOffersFilterAssembly {
public:
    std::shared_ptr<KLVOffersFilterViewController> viewOffersFilter() const;
};

}  // namespace kelvra

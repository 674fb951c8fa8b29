#pragma once
// The layer filter of the full-screen map: one checkbox row per kind of marker (six sport groups
// of spots and the weather stations). A toggle writes the stored filter of the session at once,
// tells the module delegate (the map screen, which copies the filter into its marker manager) and
// logs the change. The list is built once, when the view loads.
//
// The module: assembly, view controller (a list screen), presenter, interactor, router, config
// and list builder. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_form_view_controller.h"

namespace kelvra {

// The filters, in row order. The raw value is the row identifier, the localisation key of its
// title and the name of its image.
enum class KlvMapSettingsLayersSelectionViewModelIdentifier { fishing, snow, kite, surf, marina, other, meteostations };

struct KlvMapSettingsLayersSelectionFilter {
    KlvMapSettingsLayersSelectionViewModelIdentifier identifier;
    const char* rawValue;
    // The bits in the stored spot mask (none for the stations).
    std::int64_t bits;
};

// Every filter in declaration order.
const std::vector<KlvMapSettingsLayersSelectionFilter>& klvMapSettingsLayersSelectionFilters();
std::string rawValue(KlvMapSettingsLayersSelectionViewModelIdentifier identifier);
// The filter of a raw string; none for any other string.
std::optional<KlvMapSettingsLayersSelectionViewModelIdentifier> klvMapSettingsLayersSelectionIdentifier(
    const std::string& raw);

class KlvMapSettingsLayersSelectionModuleDelegate {
public:
    virtual ~KlvMapSettingsLayersSelectionModuleDelegate() = default;
    virtual void didSpotTypeToggle() = 0;
    virtual void didMeteostationsToggle() = 0;
};

class KlvMapSettingsLayersSelectionModuleInput {
public:
    virtual ~KlvMapSettingsLayersSelectionModuleInput() = default;
    virtual std::shared_ptr<KlvMapSettingsLayersSelectionModuleDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<KlvMapSettingsLayersSelectionModuleDelegate> delegate) = 0;
};

class KlvMapSettingsLayersSelectionViewInput {
public:
    virtual ~KlvMapSettingsLayersSelectionViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
};
class KlvMapSettingsLayersSelectionViewDelegate {
public:
    virtual ~KlvMapSettingsLayersSelectionViewDelegate() = default;
    virtual void viewDidLoad() = 0;
};
class KlvMapSettingsLayersSelectionInteractorInput {
public:
    virtual ~KlvMapSettingsLayersSelectionInteractorInput() = default;
};
class KlvMapSettingsLayersSelectionInteractorDelegate {
public:
    virtual ~KlvMapSettingsLayersSelectionInteractorDelegate() = default;
};
class KlvMapSettingsLayersSelectionRouterInput {
public:
    virtual ~KlvMapSettingsLayersSelectionRouterInput() = default;
};

class KlvMapSettingsLayersSelectionModuleConfig {};

class KlvMapSettingsLayersSelectionViewModelBuilder {
public:
    // Section gap; per filter its checkbox row and a thin gap; a second section gap before the
    // stations row. 16 rows.
    KLVViewModelArray viewModels() const;
};

class KlvMapSettingsLayersSelectionInteractor : public KlvMapSettingsLayersSelectionInteractorInput {
public:
    std::weak_ptr<KlvMapSettingsLayersSelectionInteractorDelegate> delegate;
};

class KlvMapSettingsLayersSelectionRouter : public KlvMapSettingsLayersSelectionRouterInput {
public:
    explicit KlvMapSettingsLayersSelectionRouter(std::weak_ptr<ViewController> controller)
        : viewController(std::move(controller)) {}
    std::weak_ptr<ViewController> viewController;
};

class KlvMapSettingsLayersSelectionPresenter : public KlvMapSettingsLayersSelectionModuleInput,
                                               public KlvMapSettingsLayersSelectionViewDelegate,
                                               public KlvMapSettingsLayersSelectionInteractorDelegate,
                                               public std::enable_shared_from_this<KlvMapSettingsLayersSelectionPresenter> {
public:
    KlvMapSettingsLayersSelectionPresenter(std::shared_ptr<KlvMapSettingsLayersSelectionInteractorInput> interactor,
                                           std::shared_ptr<KlvMapSettingsLayersSelectionRouterInput> router,
                                           std::weak_ptr<KlvMapSettingsLayersSelectionViewInput> view,
                                           std::shared_ptr<KlvMapSettingsLayersSelectionModuleConfig> config);

    std::shared_ptr<KlvMapSettingsLayersSelectionModuleDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KlvMapSettingsLayersSelectionModuleDelegate> delegate) override {
        delegate_ = std::move(delegate);
    }
    void viewDidLoad() override;
    // A "checkboxChangedValue" of a row (the handler every row carries).
    void checkboxChanged(const KLVFormActionOptionsPtr& options);

    const std::shared_ptr<KlvMapSettingsLayersSelectionInteractorInput> interactor;
    const std::shared_ptr<KlvMapSettingsLayersSelectionRouterInput> router;
    const std::weak_ptr<KlvMapSettingsLayersSelectionViewInput> view;
    const std::shared_ptr<KlvMapSettingsLayersSelectionModuleConfig> config;
    // Made at first use.
    std::shared_ptr<KlvMapSettingsLayersSelectionViewModelBuilder> vmBuilder;

private:
    std::weak_ptr<KlvMapSettingsLayersSelectionModuleDelegate> delegate_;
};

class KlvMapSettingsLayersSelectionViewController : public KLVBaseFormViewController,
                                                    public KlvMapSettingsLayersSelectionViewInput {
public:
    ~KlvMapSettingsLayersSelectionViewController() override;

    std::weak_ptr<KlvMapSettingsLayersSelectionViewDelegate> delegate;
    std::shared_ptr<KlvMapSettingsLayersSelectionModuleInput> moduleInput;

    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels) override { KLVBaseFormViewController::setViewModels(viewModels); }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::string debugName() const override { return "KlvMapSettingsLayersSelectionViewController"; }
};

class KlvMapSettingsLayersSelectionAssembly {
public:
    std::shared_ptr<KlvMapSettingsLayersSelectionViewController> moduleWithConfig(
        std::shared_ptr<KlvMapSettingsLayersSelectionModuleConfig> config);
};

}  // namespace kelvra

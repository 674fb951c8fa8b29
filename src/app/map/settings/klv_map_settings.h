#pragma once
// The map settings sheet: the short list that slides up over the full-screen map. From the top:
// the base-map choice (map, satellite, hybrid, basic), the spots-on-map row (to the layer filter),
// the opacity slider of the forecast layer and, with the A/B flag abSelectColorProfileInSettings,
// the colour-profile row. The sheet keeps no state: it reads the session when its list is built
// and reports every change to its module delegate (the map screen), which applies and stores it.
//
// The module: assembly, view controller (a list screen with a grab handle), presenter,
// interactor, router, config and list builder. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_form_view_controller.h"

namespace kelvra {

// The base maps in segment order; a case's position is its map-type number.
enum class KlvMapSettingsMapTypesIdentifiers { map, satellite, hybrid, basic };
// Every map type in declaration order.
const std::vector<KlvMapSettingsMapTypesIdentifiers>& klvMapSettingsMapTypes();
std::string rawValue(KlvMapSettingsMapTypesIdentifiers identifier);
std::optional<KlvMapSettingsMapTypesIdentifiers> klvMapSettingsMapType(const std::string& raw);

// The identifiers of the rows that can act.
enum class KlvMapSettingsViewModelIdentifier {
    segmentComponentMapType,
    detailedLabelLayersSelection,
    detailedLabelColorProfileSelection,
    sliderTransparency
};
std::string rawValue(KlvMapSettingsViewModelIdentifier identifier);
std::optional<KlvMapSettingsViewModelIdentifier> klvMapSettingsViewModelIdentifier(const std::string& raw);

class KlvMapSettingsModuleDelegate {
public:
    virtual ~KlvMapSettingsModuleDelegate() = default;
    // 0 to 3.
    virtual void didMapTypeChangedWithMapType(long mapType) = 0;
    virtual void didSpotsOnMapLabelTapped() = 0;
    virtual void didColorProfileLabelTapped() = 0;
    // 0 to 1.
    virtual void didSliderValueChangedWithValue(double value) = 0;
};

class KlvMapSettingsModuleInput {
public:
    virtual ~KlvMapSettingsModuleInput() = default;
    virtual std::shared_ptr<KlvMapSettingsModuleDelegate> delegate() const = 0;
    virtual void setDelegate(std::weak_ptr<KlvMapSettingsModuleDelegate> delegate) = 0;
};

class KlvMapSettingsViewInput {
public:
    virtual ~KlvMapSettingsViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
    virtual void dismissAnimated(bool animated, std::function<void()> completion) = 0;
};
class KlvMapSettingsViewDelegate {
public:
    virtual ~KlvMapSettingsViewDelegate() = default;
    virtual void viewDidLoad() = 0;
};
class KlvMapSettingsInteractorInput {
public:
    virtual ~KlvMapSettingsInteractorInput() = default;
};
class KlvMapSettingsInteractorDelegate {
public:
    virtual ~KlvMapSettingsInteractorDelegate() = default;
};
class KlvMapSettingsRouterInput {
public:
    virtual ~KlvMapSettingsRouterInput() = default;
};

class KlvMapSettingsModuleConfig {};

class KlvMapSettingsViewModelBuilder {
public:
    // Reads the flag, records it as the identity "ab_select_color_profile_in_settings" on both
    // loggers and makes the rows: 6 without the colour-profile row, 8 with it.
    KLVViewModelArray viewModels() const;
};

class KlvMapSettingsInteractor : public KlvMapSettingsInteractorInput {
public:
    std::weak_ptr<KlvMapSettingsInteractorDelegate> delegate;
};

class KlvMapSettingsRouter : public KlvMapSettingsRouterInput {
public:
    explicit KlvMapSettingsRouter(std::weak_ptr<ViewController> controller)
        : viewController(std::move(controller)) {}
    std::weak_ptr<ViewController> viewController;
};

class KlvMapSettingsPresenter : public KlvMapSettingsModuleInput,
                                public KlvMapSettingsViewDelegate,
                                public KlvMapSettingsInteractorDelegate,
                                public std::enable_shared_from_this<KlvMapSettingsPresenter> {
public:
    KlvMapSettingsPresenter(std::shared_ptr<KlvMapSettingsInteractorInput> interactor,
                            std::shared_ptr<KlvMapSettingsRouterInput> router,
                            std::weak_ptr<KlvMapSettingsViewInput> view,
                            std::shared_ptr<KlvMapSettingsModuleConfig> config);

    std::shared_ptr<KlvMapSettingsModuleDelegate> delegate() const override { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KlvMapSettingsModuleDelegate> delegate) override { delegate_ = std::move(delegate); }
    void viewDidLoad() override;

    // The handlers every row carries.
    void rowTapped(const KLVFormActionOptionsPtr& options);
    void segmentChanged(const KLVFormActionOptionsPtr& options);
    void sliderChanged(const KLVFormActionOptionsPtr& options);

    const std::shared_ptr<KlvMapSettingsInteractorInput> interactor;
    const std::shared_ptr<KlvMapSettingsRouterInput> router;
    const std::weak_ptr<KlvMapSettingsViewInput> view;
    const std::shared_ptr<KlvMapSettingsModuleConfig> config;
    std::shared_ptr<KlvMapSettingsViewModelBuilder> vmBuilder;

private:
    std::weak_ptr<KlvMapSettingsModuleDelegate> delegate_;
};

class KlvMapSettingsViewController : public KLVBaseFormViewController, public KlvMapSettingsViewInput {
public:
    ~KlvMapSettingsViewController() override;

    std::weak_ptr<KlvMapSettingsViewDelegate> delegate;
    std::shared_ptr<KlvMapSettingsModuleInput> moduleInput;
    // The grab handle, from viewDidLoad.
    const std::shared_ptr<View>& flangeIconView() const { return flangeIconView_; }

    // The tips condition: abTipsOnSportFilter, and the map shown twice or more or the first
    // launch after an update.
    static bool shouldShowTips();
    // The height the sheet needs to show its whole list at `width`, from the top of the view to
    // the end of the last row (loads the view and fills the list).
    double contentHeightForWidth(double width);

    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels) override { KLVBaseFormViewController::setViewModels(viewModels); }
    void dismissAnimated(bool animated, std::function<void()> completion) override {
        dismissViewControllerAnimated(animated, std::move(completion));
    }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    std::string debugName() const override { return "KlvMapSettingsViewController"; }

private:
    std::shared_ptr<View> flangeIconView_;
};

class KlvMapSettingsAssembly {
public:
    std::shared_ptr<KlvMapSettingsViewController> moduleWithConfig(std::shared_ptr<KlvMapSettingsModuleConfig> config);
};

}  // namespace kelvra

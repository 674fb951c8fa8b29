#pragma once
// The tutorial's location step: over a full-screen map picture, a title, a text and the buttons.
// While the permission is not decided (status 0) it offers skip and "allow geolocation", which
// raises the platform's prompt; any answer moves the tutorial on. A permission decided before
// leaves one skip button in the main style. The A/B flag "ab_value_geolock" picks the picture and
// is recorded as a user property each time the view loads. The page is built once, when the view
// loads.
//
// The module: assembly, view controller, presenter, interactor (the location manager), router
// (no operations), view-model builder. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/onboarding/tutorial/klv_tutorial_step_screen.h"

namespace kelvra {

class GradientLayer;
class ImageView;
class KLVABTestingServiceInterface;
class YQLocationManager;

inline constexpr const char* KLVTutorialLocationHeaderID = "KLVTutorialLocationHeaderID";
inline constexpr const char* KLVTutorialLocationSpaceID = "KLVTutorialLocationSpaceID";
inline constexpr const char* KLVTutorialLocationSkipButtonID = "KLVTutorialLocationSkipButtonID";
inline constexpr const char* KLVTutorialLocationNextButtonID = "KLVTutorialLocationNextButtonID";

using KLVTutorialLocationViewInput = KLVBaseFormViewInput;

class KLVTutorialLocationViewOutput {
public:
    virtual ~KLVTutorialLocationViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVTutorialLocationModuleInput : public KLVTutorialStepInput {};

class KLVTutorialLocationInteractorInput {
public:
    virtual ~KLVTutorialLocationInteractorInput() = default;
    // 0 not determined, 1 restricted, 2 denied, 3 always, 4 when in use.
    virtual std::int32_t locationAuthorizationStatus() const = 0;
    virtual void requestLocationAuthorization() = 0;
};

class KLVTutorialLocationInteractorOutput {
public:
    virtual ~KLVTutorialLocationInteractorOutput() = default;
    virtual void didChangeAuthorizationStatus() = 0;
};

class KLVTutorialLocationRouterInput {
public:
    virtual ~KLVTutorialLocationRouterInput() = default;
};

class KLVTutorialLocationViewModelBuilder {
public:
    // Header, space, buttons (two while the status is 0, else one).
    std::vector<KLVBaseViewModelPtr> viewModelsForAuthorizationStatus(std::int32_t status) const;
};

class KLVTutorialLocationViewController final : public KLVTutorialStepViewController {
public:
    std::shared_ptr<KLVTutorialLocationViewOutput> output;
    // The flags read when the view loads; null: the shared service.
    KLVABTestingServiceInterface* abTesting = nullptr;

    const std::shared_ptr<ImageView>& mapImageView() const { return mapImageView_; }
    const std::shared_ptr<GradientLayer>& gradientShadowLayer() const { return gradientShadowLayer_; }

    std::shared_ptr<void> tutorialStepOutput() const override { return output; }
    std::shared_ptr<KLVTutorialStepInput> tutorialStepInput() const override;

    void viewDidLayoutSubviews() override;
    std::string debugName() const override { return "KLVTutorialLocationViewController"; }

private:
    void p_setupBackground() override;
    void p_didLoad() override;
    void p_setupMap();
    void p_setupGradientLayer();

    std::shared_ptr<ImageView> mapImageView_;
    std::shared_ptr<GradientLayer> gradientShadowLayer_;
};

class KLVTutorialLocationInteractor final : public KLVTutorialLocationInteractorInput,
                                            public std::enable_shared_from_this<KLVTutorialLocationInteractor> {
public:
    ~KLVTutorialLocationInteractor() override;

    std::weak_ptr<KLVTutorialLocationInteractorOutput> output;
    std::shared_ptr<YQLocationManager> locationManager;

    std::int32_t locationAuthorizationStatus() const override;
    // Waits for the location manager's next update, then tells the output (on the main thread).
    void requestLocationAuthorization() override;

private:
    void p_didChangeAuthStatus();
    bool observing_ = false;
};

class KLVTutorialLocationRouter final : public KLVTutorialLocationRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVTutorialLocationPresenter final : public KLVTutorialLocationModuleInput,
                                           public KLVTutorialLocationViewOutput,
                                           public KLVTutorialLocationInteractorOutput,
                                           public std::enable_shared_from_this<KLVTutorialLocationPresenter> {
public:
    std::weak_ptr<KLVTutorialLocationViewInput> view;
    std::shared_ptr<KLVTutorialLocationInteractorInput> interactor;
    std::shared_ptr<KLVTutorialLocationRouterInput> router;
    std::shared_ptr<KLVTutorialLocationViewModelBuilder> viewModelBuilder;

    void didTriggerViewReadyEvent() override;
    void didChangeAuthorizationStatus() override;

private:
    void p_reloadData();
};

class KLVTutorialLocationAssembly {
public:
    // With the shared location manager.
    static std::shared_ptr<KLVTutorialLocationViewController> viewTutorialLocation();
    static std::shared_ptr<KLVTutorialLocationViewController> viewTutorialLocation(
        std::shared_ptr<YQLocationManager> locationManager);
};

}  // namespace kelvra

#pragma once
// The consent screen: a card with a shield logo, the explanatory text, a checkmark row whose arrow
// opens the privacy page, and an accept button that is enabled exactly while the box is ticked.
// The box starts unticked on every opening, whatever was accepted before; nothing is stored until
// the button is pressed, which stores the acceptance through the consent service and runs the
// caller's callback. The module never dismisses itself.
//
// Also the card rule shared with the legal information screen, and the row identifiers both
// screens use. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_ddm.h"
#include "app/settings/gdpr/klv_gdpr_service.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/geometry/geometry.h"
#include "platform/ui/collection_view.h"

namespace kelvra {

class KLVCheckmarkViewModel;
class KLVButtonViewModel;

inline constexpr const char* KLVGDPRLogoTag = "KLVGDPRLogoTag";
inline constexpr const char* KLVGDPRHeaderTag = "KLVGDPRHeaderTag";
inline constexpr const char* KLVGDPRCheckmarkTag = "KLVGDPRCheckmarkTag";
inline constexpr const char* KLVGDPRAcceptButtonTag = "KLVGDPRAcceptButtonTag";
inline constexpr const char* KLVGDPRPrivacyPolicyTag = "KLVGDPRPrivacyPolicyTag";
inline constexpr const char* KLVGDPRTermsOfUseTag = "KLVGDPRTermsOfUseTag";

// The card of the consent and legal screens in a view of `bounds`: below `topEdge` (the bottom of
// the navigation bar), 11 points above the bottom safe area, 7 points from the sides; at most
// 450 x 600 on a tablet; centred in that band.
Rect KLVGDPRCardFrame(const Rect& bounds, double topEdge, double bottomSafeInset, bool tablet);
// Portrait and upside down on a phone; all four on a tablet.
InterfaceOrientationMask KLVGDPRSupportedOrientations();

class KLVGDPRViewInput {
public:
    virtual ~KLVGDPRViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
    virtual void callCallback() = 0;
};

class KLVGDPRViewOutput {
public:
    virtual ~KLVGDPRViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVGDPRInteractorInput {
public:
    virtual ~KLVGDPRInteractorInput() = default;
    virtual void acceptGDPR() = 0;
};

class KLVGDPRInteractorOutput {
public:
    virtual ~KLVGDPRInteractorOutput() = default;
};

class KLVGDPRRouterInput {
public:
    virtual ~KLVGDPRRouterInput() = default;
    virtual void presentGDPRDetails() = 0;
};

class KLVGDPRViewModelsBuilder {
public:
    // Logo, text, checkmark (ticked = `accepted`), accept button (disabled unless `accepted`).
    KLVViewModelArray viewModelsWithAccepted(bool accepted) const;
};

class KLVGDPRViewController : public KLVBaseViewController, public KLVGDPRViewInput {
public:
    ~KLVGDPRViewController() override;

    std::shared_ptr<KLVGDPRViewOutput> output;
    std::function<void()> gdprAcceptedCallback;

    const std::shared_ptr<CollectionView>& collectionView() const { return collectionView_; }
    const std::shared_ptr<KLVFormDDM>& ddm() const { return ddm_; }
    double cachedLogoHeight() const { return cachedLogoHeight_; }
    Size cachedViewSize() const { return cachedViewSize_; }

    void setViewModels(const KLVViewModelArray& viewModels) override;
    void callCallback() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool shouldAutorotate() const override { return true; }
    InterfaceOrientationMask supportedInterfaceOrientations() const override { return KLVGDPRSupportedOrientations(); }
    std::string debugName() const override { return "KLVGDPRViewController"; }

private:
    void p_setupCollectionView();
    void p_setupDDM();
    // Places the card for the view's current bounds and navigation bar.
    void p_layoutCard();
    void p_layoutCells();
    double p_calculatedLogoHeight();
    void p_modifyViewModelsLogoHeight(const KLVViewModelArray& viewModels);

    std::shared_ptr<CollectionView> collectionView_;
    std::shared_ptr<KLVFormDDM> ddm_;
    double cachedLogoHeight_ = 0;
    Size cachedViewSize_;
    // The card size the logo height was computed for: the navigation bar may settle after the
    // view's size did, which moves the card without resizing the view.
    Size cachedCardSize_;
};

class KLVGDPRInteractor final : public KLVGDPRInteractorInput {
public:
    std::weak_ptr<KLVGDPRInteractorOutput> output;
    std::shared_ptr<KLVGDPRServiceInterface> gdprService;
    void acceptGDPR() override;
};

class KLVGDPRRouter final : public KLVGDPRRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
    void presentGDPRDetails() override;
};

class KLVGDPRPresenter final : public KLVGDPRViewOutput,
                               public KLVGDPRInteractorOutput,
                               public std::enable_shared_from_this<KLVGDPRPresenter> {
public:
    std::weak_ptr<KLVGDPRViewInput> view;
    std::shared_ptr<KLVGDPRInteractorInput> interactor;
    std::shared_ptr<KLVGDPRRouterInput> router;
    // Made on first use.
    std::shared_ptr<KLVGDPRViewModelsBuilder> builder;
    // The screen's own state; never read from the service.
    bool gdprAccepted = false;

    void didTriggerViewReadyEvent() override;

private:
    void p_reloadData();
    void p_injectCallbacksInViewModels(const KLVViewModelArray& viewModels);
    void p_didChangeCheckmarkValue(const std::shared_ptr<KLVCheckmarkViewModel>& viewModel);
    void p_didPressOnDetailsForCheckmark(const std::shared_ptr<KLVCheckmarkViewModel>& viewModel);
    void p_didPressOnAcceptButton(const std::shared_ptr<KLVButtonViewModel>& viewModel);
};

class KLVGDPRAssembly {
public:
    // `service` null: the shared consent service. The caller sets gdprAcceptedCallback and
    // presents the screen.
    static std::shared_ptr<KLVGDPRViewController> viewGDPR(std::shared_ptr<KLVGDPRServiceInterface> service = nullptr);
};

}  // namespace kelvra

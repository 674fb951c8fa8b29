#pragma once
// The legal information screen: a card with the legal logo, the text about the privacy policy and
// the terms of use, and two rows that open these documents as web pages. The card follows the
// consent screen's rule (at most 450 x 600 on a tablet); on a phone the screen is presented in
// portrait. Main thread only.

#include <memory>
#include <string>

#include "app/form/klv_base_form_view_controller.h"

namespace kelvra {

using KLVLegalViewInput = KLVBaseFormViewInput;

class KLVLegalViewOutput {
public:
    virtual ~KLVLegalViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVLegalInteractorInput {
public:
    virtual ~KLVLegalInteractorInput() = default;
};

class KLVLegalInteractorOutput {
public:
    virtual ~KLVLegalInteractorOutput() = default;
};

class KLVLegalRouterInput {
public:
    virtual ~KLVLegalRouterInput() = default;
    virtual void presentPrivacyPolicy() = 0;
    virtual void presentTermsOfUse() = 0;
};

class KLVLegalViewModelBuilder {
public:
    // Logo, text, then the privacy policy and terms of use rows as one card.
    KLVViewModelArray viewModels() const;
};

class KLVLegalViewController : public KLVBaseFormViewController {
public:
    std::shared_ptr<KLVLegalViewOutput> output;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    Rect collectionViewFrameForBounds(const Rect& bounds) override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
    std::string debugName() const override { return "KLVLegalViewController"; }
};

class KLVLegalInteractor final : public KLVLegalInteractorInput {
public:
    std::weak_ptr<KLVLegalInteractorOutput> output;
};

class KLVLegalRouter final : public KLVLegalRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
    void presentPrivacyPolicy() override;
    void presentTermsOfUse() override;
};

class KLVLegalPresenter final : public KLVLegalViewOutput,
                                public KLVLegalInteractorOutput,
                                public std::enable_shared_from_this<KLVLegalPresenter> {
public:
    std::weak_ptr<KLVLegalViewInput> view;
    std::shared_ptr<KLVLegalInteractorInput> interactor;
    std::shared_ptr<KLVLegalRouterInput> router;

    void didTriggerViewReadyEvent() override;

private:
    void p_reloadData();
    void p_injectCallbacksInViewModels(const KLVViewModelArray& viewModels);
    void p_didPressOnDetails(const KLVBaseViewModelPtr& viewModel);
};

class KLVLegalAssembly {
public:
    static std::shared_ptr<KLVLegalViewController> viewLegal();
};

}  // namespace kelvra

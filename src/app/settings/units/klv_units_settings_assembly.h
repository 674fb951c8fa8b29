#pragma once
// The units settings module: one list where the user picks what the home screen's two bars show,
// the display units, the clock format, the forecast step and his weight. Every choice goes
// straight into the session, which stores it and tells the rest of the application; the screen
// keeps no state of its own and has no save button.
//
// The module: assembly, view controller (a list screen), presenter, interactor (the session's
// setters) and router (no routes). Main thread only.

#include <memory>
#include <string>

#include "app/form/klv_base_form_view_controller.h"
#include "app/settings/units/klv_units_settings_view_model_builder.h"

namespace kelvra {

class YQSession;

using KLVUnitsSettingsViewInput = KLVBaseFormViewInput;

class KLVUnitsSettingsViewOutput {
public:
    virtual ~KLVUnitsSettingsViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVUnitsSettingsInteractorInput {
public:
    virtual ~KLVUnitsSettingsInteractorInput() = default;
    // `itemIdentifier` is the chosen item's number; a control it does not know is logged and
    // nothing is stored.
    virtual void setSelectedItemIdentfier(long itemIdentifier, const std::string& viewModelIdentifier) = 0;
    virtual void setRiderWeight(float kilograms) = 0;
};

class KLVUnitsSettingsInteractorOutput {
public:
    virtual ~KLVUnitsSettingsInteractorOutput() = default;
};

class KLVUnitsSettingsRouterInput {
public:
    virtual ~KLVUnitsSettingsRouterInput() = default;
};

class KLVUnitsSettingsViewController : public KLVBaseFormViewController {
public:
    std::shared_ptr<KLVUnitsSettingsViewOutput> output;

    void viewDidLoad() override;
    std::string debugName() const override { return "KLVUnitsSettingsViewController"; }
};

class KLVUnitsSettingsInteractor final : public KLVUnitsSettingsInteractorInput {
public:
    // null: the shared session.
    explicit KLVUnitsSettingsInteractor(std::shared_ptr<YQSession> session = nullptr);

    std::weak_ptr<KLVUnitsSettingsInteractorOutput> output;
    const std::shared_ptr<YQSession>& session() const { return session_; }

    void setSelectedItemIdentfier(long itemIdentifier, const std::string& viewModelIdentifier) override;
    void setRiderWeight(float kilograms) override;

private:
    std::shared_ptr<YQSession> session_;
};

class KLVUnitsSettingsRouter final : public KLVUnitsSettingsRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVUnitsSettingsPresenter final : public KLVUnitsSettingsViewOutput,
                                        public KLVUnitsSettingsInteractorOutput,
                                        public std::enable_shared_from_this<KLVUnitsSettingsPresenter> {
public:
    std::weak_ptr<KLVUnitsSettingsViewInput> view;
    std::shared_ptr<KLVUnitsSettingsInteractorInput> interactor;
    std::shared_ptr<KLVUnitsSettingsRouterInput> router;
    std::shared_ptr<KLVUnitsSettingsViewModelBuilder> vmBuilder;
    // The session the builder reads; null: the shared one.
    std::shared_ptr<YQSession> session;

    void didTriggerViewReadyEvent() override;

private:
    void p_reloadData();
    void p_configureDetaultActionHandlers();
    void p_handleSegmentActionCallback(const KLVFormActionOptionsPtr& action);
    static void p_sendEventForActionCallback(const std::string& controlID, long value);
};

class KLVUnitsSettingsAssembly {
public:
    // The screen with its module wired; `session` null: the shared session.
    static std::shared_ptr<KLVUnitsSettingsViewController> viewSettings(std::shared_ptr<YQSession> session = nullptr);
};

}  // namespace kelvra

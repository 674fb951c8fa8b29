/*
 * Shows the units settings list and writes each change straight into the session. Once the view
 * has loaded, the presenter creates the row builder, hands its rows over and binds a handler to
 * each control by identifier. A change travels from the view to the presenter, which decodes the
 * payload, and on to the interactor, where the identifier selects the session setter. The assembly
 * gives builder and interactor the same session, so a list built later shows what was stored.
 */
#include "app/settings/units/klv_units_settings_assembly.h"

#include <charconv>
#include <set>

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

// ---- View

void KLVUnitsSettingsViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setTitle(localizedString("app_settings_units"));
    if (output) output->didTriggerViewReadyEvent();
}

// ---- Interactor

KLVUnitsSettingsInteractor::KLVUnitsSettingsInteractor(std::shared_ptr<YQSession> session)
    : session_(session ? std::move(session) : YQSession::session()) {}

// The value is the number the row builder gave the chosen item, and for the unit controls it is
// the session's own unit number: item "2" of the temperature control ends as
// setTemperatureUnit(2). Items and branches must therefore change together.
void KLVUnitsSettingsInteractor::setSelectedItemIdentfier(long value, const std::string& id) {
    YQSession& s = *session_;
    const auto unit = static_cast<std::int32_t>(value);
    if (id == KLVUnitsSpeedSelectorID) {
        s.setWindSpeedUnit(unit);
    } else if (id == KLVUnitsTempSelectorID) {
        s.setTemperatureUnit(unit);
    } else if (id == KLVUnitsPressureSelectorID) {
        s.setAirPressureUnit(unit);
    } else if (id == KLVUnitsDistanceSelectorID) {
        s.setDistanceUnit(unit);
    } else if (id == KLVUnitsHeightSelectorID) {
        s.setHeightUnit(unit);
    } else if (id == KLVUnitsPrateSelectorID) {
        s.setPrateUnit(value);
    } else if (id == KLVUnitsTimeSelectorID) {
        s.setTimeUnit(unit);
    } else if (id == KLVUnitsForecastSelectorID) {
        // The one-hour item carries 1 and the three-hour item 0, so choosing three hours switches
        // the flag off.
        s.setIsEveryHourForecastEnabled(value > 0);
    } else if (id == KLVUnitsWidgetSelectorID) {
        // One control feeds two settings. Item 0 hides the bar and stores type 0; item 2 shows it
        // and stores type 2. The favourites control below has no such flag, and its "off" is
        // simply type 0.
        s.setShowWeatherWidgetOnMain(value != 0);
        s.setWidgetBarType(value);
    } else if (id == KLVUnitsFavWidgetSelectorID) {
        s.setFavoritesWidgetBarType(value);
    } else {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Cant save changes for vm: %@", id);
    }
}

void KLVUnitsSettingsInteractor::setRiderWeight(float kilograms) { session_->setRiderWeight(kilograms); }

// ---- Presenter

void KLVUnitsSettingsPresenter::didTriggerViewReadyEvent() {
    // The builder takes the session at this moment, so the session must be assigned before the
    // view loads.
    vmBuilder = std::make_shared<KLVUnitsSettingsViewModelBuilder>(session);
    p_reloadData();
}

void KLVUnitsSettingsPresenter::p_reloadData() {
    auto shown = view.lock();
    if (!shown || !vmBuilder) return;
    shown->setViewModels(vmBuilder->viewModels());
    // Handing a list over clears the bound actions: bind after it.
    p_configureDetaultActionHandlers();
}

void KLVUnitsSettingsPresenter::p_configureDetaultActionHandlers() {
    auto shown = view.lock();
    if (!shown) return;
    std::weak_ptr<KLVUnitsSettingsPresenter> weak = weak_from_this();
    // All segments share one handler, since the action brings the row whose identifier tells them
    // apart. A new segment needs its identifier in this list and a branch in
    // setSelectedItemIdentfier, otherwise its changes are not stored.
    for (const char* id : {KLVUnitsSpeedSelectorID, KLVUnitsTempSelectorID, KLVUnitsPressureSelectorID,
                           KLVUnitsDistanceSelectorID, KLVUnitsHeightSelectorID, KLVUnitsTimeSelectorID,
                           KLVUnitsForecastSelectorID, KLVUnitsWidgetSelectorID, KLVUnitsFavWidgetSelectorID,
                           KLVUnitsPrateSelectorID}) {
        shown->on(KLVFormActionEnum::segmentChangedValue(), id, [weak](const KLVFormActionOptionsPtr& action) {
            if (auto self = weak.lock()) self->p_handleSegmentActionCallback(action);
        });
    }
    shown->on(KLVFormActionEnum::sliderChangedValue(), KLVUnitsWeightSelectorID,
              [weak](const KLVFormActionOptionsPtr& action) {
                  auto self = weak.lock();
                  if (!self || !action) return;
                  // The payload is in kilograms even when the row shows pounds, because the
                  // builder converts only the text. It may arrive as float or double; another type
                  // leaves the stored weight as it is.
                  if (const float* kilograms = action->userDataAs<float>()) {
                      self->interactor->setRiderWeight(*kilograms);
                  } else if (const double* wide = action->userDataAs<double>()) {
                      self->interactor->setRiderWeight(static_cast<float>(*wide));
                  }
              });
}

void KLVUnitsSettingsPresenter::p_handleSegmentActionCallback(const KLVFormActionOptionsPtr& action) {
    if (!action || !action->viewModel()) return;
    const auto* selected = action->userDataAs<std::set<std::string>>();
    // An empty selection carries no value to store, so the previous choice stays.
    if (!selected || selected->empty()) return;
    const std::string& item = *selected->begin();
    long value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    // The whole text must be one number: "2" gives 2, while "2a" stops early at the letter, and an
    // empty or overflowing text sets an error. Each of these leaves the session untouched.
    if (ec != std::errc() || end != item.data() + item.size()) return;
    const std::string controlID = action->viewModel()->identifier();
    interactor->setSelectedItemIdentfier(value, controlID);
    p_sendEventForActionCallback(controlID, value);
}

void KLVUnitsSettingsPresenter::p_sendEventForActionCallback(const std::string& controlID, long value) {
    // Only the two bar controls are reported; changes to the other units send no event from here.
    if (controlID == KLVUnitsWidgetSelectorID) {
        KLVEventLoggerNew::logger()->logEvent(KLVAnalyticEventsSettings::eventForWidgetBarType(value));
    } else if (controlID == KLVUnitsFavWidgetSelectorID) {
        KLVEventLoggerNew::logger()->logEvent(KLVAnalyticEventsSettings::eventForFavoritesWidgetBarType(value));
    }
}

// ---- Assembly

std::shared_ptr<KLVUnitsSettingsViewController> KLVUnitsSettingsAssembly::viewSettings(std::shared_ptr<YQSession> session) {
    auto view = std::make_shared<KLVUnitsSettingsViewController>();
    auto interactor = std::make_shared<KLVUnitsSettingsInteractor>(session);
    auto router = std::make_shared<KLVUnitsSettingsRouter>();
    auto presenter = std::make_shared<KLVUnitsSettingsPresenter>();
    router->transitionHandler = view;
    presenter->view = std::static_pointer_cast<KLVUnitsSettingsViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    // Taken from the interactor, not from the parameter, because the interactor has already
    // replaced null with the shared session. Rows are thus read from the session that changes are
    // written to.
    presenter->session = interactor->session();
    interactor->output = presenter;
    // The view's strong reference keeps the presenter alive after this function returns; the
    // presenter in turn keeps the router and the interactor.
    view->output = presenter;
    return view;
}

}  // namespace kelvra

/*
 * Joins the nearby interactor, the row builder and the settings router into one spots-list widget.
 * A state from the interactor becomes either a header with a banner or the base list's rows. A
 * press on the banner travels back through the builder's callback to the presenter, which chooses
 * between the permission request and the settings page. The callbacks hold weak pointers, so they
 * keep neither builder nor presenter alive. Presenters have to be made with `create`, since the
 * wiring needs an object that is already owned.
 */
#include "app/widgets/nearby/klv_nearby_widget_presenter.h"

#include <set>

#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/klv_form_action.h"
#include "app/styles/info_banner_cell_style.h"
#include "app/widgets/nearby/klv_nearby_widget_state.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/services/location_settings_page.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// --- Rows.

std::vector<KLVBaseViewModelPtr> KLVNearbyWidgetViewModelsBuilder::viewModelsForState(const KLVSpotsWidgetState& state) {
    // A plain base state, or a nearby state with both flags false (permitted but no position),
    // falls through to the base builder's rows.
    if (const auto* nearby = dynamic_cast<const KLVNearbyWidgetState*>(&state)) {
        if (nearby->needRequestGPSAccess) {
            return {headerViewModel(), p_banner(kTurnOnGPSID, "main_screen_nearest_turn_on_gps_title",
                                                "main_screen_nearest_turn_on_gps_button")};
        }
        if (nearby->GPSDisabled) {
            return {headerViewModel(), p_banner(kGPSDisabledID, "main_screen_nearest_gps_disabled_title",
                                                "main_screen_nearest_gps_disabled_button")};
        }
    }
    return KLVSpotsViewModelBuilder::viewModelsForState(state);
}

KLVBaseViewModelPtr KLVNearbyWidgetViewModelsBuilder::p_banner(const char* identifier, const char* titleKey,
                                                               const char* buttonKey) {
    auto banner = std::make_shared<KLVInfoBannerViewModel>();
    banner->setIdentifier(identifier);
    banner->title = text::uppercase(localizedString(titleKey));
    banner->actionTitle = text::uppercase(localizedString(buttonKey));
    banner->style = KLVInfoBannerCellStyle::mainStyle();
    // A press that comes after the builder is gone does nothing. The builder must be owned by a
    // shared pointer, or this weak pointer is empty and the button stays dead. The cast back from
    // the base type holds because the handler is made by this class on itself.
    std::weak_ptr<KLVSpotsViewModelBuilder> weak = weak_from_this();
    banner->on(KLVFormActionEnum::infoBannerButtonDidPress(), [weak](const KLVFormActionOptionsPtr&) {
        auto self = std::static_pointer_cast<KLVNearbyWidgetViewModelsBuilder>(weak.lock());
        if (self && self->onTurnOnGPS) self->onTurnOnGPS();
    });
    return banner;
}

// --- Router.

void KLVNearbyWidgetRouter::presentGPSSettings() {
    const std::string url = LocationSettingsPage::kSettingsURLString;
    // When the URL cannot be opened the press ends here without a message.
    if (!LocationSettingsPage::canOpenURL(url)) return;
    LocationSettingsPage::shared().open(url);
}

// --- Presenter.

std::shared_ptr<KLVNearbyWidgetPresenter> KLVNearbyWidgetPresenter::create(
    std::shared_ptr<KLVNearbyWidgetInteractor> interactor, std::shared_ptr<KLVNearbyWidgetRouter> router,
    KLVSpotsWidgetEvents events) {
    auto presenter = std::make_shared<KLVNearbyWidgetPresenter>(interactor, router, std::move(events));
    presenter->p_setUp();
    std::weak_ptr<KLVNearbyWidgetPresenter> weak = presenter;
    // The cast is unchecked: it relies on setupViewModelsBuilder returning the nearby builder, so
    // the two must change together.
    std::static_pointer_cast<KLVNearbyWidgetViewModelsBuilder>(presenter->viewModelBuilder())->onTurnOnGPS = [weak] {
        if (auto self = weak.lock()) self->didPressTurnOnGPS();
    };
    interactor->output = presenter;
    return presenter;
}

// The base is initialised first and gets copies of the pointers; the moves into the members come
// after it. Moving in the base call would leave the members null.
KLVNearbyWidgetPresenter::KLVNearbyWidgetPresenter(std::shared_ptr<KLVNearbyWidgetInteractor> interactor,
                                                   std::shared_ptr<KLVNearbyWidgetRouter> router,
                                                   KLVSpotsWidgetEvents events)
    : KLVSpotsWidgetPresenter(interactor, router, std::move(events), {}),
      nearbyInteractor_(std::move(interactor)),
      nearbyRouter_(std::move(router)) {}

std::shared_ptr<KLVSpotsViewModelBuilder> KLVNearbyWidgetPresenter::setupViewModelsBuilder() {
    // The GPS step is wired in `create`, once the presenter is owned.
    return std::make_shared<KLVNearbyWidgetViewModelsBuilder>();
}

// The base start comes first, so its subscriptions stand before the query is set, which may be
// answered at once by a banner or a cached list.
void KLVNearbyWidgetPresenter::start() {
    KLVSpotsWidgetPresenter::start();
    setQuery(KLVSpotsWidgetNearbyQuery::nearbyQueryWithSearchType(0));
}

void KLVNearbyWidgetPresenter::didPressTurnOnGPS() {
    // The choice follows the current status, not the banner on screen: if the user has refused
    // since the permission banner was shown, its button leads to the settings.
    if (nearbyInteractor_->canRequestGPSEnable()) {
        nearbyInteractor_->enableGPS();
    } else if (nearbyRouter_) {
        nearbyRouter_->presentGPSSettings();
    }
}

// --- Assembly.

std::shared_ptr<KLVNearbyWidgetPresenter> KLVNearbyWidgetAssembly::nearbyWidgetWithParentViewController(
    ViewController* parent) {
    KLVSpotsWidgetInteractor::Services services;
    // Calls neither the success nor the failure block, so nothing may wait for an answer from it.
    services.loadReports = [](const std::vector<std::string>&, KLVSpotsWidgetInteractor::ReportsSuccess,
                              KLVSpotsWidgetInteractor::ReportsFailure) {};
    services.windAlertSpotIDs = [] { return std::set<std::string>{}; };
    auto interactor = std::make_shared<KLVNearbyWidgetInteractor>(std::move(services),
                                                                  KLVNearbyWidgetInteractor::NearbyServices{});
    auto router = std::make_shared<KLVNearbyWidgetRouter>();
    // The router gets a weak pointer and does not keep the parent alive.
    if (parent) router->transitionHandler = parent->weak_from_this();
    return KLVNearbyWidgetPresenter::create(interactor, router);
}

KLVApplicationWidgetFactory::Maker KLVNearbyWidgetAssembly::homeWidgetMaker() {
    // Makes a new widget at each call and sets its configuration before handing it out, thus ahead
    // of `start`.
    return [](ViewController* parent) -> std::shared_ptr<KLVMainWidgetInput> {
        auto widget = KLVNearbyWidgetAssembly().nearbyWidgetWithParentViewController(parent);
        widget->setConfiguration(KLVSpotsWidgetConfiguration::nearbyWidgetConfiguration());
        return widget;
    };
}

}  // namespace kelvra

#pragma once
// The spot forecast screen's presenter: turns each state of the interactor into the list's view
// models, keeps the selection shared by the wind bar, the forecast table and the wind rose, and
// runs the screen's actions (routes, page, model, profile and time-step changes, events).
//
// The presenter's state is immutable once stored: a change takes a copy of the current state, sets
// what changes and swaps the copy in under the lock, so a rebuild that still reads an older state
// is never changed under it. A state handed in by the interactor is copied, never edited.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/form/klv_base_form_view_controller.h"
#include "app/reports/screens/klv_report_compact_module.h"
#include "app/spot/forecast/klv_spot_forecast_action_handlers.h"
#include "app/spot/forecast/klv_spot_forecast_form_builder.h"
#include "app/spot/forecast/klv_spot_forecast_interactor.h"
#include "app/spot/forecast/klv_spot_forecast_router.h"
#include "app/spot_info/klv_spot_photo_gallery.h"
#include "app/stations/klv_nearby_meteostations.h"
#include "app/widgets/klv_form_widget.h"
#include "app/widgets/klv_spot_widgets.h"

namespace kelvra {

class KLVPopupRouterInput;
class KLVSearchHistoryService;
class UserDefaults;
class ViewController;

// Makes the spot screen's widgets; the default one uses the widgets' own assemblies.
class KLVSpotForecastWidgetFactory {
public:
    virtual ~KLVSpotForecastWidgetFactory() = default;
    virtual std::shared_ptr<KLVBrandInfoWidgetModuleInput> brandInfoWidget(ViewController* parent);
    virtual std::shared_ptr<KLVFormWidgetInput> photoGalleryWidget(ViewController* parent,
                                                                   const std::optional<std::string>& spotID);
    virtual std::shared_ptr<KLVPollWidgetModuleInput> pollWidget(ViewController* parent);
    virtual std::shared_ptr<KLVNearbyMeteostationsModuleInput> nearbyMeteostationsWidget();
    // The spot's latest report, or the button that adds one; it opens the report pager.
    virtual std::shared_ptr<KLVReportCompactModuleInput> latestReportWidget(const std::shared_ptr<ViewController>& parent);
};

// What the screen adds to the form list it is (the presenter finds it on its list view).
class KLVSpotForecastViewInput {
public:
    virtual ~KLVSpotForecastViewInput() = default;
    virtual void didEndLoading() = 0;
};

// The first move of a selection to the step holding `now`: the window keeps its width and starts
// at that step. None when no step of `forecast` holds `now`.
std::optional<KLVDoubleRange> KLVSpotForecastWindowAtNow(const GFSDataStorage& forecast, KLVDoubleRange window,
                                                         Date now);
// The items of a page of `count` items under the window [from, to]: the start rounded half away
// from zero, the end rounded up, both in single precision.
KLVIndexRange KLVSpotForecastVisibleItems(KLVDoubleRange window, std::size_t count);

class KLVSpotForecastPresenter final : public KLVSpotForecastActionTarget,
                                       public KLVSpotForecastInteractorOutput,
                                       public KLVFormWidgetManagerDelegate,
                                       public std::enable_shared_from_this<KLVSpotForecastPresenter> {
public:
    std::weak_ptr<KLVBaseFormViewInput> view;  // the screen; a KLVSpotForecastViewInput too
    std::shared_ptr<KLVSpotForecastInteractorInput> interactor;
    std::shared_ptr<KLVSpotForecastRouterInput> router;
    std::function<void(KLVCoordinate2D location)> makeRouteToLocation;
    // Every event goes to both event loggers.
    std::function<void(const std::string& name, const nlohmann::json& params)> logEvent;
    std::function<bool()> kelvraCommunityDisabled;
    std::function<bool()> isEveryHourForecastEnabled;
    std::function<Date()> now;  // the foundation clock when none
    KLVSpotForecastFormBuilder builder;
    // The global throbber over the screen.
    std::shared_ptr<KLVPopupRouterInput> popupRouter;
    // User properties go to both event loggers.
    std::function<void(const std::string& name, const std::string& value)> setIdentity;
    // A/B flags read at every rebuild; off when none.
    std::function<bool()> abCompareUnderTable;
    std::function<bool()> hideMenuUnderTable;
    // Where visits are recorded; the shared history when none.
    std::shared_ptr<KLVSearchHistoryService> searchHistory;
    // The session's launch count; the shared session's when none.
    std::function<std::int64_t()> numberOfLaunches;
    // The standard user defaults when none.
    UserDefaults* userDefaults = nullptr;
    // The widgets' assemblies when none.
    std::shared_ptr<KLVSpotForecastWidgetFactory> widgetFactory;
    // The latest-report widget (the widget factory's when the view loads with the slot empty):
    // configured with the spot and its forecast once a forecast has loaded for a spot with an
    // identifier, and started. Its row follows the forecast.
    std::shared_ptr<KLVReportCompactModuleInput> reportsWidget;

    // --- View output.
    void didTriggerViewReadyEvent();
    void didRequestUpdateData();
    // The list took new view models: its action bus is refilled, so the bindings are made again.
    void didChangeViewModels();

    // --- Module input.
    void configureWithSpotID(const std::string& spotID);
    void configureWithCoordinate(KLVCoordinate2D coordinate);
    void configureWithCoordinate(KLVCoordinate2D coordinate, const std::string& name);
    std::optional<std::string> spotID() const;
    // The selected profile of the current state; none before the first state.
    KLVForecastTableProfile::Profile currentProfile() const;
    void routeToMap() { p_didPressOnFullscreenMap(); }
    void routeToChangeProfile() { p_presentSettings(); }
    void routeToSpotInfo() { p_presentSpotInfo(); }

    // --- Interactor output.
    void didLoadSpot() override;
    void didFailWithError(const Error& error) override;
    void didLoadState(const std::shared_ptr<KLVSpotForecastState>& state) override;
    void didLoadChatRoom(const std::shared_ptr<const KLVChatRoomRef>& chatRoom) override;
    void didLoadUnreadCount(std::optional<std::int64_t> count) override;
    void didLoadOffersCount(std::int64_t count) override;

    // --- Widget manager delegate.
    void formWidgetManagerDidChangeViewModels(KLVFormWidgetManager& manager) override;
    void formWidgetManagerDidReloadViewModels(KLVFormWidgetManager& manager) override;

    // --- Operations.
    void p_reloadWithState(const KLVSpotForecastStatePtr& state);
    void p_didChangeSelection(double from, double to, bool reloadTable) override;
    void p_didSelectColumn(std::int64_t index) override;
    void p_didDeselectColumn() override;
    void p_didChangeHourSettings() override;
    void p_didTapOnMeteostation(const std::optional<std::string>& meteostationID) override;
    void p_didPressOn10DayHistory() override;
    void p_didPressOnTodayPage() override;
    void p_didPressOnChat() override;
    void p_didPressOnFullscreenMap() override;
    void p_didPressOnWindAlert() override;
    void p_didChangeWindAlertSwitch() override;
    void p_didPressOnHistory() override;
    void p_didPressOnSpotInfo() override;
    void p_didPressOnSpotInfoWeb() override;
    void p_didPressOnSpotInfoWebEmpty() override;
    void p_didPressOnChatButton() override;
    void p_didPressOnCommunity() override;
    void p_didPressOnRouteTo() override;
    void p_didChangeDetailedUpdatedTime() override;
    void p_loadForecast() override;
    void p_didSelectModel(const std::set<std::string>& itemIDs) override;
    void p_didPressOnCompare() override;
    void p_didPressOnModelsHelpButton() override;
    void p_presentSettings() override;
    void p_didPressOnCurrentProfile() override;
    void p_didPressOnGalleryItem() override;
    void p_presentSpotInfo() override;
    void p_didPressOnGalleryAddButton() override;
    void p_didSelectProfile(const std::string& profileID);
    void p_selectProfile(const KLVForecastTableProfile::Profile& profile);
    void p_didPressOnDummyCustomProfile();

    // --- Inspection.
    // The current state: a snapshot, never changed after it is stored.
    KLVSpotForecastStatePtr state() const;
    // None before the first state.
    KLVSpotForecastViewState* viewState() { return viewState_ ? &*viewState_ : nullptr; }
    KLVDoubleRange selection() const { return {from_, to_}; }
    std::optional<std::int64_t> selectedIndex() const { return selectedIndex_; }
    std::int64_t animationType() const { return animationType_; }
    bool detailedForecastUpdatedDate() const { return detailedForecastUpdatedDate_; }
    bool isReadyForEvents() const { return isReadyForEvents_; }
    const std::shared_ptr<KLVFormWidgetManager>& widgetManager() const { return widgetManager_; }
    const std::shared_ptr<KLVBrandInfoWidgetModuleInput>& brandInfoWidget() const { return brandInfoWidget_; }
    const std::shared_ptr<KLVFormManualWidget>& forecastWidget() const { return forecastWidget_; }
    const std::shared_ptr<KLVFormManualWidget>& actionsWidget() const { return actionsWidget_; }
    const std::shared_ptr<KLVFormWidgetInput>& spotPhotoGalleryWidget() const { return spotPhotoGalleryWidget_; }
    const std::shared_ptr<KLVPollWidgetModuleInput>& pollWidget() const { return pollWidget_; }
    const std::shared_ptr<KLVNearbyMeteostationsModuleInput>& meteostationsWidget() const {
        return meteostationsWidget_;
    }
    // Opens the colour-profile screen; set by the module. The screen hands the edited list to the
    // completion when the user taps Done.
    using ColorProfilesCompletion = std::function<void(const std::vector<KLVForecastTableProfile::Profile>&)>;
    std::function<void(ColorProfilesCompletion)> presentColorProfiles;

private:
    void p_log(const std::string& name, const nlohmann::json& params = nlohmann::json::object());
    void p_openSpotInfoWebWithEvent(const std::string& event);
    GFSDataStoragePtr p_shownForecast() const;
    KLVSpotViewModel p_spot() const;
    void p_endLoading();
    void p_logFirstOpenSpot();
    void p_logOpen();
    void p_recordFlag(const std::string& name, bool on);
    void p_updateCompareRow(KLVSpotForecastState& state, bool flag) const;
    // Sets `change` on a copy of the current state and swaps the copy in, under the lock; returns
    // the new state, none (and no change) before the first state.
    KLVSpotForecastStatePtr p_changeState(const std::function<void(KLVSpotForecastState&)>& change);
    void p_startForecastWidgets();
    KLVSpotForecastWidgetFactory& p_widgetFactory();
    KLVSearchHistoryService& p_searchHistory();
    UserDefaults& p_userDefaults();

    mutable std::mutex lock_;
    KLVSpotForecastStatePtr state_;  // read and swapped under `lock_` only
    std::optional<KLVSpotForecastViewState> viewState_;
    std::string spotID_;
    double from_ = 0;
    double to_ = 0;
    std::optional<std::int64_t> selectedIndex_;
    std::int64_t animationType_ = 0;
    bool isReadyForEvents_ = false;
    bool didScrollToCurrentTime_ = false;
    bool detailedForecastUpdatedDate_ = false;
    // The spot's loading failure until the next attempt: a rebuild from a state made before the
    // failure arrived still shows it.
    std::optional<Error> spotFailure_;
    // The failure's message with its retry in place of the forecast; without a spot, no actions.
    void p_showSpotFailure(const Error& error);
    bool p_hasSpot() const;
    bool didTappedToTable_ = false;
    std::shared_ptr<KLVFormWidgetManager> widgetManager_;
    std::shared_ptr<KLVBrandInfoWidgetModuleInput> brandInfoWidget_;
    std::shared_ptr<KLVFormManualWidget> forecastWidget_;
    std::shared_ptr<KLVFormManualWidget> actionsWidget_;
    std::shared_ptr<KLVFormWidgetInput> spotPhotoGalleryWidget_;
    std::shared_ptr<KLVPollWidgetModuleInput> pollWidget_;
    std::shared_ptr<KLVNearbyMeteostationsModuleInput> meteostationsWidget_;
};

}  // namespace kelvra

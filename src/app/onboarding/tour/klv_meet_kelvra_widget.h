#pragma once
// The feature tour: a home-screen widget for new users. A header row with a close button and one
// row of three cards (the nearest spot, the wind map, the spot search). A card performs its feature
// and is ticked once used; three ticks and the tour goes away for good 0.3 s later, the close button
// removes it at once and for good. Enabled for users who reach it within their first 10 launches,
// shown only while the A/B switch "abMainMeetKelvraVisible" is on. Events go to KLVEventLogger only.
//
//   KLVMeetKelvraWidgetAssembly   wires the module for a parent screen.
//   KLVMeetKelvraWidgetPresenter  the widget: start, the rows and their actions.
//   KLVMeetKelvraWidgetInteractor the stored flags and used features, the nearest-spot search.
//   KLVMeetKelvraWidgetRouter     the spot, map and search screens from the parent.
//   KLVMeetKelvraViewModelBuilder the header row and the tour row.
//
// The nearest-spot search waits for location permission and a position better than 1000 m; with
// no usable position 30 s after it started it gives up quietly, and a box without spots reports
// nothing found (no spot is opened). Main thread only, apart from the spot store's own queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/onboarding/tour/klv_meet_kelvra_cell.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/klv_main_widget.h"
#include "app/widgets/spots_list/klv_spot_widget_router.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"
#include "platform/foundation/error.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVPopupRouterInput;
class NotificationCenter;
class Timer;
class UserDefaults;

inline constexpr const char* kKLVMeetKelvraEnabledKey = "KLVMeetKelvraEnabledKey";
inline constexpr const char* kKLVMeetKelvraHiddenKey = "KLVMeetKelvraHiddenKey";
inline constexpr const char* kKLVMeetKelvraDisplayedFeatureIDsKey = "KLVMeetKelvraDisplayedFeatureIDsKey";
inline constexpr const char* kKLVMeetKelvraHeaderIdentifier = "KLVMeetKelvraHeaderIdentifier";
inline constexpr const char* kKLVMeetKelvraNearestSpotIdentifier = "KLVMeetKelvraNearestSpotIdentifier";
inline constexpr const char* kKLVMeetKelvraMapIdentifier = "KLVMeetKelvraMapIdentifier";
inline constexpr const char* kKLVMeetKelvraSpotSearchIdentifier = "KLVMeetKelvraSpotSearchIdentifier";
inline constexpr const char* kKLVMeetKelvraRowIdentifier = "meet_kelvra";

class KLVMeetKelvraViewModelBuilder {
public:
    // The header row, then the tour row with the given features ticked.
    KLVViewModelArray viewModelsWithCheckedFeatureIDs(const std::set<std::string>& checked) const;
    KLVBaseViewModelPtr headerViewModel() const;
};

class KLVMeetKelvraWidgetInteractorOutput {
public:
    virtual ~KLVMeetKelvraWidgetInteractorOutput() = default;
    virtual void foundNearbySpot(const KLVSpotViewModel& spot) = 0;
    virtual void failedFindNearbySpotWithError(const Error& error, bool isAuthorizationError) = 0;
};

class KLVMeetKelvraWidgetInteractorInput {
public:
    virtual ~KLVMeetKelvraWidgetInteractorInput() = default;
    virtual bool needShowMeetKelvra() = 0;
    virtual void hideMeetKelvra() = 0;
    virtual std::set<std::string> displayedFeatureIDs() = 0;
    virtual void markDisplayedFeatureID(const std::string& featureID) = 0;
    virtual void findNearbySpot() = 0;
};

class KLVMeetKelvraWidgetInteractor final : public KLVMeetKelvraWidgetInteractorInput,
                                            public std::enable_shared_from_this<KLVMeetKelvraWidgetInteractor> {
public:
    using SpotsBlock = std::function<void(const std::vector<KLVSpotViewModel>& spots)>;
    // What the interactor reads; every empty member takes the application's own.
    struct Services {
        std::function<std::int64_t()> numberOfLaunches;
        std::function<bool()> abMainMeetKelvraVisible;
        UserDefaults* defaults = nullptr;
        NotificationCenter* center = nullptr;
        // The location manager's authorisation status (0 undetermined, 1 restricted, 2 denied,
        // 3 and 4 authorised), its request and its last position.
        std::function<std::int32_t()> authorizationStatus;
        std::function<void()> requestAuthorization;
        std::function<std::optional<Location>()> location;
        // The stored spots and stations between two corners; answers on any thread.
        std::function<void(KLVCoordinate2D from, KLVCoordinate2D to, SpotsBlock block)> spotsInBox;
    };

    static constexpr double kSearchBoxHalfSide = 1.3;
    static constexpr double kUsableAccuracy = 1000;
    static constexpr double kSearchTimeout = 30;
    static constexpr std::int64_t kLastLaunchToEnable = 10;

    // Runs the enabling rule.
    KLVMeetKelvraWidgetInteractor();
    explicit KLVMeetKelvraWidgetInteractor(Services services);
    ~KLVMeetKelvraWidgetInteractor() override;

    bool needShowMeetKelvra() override;
    void hideMeetKelvra() override;
    std::set<std::string> displayedFeatureIDs() override;
    void markDisplayedFeatureID(const std::string& featureID) override;
    void findNearbySpot() override;

    bool isFindingNearbySpots() const { return isFindingNearbySpots_; }
    std::weak_ptr<KLVMeetKelvraWidgetInteractorOutput> output;

    void p_tryFindNearbySpot();

private:
    void p_checkMeetKelvraEnabledIfNeeded();
    void p_findNearbySpots(const Location& location);
    void p_stopObserving();
    void p_giveUp();

    Services services_;
    std::optional<std::set<std::string>> displayedFeatureIDs_;
    bool isFindingNearbySpots_ = false;
    bool observing_ = false;
    std::shared_ptr<Timer> timeout_;
};

class KLVMeetKelvraWidgetRouterInput : public virtual KLVSpotWidgetRouterInput {
public:
    virtual void presentGPSSettings() = 0;
};

class KLVMeetKelvraWidgetRouter final : public KLVSpotWidgetRouter, public KLVMeetKelvraWidgetRouterInput {
public:
    using KLVSpotWidgetRouter::KLVSpotWidgetRouter;
    // There is no settings page of the application to open here: nothing happens.
    void presentGPSSettings() override;
};

class KLVMeetKelvraWidgetModuleInput : public virtual KLVMainWidgetInput {};

class KLVMeetKelvraWidgetPresenter final : public KLVMeetKelvraWidgetModuleInput,
                                           public KLVMeetKelvraWidgetInteractorOutput,
                                           public std::enable_shared_from_this<KLVMeetKelvraWidgetPresenter> {
public:
    using LogEvent = std::function<void(const std::string& name)>;

    static constexpr double kAllDoneDelay = 0.3;

    // `logEvent` empty: KLVEventLogger.
    KLVMeetKelvraWidgetPresenter(std::shared_ptr<KLVMeetKelvraWidgetInteractorInput> interactor,
                                 std::shared_ptr<KLVMeetKelvraWidgetRouterInput> router,
                                 std::shared_ptr<KLVPopupRouterInput> popupRouter, LogEvent logEvent = {});

    KLVViewModelArray viewModels() const override { return viewModels_; }
    void start() override;
    void stop() override {}
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput> output) override { widgetOutput_ = std::move(output); }
    bool allFeaturesDisplayed() const { return allFeaturesDisplayed_; }

    void foundNearbySpot(const KLVSpotViewModel& spot) override;
    void failedFindNearbySpotWithError(const Error& error, bool isAuthorizationError) override;

    void p_didPressOnFeature(const std::string& featureID);
    void p_didPressOnCloseButton();

private:
    void p_reload();
    void p_injectActionHandlers(const KLVViewModelArray& viewModels);
    void p_logAllDoneIfNeeded();
    void p_log(const std::string& name) const;

    const std::shared_ptr<KLVMeetKelvraWidgetInteractorInput> interactor_;
    const std::shared_ptr<KLVMeetKelvraWidgetRouterInput> router_;
    const std::shared_ptr<KLVPopupRouterInput> popupRouter_;
    const LogEvent logEvent_;
    KLVMeetKelvraViewModelBuilder viewModelsBuilder_;
    KLVViewModelArray viewModels_;
    bool allFeaturesDisplayed_ = false;
    std::shared_ptr<Timer> allDoneTimer_;
    std::weak_ptr<KLVMainWidgetOutput> widgetOutput_;
};

class KLVMeetKelvraWidgetAssembly {
public:
    std::shared_ptr<KLVMeetKelvraWidgetModuleInput> meetKelvraWidgetWithParentViewController(ViewController* parent);
    // The same over the interactor's services (the empty ones are the application's).
    std::shared_ptr<KLVMeetKelvraWidgetModuleInput> meetKelvraWidgetWithParentViewController(
        ViewController* parent, KLVMeetKelvraWidgetInteractor::Services services);
    // The home screen's tour widget.
    static KLVApplicationWidgetFactory::Maker homeWidgetMaker();
};

}  // namespace kelvra

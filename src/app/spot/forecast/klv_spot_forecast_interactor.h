#pragma once
// The data side of the spot forecast module. It gets its spot from its spot lookup (inside the
// spot screen, the container's, which finds the spot once for the whole screen), decides which models and which step to ask for, runs the forecast query through the
// forecast executor chain for today-and-future or for the previous ten days, falls back to GFS
// when the reply lacks the chosen model, fetches the nearby stations, the spot's chat rooms and the
// number of business offers, and after each step hands a freshly assembled state to its output.
//
// Loads of one page are sequenced: only the answer of the latest load of that page is applied, so
// a slow answer for a model, profile or step that the user has since left never overwrites the
// newer one. The other page's cache and error are left alone.
//
// Threads: every input operation is called on the main thread; promise continuations, station
// answers and observed notifications are all brought onto the main queue before they touch the
// interactor, so its fields are main-thread data. The output may get `didLoadState` from any of
// those main-queue blocks.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/analytics/klv_analytics.h"
#include "app/data/klv_forecast_executors.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/spot/forecast/klv_spot_forecast_state.h"
#include "app/spot/forecast/klv_wind_gfs_history_builder.h"
#include "app/spot/klv_spot_lookup.h"
#include "app/table/model/klv_forecast_table_profile.h"
#include "platform/foundation/error.h"
#include "platform/foundation/time_zone.h"

namespace kelvra {

class KLVSpotDataSource;
class KLVColorProfileManager;
class KLVWindAlertsManager;
class KLVChatI;
class KLVChatsServiceInterface;
class KLVSpecialOfferServiceInterface;
class KLVABTestingServiceInterface;
class KLVOfflineModeDetectorInterface;
class KLVOfflineSpotServiceInterface;
class YQSession;
struct KLVChatRoomRef;

// What one forecast load asks for: the models in order (duplicates are dropped by the query) and
// the time step in seconds (3600 or 10800).
struct KLVSpotForecastInteractorLoadingConfig {
    std::vector<std::uint64_t> models;
    std::uint64_t step = 10800;

    friend bool operator==(const KLVSpotForecastInteractorLoadingConfig&,
                           const KLVSpotForecastInteractorLoadingConfig&) = default;
};
std::ostream& operator<<(std::ostream& os, const KLVSpotForecastInteractorLoadingConfig& config);

// The facts that decide the loading configuration.
struct KLVSpotForecastLoadingInputs {
    bool everyHour = false;                // hourly forecasts on
    bool compareSelected = false;          // the compare profile is shown
    std::int32_t currentProfileType = 1;   // 1 predefined, 2 user-made
    bool abCompareUnderTable = false;
    bool currentProfileHasModel14 = false;  // a row of the current profile, enabled or not, uses model 14
    bool currentProfileHasZeroDegreeRow = false;  // row 26 enabled in the current profile
    bool snowProfileAutoSelected = false;
    std::uint64_t model = 1;
};

// Compare loading: [100500] (+14); otherwise [1, m] with 8 read as 1, [1, 14, 6] at step 10800
// for 14, and model 5 appended for the zero-degree row and again for the automatic snow profile.
KLVSpotForecastInteractorLoadingConfig KLVSpotForecastLoadingConfigFor(const KLVSpotForecastLoadingInputs& inputs);
bool KLVSpotForecastIsCompareLoading(const KLVSpotForecastLoadingInputs& inputs);

class KLVSpotForecastInteractorOutput {
public:
    virtual ~KLVSpotForecastInteractorOutput() = default;
    virtual void didLoadSpot() = 0;
    virtual void didFailWithError(const Error& error) = 0;
    virtual void didLoadState(const std::shared_ptr<KLVSpotForecastState>& state) = 0;
    virtual void didLoadChatRoom(const std::shared_ptr<const KLVChatRoomRef>& chatRoom) = 0;
    // None: the count was cleared.
    virtual void didLoadUnreadCount(std::optional<std::int64_t> count) = 0;
    virtual void didLoadOffersCount(std::int64_t count) = 0;
};

class KLVSpotForecastInteractorInput {
public:
    virtual ~KLVSpotForecastInteractorInput() = default;
    virtual void configureWithSpotID(const std::string& spotID) = 0;
    virtual void configureWithCoordinate(KLVCoordinate2D coordinate) = 0;
    virtual void configureWithCoordinate(KLVCoordinate2D coordinate, const std::string& name) = 0;
    virtual void loadForecast(bool force) = 0;
    virtual void moveTo10dHistory() = 0;
    virtual void moveToTodayAndFuture() = 0;
    virtual void changeModel(KLVForecastModelType model) = 0;
    virtual void selectProfile(const KLVForecastTableProfile::Profile& profile) = 0;
    virtual void changeHourSettings() = 0;
    virtual void disabledWindAlert() = 0;
    virtual void toggleFavorite() = 0;
    virtual void clearChatUnreadCount() = 0;
    virtual void handleSelectedColorProfiles(const std::vector<KLVForecastTableProfile::Profile>& profiles) = 0;
    virtual const std::optional<KLVSpotViewModel>& spot() const = 0;
    virtual KLVForecastModelType model() const = 0;
    virtual bool isSpotInfoUsed() const = 0;
    virtual void setIsSpotInfoUsed(bool used) = 0;
};

class KLVSpotForecastInteractor final : public KLVSpotForecastInteractorInput,
                                        public std::enable_shared_from_this<KLVSpotForecastInteractor> {
public:
    static constexpr const char* kIsSpotInfoUsedKey = "is_spot_info_used";
    static constexpr const char* kAutoSnowProfileProperty = "ab_auto_snow_profile_for_snow_spot";

    // Takes the model from the session's spotForecastModel and observes the colour-profile
    // notification. `session`: the shared session when none.
    static std::shared_ptr<KLVSpotForecastInteractor> create(std::shared_ptr<YQSession> session = nullptr);
    ~KLVSpotForecastInteractor() override;

    // --- Collaborators, set by the assembly before the first call --------------------------------
    // The nearby stations.
    KLVSpotDataSource* spotsService = nullptr;
    // Finds the spot of `configureWithSpotID`; answers on the main thread.
    KLVSpotLookupFunction lookUpSpot;
    KLVForecastExecutorRef forecastService;
    KLVColorProfileManager* profileManager = nullptr;
    KLVWindAlertsManager* windAlertsManager = nullptr;
    std::shared_ptr<KLVChatsServiceInterface> chatsService;
    // The chat facade, held for the screen; the spot's rooms come from `chatsService`.
    std::shared_ptr<KLVChatI> chat;
    std::shared_ptr<KLVSpecialOfferServiceInterface> offerService;
    // The offline mode flag (the shared detector).
    std::shared_ptr<KLVOfflineModeDetectorInterface> offlineDetector;
    // The offline store of favourite spots' forecasts (the shared one).
    std::shared_ptr<KLVOfflineSpotServiceInterface> forecastOfflineService;
    std::weak_ptr<KLVSpotForecastInteractorOutput> output;
    // The shared A/B service when none.
    const KLVABTestingServiceInterface* abTestingService = nullptr;
    // Analytics: by default both event loggers get each event and each user property.
    std::function<void(const KLVAnalyticsEventPtr& event)> logEventObj;
    std::function<void(const std::string& name, const std::string& value)> setUserProperty;
    // Favourites: by default the favourite manager's toggle.
    std::function<void(const KLVSpotViewModel& spot)> toggleFavoriteHandler;
    // The page splitter (its clock decides "today").
    KLVWindGFSHistoryBuilder historyBuilder;

    // --- Input ------------------------------------------------------------------------------------
    void configureWithSpotID(const std::string& spotID) override;
    void configureWithCoordinate(KLVCoordinate2D coordinate) override;
    void configureWithCoordinate(KLVCoordinate2D coordinate, const std::string& name) override;
    void loadForecast(bool force) override;
    void moveTo10dHistory() override;
    void moveToTodayAndFuture() override;
    void changeModel(KLVForecastModelType model) override;
    void selectProfile(const KLVForecastTableProfile::Profile& profile) override;
    void changeHourSettings() override;
    void disabledWindAlert() override;
    void toggleFavorite() override;
    void clearChatUnreadCount() override;
    void handleSelectedColorProfiles(const std::vector<KLVForecastTableProfile::Profile>& profiles) override;
    const std::optional<KLVSpotViewModel>& spot() const override { return spot_; }
    KLVForecastModelType model() const override { return model_; }
    bool isSpotInfoUsed() const override;
    void setIsSpotInfoUsed(bool used) override;

    // --- Read back (presenter and tests) ---------------------------------------------------------
    const std::string& spotID() const { return spotID_; }
    bool isSpotLoading() const { return isSpotLoading_; }
    bool isHistoryPageSelected() const { return isHistoryPageSelected_; }
    const GFSDataStoragePtr& cachedForecast() const { return cachedForecast_; }
    const GFSDataStoragePtr& cachedHistoryForecast() const { return cachedHistoryForecast_; }
    const std::optional<Error>& loadingError() const { return loadingError_; }
    const std::optional<Error>& historyLoadingError() const { return historyLoadingError_; }
    const std::vector<KLVForecastModelType>& availableModels() const { return availableModels_; }
    const std::vector<KLVSpotViewModel>& nearbyMeteostations() const { return nearbyMeteostations_; }
    const std::shared_ptr<const KLVChatRoomRef>& chatRoom() const { return chatRoom_; }
    std::optional<std::int64_t> chatUnreadCount() const { return chatUnreadCount_; }
    std::int64_t offersCount() const { return offersCount_; }
    bool didLoadChats() const { return didLoadChats_; }
    bool isForecastFromOffline() const { return isForecastFromOffline_; }
    void setIsForecastFromOffline(bool offline) { isForecastFromOffline_ = offline; }

    // The configuration of a load started now.
    KLVSpotForecastInteractorLoadingConfig p_currentLoadingConfig();
    // Assembles a state and hands it to the output.
    void p_reloadState();
    std::int64_t p_spotInfoType() const;
    // The spot's named zone, else the zone of its position.
    static TimeZone spotTimeZone(const KLVSpotViewModel& spot);

private:
    explicit KLVSpotForecastInteractor(std::shared_ptr<YQSession> session);
    void p_observeProfileChanges();
    void p_loadSpot();
    void p_load(bool history, bool force);
    void p_setAvailableModelsAndCheckCurrentModel(const std::vector<KLVForecastModelType>& models);
    void p_loadNearbyMeteostations();
    void p_loadChatsAndOffers();
    const KLVABTestingServiceInterface& abTesting() const;
    void p_logEvent(const KLVAnalyticsEventPtr& event);
    void p_setUserProperty(const std::string& name, const std::string& value);
    void p_stopObservingWindAlert();

    std::shared_ptr<YQSession> session_;
    std::string spotID_;
    std::optional<KLVSpotViewModel> spot_;
    bool isSpotLoading_ = false;
    GFSDataStoragePtr cachedForecast_;
    GFSDataStoragePtr cachedHistoryForecast_;
    std::vector<KLVForecastModelType> availableModels_;
    std::optional<Error> loadingError_;
    std::optional<Error> historyLoadingError_;
    bool isForecastFromOffline_ = false;
    std::shared_ptr<const KLVChatRoomRef> chatRoom_;
    std::optional<std::int64_t> chatUnreadCount_;
    std::int64_t offersCount_ = 0;
    std::vector<KLVSpotViewModel> nearbyMeteostations_;
    bool loadingChatsAndOffers_ = false;
    bool didLoadChats_ = false;
    bool loadingMeteostations_ = false;
    KLVForecastModelType model_ = KLVForecastModelTypeGFS27;
    bool isHistoryPageSelected_ = false;
    // Sequence numbers of the latest load of each page.
    std::uint64_t futureLoadSequence_ = 0;
    std::uint64_t historyLoadSequence_ = 0;
    std::string observedWindAlertKey_;
    const void* windAlertToken_ = nullptr;
    const void* profileToken_ = nullptr;
    const void* unitsToken_ = nullptr;
    const void* themeToken_ = nullptr;
};

}  // namespace kelvra

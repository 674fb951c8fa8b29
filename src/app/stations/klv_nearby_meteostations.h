#pragma once
// The nearby weather stations widget of the spot screen: a card for each station near the spot
// with fresh readings (name, distance, age, wind, gust, temperature, pressure and, where known,
// how well the top forecast models matched it). A small module: the assembly makes the presenter
// (the widget the host sees), the interactor (finds the stations and loads their data), the router
// (opens a station) and the builder of the rows.
//
// Threads: everything runs on the main thread. The data source answers its search on its own
// queue; the interactor hands the stations over on the main thread, so the state and the rows are
// only ever touched there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "app/stations/klv_meteostation_service.h"
#include "app/stations/kqs_station_queries.h"
#include "app/widgets/klv_spot_widgets.h"
#include "platform/foundation/date.h"


namespace kelvra {

// Immutable; every change makes a copy.
class KLVNearbyMeteostationsState {
public:
    // A station's data are kept only while its last reading is younger than this.
    static constexpr double kFreshDataInterval = 36000;

    std::optional<KLVCoordinate2D> centerLocation;
    std::vector<KLVSpotViewModel> meteostations;  // nearest first
    KlvMeteostationDataAndRatePack::DataById dataByID;
    KlvMeteostationDataAndRatePack::RatesById ratesByID;

    KLVNearbyMeteostationsState mutateWithLocation(KLVCoordinate2D center) const;
    KLVNearbyMeteostationsState mutateWithMeteostations(std::vector<KLVSpotViewModel> stations) const;
    // Adds the pack's stations whose last reading is fresh at `now`, with their rates (none in the
    // pack removes older rates); stale stations keep what they had.
    KLVNearbyMeteostationsState mutateWithAddingDataAndRatePack(const KlvMeteostationDataAndRatePack& pack,
                                                                Date now) const;
};

// The stations whose data are loaded, from a list nearest first: every favourite, and when that
// gives at most two, the nearest others until there are three.
std::vector<std::string> KLVChosenNearbyMeteostationIDs(const std::vector<KLVSpotViewModel>& stations,
                                                         const std::function<bool(const KLVSpotViewModel&)>& isFavorite);

class KLVNearbyMeteostationsModuleInput : public virtual KLVFormWidgetInput {
public:
    virtual void configureWithCenter(KLVCoordinate2D center) = 0;
};

// What the widget needs of the application's in-app links, which live above this library. The
// application installs them at start-up (`KLVNearbyMeteostationsAppLinks::install`).
struct KLVNearbyMeteostationsAppLinks {
    // The text of a station's link under a prefix ("title", "data", "rates").
    std::function<std::string(const std::string& meteostationID, const std::string& prefix)> linkForMeteostation;
    // The station a link text names; none for any other text.
    std::function<std::optional<std::string>(const std::string& text)> meteostationIDOfLink;
    // Opens the screen a link names over the application's main navigation (root router).
    std::function<void(const std::string& text)> pushEntityDetails;

    static void install(KLVNearbyMeteostationsAppLinks links);
    static KLVNearbyMeteostationsAppLinks installed();
};

class KLVNearbyMeteostationsInteractorOutput {
public:
    virtual ~KLVNearbyMeteostationsInteractorOutput() = default;
    // The whole list found near the centre, nearest first (main thread).
    virtual void didLoadMeteostations(const std::vector<KLVSpotViewModel>& meteostations) = 0;
    // The data of the chosen stations (main thread).
    virtual void didLoadDataAndRatePack(const KlvMeteostationDataAndRatePack& pack) = 0;
};

class KLVNearbyMeteostationsInteractorInput {
public:
    virtual ~KLVNearbyMeteostationsInteractorInput() = default;
    virtual void configureWithCenter(KLVCoordinate2D center) = 0;
    virtual void loadNearbyMeteostationsAndData() = 0;
};

// Finds the stations around the centre, chooses those whose data are loaded and loads them, one
// data request at a time. No station chosen: nothing is handed over and nothing requested. A
// failed request is logged ("Can't load meteostations %@") and changes nothing.
class KLVNearbyMeteostationsInteractor : public KLVNearbyMeteostationsInteractorInput,
                                         public std::enable_shared_from_this<KLVNearbyMeteostationsInteractor> {
public:
    using StationsBlock = std::function<void(const std::vector<KLVSpotViewModel>& stations)>;
    // Every empty member takes the application's own.
    struct Services {
        // The stored stations of the box of +-0.5 degrees around a point, nearest first; may answer
        // on any thread.
        std::function<void(KLVCoordinate2D center, StationsBlock block)> findNearbyMeteostations;
        std::shared_ptr<KLVMeteostationsServiceInterface> meteostationsService;
        std::function<bool(const KLVSpotViewModel& station)> isFavorite;
        std::function<void(const std::string& message)> logError;
    };

    explicit KLVNearbyMeteostationsInteractor(Services services = {});

    void configureWithCenter(KLVCoordinate2D center) override { center_ = center; }
    void loadNearbyMeteostationsAndData() override;

    bool isLoading() const { return loading_; }

    std::weak_ptr<KLVNearbyMeteostationsInteractorOutput> output;

private:
    void p_handleMeteostations(const std::vector<KLVSpotViewModel>& stations);

    Services services_;
    KLVCoordinate2D center_{};
    bool loading_ = false;
};

class KLVNearbyMeteostationsRouterInput {
public:
    virtual ~KLVNearbyMeteostationsRouterInput() = default;
    // `link`: the text of a station's in-app link.
    virtual void showDetailsWithAppLink(const std::string& link) = 0;
};

// Hands the link to the application's root router, which opens a stored station's screen.
class KLVNearbyMeteostationsRouter : public KLVNearbyMeteostationsRouterInput {
public:
    void showDetailsWithAppLink(const std::string& link) override;
};

// The rows of a state: a header ("nearby-meteostations-header") and one card per station of the
// list with data, nearest first; nothing at all when no station has data. A card is the title row
// (name, distance and age of the last reading), the readings block and, when a model rate lies
// within 1 ... 100, the rates block; every block's identifier is the station's link under the
// prefix "title", "data" or "rates".
class KLVNearbyMeteostationsViewModelBuilder {
public:
    static constexpr const char* kHeaderIdentifier = "nearby-meteostations-header";

    KLVNearbyMeteostationsViewModelBuilder();

    std::vector<KLVBaseViewModelPtr> viewModelsForState(const KLVNearbyMeteostationsState& state) const;
    std::vector<KLVBaseViewModelPtr> viewModelsForMeteostation(
        const KLVSpotViewModel& meteostation, const std::shared_ptr<const KLVMeteostationData>& data,
        const std::shared_ptr<const KlvForecastModelRates>& rates,
        const std::optional<KLVCoordinate2D>& centerLocation) const;

private:
    KLVNearbyMeteostationsAppLinks links_;
};

// The widget. Configure and start as a form widget; the host is told of new rows on the main
// thread, and only while the widget is active. Once started, a change of the user's units rebuilds
// the cards from the readings held.
class KLVNearbyMeteostationsPresenter : public KLVBaseFormWidget,
                                        public KLVNearbyMeteostationsModuleInput,
                                        public KLVNearbyMeteostationsInteractorOutput,
                                        public std::enable_shared_from_this<KLVNearbyMeteostationsPresenter> {
public:
    ~KLVNearbyMeteostationsPresenter() override;

    // Stores the centre and rebuilds; loads at once when active.
    void configureWithCenter(KLVCoordinate2D center) override;
    // When not active: becomes active and loads when a centre is set.
    void start() override;
    KLVViewModelArray viewModels() const override { return viewModels_; }

    void didLoadMeteostations(const std::vector<KLVSpotViewModel>& meteostations) override;
    void didLoadDataAndRatePack(const KlvMeteostationDataAndRatePack& pack) override;

    const KLVNearbyMeteostationsState& state() const { return state_; }

    std::shared_ptr<KLVNearbyMeteostationsInteractorInput> interactor;
    std::shared_ptr<KLVNearbyMeteostationsRouterInput> router;
    // Logs an analytics event to both event loggers unless replaced.
    std::function<void(const std::string& event)> logEvent;
    // The clock of the freshness check.
    std::function<Date()> now;

private:
    void p_reloadWithState(KLVNearbyMeteostationsState state);
    void p_didSelectCellWithOptions(const KLVBaseViewModel& viewModel);
    void p_willDisplayNearbyMeteostationsWidget();

    KLVNearbyMeteostationsState state_;
    KLVViewModelArray viewModels_ = std::make_shared<const std::vector<KLVBaseViewModelPtr>>();
    bool isNearbyMeteostationDisplayedEventSent_ = false;
    const void* unitsToken_ = nullptr;
};

class KLVNearbyMeteostationsAssembly {
public:
    // The presenter over the shared data source and station service.
    std::shared_ptr<KLVNearbyMeteostationsPresenter> viewNearbyMeteostations(
        KLVNearbyMeteostationsInteractor::Services services = {});
};

}  // namespace kelvra

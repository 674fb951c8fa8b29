#pragma once
// The nearby weather stations widget of the spot screen. So far it keeps its centre and its active
// flag, counts its loads and offers no rows; its state (stations near the centre, their latest
// data and model rates) and the choice of the stations whose data are loaded are in place.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "app/stations/kqs_station_queries.h"
#include "platform/foundation/date.h"
#include "app/widgets/klv_spot_widgets.h"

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

class KLVNearbyMeteostationsPresenter : public KLVBaseFormWidget, public KLVNearbyMeteostationsModuleInput {
public:
    // Stores the centre; loads at once when active.
    void configureWithCenter(KLVCoordinate2D center) override;
    // When not active: becomes active and loads when a centre is set.
    void start() override;

    const std::optional<KLVCoordinate2D>& center() const { return center_; }
    int loads() const { return loads_; }

private:
    void p_load();

    std::optional<KLVCoordinate2D> center_;
    int loads_ = 0;
};

class KLVNearbyMeteostationsAssembly {
public:
    std::shared_ptr<KLVNearbyMeteostationsPresenter> viewNearbyMeteostations();
};

}  // namespace kelvra

#pragma once
// The nearby weather stations widget of the spot screen. So far it keeps its centre and its active
// flag, counts its loads and offers no rows; the station list is still to come.

#include <memory>
#include <optional>

#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/klv_spot_widgets.h"

namespace kelvra {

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

#pragma once
// The full map module. `viewNewMap` makes the map screen; the module around it (presenter,
// interactor, routers) is wired by the hook that start-up installs, since the module sits above
// the screens that open the map. Without a hook the screen stands alone. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KLVMapViewController;

class KLVNewMapModuleInput {
public:
    virtual ~KLVNewMapModuleInput() = default;
    virtual void configureSelectedDate(std::optional<Date> date, std::uint64_t forecastModel) = 0;
};

class KLVNewMapAssembly {
public:
    using ModuleWiring = std::function<void(const std::shared_ptr<KLVMapViewController>& view)>;
    // Installed once at start-up; an empty function removes it.
    static void setModuleWiring(ModuleWiring wiring);

    std::shared_ptr<KLVMapViewController> viewNewMap();
    void setSpotViewModel(const KLVSpotViewModel& spot);
    // The screen, which keeps what it is given and hands it on to the module when there is one.
    KLVNewMapModuleInput* moduleInput();

private:
    std::shared_ptr<KLVMapViewController> view_;
};

}  // namespace kelvra

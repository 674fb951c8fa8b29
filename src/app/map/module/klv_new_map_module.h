#pragma once
// Wires the map module's roles around a view: the interactor over the shared services, the router
// and the popup router, and the presenter that ties them together. The view holds the presenter
// (its output) and so the whole module; the presenter holds the view weakly.
//
// The screens that open the map make `KLVNewMapAssembly` (below this library); a view controller
// that speaks `KLVNewMapViewInput` is wired here. Main thread only.

#include <memory>

#include "app/map/module/klv_new_map_interactor.h"
#include "app/map/module/klv_new_map_presenter.h"

namespace kelvra {

class KLVNewMapRouterInput;
class KLVPopupRouterInput;

// What the interactor loads through.
struct KLVNewMapServices {
    std::shared_ptr<KLVOfflineModeDetectorInterface> offlineModeDetector;
    std::shared_ptr<KLVOfflineMapForecastServiceInterface> offlineMapForecastService;
    std::shared_ptr<KLVMapForecastAdapterInterface> mapForecastAdapter;
    std::shared_ptr<KLVMeteostationsServiceInterface> meteostationsService;

    // The process-wide shared instances.
    static KLVNewMapServices shared();
};

class KLVNewMapModuleWiring {
public:
    // `router` and `popupRouter` null: a `KLVNewMapRouter` and a `KLVPopupRouter` on the view
    // (when it is a view controller). Returns the presenter, which the view now holds.
    static std::shared_ptr<KLVNewMapPresenter> wireAroundView(const std::shared_ptr<KLVNewMapViewInput>& view,
                                                              const KLVNewMapServices& services,
                                                              std::shared_ptr<KLVNewMapRouterInput> router = nullptr,
                                                              std::shared_ptr<KLVPopupRouterInput> popupRouter = nullptr);
};

}  // namespace kelvra

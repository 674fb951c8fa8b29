#pragma once
// Builds spots-list widgets, and the application's home-screen widget factory that uses it.

#include <memory>

#include "app/widgets/klv_main_widget.h"
#include "app/widgets/spots_list/klv_spots_widget_presenter.h"

namespace kelvra {

class ViewController;

class KLVSpotsWidgetAssembly {
public:
    // A presenter over a new interactor (shared services and popular cache) and a router whose
    // host is `parent`.
    std::shared_ptr<KLVSpotsWidgetPresenter> spotsWidgetWithParentViewController(ViewController* parent);
};

// The home screen's widgets: the popular list is a spots-list widget (popular configuration, five
// popular spots and stations); the kinds not built yet are empty widgets.
class KLVApplicationWidgetFactory : public KLVMainWidgetFactory {
public:
    std::shared_ptr<KLVMainWidgetInput> makeWidget(KLVMainWidgetKind kind, ViewController* parent) override;
    std::shared_ptr<KLVWeatherMapWidgetModuleInput> makeWeatherMapWidget(ViewController* parent) override;
};

}  // namespace kelvra

#pragma once
// Builds spots-list widgets, and the application's home-screen widget factory that uses it.

#include <functional>
#include <map>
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
// popular spots and stations); a kind with a maker set (widget modules built on this one) comes
// from its maker; the kinds not built yet are empty widgets.
class KLVApplicationWidgetFactory : public KLVMainWidgetFactory {
public:
    using Maker = std::function<std::shared_ptr<KLVMainWidgetInput>(ViewController* parent)>;
    void setMaker(KLVMainWidgetKind kind, Maker maker) { makers_[kind] = std::move(maker); }
    using WeatherMapMaker = std::function<std::shared_ptr<KLVWeatherMapWidgetModuleInput>(ViewController* parent)>;
    // The weather map module (none set: an empty widget).
    void setWeatherMapMaker(WeatherMapMaker maker) { weatherMapMaker_ = std::move(maker); }

    std::shared_ptr<KLVMainWidgetInput> makeWidget(KLVMainWidgetKind kind, ViewController* parent) override;
    std::shared_ptr<KLVWeatherMapWidgetModuleInput> makeWeatherMapWidget(ViewController* parent) override;

private:
    std::map<KLVMainWidgetKind, Maker> makers_;
    WeatherMapMaker weatherMapMaker_;
};

}  // namespace kelvra

/*
 * Wires a spots-list widget together and picks the widget for a home-screen kind. The presenter is
 * made over the interactor and router, then set as the interactor's output. That link is weak, so
 * the caller must hold the returned pointer.
 */
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"

#include "app/widgets/spots_list/klv_spot_widget_router.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

std::shared_ptr<KLVSpotsWidgetPresenter> KLVSpotsWidgetAssembly::spotsWidgetWithParentViewController(
    ViewController* parent) {
    auto interactor = std::make_shared<KLVSpotsWidgetInteractor>();
    auto router = std::make_shared<KLVSpotsWidgetRouter>();
    if (parent) router->transitionHandler = parent->weak_from_this();
    auto presenter = KLVSpotsWidgetPresenter::create(interactor, router);
    interactor->output = presenter;
    return presenter;
}

std::shared_ptr<KLVMainWidgetInput> KLVApplicationWidgetFactory::makeWidget(KLVMainWidgetKind kind,
                                                                          ViewController* parent) {
    // A maker wins over the built-in choice, even for Popular. An empty function stored for a kind
    // counts as no maker.
    if (const auto it = makers_.find(kind); it != makers_.end() && it->second) return it->second(parent);
    if (kind == KLVMainWidgetKind::Popular) {
        auto widget = KLVSpotsWidgetAssembly().spotsWidgetWithParentViewController(parent);
        widget->setConfiguration(KLVSpotsWidgetConfiguration::popularWidgetConfiguration());
        // The cap of five comes from this query, because the popular configuration has row limit
        // 0.
        widget->setQuery(KLVSpotsWidgetSearchQuery::popularWithType(0, 5));
        return widget;
    }
    return std::make_shared<KLVEmptyWidget>();
}

std::shared_ptr<KLVWeatherMapWidgetModuleInput> KLVApplicationWidgetFactory::makeWeatherMapWidget(ViewController* parent) {
    if (weatherMapMaker_) return weatherMapMaker_(parent);
    return std::make_shared<KLVEmptyWidget>();
}

}  // namespace kelvra

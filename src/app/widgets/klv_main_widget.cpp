#include "app/widgets/klv_main_widget.h"

namespace kelvra {

const char* toString(KLVMainWidgetKind kind) {
    switch (kind) {
        case KLVMainWidgetKind::TodayForecast: return "todayForecast";
        case KLVMainWidgetKind::Stories: return "stories";
        case KLVMainWidgetKind::PopularInsteadOfFavorites: return "popularInsteadOfFavorites";
        case KLVMainWidgetKind::Favorites: return "favorites";
        case KLVMainWidgetKind::Nearby: return "nearby";
        case KLVMainWidgetKind::Popular: return "popular";
        case KLVMainWidgetKind::MeetKelvra: return "meetKelvra";
    }
    // Reached only by a value cast from outside the enum.
    return "?";
}

KLVViewModelArray KLVEmptyWidget::viewModels() const {
    // One immutable array serves all empty widgets, so callers never get null.
    static const KLVViewModelArray empty = std::make_shared<const std::vector<KLVBaseViewModelPtr>>();
    return empty;
}

std::shared_ptr<KLVMainWidgetInput> KLVEmptyWidgetFactory::makeWidget(KLVMainWidgetKind, ViewController*) {
    // Both module interfaces inherit KLVMainWidgetInput virtually, which keeps this conversion
    // unambiguous.
    return std::make_shared<KLVEmptyWidget>();
}

std::shared_ptr<KLVWeatherMapWidgetModuleInput> KLVEmptyWidgetFactory::makeWeatherMapWidget(ViewController*) {
    return std::make_shared<KLVEmptyWidget>();
}

}  // namespace kelvra

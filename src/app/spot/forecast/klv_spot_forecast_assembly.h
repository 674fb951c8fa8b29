#pragma once
// Builds the spot forecast module: the screen, its presenter, interactor and routers, wired
// together, with the shared services (or those given) handed to the interactor. The caller configures the module
// through the screen's `moduleInput` before the screen's view loads. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/spot/forecast/klv_spot_forecast_view_controller.h"
#include "app/spot/klv_spot_lookup.h"

namespace kelvra {

class KLVSpotDataSource;
class KLVForecastQueryExecutorI;
class KLVChatsServiceInterface;
class KLVSpecialOfferServiceInterface;
class KLVChatI;
class KLVSpotForecastWidgetFactory;

class KLVSpotForecastAssembly {
public:
    // What the module is wired to in place of the application's shared services (the spots data
    // source, the forecast pipeline over the backend, the event loggers); those left empty are the
    // shared ones, which are not made at all when replaced.
    struct Services {
        KLVSpotDataSource* spotsService = nullptr;
        // Finds the spot the module shows (over `spotsService` when empty; the spot screen's
        // container hands its own).
        KLVSpotLookupFunction lookUpSpot;
        std::shared_ptr<KLVForecastQueryExecutorI> forecastService;
        std::function<void(const std::string& name, const nlohmann::json& params)> logEvent;
        std::function<void(const std::string& name, const std::string& value)> setIdentity;
        // The spot's chat rooms (the shared chat rooms service when empty).
        std::shared_ptr<KLVChatsServiceInterface> chatsService;
        // The chat facade (the shared one when empty).
        std::shared_ptr<KLVChatI> chat;
        // The offers near the spot (the shared offers service when empty).
        std::shared_ptr<KLVSpecialOfferServiceInterface> offerService;
        // Makes the screen's own widgets (brand, gallery, poll, nearby stations); the standard
        // factory when empty.
        std::shared_ptr<KLVSpotForecastWidgetFactory> widgetFactory;
    };

    KLVSpotForecastAssembly() = default;
    explicit KLVSpotForecastAssembly(Services services) : services_(std::move(services)) {}

    std::shared_ptr<KLVSpotForecastViewController> viewSpotForecast();

private:
    Services services_;
};

}  // namespace kelvra

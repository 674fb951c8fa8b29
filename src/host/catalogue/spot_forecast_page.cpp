// The catalogue page of the spot forecast screen: the real module, built by its assembly, for the
// first fixture spot. No backend is asked for the spot or its forecasts: they come from the
// development backend's fixture world and weather, generated in this process for the current time.

#include <memory>

#include <nlohmann/json.hpp>

#include "app/chat/klv_chats_service.h"
#include "app/data/klv_spot_data_source.h"
#include "app/offers/klv_special_offer_service.h"
#include "app/reports/screens/klv_report_compact_module.h"
#include "app/spot/forecast/klv_spot_forecast_assembly.h"
#include "app/spot/forecast/klv_spot_forecast_interactor.h"
#include "app/spot/forecast/klv_spot_forecast_presenter.h"
#include "app/spot/forecast/klv_spot_forecast_view_controller.h"
#include "app/widgets/poll/klv_poll.h"
#include "app/widgets/poll/klv_poll_widget.h"
#include "devbackend/fixtures.h"
#include "devbackend/forecasts.h"
#include "devbackend/weather.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "host/catalogue/catalogue_reports.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

namespace kelvra::catalogue {
namespace {

constexpr std::uint64_t kSeed = 1;
constexpr int kSpotID = 1;

const devbackend::Fixtures& fixtures() {
    static const devbackend::Fixtures world(kSeed);
    return world;
}

// The fixture spot has one chat room of its own, so the screen shows its chat button.
class FixtureChatsService final : public KLVChatsServiceInterface {
public:
    Promise<std::vector<KLVChatRoomRef>> loadChatsForSpotID(const std::string& spotID) override {
        return Promise<std::vector<KLVChatRoomRef>>::resolved({KLVChatRoomRef{"chat-1", "Spot chat", spotID}});
    }
    void markChatMessagesAsRead(const std::string&) override {}
};

// No business offers around the fixture spot.
class FixtureOffersService final : public KLVSpecialOfferServiceInterface {
public:
    using KLVSpecialOfferServiceInterface::loadSpecialOffersCountForFilter;
    Promise<std::int64_t> loadSpecialOffersCountForFilter(const KLVSpecialOfferFilter&) override {
        return Promise<std::int64_t>::resolved(0);
    }
};

// Answers every forecast query with the fixture weather, as the backend would.
class FixtureForecastExecutor final : public KLVForecastQueryExecutorI {
public:
    KLVForecastPromise executeQuery(const KLVForecastQueryRef& query) override {
        auto byCoordinate = std::dynamic_pointer_cast<const KLVForecastByCoordinateQuery>(query);
        if (!byCoordinate) return KLVForecastPromise::rejected(KLVForecastUnknownError());
        const auto body = nlohmann::json::parse(byCoordinate->p_postBody().dump());
        const auto request = devbackend::ForecastRequest::fromBody(body, fixtures());
        static const devbackend::WeatherModel weather(kSeed);
        return byCoordinate->parseBackendResponse(devbackend::forecastReply(weather, request, Clock::current().now()));
    }
};

// The spot source of the page: the fixture spots in place of the backend's "getSpot".
KLVSpotDataSource& fixtureSpots() {
    static KLVSpotDataSource* source = [] {
        KLVSpotDataSource::Dependencies dependencies;
        dependencies.loadSpot = [](const std::string& spotID, std::function<void(const nlohmann::json&)> success,
                                   std::function<void(const Error&)> failure) {
            const int id = std::atoi(spotID.c_str());
            if (const auto* spot = fixtures().spot(id)) {
                success({{"status", "success"}, {"response", {{"spots", {spot->toJson()}}}}});
            } else {
                failure(Error::make("catalogue", 404, "No fixture spot " + spotID));
            }
        };
        return new KLVSpotDataSource(std::move(dependencies));
    }();
    return *source;
}

// No poll at the fixture spot; the other widgets as the screen makes them.
class FixturePollService final : public KLVPollServiceInterface {
public:
    void loadPollForSpotID(const std::string&, KLVPollSuccessBlock success, KLVPollErrorBlock) override {
        if (success) success(nullptr);
    }
    void voteInPollWithIdentifier(const std::optional<std::string>&, const std::string&,
                                  const std::optional<std::string>&, KLVPollVoteFailureBlock) override {}
};

// The fixture spot has no reports yet: the latest-report widget shows its add button.
class FixtureReportsService final : public CatalogueReportsService {
public:
    void loadReportsForSpotID(const std::string&, const KLVPagination&, ReportsBlock ok, ErrorBlock) override {
        if (ok) ok({});
    }
};

class FixtureWidgetFactory final : public KLVSpotForecastWidgetFactory {
public:
    std::shared_ptr<KLVPollWidgetModuleInput> pollWidget(ViewController* parent) override {
        return KLVPollWidgetAssembly().pollWidgetWithParentViewController(parent, std::make_shared<FixturePollService>());
    }
    std::shared_ptr<KLVReportCompactModuleInput> latestReportWidget(const std::shared_ptr<ViewController>& parent) override {
        return KLVReportCompactAssembly().reportCompactWidgetWithParentViewController(
            parent, std::make_shared<FixtureReportsService>());
    }
};

}  // namespace

Page spotForecastPage() {
    Page page;
    page.name = "spot-forecast";
    page.title = "Spot forecast";
    page.description = "the spot forecast screen of a fixture spot (fixture spot and weather made in-process, no backend)";
    page.make = []() -> std::shared_ptr<ViewController> {
        useProgramWiring();
        // Fixture spots and weather, and events that go nowhere: the page sends no backend request
        // (the shared forecast pipeline and event loggers are not made).
        KLVSpotForecastAssembly::Services services;
        services.spotsService = &fixtureSpots();
        services.forecastService = std::make_shared<FixtureForecastExecutor>();
        services.chatsService = std::make_shared<FixtureChatsService>();
        services.offerService = std::make_shared<FixtureOffersService>();
        services.widgetFactory = std::make_shared<FixtureWidgetFactory>();
        services.logEvent = [](const std::string&, const nlohmann::json&) {};
        services.setIdentity = [](const std::string&, const std::string&) {};
        auto screen = KLVSpotForecastAssembly(std::move(services)).viewSpotForecast();
        if (auto module = screen->moduleInput.lock()) module->configureWithSpotID(std::to_string(kSpotID));
        // The bar names the spot, as the spot screen around the module does.
        if (const auto* spot = fixtures().spot(kSpotID)) screen->setTitle(spot->name);
        return screen;
    };
    page.scenes.push_back({"profiles", "the spot menu's change-profile entry pressed: the colour profile screen",
                           [](ViewController& controller) {
                               auto& screen = dynamic_cast<KLVSpotForecastViewController&>(controller);
                               if (screen.output) screen.output->routeToChangeProfile();
                               // The route presents with its animation: let it end before the picture.
                               RunLoop::runUntil([] { return !ViewController::isTransitionRunning(); }, 3.0);
                           }});
    return page;
}

}  // namespace kelvra::catalogue

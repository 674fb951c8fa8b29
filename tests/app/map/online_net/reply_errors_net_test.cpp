// Replies that bring no forecast, no spot or no map frame: the error the user reads says what
// failed, not "Unknown error".

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/categories/localized_string.h"
#include "app/data/klv_api.h"
#include "app/data/klv_forecast_executors.h"
#include "app/data/klv_forecast_query.h"
#include "app/data/klv_persistent_cache.h"
#include "app/data/klv_spot_data_source.h"
#include "app/data/kws_web_service.h"
#include "app/map/online/klv_online_map_forecast_constants.h"
#include "app/map/online/klv_online_map_forecast_service.h"
#include "loopback_server.h"
#include "platform/foundation/run_loop.h"
#include "pump.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// Asks the backend at `url` and gives the error the caller receives (none on success).
using Load = std::function<std::optional<Error>(const std::string& url)>;

// Takes the error from the settled promise. The executor is given the test server's URL directly,
// so this loader needs no shared setting.
std::optional<Error> loadForecast(const std::string& url) {
    auto web = std::make_shared<KLVForecastWebQueryExecutor>(nullptr, KLVAPI::create(), url);
    auto query = std::make_shared<KLVForecastByCoordinateQuery>(KLVForecastCoordinate{69.65, 18.96}, 3600,
                                                                std::vector<std::uint64_t>{1}, 66, std::string("7"),
                                                                Date(1'700'000'000), std::nullopt, true);
    return awaitSettled(web->executeQuery(query)).error();
}

// Turns the data source's callbacks into a plain return value: both callbacks set done, and the
// run loop turns until it is seen or the limit of 30 passes.
std::optional<Error> loadSpot(const std::string& url) {
    auto api = KLVAPI::create();
    KLVSpotDataSource::Dependencies deps;
    // Replaces only the loading step, so the source's own handling of the reply is what gets
    // tested. Capturing api by value keeps it alive for as long as the source holds this function.
    deps.loadSpot = [api, url](const std::string& spotID, auto success, auto failure) {
        api->sendRequest(
            KLVAPIRequest(net::URLRequest(url + "?method=getSpot&spotID=" + spotID)),
            [success, failure](const std::optional<nlohmann::json>& reply) {
                // An empty spot list is still a reply and goes to success, so the "not found"
                // error has to come from the source. Only a missing reply turns into the undefined
                // error here.
                if (reply) success(*reply);
                else failure(klv_spotSyncUndefinedError());
            },
            failure);
    };
    KLVSpotDataSource source(deps);
    // Guards error and done, since the callbacks need not run on the waiting thread.
    std::mutex mutex;
    std::optional<Error> error;
    bool done = false;
    source.loadSpotWithSpotID(
        "42",
        [&](const KLVSpotViewModel&) {
            std::lock_guard lock(mutex);
            done = true;
        },
        [&](const Error& e) {
            std::lock_guard lock(mutex);
            // Written under the same lock as done, so a waiter that sees done also sees the error.
            error = e;
            done = true;
        });
    // The predicate takes the lock afresh at each check and lets it go in between, which leaves
    // the callbacks room to run.
    EXPECT_TRUE(RunLoop::runUntil([&] {
        std::lock_guard lock(mutex);
        return done;
    }, 30));
    std::lock_guard lock(mutex);
    return error;
}

// The service finds its URL through the shared getter, so it is set for this one load and cleared
// before returning. A new temporary directory means an empty cache, and the frame has to be asked
// of the server.
std::optional<Error> loadMapFrame(const std::string& url) {
    testing::TempDir dir;
    KlvOnlineMapForecastConstants::setSharedKelvraUrl([url] { return url; });
    auto web = std::make_shared<KwsWebServiceOnUrlSession>(net::URLSession::create(net::URLSessionConfiguration()),
                                                           20, nullptr);
    KlvOnlineMapForecastService service(web, std::make_shared<KLVPersistentCache>(dir.path()));
    auto frame = awaitSettled(service.loadMapForLayer(KLVMapForecastLayerWind, KLVForecastModelTypeGFS27,
                                                      Date(1718000000), GFSMapDataResolutionMid, {}));
    KlvOnlineMapForecastConstants::setSharedKelvraUrl(nullptr);
    return frame.error();
}

TEST(ReplyErrors, SayWhatFailed) {
    struct Case {
        const char* what;
        int status;
        std::string body;
        Load load;
        Error expected;
    };
    // Each row pairs a reply with the loader that must explain it. The expected text is a
    // localized string in the first two rows, while in the third it is the description sent in the
    // reply itself.
    const Case cases[] = {
        {"forecast with no content", 204, "", loadForecast,
         Error::make("KLVAPIErrorDomain", 204, YQLocalizedString::stringForKey("forecast_not_available"))},
        {"empty spot list", 200, R"({"status":"success","response":{"spots":[]}})", loadSpot,
         Error::make("KLVSpotSyncErrorDomain", kKLVSpotNotFoundErrorCode,
                     YQLocalizedString::stringForKey("spot_not_found"))},
        {"map frame error envelope", 200, R"({"status":"error","description":"Model gfs27 has no frame at this time"})",
         loadMapFrame, Error::make("KLVAPIErrorDomain", 2147483647, "Model gfs27 has no frame at this time")},
    };
    std::mutex mutex;
    // Shared by the test loop and the server's handler, hence the mutex. Both are declared before
    // the server, so they are still there while it is being destroyed.
    const Case* current = nullptr;
    testing::LoopbackServer server(4);
    auto answer = [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        res.status = current->status;
        // An empty body sets no content and no content type, which gives the 204 case a truly bare
        // reply.
        if (!current->body.empty()) res.set_content(current->body, "application/json");
    };
    // The same answer serves GET and POST, so a loader may use either method.
    server.http().Get("/api", answer);
    server.http().Post("/api", answer);
    server.start();
    for (const Case& c : cases) {
        {
            std::lock_guard lock(mutex);
            // Set before the load starts, so the handler finds a case to answer with even though
            // the server was already running.
            current = &c;
        }
        const auto error = c.load(server.url("/api"));
        // Must be an assertion that stops the test, because the lines below dereference the error.
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->domain, c.expected.domain) << c.what;
        EXPECT_EQ(error->code, c.expected.code) << c.what;
        EXPECT_EQ(error->description, c.expected.description) << c.what;
        // Not implied by the equality above: if a specific key were localized to the same words as
        // the unknown error, that check would still pass and this one would fail.
        EXPECT_NE(error->description, YQLocalizedString::stringForKey("unknown_error")) << c.what;
    }
}

}  // namespace
}  // namespace kelvra

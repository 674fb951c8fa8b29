// The catalogue works without a backend: made with every backend address on a recording server,
// no page or scene asks a backend method (the map pages' base-map tiles come from the map-data
// server, which is what they show, and picture rows show the backend's card pictures), but for
// the pages marked as showing the development backend's answers.

#include <cstdlib>
#include <mutex>

#include <gtest/gtest.h>

#include "app/analytics/klv_event_batch.h"
#include "host/catalogue/catalogue.h"
#include "loopback_server.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/view_controller.h"
#include "recorder.h"

namespace kelvra {
namespace {

// Records the path (and RPC method) of every request and answers 404.
class RecordingBackend : public ::testing::Environment {
public:
    void SetUp() override {
        const auto record = [](const httplib::Request& request, httplib::Response& response) {
            const std::string rpc = request.has_param("method") ? " " + request.get_param_value("method") : "";
            requests().add(request.method + " " + request.path + rpc);
            response.status = 404;
        };
        server_.http().Get(".*", record);
        server_.http().Post(".*", record);
        server_.http().Put(".*", record);
        server_.http().Delete(".*", record);
        server_.start();
        ::setenv("KELVRA_BACKEND_URL", server_.url("").c_str(), 1);
    }
    static testing::Recorder<std::string>& requests() {
        static testing::Recorder<std::string> r;
        return r;
    }

private:
    testing::LoopbackServer server_{4};
};

[[maybe_unused]] auto* const backendEnvironment = ::testing::AddGlobalTestEnvironment(new RecordingBackend);

std::vector<std::string> backendRequests() {
    std::vector<std::string> out;
    for (const auto& r : RecordingBackend::requests().values()) {
        // Base-map tiles and the backend's card pictures are pictures, not methods.
        if (r.rfind("GET /styles/", 0) != 0 && r.rfind("GET /images/cards/", 0) != 0) out.push_back(r);
    }
    return out;
}

TEST(CatalogueBackend, NoPageAsksTheBackend) {
    for (const auto& page : catalogue::pages()) {
        if (page.usesBackend) continue;
        std::vector<std::string> specs{page.name};
        for (const auto& scene : page.scenes)
            if (!scene.usesBackend) specs.push_back(page.name + ":" + scene.name);
        for (const auto& spec : specs) {
            SCOPED_TRACE(spec);
            auto window = catalogue::makeWindow(spec, Size(375, 812));
            ASSERT_TRUE(window) << window.error();
            (*window)->layoutIfNeeded();
            EXPECT_TRUE(backendRequests().empty()) << backendRequests().front();
        }
    }
    // The events the pages logged leave as one batch (on the batch's timer, or now).
    DizEdavidIdeZaveZezavod::shared().sendAccumulatedEvents();
    // What the pages set off arrives within a moment.
    EXPECT_FALSE(RunLoop::runUntil([] { return !backendRequests().empty(); }, 2.0)) << backendRequests().front();
}

}  // namespace
}  // namespace kelvra

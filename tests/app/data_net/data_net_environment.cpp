/*
 * Starts one development backend before the first test and stops it after the last, through a
 * global gtest environment registered during static initialisation. The backend must exist before
 * its address can be exported, and both environment variables are set before the session gets its
 * user. The helpers reach that same process, so they work only between SetUp and TearDown.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <memory>

#include "app/accounts/klv_authentication_manager.h"
#include "app/core/yq_session.h"
#include "data_net_support.h"
#include "temp_dir.h"

namespace kelvra::testing {

namespace {

std::unique_ptr<DevBackendProcess> gBackend;

class DataNetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<TempDir>("kelvra-data-net");
        ::setenv("KELVRA_HOME", home_->path().c_str(), 1);
        gBackend = std::make_unique<DevBackendProcess>();
        ::setenv("KELVRA_BACKEND_URL", gBackend->baseURL().c_str(), 1);
        auto manager = std::make_shared<KLVAuthenticationManager>();
        auto user = std::make_shared<KLVUser>();
        user->userID = kTestUserID;
        manager->setUser(user);
        YQSession::session()->setAuthManager(manager);
    }
    void TearDown() override { gBackend.reset(); }

private:
    std::unique_ptr<TempDir> home_;
};

// gtest takes ownership of the object and deletes it; the variable exists only so that
// registration runs before main.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new DataNetEnvironment);

httplib::Client client() {
    httplib::Client c(backend().host(), backend().port());
    c.set_read_timeout(10, 0);
    return c;
}

}  // namespace

DevBackendProcess& backend() { return *gBackend; }

std::vector<nlohmann::json> receivedRequests(const std::string& path, const std::string& method) {
    return backend().receivedRequests(path, method);
}

void clearReceivedRequests() { backend().clearReceivedRequests(); }

nlohmann::json getJson(const std::string& path) {
    auto result = client().Get(path);
    // Nothing is thrown: a failed request gives null, and an unparsable body gives a discarded
    // value.
    return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
}

void putJson(const std::string& path, const nlohmann::json& body) {
    client().Put(path, body.dump(), "application/json");
}

}  // namespace kelvra::testing

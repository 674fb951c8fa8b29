// Every network test runs with its own data directory, so that partial downloads and caches never
// land in the user's.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "temp_dir.h"

namespace {

class NetEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<kelvra::testing::TempDir>("kelvra-net-home");
        if (!std::getenv("KELVRA_NET_CHILD")) setenv("KELVRA_HOME", home_->path().c_str(), 1);
    }

private:
    std::unique_ptr<kelvra::testing::TempDir> home_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new NetEnvironment);

}  // namespace

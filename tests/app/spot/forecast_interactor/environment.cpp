// Every test of this program runs with its data directory in a temporary folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "temp_dir.h"

namespace kelvra::testing {
namespace {

class HomeEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<TempDir>("kelvra-spot-forecast-home");
        ::setenv("KELVRA_HOME", home_->path().c_str(), 1);
    }
    void TearDown() override { home_.reset(); }

private:
    std::unique_ptr<TempDir> home_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new HomeEnvironment);

}  // namespace
}  // namespace kelvra::testing

// The tests keep their user defaults in a temporary data directory.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "temp_dir.h"

namespace kelvra::testing {
namespace {

class PromptsEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = std::make_unique<TempDir>("kelvra-prompts");
        ::setenv("KELVRA_HOME", home_->path().c_str(), 1);
    }

private:
    std::unique_ptr<TempDir> home_;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new PromptsEnvironment);

}  // namespace
}  // namespace kelvra::testing

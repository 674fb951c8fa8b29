// Every test of the program that links this keeps its user defaults (the tips queue's flags) in a
// data directory of its own.

#include <cstdlib>

#include <gtest/gtest.h>

#include "temp_dir.h"

namespace {

class TemporaryHome : public ::testing::Environment {
public:
    void SetUp() override { setenv("KELVRA_HOME", home_.path().c_str(), 1); }

private:
    kelvra::testing::TempDir home_{"kelvra-form"};
};

const auto* const kHome = ::testing::AddGlobalTestEnvironment(new TemporaryHome);

}  // namespace

#pragma once
// A session over a user-defaults file in a temporary folder, in a locale the test chooses; a
// "restart" opens the same file with a new store and a new session.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/core/yq_session.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"
#include "temp_dir.h"

namespace kelvra::testing {

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { useLocale("de_DE"); restart(); }
    void TearDown() override {
        session.reset();
        defaults.reset();
        Locale::installCurrent(std::nullopt);
    }

    static void useLocale(const std::string& identifier) { Locale::installCurrent(Locale(identifier)); }

    void restart() {
        session.reset();
        defaults = std::make_unique<UserDefaults>(dir / "user_defaults.json");
        session = std::make_shared<YQSession>(*defaults);
    }

    TempDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::shared_ptr<YQSession> session;
};

}  // namespace kelvra::testing

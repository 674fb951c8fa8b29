#pragma once
// A tips-queue environment for the tests of the screens that schedule tips: every A/B gate open
// and every business rule met (second launch, no favourites, a spot searched twice), nothing
// logged, the bubble the queue draws when none is installed.

#include "app/onboarding/klv_tips_queue.h"

namespace kelvra::testing {

inline KLVTipsQueueEnvironment tipsEnvironmentShowingTips() {
    KLVTipsQueueEnvironment env = KLVTipsQueueEnvironment::withSharedServices();
    env.numberOfLaunches = [] { return std::int64_t{2}; };
    env.favoritesCount = [] { return std::size_t{0}; };
    env.searchHistoryCount = [](const std::string&) { return std::int64_t{2}; };
    env.haveSwitchedForecastModels = [] { return true; };
    env.haveCustomProfiles = [] { return false; };
    env.disabledAllHints = [] { return false; };
    env.abTips = [] { return std::int64_t{1}; };
    env.abCompareHintSecondLaunchEnabled = [] { return false; };
    env.abSpotFavHintSecondLaunchEnabled = [] { return false; };
    env.setIdentity = [](const std::string&, const std::string&) {};
    env.logEvent = [](const std::string&) {};
    return env;
}

}  // namespace kelvra::testing

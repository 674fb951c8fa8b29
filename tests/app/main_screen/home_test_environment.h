#pragma once
// A home screen environment for the screen tests: every A/B gate off but the search-icon variant
// (`searchIcon`), a third launch, no location, no favourites, nothing logged.

#include <cstdint>
#include <string>

#include "app/main_screen/klv_main_assembly.h"

namespace kelvra {

struct HomeTestEnvironment : KLVMainEnvironment {
    bool searchIcon = false;
    bool abMainLiteVersionEnabled() const override { return false; }
    bool abPopularSpotFirstLaunch() const override { return false; }
    bool abSearchIconMain() const override { return searchIcon; }
    bool abBannerOnMain() const override { return false; }
    bool abMapUnderWeatherWidgetEnabled() const override { return false; }
    bool abPopularFirstLaunch() const override { return false; }
    bool kelvraCommunityDisabled() const override { return true; }
    bool abPopularFirstLaunchForced() const override { return false; }
    std::int64_t numberOfLaunches() const override { return 3; }
    bool showWeatherWidgetOnMain() const override { return false; }
    int locationStatus() const override { return 0; }
    std::int64_t favoritedSpotsCount() const override { return 0; }
    bool mapOnMainDisabled() const override { return false; }
    bool isPad() const override { return false; }
    void setIdentity(const std::string&, const std::string&) override {}
    void logEvent(const std::string&) override {}
    std::string whatIsGuideURL() const override { return {}; }
};

}  // namespace kelvra

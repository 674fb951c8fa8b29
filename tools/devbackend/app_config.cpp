// The remote application configuration: "appConfigIOS" answers the feature switches and A/B
// variants of this installation in "response".
//
// For tests and people (never called by the application):
//   GET /_devbackend/app-config   {"response": what "appConfigIOS" answers, "failNext": N, "delayMs": N}
//   PUT /_devbackend/app-config   {"response": any JSON value} replaces the answer;
//                                 {"failNext": N} answers the next N calls with status 503 and
//                                 a body that is not JSON (a proxy's error page);
//                                 {"delayMs": N} answers every later call N ms late (0: at once).

#include <algorithm>
#include <chrono>
#include <mutex>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

// The configuration the backend hands out unless a test set another: differs from the packaged
// default in a few switches, so a client can tell which one it holds.
nlohmann::json defaultConfiguration() {
    nlohmann::json config = nlohmann::json::object();
    for (const char* key :
         {"map_on_main_disabled", "animated_map_on_main_enabled", "ab_test_screen_map_after_onboarding",
          "ab_test_registration_pop_up_second_day", "ab_stories_on_main", "ab_small_widget_on_main",
          "ab_spot_hide_menu_under_table", "ab_red_badge_after_first_launch", "ab_spot_fav_button_animation",
          "ab_map_button_on_map", "ab_disabled_all_hints", "ab_select_color_profile_through_models",
          "ab_main_lite_version", "ab_fave_hint_on_2nd_launch", "ab_compare_on_2nd_launch",
          "ab_wind_alert_on_rose_of_wind", "ab_map_under_weather_widget", "ab_onboarding_welcome_screen",
          "ab_popular_spot_1st_launch", "ab_new_search_icon", "ab_widget_lite", "ab_tips_on_sport_filter",
          "ab_text_on_weather_blocks", "ab_select_color_profile_in_settings", "ab_sport_profiles_on_spot",
          "ab_popup_notes", "ab_personalisation_screen", "ab_colored_pins_on_map", "ab_banner_on_main",
          "ab_compare_under_table", "ab_spot_info_avatar", "kelvra_community_disabled", "ab_color_profile_on_top",
          "ab_value_geolock", "ab_light_theme_by_default", "ab_add_spot_map", "ab_popular_first_launch",
          "ab_fave_to_sharing", "ab_scroll_on_spot"})
        config[key] = false;
    config["ab_test_tips"] = 2;
    config["map_on_main_disabled"] = true;
    config["ab_stories_on_main"] = true;
    config["ab_new_search_icon"] = true;
    config["ab_colored_pins_on_map"] = true;
    config["ab_sport_profiles_on_spot"] = true;
    return config;
}

class AppConfigState {
public:
    explicit AppConfigState(Backend&) : response_(defaultConfiguration()) {}

    nlohmann::json describe() const {
        std::lock_guard lock(mutex_);
        return {{"response", response_}, {"failNext", failNext_}, {"delayMs", delayMs_}};
    }
    void change(const nlohmann::json& body) {
        std::lock_guard lock(mutex_);
        if (body.contains("response")) response_ = body["response"];
        if (auto n = body.find("failNext"); n != body.end() && n->is_number_integer()) failNext_ = n->get<int>();
        if (auto n = body.find("delayMs"); n != body.end() && n->is_number_integer())
            delayMs_ = std::clamp(n->get<int>(), 0, 60000);
    }
    int delayMs() const {
        std::lock_guard lock(mutex_);
        return delayMs_;
    }
    // The answer of one call; none when this call is to fail.
    std::optional<nlohmann::json> take() {
        std::lock_guard lock(mutex_);
        if (failNext_ > 0) {
            --failNext_;
            return std::nullopt;
        }
        return response_;
    }

private:
    mutable std::mutex mutex_;
    nlohmann::json response_;
    int failNext_ = 0;
    int delayMs_ = 0;
};

const Family kAppConfig("app_config", [](Registry& r) {
    r.method("appConfigIOS", [](const RpcCall& call) {
        auto& state = call.backend().state<AppConfigState>();
        if (const int delay = state.delayMs(); delay > 0) call.backend().waitFor(std::chrono::milliseconds(delay));
        auto answer = state.take();
        if (!answer) return RpcReply::raw("<html><body>Service Unavailable</body></html>", "text/html", 503);
        return RpcReply::success(std::move(*answer));
    });
    r.get("/_devbackend/app-config", [](Backend& b, const httplib::Request&, httplib::Response& res) {
        sendJson(res, b.state<AppConfigState>().describe());
    });
    r.put("/_devbackend/app-config", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        const auto body = nlohmann::json::parse(req.body, nullptr, false);
        if (!body.is_object()) return sendJson(res, failureEnvelope("a JSON object is required"), 400);
        b.state<AppConfigState>().change(body);
        sendJson(res, {{"status", "success"}});
    });
});

}  // namespace

}  // namespace kelvra::devbackend

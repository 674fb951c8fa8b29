#pragma once
// Small wind statistics for the history views' tests.

#include <nlohmann/json.hpp>

#include "app/spot_info/history/model/klv_stat.h"

namespace kelvra::history_test {

// Three grades (the top one open) with knots bounds; year 2016 with every month, year 2017
// without January, a short array in March and no temperatures; the all-years entry "0" without
// monthly shares.
inline KLVStatPtr smallStat() {
    nlohmann::json months = nlohmann::json::object();
    nlohmann::json day = nlohmann::json::object();
    nlohmann::json night = nlohmann::json::object();
    for (int m = 1; m <= 12; ++m) {
        const double windy = 0.1 + 0.04 * (m > 6 ? 12 - m : m);
        months[std::to_string(m)] = {0.7 - windy, 0.3, windy};
        day[std::to_string(m)] = 275 + 2 * (m > 6 ? 13 - m : m);
        night[std::to_string(m)] = 268 + 2 * (m > 6 ? 13 - m : m);
    }
    nlohmann::json year2017 = {{"windStat", months}};
    year2017["windStat"].erase("1");
    year2017["windStat"]["3"] = {0.5};
    const nlohmann::json reply = {
        {"grades", {{{"from", 0}, {"to", 5}}, {{"from", 5}, {"to", 10}}, {{"from", 10}, {"to", 100500}}}},
        {"gradesDescription",
         {{{{"from", 0}, {"to", 5}}, {{"from", 5}, {"to", 10}}, {{"from", 10}, {"to", 100500}}},
          nlohmann::json::array(),
          nlohmann::json::array(),
          {{{"from", 0}, {"to", 10}}, {{"from", 10}, {"to", 10}}, {{"from", 19}, {"to", 100500}}}}},
        {"fullStat",
         {{"2016", {{"windStat", months}, {"temp", {{"day", day}, {"night", night}}}}},
          {"2017", year2017},
          {"0", {{"windRose", nlohmann::json::object()}}}}}};
    return KLVStat::initWithDict(reply);
}

}  // namespace kelvra::history_test

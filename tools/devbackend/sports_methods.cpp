// The sports a user can pick, and their icons.
//
//   activitiesList        -                             {"activities": [{"activityID", "activityName",
//                                                       "iconURL"}, ...]}: the sports of the
//                                                       application's built-in list, ids as the
//                                                       program's sport tags (2 kitesurfing)
//
//   GET /images/sports/<id>.svg   the sport's icon: a white glyph on a clear ground

#include <string>

#include "devbackend/backend.h"

namespace kelvra::devbackend {
namespace {

struct Sport {
    int id;
    const char* name;
    const char* glyph;  // the SVG path of the icon, in a 24 x 24 box
};

constexpr Sport kSports[] = {
    {2, "Kitesurfing", "M4 4 C9 1 17 1 20 6 C15 5 9 6 4 4 Z M12 6 L12 20 M12 20 L8 22 M12 20 L16 22"},
    {1, "Windsurfing", "M11 2 L11 18 C15 14 18 9 11 2 Z M4 20 L20 20"},
    {4, "Surfing", "M6 21 C3 15 8 5 18 3 C19 9 13 18 6 21 Z"},
    {16, "Wingfoiling", "M3 12 C6 4 18 4 21 12 C16 9 8 9 3 12 Z M12 9 L12 20 M7 20 L17 20"},
    {6, "SUP", "M5 20 L19 20 M12 3 L12 17 M9 17 L15 17"},
    {18, "Paragliding", "M2 8 C7 2 17 2 22 8 C17 6 7 6 2 8 Z M4 8 L12 18 L20 8 M12 18 L12 21"},
};

const Sport* sportWithID(int id) {
    for (const auto& sport : kSports) {
        if (sport.id == id) return &sport;
    }
    return nullptr;
}

const Family kSportsMethods("sports_methods", [](Registry& r) {
    r.method("activitiesList", [](const RpcCall& call) {
        const std::string host = "http://" + call.request().get_header_value("Host");
        nlohmann::json list = nlohmann::json::array();
        for (const auto& sport : kSports) {
            list.push_back({{"activityID", sport.id},
                            {"activityName", sport.name},
                            {"iconURL", host + "/images/sports/" + std::to_string(sport.id) + ".svg"}});
        }
        return RpcReply::success({{"activities", list}});
    });
    r.get(R"(/images/sports/(\d{1,3})\.svg)", [](Backend&, const httplib::Request& req, httplib::Response& res) {
        const auto* sport = sportWithID(std::stoi(req.matches[1].str()));
        if (!sport) return sendJson(res, failureEnvelope("No such sport"), 404);
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)") +
                            R"(<path d=")" + sport->glyph +
                            R"(" fill="#FFFFFF" stroke="#FFFFFF" stroke-width="1.5" stroke-linecap="round"/></svg>)",
                        "image/svg+xml");
    });
});

}  // namespace
}  // namespace kelvra::devbackend

// The spot information of the backend and the spot's page of the maker's site.
//
//   getSpotAttributes   "spot_id", or "lat" and "lon"   {"attributes": [...]} (spot_attributes.h); a
//                                                        point answers for a spot lying within
//                                                        0.0001 degrees of it, an unknown spot or
//                                                        point with no attributes; the resort's
//                                                        pictures are this server's seascape cards
//   GET /forecast2/spot/<id>/?userID=<user>             a small HTML page of the spot

#include <cmath>

#include "devbackend/backend.h"
#include "devbackend/fixtures.h"
#include "devbackend/spot_attributes.h"

namespace kelvra::devbackend {

namespace {

const FixtureSpot* spotOfCall(const RpcCall& call) {
    const Fixtures& fixtures = call.backend().fixtures();
    if (call.has("spot_id")) return fixtures.spot(static_cast<int>(call.integer("spot_id").value_or(0)));
    const auto lat = call.number("lat");
    const auto lon = call.number("lon");
    if (!lat || !lon) return nullptr;
    for (const auto& spot : fixtures.spots()) {
        if (std::abs(spot.lat - *lat) < 1e-4 && std::abs(spot.lon - *lon) < 1e-4) return &spot;
    }
    return nullptr;
}

std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

const Family kSpotInfo("spot-info", [](Registry& r) {
    r.method("getSpotAttributes", [](const RpcCall& call) {
        return RpcReply::success(
            {{"attributes", spotAttributesFor(spotOfCall(call), call.request().get_header_value("Host"))}});
    });
    r.get(R"(/forecast2/spot/(\d+)/)", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        const auto* spot = b.fixtures().spot(std::stoi(req.matches[1].str()));
        const std::string name = spot ? spot->name : "Unknown spot";
        std::string html = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>" + htmlEscaped(name) +
                           "</title></head><body>\n<h1>" + htmlEscaped(name) + "</h1>\n";
        if (spot) {
            html += "<p>" + std::to_string(spot->lat) + ", " + std::to_string(spot->lon) + " (" + spot->timeZone +
                    ")</p>\n";
        }
        html += "<p>Visitor: " + htmlEscaped(req.get_param_value("userID")) + "</p>\n</body></html>\n";
        res.set_content(html, "text/html; charset=utf-8");
    });
});

}  // namespace

}  // namespace kelvra::devbackend

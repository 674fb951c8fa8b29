// The spot information of the backend and the spot's page of the maker's site.
//
//   getSpotAttributes   "spot_id", or "lat" and "lon"   {"attributes": [...]} (spot_attributes.h); a
//                                                        point answers for a spot lying within
//                                                        0.0001 degrees of it, an unknown spot or
//                                                        point with no attributes; the resort's
//                                                        pictures are this server's seascape cards
//   GET /forecast2/spot/<id>/?userID=<user>             the spot's HTML page: name, place, types and
//                                                        the wind and air of the next 12 hours (each in
//                                                        two units: the request names none); an unknown id
//                                                        a page saying the spot is not known

#include <charconv>
#include <cmath>
#include <cstdio>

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

const char* compassPoint(double degrees) {
    static const char* const kPoints[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
    const int index = static_cast<int>(std::lround(degrees / 45.0)) % 8;
    return kPoints[index < 0 ? index + 8 : index];
}

// The spot's page as the maker's site shows it: the name, where the spot lies, what it is good
// for and the wind of the next hours; a spot the site does not know gets a page that says so.
std::string spotPage(Backend& b, const FixtureSpot* spot) {
    const std::string title = spot ? spot->name : "Unknown spot";
    std::string html = "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                       htmlEscaped(title) +
                       "</title><style>body{font-family:sans-serif;margin:16px;color:#123}"
                       "table{border-collapse:collapse}td,th{padding:4px 8px;border-bottom:1px solid #ccd}</style>"
                       "</head><body>\n<h1>" +
                       htmlEscaped(title) + "</h1>\n";
    if (!spot) {
        html += "<p>This spot is not on the map (any more).</p>\n";
    } else {
        char place[96];
        std::snprintf(place, sizeof place, "%.4f, %.4f", spot->lat, spot->lon);
        html += "<p class=\"place\">" + std::string(place) + " &middot; " + htmlEscaped(spot->countryCode) + " &middot; " +
                htmlEscaped(spot->timeZone) + "</p>\n";
        if (!spot->types.empty()) {
            html += "<p class=\"types\">Good for:";
            for (const auto& type : spot->types) html += " " + htmlEscaped(type);
            html += "</p>\n";
        }
        html += "<h2>Wind forecast</h2>\n<table><tr><th>In</th><th>Wind</th><th>Gusts</th><th>From</th><th>Air</th></tr>\n";
        const double hour = std::floor(b.now() / 3600) * 3600;
        for (int h = 0; h <= 12; h += 3) {
            const auto w = b.weather().at(spot->lat, spot->lon, hour + h * 3600.0, 1);
            // The request names no units: each figure in the two a visitor is most likely to read.
            char row[320];
            std::snprintf(row, sizeof row,
                          "<tr><td>%d h</td><td>%.0f kn &middot; %.0f km/h</td><td>%.0f kn &middot; %.0f km/h</td>"
                          "<td>%s</td><td>%.0f &deg;C &middot; %.0f &deg;F</td></tr>\n",
                          h, w.windSpeed * 1.943844, w.windSpeed * 3.6, w.windGust * 1.943844, w.windGust * 3.6,
                          compassPoint(w.windDirection), w.temperature, w.temperature * 9 / 5 + 32);
            html += row;
        }
        html += "</table>\n";
    }
    return html + "</body></html>\n";
}

const Family kSpotInfo("spot-info", [](Registry& r) {
    r.method("getSpotAttributes", [](const RpcCall& call) {
        return RpcReply::success(
            {{"attributes", spotAttributesFor(spotOfCall(call), call.request().get_header_value("Host"))}});
    });
    r.get(R"(/forecast2/spot/(\d{1,9})/)", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        int id = 0;
        const std::string digits = req.matches[1].str();
        std::from_chars(digits.data(), digits.data() + digits.size(), id);
        res.set_content(spotPage(b, b.fixtures().spot(id)), "text/html; charset=utf-8");
    });
});

}  // namespace

}  // namespace kelvra::devbackend

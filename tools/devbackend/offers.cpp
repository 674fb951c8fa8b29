// The business-offers service, under /api/offer, with HTTP Basic credentials (the built-in
// "kelvra" and "qopzurte"; anything else answers 401 {"message"}):
//
//   GET  /api/offer/q?lat&lon&radius[&businessTypes=A,B][&businessSports=C][&page&size]
//        a page of the offers within radius km: {"content": [...], "numberOfElements",
//        "totalElements", "number", "totalPages", "first", "last"}
//   GET  /api/offer/count?lat&lon&radius[...]      {"count": N}
//   GET  /api/offer/user/ID                        [offers whose "userId" is ID]
//   POST /api/offer/updateCount/ID                 {} (404 {"message"} for an unknown offer)
//   POST /api/offer                                the offer JSON, stored unverified as sent (a new
//                                                  "offerId" when it has none) and answered back
//
// Made up from the fixture spots, the same on every run: one spot in three has one to three offers
// with photos, placed next to it. A status fault of 400 or more answers {"message"} as its body,
// as the real service does on a failure.

#include <algorithm>
#include <cctype>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "devbackend/backend.h"
#include "devbackend/faults.h"
#include "devbackend/fixtures.h"
#include "devbackend/random.h"

namespace kelvra::devbackend {
namespace {

using nlohmann::json;

constexpr const char* kOffersAuthorization = "Basic a2VsdnJhOnFvcHp1cnRl";  // kelvra:qopzurte
constexpr int kOfferPhotoCards = 12;

const std::vector<std::string> kOfferTypes = {"ACCOMMODATION", "CLUB", "MEAL", "RENT", "SERVICES",
                                              "SHOP", "STORAGE", "SCHOOL", "TRIP", "BAR"};
const std::vector<std::string> kOfferSports = {"KITE", "SURF", "WINDSURF", "SUP", "WAKEBOARD", "FISHING"};

json fixtureOffers(const Fixtures& fixtures) {
    json offers = json::array();
    for (const auto& spot : fixtures.spots()) {
        Random random(hashText(std::to_string(spot.id), 0x6f6666657273ull));  // "offers"
        if (random.between(0, 2) != 0) continue;
        const int count = random.between(1, 3);
        for (int i = 0; i < count; ++i) {
            const std::string id = std::to_string(spot.id) + "-" + std::to_string(i);
            json images = json::array();
            for (int p = random.between(0, 3); p > 0; --p) {
                images.push_back("/images/cards/" + std::to_string(random.between(0, kOfferPhotoCards - 1)) + ".png");
            }
            offers.push_back({{"offerId", id},
                              {"businessId", "business-" + id},
                              {"userId", "business-" + id},
                              {"businessName", spot.name + " " + kOfferTypes[i % kOfferTypes.size()]},
                              {"businessPublicMail", "offers-" + id + "@kelvrapro.example"},
                              {"businessPhone", "+49 30 " + std::to_string(100000 + spot.id)},
                              {"businessUrl", "/pages/offers/" + id},
                              {"offerDetails", "Ten percent off for riders of " + spot.name + "."},
                              {"discount", 10 * (i + 1)},
                              {"discount_pro", i == 0 ? 15 : 0},
                              {"contactName", "Alex"},
                              {"spotId", std::to_string(spot.id)},
                              {"spotName", spot.name},
                              {"spotLat", spot.lat},
                              {"spotLon", spot.lon},
                              {"businessLat", spot.lat + 0.002 * (i + 1)},
                              {"businessLon", spot.lon - 0.002 * (i + 1)},
                              {"businessType", {kOfferTypes[(spot.id + i) % kOfferTypes.size()]}},
                              {"businessSport", {kOfferSports[(spot.id + i) % kOfferSports.size()], "KITE"}},
                              {"imageUrls", images},
                              {"isActive", true},
                              {"isVerified", i == 0},
                              {"isPartner", i == 1}});
        }
    }
    return offers;
}

// The fixture offers and the uploads, guarded.
class OfferStore {
public:
    explicit OfferStore(Backend& backend) : offers_(fixtureOffers(backend.fixtures())) {}

    json all() const {
        std::lock_guard lock(mutex_);
        return offers_;
    }
    json upload(json offer) {
        std::lock_guard lock(mutex_);
        std::string id = offer.value("offerId", std::string());
        if (id.empty()) id = "upload-" + std::to_string(++uploads_);
        offer["offerId"] = id;
        offer["isVerified"] = false;
        auto existing = std::find_if(offers_.begin(), offers_.end(),
                                     [&](const json& o) { return o.value("offerId", std::string()) == id; });
        if (existing != offers_.end()) *existing = offer;
        else offers_.push_back(offer);
        return offer;
    }
    bool countView(const std::string& id) {
        std::lock_guard lock(mutex_);
        for (auto& o : offers_) {
            if (o.value("offerId", std::string()) != id) continue;
            o["viewsCount"] = o.value("viewsCount", 0) + 1;
            return true;
        }
        return false;
    }

private:
    mutable std::mutex mutex_;
    json offers_;
    int uploads_ = 0;
};

std::vector<std::string> offerCodes(const httplib::Request& req, const char* name) {
    std::vector<std::string> codes;
    std::stringstream list(req.get_param_value(name));
    for (std::string code; std::getline(list, code, ',');) {
        if (!code.empty()) codes.push_back(code);
    }
    return codes;
}

bool offerHasAny(const json& offer, const char* key, const std::vector<std::string>& codes) {
    if (codes.empty()) return true;
    const auto it = offer.find(key);
    if (it == offer.end() || !it->is_array()) return false;
    return std::any_of(it->begin(), it->end(), [&](const json& c) {
        return c.is_string() && std::find(codes.begin(), codes.end(), c.get<std::string>()) != codes.end();
    });
}

json offersMatching(Backend& b, const httplib::Request& req) {
    const RpcCall call(b, req);
    const auto lat = call.number("lat"), lon = call.number("lon"), radius = call.number("radius");
    const auto types = offerCodes(req, "businessTypes"), sports = offerCodes(req, "businessSports");
    json found = json::array();
    if (!lat || !lon || !radius) return found;
    for (const json& offer : b.state<OfferStore>().all()) {
        if (distanceKm(*lat, *lon, offer.value("businessLat", 0.0), offer.value("businessLon", 0.0)) > *radius) continue;
        if (offerHasAny(offer, "businessType", types) && offerHasAny(offer, "businessSport", sports)) found.push_back(offer);
    }
    return found;
}

// The name a business's site goes by: its name in lower case, words joined by hyphens
// ("Tarifa Los Lances CLUB" -> "tarifa-los-lances-club").
std::string siteNameOf(const std::string& businessName) {
    std::string name;
    for (const unsigned char c : businessName) {
        if (std::isalnum(c)) {
            name += static_cast<char>(std::tolower(c));
        } else if (!name.empty() && name.back() != '-') {
            name += '-';
        }
    }
    while (!name.empty() && name.back() == '-') name.pop_back();
    return name.empty() ? "business" : name;
}

// Photos of this server get its address, as the client reached it. A business's page is this
// server's too, but under a name of the business's own below "localhost" (which resolves to the
// loopback, like the address the client used), so that its website reads as a site, not as a bare
// loopback address.
json offersWithHost(json offers, const httplib::Request& req) {
    const std::string authority = req.get_header_value("Host");
    const std::string host = "http://" + authority;
    const auto colon = authority.rfind(':');
    const std::string port = colon != std::string::npos && authority.find(']', colon) == std::string::npos
                                 ? authority.substr(colon)
                                 : std::string();
    const auto own = [&host](json& url) {
        if (url.is_string() && url.get<std::string>().starts_with("/")) url = host + url.get<std::string>();
    };
    for (json& offer : offers) {
        for (json& url : offer["imageUrls"]) own(url);
        auto site = offer.find("businessUrl");
        if (site == offer.end() || !site->is_string() || !site->get<std::string>().starts_with("/")) continue;
        *site = "http://" + siteNameOf(offer.value("businessName", std::string())) + ".localhost" + port +
                site->get<std::string>();
    }
    return offers;
}

// Answers a refusal or a fault itself and returns false; true when the handler should go on.
bool offersAdmit(const httplib::Request& req, httplib::Response& res) {
    std::string spec = req.get_header_value(kFaultHeader);
    if (spec.empty()) spec = req.get_param_value(kFaultParameter);
    if (!spec.empty()) {
        auto parsed = parseFaults(spec);
        if (auto* plan = std::get_if<FaultPlan>(&parsed); plan && plan->status && *plan->status >= 400) {
            sendJson(res, {{"message", "The offers service failed"}}, *plan->status);
            return false;
        }
    }
    if (req.get_header_value("Authorization") != kOffersAuthorization) {
        sendJson(res, {{"message", "Unauthorized"}}, 401);
        return false;
    }
    return true;
}

const Family kOffers("offers", [](Registry& r) {
    r.get("/api/offer/q", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (!offersAdmit(req, res)) return;
        const json found = offersMatching(b, req);
        const RpcCall call(b, req);
        const long long size = std::clamp(call.integer("size").value_or(20), 1LL, 100LL);
        const long long page = std::clamp(call.integer("page").value_or(0), 0LL, 1000000LL);
        const long long total = static_cast<long long>(found.size());
        const long long pages = (total + size - 1) / size;
        json content = json::array();
        for (long long i = page * size; i < std::min(total, (page + 1) * size); ++i) content.push_back(found[i]);
        content = offersWithHost(std::move(content), req);
        sendJson(res, {{"content", content}, {"numberOfElements", content.size()}, {"totalElements", total},
                       {"number", page}, {"totalPages", pages}, {"first", page == 0}, {"last", page + 1 >= pages}});
    });
    r.get("/api/offer/count", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (!offersAdmit(req, res)) return;
        sendJson(res, {{"count", offersMatching(b, req).size()}});
    });
    r.get("/api/offer/user/([^/]+)", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (!offersAdmit(req, res)) return;
        const std::string user = req.matches[1];
        json mine = json::array();
        for (const json& offer : b.state<OfferStore>().all()) {
            if (offer.value("userId", std::string()) == user) mine.push_back(offer);
        }
        sendJson(res, offersWithHost(std::move(mine), req));
    });
    r.post("/api/offer/updateCount/([^/]+)", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (!offersAdmit(req, res)) return;
        if (!b.state<OfferStore>().countView(req.matches[1])) return sendJson(res, {{"message", "No such offer"}}, 404);
        sendJson(res, json::object());
    });
    r.post("/api/offer", [](Backend& b, const httplib::Request& req, httplib::Response& res) {
        if (!offersAdmit(req, res)) return;
        json offer = json::parse(req.body, nullptr, false);
        if (!offer.is_object()) return sendJson(res, {{"message", "The body is not an offer"}}, 400);
        sendJson(res, b.state<OfferStore>().upload(std::move(offer)));
    });
});

}  // namespace
}  // namespace kelvra::devbackend

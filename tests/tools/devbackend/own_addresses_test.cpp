// Every address the development backend names in its replies (pictures, icons, avatars, web pages)
// is its own and answers: a client on loopback never reaches for a host that is not there. Also
// the sports it offers and the colour profile each of them picks agree.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "devbackend_fixture.h"

namespace kelvra {
namespace {

using testing::DevBackendProcess;

// Parameters that every method finds what it looks for in: fixture spots, a station, a known user,
// its posts and reports.
std::string parametersForSpot(int spot) {
    const std::string id = std::to_string(spot);
    return "&spotID=" + id + "&spot_id=" + id + "&spotIDs=" + id + "&spot_ids=" + id +
           "&lat=36.0143&lon=-5.6044&radius=50&meteostationID=1&meteostationsIDs=1&userID=1001&requestUserID=1001"
           "&requstedUserId=reporter-1&report_id=" +
           std::to_string(spot * 100 + 1) + "&post_id=1&language=en&lang=en&model=gfs27&limit=20&offset=0" +
           "&email=rider%40kelvra.example&password=secret";
}

void collectAddresses(const nlohmann::json& value, std::set<std::string>& into) {
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.starts_with("http://") || text.starts_with("https://") || text.starts_with("www.")) into.insert(text);
    } else if (value.is_structured()) {
        for (const auto& element : value) collectAddresses(element, into);
    }
}

std::string authorityOf(const std::string& url) {
    const auto start = url.find("://");
    if (start == std::string::npos) return url;
    const auto end = url.find('/', start + 3);
    return url.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
}

TEST(DevBackendOwnAddresses, EveryAddressInEveryReplyIsTheBackendsOwnAndAnswers) {
    DevBackendProcess backend;
    httplib::Client client(backend.host(), backend.port());
    client.set_read_timeout(30, 0);
    const auto methods = client.Get("/_devbackend/methods");
    ASSERT_TRUE(methods);
    const auto names = nlohmann::json::parse(methods->body).at("methods");
    ASSERT_GT(names.size(), 40u);

    std::set<std::string> addresses;
    std::size_t replies = 0;
    const auto take = [&](const httplib::Result& result, const std::string& what) {
        ASSERT_TRUE(result) << what;
        const auto reply = nlohmann::json::parse(result->body, nullptr, false);
        if (reply.is_discarded()) return;  // pictures, frames, archives
        ++replies;
        collectAddresses(reply, addresses);
    };
    for (const int spot : {1, 2, 3, 4}) {
        for (const auto& name : names) {
            const std::string query = "/apiV9.php?method=" + name.get<std::string>() + parametersForSpot(spot);
            take(client.Get(query), query);
        }
        // The full forecast of a spot carries its attributes.
        const nlohmann::json forecast = {{"lat", 36.0143},     {"lon", -5.6044},
                                         {"spot_id", spot},    {"models", {"gfs27"}},
                                         {"period", 3600},     {"forecast_fields", {"spot_attributes", "tides"}}};
        take(client.Post("/apiV9.php?method=forecastConstructor", forecast.dump(), "application/json"),
             "forecastConstructor");
    }
    const httplib::Headers offersLogin = {{"Authorization", "Basic a2VsdnJhOnFvcHp1cnRl"}};
    take(client.Get("/api/offer/q?lat=36.0143&lon=-5.6044&radius=500&size=50", offersLogin), "offers");
    ASSERT_GT(replies, 100u);
    ASSERT_GT(addresses.size(), 10u);

    // A business's site is the backend under a name of its own below "localhost", which resolves to
    // the loopback as well.
    const std::string port = ":" + std::to_string(backend.port());
    const auto isOwn = [&](const std::string& authority) {
        if (authority == backend.host() + port) return true;
        const std::string site = ".localhost" + port;
        return authority.size() > site.size() && authority.ends_with(site);
    };
    std::size_t sites = 0;
    for (const auto& url : addresses) {
        EXPECT_TRUE(isOwn(authorityOf(url))) << url;
        if (!isOwn(authorityOf(url))) continue;
        if (authorityOf(url).ends_with(".localhost" + port)) ++sites;
        const auto answer = client.Get(url.substr(url.find('/', url.find("://") + 3)));
        ASSERT_TRUE(answer) << url;
        EXPECT_EQ(answer->status, 200) << url;
        EXPECT_FALSE(answer->body.empty()) << url;
    }
    EXPECT_GT(sites, 0u) << "no offer names a website of its own";
}

TEST(DevBackendOwnAddresses, EachOfferedSportPicksItsColourProfile) {
    DevBackendProcess backend;
    httplib::Client client(backend.host(), backend.port());
    const auto listed = client.Get("/apiV9.php?method=activitiesList");
    ASSERT_TRUE(listed);
    std::map<std::string, int> idOf;
    const auto sports = nlohmann::json::parse(listed->body);
    for (const auto& sport : sports["response"]["activities"]) {
        idOf[sport.value("activityName", "")] = sport.value("activityID", 0);
    }
    const auto profileFor = [&](int activity) {
        const auto reply = client.Get("/apiV9.php?method=setUserDefaultColorProfileFromActivity&userID=u-sport&activityIDs=" +
                                      std::to_string(activity));
        if (!reply) return std::string("no reply");
        const auto profiles = nlohmann::json::parse(reply->body);
        for (const auto& profile : profiles["response"]["colorProfiles"]) {
            if (profile.value("defaultProfile", 0) == 1) return profile.value("profileName", "");
        }
        return std::string("none");
    };
    struct Case {
        const char* sport;
        const char* profile;
    };
    for (const Case& c : {Case{"Kitesurfing", "Kite"}, Case{"Windsurfing", "Sailing"}, Case{"Surfing", "Kelvra"},
                          Case{"Paragliding", "Kelvra"}}) {
        ASSERT_TRUE(idOf.contains(c.sport)) << c.sport;
        EXPECT_EQ(profileFor(idOf[c.sport]), c.profile) << c.sport;
    }
}

}  // namespace
}  // namespace kelvra

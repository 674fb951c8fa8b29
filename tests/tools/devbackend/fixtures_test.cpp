// The fixture world and the synthetic weather, in process.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "devbackend/backend.h"
#include "devbackend/fixtures.h"
#include "devbackend/spot_attributes.h"
#include "devbackend/weather.h"

namespace kelvra::devbackend {
namespace {

// Builds fixture worlds and weather models from small seeds and checks what the rest of the
// backend relies on: the same seed gives equal results, spots and stations lie where they should,
// and lookups agree with the lists. The weather tests sample the model at fixture positions, from
// this fixed time or a fixed midnight, so a run does not depend on the clock. Most bounds there
// are statistical, taken over many samples, while repeatability is compared exactly. The last test
// covers the registry that holds RPC methods and routes.
constexpr double kSomeTime = 1718000000;  // June 2024

TEST(DevBackendFixtures, SameSeedSameWorldOtherSeedOtherWorld) {
    const Fixtures a(7), b(7), c(8);
    EXPECT_EQ(a.toJson(), b.toJson());
    EXPECT_NE(a.toJson()["spots"], c.toJson()["spots"]);
    EXPECT_NE(a.toJson()["stations"], c.toJson()["stations"]);
    // Ids do not depend on the seed, so tests can name spot 42 whatever the seed.
    ASSERT_NE(c.spot(42), nullptr);
    EXPECT_EQ(c.spot(42)->id, 42);

    const WeatherModel wa(7), wb(7), wc(8);
    int differing = 0;
    for (const auto& spot : a.spots()) {
        const Weather x = wa.at(spot.lat, spot.lon, kSomeTime), y = wb.at(spot.lat, spot.lon, kSomeTime);
        EXPECT_EQ(x.windSpeed, y.windSpeed);
        EXPECT_EQ(x.windDirection, y.windDirection);
        EXPECT_EQ(x.temperature, y.temperature);
        // The comparison adds 1 for a spot whose wind speed differs under the other seed.
        differing += wc.at(spot.lat, spot.lon, kSomeTime).windSpeed != x.windSpeed;
    }
    // Two seeds may agree by chance at a few spots, so a tenth is allowed for. With 250 spots the
    // bound is 225, and at least 226 must differ.
    EXPECT_GT(differing, static_cast<int>(a.spots().size()) * 9 / 10);
}

TEST(DevBackendFixtures, SpotsAndStationsLieOnRealCoastsWithOwnNames) {
    const Fixtures f(1);
    EXPECT_GE(f.spots().size(), 250u);
    EXPECT_GE(f.stations().size(), 120u);

    std::set<std::string> placeNames, spotNames, stationIds;
    for (const auto& p : coastalPlaces()) placeNames.insert(p.name);
    auto nearestPlaceKm = [](double lat, double lon) {
        // Starts at a distance in kilometres greater than any on Earth, so the first place always
        // replaces it.
        double best = 1e9;
        for (const auto& p : coastalPlaces()) best = std::min(best, distanceKm(lat, lon, p.lat, p.lon));
        return best;
    };
    for (std::size_t i = 0; i < f.spots().size(); ++i) {
        const auto& s = f.spots()[i];
        SCOPED_TRACE(s.name);
        // Numbered from 1; the home map spot closes the list.
        EXPECT_EQ(s.id, i + 1 == f.spots().size() ? Fixtures::kHomeMapSpotID : static_cast<int>(i) + 1);
        // Compares addresses: the lookup must return the element of spots() itself, not a copy or
        // another spot with the same id.
        EXPECT_EQ(f.spot(s.id), &s);
        EXPECT_TRUE(spotNames.insert(s.name).second) << "duplicate name";
        EXPECT_EQ(placeNames.count(s.name), 0u) << "a real place's name";
        // The ski resort is the one spot inland (below).
        if (s.id != kSkiResortSpotID) {
            // The limit leaves room for a spot to be moved some kilometres off its coastal place.
            // Stations get a tighter 5.5 km below.
            EXPECT_LE(nearestPlaceKm(s.lat, s.lon), 8.5);
        }
        // Asks for an area/city zone name such as Europe/Paris, which an abbreviation or a bare
        // offset would fail.
        EXPECT_NE(s.timeZone.find('/'), std::string::npos);
        EXPECT_FALSE(s.types.empty());
        const auto json = s.toJson();
        for (const char* key : {"id", "name", "lat", "lon", "tz_name", "types", "favoriteCount", "aliases"})
            EXPECT_TRUE(json.contains(key)) << key;
    }
    for (const auto& st : f.stations()) {
        SCOPED_TRACE(st.name);
        EXPECT_TRUE(stationIds.insert(st.id).second);
        EXPECT_EQ(f.station(st.id), &st);
        EXPECT_LE(nearestPlaceKm(st.lat, st.lon), 5.5);
        // The id must be a JSON string even when it looks like a number.
        EXPECT_TRUE(st.toJson()["meteostationID"].is_string());
    }
    EXPECT_EQ(f.spot(0), nullptr);
    // The last spot carries kHomeMapSpotID instead of its position, so the id after the list's
    // size has to be unused. With 250 spots the ids are 1 to 249 and the home one, and 251 must
    // find nothing.
    EXPECT_EQ(f.spot(static_cast<int>(f.spots().size()) + 1), nullptr);
    EXPECT_EQ(f.station("no such station"), nullptr);

    // Every sport the markers know shows up somewhere.
    std::set<std::string> types;
    for (const auto& s : f.spots()) types.insert(s.types.begin(), s.types.end());
    for (const char* t : {"kite", "surf", "fish", "marina"}) EXPECT_EQ(types.count(t), 1u) << t;
}

TEST(DevBackendFixtures, TheSkiResortLiesInTheRegionItsAttributesName) {
    for (std::uint64_t seed : {1u, 7u}) {
        const Fixtures f(seed);
        const FixtureSpot* resort = f.spot(kSkiResortSpotID);
        ASSERT_NE(resort, nullptr);
        SCOPED_TRACE(resort->name);
        // Above Chamonix, in Haute-Savoie: France, Paris time, not by any coast.
        EXPECT_LE(distanceKm(resort->lat, resort->lon, 45.924, 6.870), 7.0);
        EXPECT_EQ(resort->countryCode, "FR");
        EXPECT_EQ(resort->timeZone, "Europe/Paris");
        EXPECT_EQ(resort->types, std::vector<std::string>{"ski-resort"});
        for (const char* coastal : {"Bay", "Beach", "Reef", "Cove", "Lagoon", "Point"})
            EXPECT_EQ(resort->name.find(coastal), std::string::npos) << coastal;
        // The attributes come as an array, and the first entry's fields hold the region and resort
        // names. The resort name is built from the spot's own name, so renaming the spot must
        // carry through.
        const auto fields = spotAttributesFor(resort, "127.0.0.1:1")[0]["fields"];
        EXPECT_EQ(fields["region_name"], "Haute-Savoie");
        EXPECT_EQ(fields["resort_name"], resort->name + " Ski Resort");
    }
}

TEST(DevBackendFixtures, NearbyQueriesAreNearestFirst) {
    const Fixtures f(1);
    // Takes whichever place stands first in coastalPlaces(), so reordering that list moves the
    // query.
    const auto& tarifa = coastalPlaces().front();
    const auto spots = f.spotsNear(tarifa.lat, tarifa.lon, 20);
    // The loop below compares neighbours, so with fewer than two spots it would check nothing.
    ASSERT_GE(spots.size(), 2u);
    for (std::size_t i = 1; i < spots.size(); ++i)
        EXPECT_LE(distanceKm(tarifa.lat, tarifa.lon, spots[i - 1]->lat, spots[i - 1]->lon),
                  distanceKm(tarifa.lat, tarifa.lon, spots[i]->lat, spots[i]->lon));
    EXPECT_FALSE(f.stationsNear(tarifa.lat, tarifa.lon, 20).empty());
    EXPECT_TRUE(f.spotsNear(0, -30, 100).empty());  // mid-Atlantic
}

TEST(DevBackendWeather, ValuesArePlausibleAndChangeSmoothly) {
    const Fixtures f(3);
    const WeatherModel w(3);
    double speedSum = 0, speedSquares = 0;
    int samples = 0, withRain = 0;
    for (std::size_t i = 0; i < f.spots().size(); i += 5) {
        const auto& s = f.spots()[i];
        // Steps of 7 hours over a week give 24 samples, 0 to 161. As 7 and 24 share no factor,
        // each hour of the day is hit exactly once, so day and night weigh the same.
        for (int hour = 0; hour < 7 * 24; hour += 7) {
            const double t = kSomeTime + hour * 3600.0;
            const Weather x = w.at(s.lat, s.lon, t);
            SCOPED_TRACE(s.name + " +" + std::to_string(hour) + "h");
            EXPECT_GE(x.windSpeed, 0);
            EXPECT_LE(x.windSpeed, 40);
            EXPECT_GE(x.windDirection, 0);
            // North is 0, never 360, so the upper bound is strict.
            EXPECT_LT(x.windDirection, 360);
            EXPECT_GE(x.windGust, x.windSpeed);
            EXPECT_GT(x.pressure, 940);
            EXPECT_LT(x.pressure, 1060);
            EXPECT_GT(x.temperature, -40);
            EXPECT_LT(x.temperature, 45);
            EXPECT_GE(x.cloudCover, 0);
            EXPECT_LE(x.cloudCover, 100);
            EXPECT_GE(x.precipitation, 0);
            withRain += x.precipitation > 0;
            // Ten minutes later the weather has moved on a little, not jumped.
            const Weather y = w.at(s.lat, s.lon, t + 600);
            EXPECT_LT(std::abs(y.windSpeed - x.windSpeed), 1.5);
            EXPECT_LT(std::abs(y.pressure - x.pressure), 1.0);
            EXPECT_LT(std::abs(y.temperature - x.temperature), 1.0);
            speedSum += x.windSpeed;
            // The sum of squares lets the spread be worked out after the loop without keeping the
            // samples.
            speedSquares += x.windSpeed * x.windSpeed;
            ++samples;
        }
    }
    const double mean = speedSum / samples;
    // Standard deviation as the root of the mean square less the squared mean. Speeds of 4 and 8
    // give a mean of 6, a mean square of 40 and a spread of 2.
    const double spread = std::sqrt(speedSquares / samples - mean * mean);
    EXPECT_GT(mean, 3);   // a windy world, as the app's users like it
    EXPECT_LT(mean, 15);
    EXPECT_GT(spread, 1.5);  // calm days and windy days
    EXPECT_GT(withRain, 0);
    // Rain has to occur, but in less than half of the samples.
    EXPECT_LT(withRain, samples / 2);
}

TEST(DevBackendWeather, ModelsDisagreeALittleAndAlwaysTheSameWay) {
    const Fixtures f(1);
    const WeatherModel w(1);
    double difference = 0;
    int samples = 0;
    for (std::size_t i = 0; i < f.spots().size(); i += 3) {
        const auto& s = f.spots()[i];
        for (int hour = 0; hour < 48; hour += 6) {
            const double t = kSomeTime + hour * 3600.0;
            const Weather truth = w.at(s.lat, s.lon, t);
            // The fourth argument picks a model variant. Without it, at() gives the weather the
            // variants are measured against.
            const Weather model = w.at(s.lat, s.lon, t, 2);
            EXPECT_EQ(model.windSpeed, w.at(s.lat, s.lon, t, 2).windSpeed);
            difference += std::abs(model.windSpeed - truth.windSpeed);
            ++samples;
        }
    }
    // The lower bound fails if the variant merely copies the truth, the upper one if it drifts
    // into unrelated weather. Both apply to the mean absolute difference, so single samples may
    // lie outside.
    EXPECT_GT(difference / samples, 0.2);
    EXPECT_LT(difference / samples, 4.0);
}

TEST(DevBackendWeather, AMomentGivesTheValuesOfAt) {
    // Map frames read many places of one moment; they must show the weather every other reply shows.
    const WeatherModel w(1);
    int rainy = 0;
    for (const int variant : {0, 1, 3}) {
        for (int hour = 0; hour < 72; hour += 5) {
            const double t = kSomeTime + hour * 3600.0;
            // A moment fixes time and variant once and is then asked for place after place. The
            // comparisons below are exact, so a change to the arithmetic of one road must be made
            // in the other too.
            const WeatherModel::Moment moment = w.moment(t, variant);
            for (double lat = -90; lat <= 90; lat += 7.5) {
                // Both steps are exact in binary, so the loops reach the poles and both sides of
                // the antimeridian without rounding: 25 latitudes by 33 longitudes.
                for (double lon = -180; lon <= 180; lon += 11.25) {
                    const Weather expected = w.at(lat, lon, t, variant);
                    SCOPED_TRACE(std::to_string(lat) + "," + std::to_string(lon) + " +" + std::to_string(hour) + "h");
                    EXPECT_EQ(moment.at(lat, lon).windSpeed, expected.windSpeed);
                    EXPECT_EQ(moment.precipitationAt(lat, lon), expected.precipitation);
                    rainy += expected.precipitation > 0;
                }
            }
        }
    }
    // Guards against a comparison of nothing but zeros: rain must have turned up often enough to
    // test precipitationAt().
    EXPECT_GT(rainy, 100);
}

TEST(DevBackendWeather, SeaBreezePicksUpInTheAfternoon) {
    // The same place at local solar 05:00 and 14:00 over many days: the afternoon is windier
    // more often than not, everywhere the breeze is not drowned by the systems.
    const WeatherModel w(5);
    const Fixtures f(5);
    int windierAfternoons = 0, days = 0;
    for (std::size_t i = 0; i < f.spots().size(); i += 7) {
        const auto& s = f.spots()[i];
        // The sun moves 15 degrees an hour, so local noon comes earlier in UTC to the east. At
        // longitude 30 it is 12 h less 2 h, 10:00 UTC, which puts the two samples at 03:00 and
        // 12:00 UTC.
        const double localNoonUtc = 12 * 3600.0 - s.lon / 15 * 3600;
        for (int day = 0; day < 10; ++day) {
            const double midnight = 1717977600 + day * 86400.0;  // 2024-06-10 00:00 UTC
            const double morning = midnight + localNoonUtc - 7 * 3600, afternoon = midnight + localNoonUtc + 2 * 3600;
            windierAfternoons += w.at(s.lat, s.lon, afternoon).windSpeed > w.at(s.lat, s.lon, morning).windSpeed;
            ++days;
        }
    }
    // Each spot adds ten days, so the division is exact. With 360 days, more than 216 afternoons
    // must be the windier ones.
    EXPECT_GT(windierAfternoons, days * 6 / 10);
}

TEST(DevBackendRegistry, MethodsAreUniqueAndFamiliesInstallTheirRoutes) {
    Registry r;
    r.method("ping", [](const RpcCall&) { return RpcReply::success("pong"); });
    // A second handler under a taken name is refused with an exception instead of silently
    // replacing the first.
    EXPECT_THROW(r.method("ping", [](const RpcCall&) { return RpcReply::successWithoutResponse(); }), std::logic_error);
    ASSERT_NE(r.findMethod("ping"), nullptr);
    EXPECT_EQ(r.findMethod("pong"), nullptr);

    Registry all;
    installFamilies(all);
    std::set<std::string> patterns;
    // Verb and pattern together form the key, since one path may serve several verbs.
    for (const auto& route : all.routes()) patterns.insert(route.verb + " " + route.pattern);
    EXPECT_EQ(patterns.count("POST /kvs/read"), 1u);
    EXPECT_EQ(patterns.count("POST /kvs/write"), 1u);
}

}  // namespace
}  // namespace kelvra::devbackend

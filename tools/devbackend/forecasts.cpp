/*
 * Computes forecast replies from a weather model that is asked for a place, a time and a model
 * variant. ForecastRequest::fromBody() turns loose JSON into a request with bounded coordinates;
 * rangeOf() then fixes the time span and modelsFor() the models, and stepsFor() walks the span,
 * merging the models' values into one flat object per time. forecastReply() wraps those steps with
 * optional tides, solunar, attributes and snow blocks, while forecastSteps() returns them bare.
 * The current time comes in as a parameter, and no changing state is kept between calls.
 */
#include "devbackend/forecasts.h"

#include "devbackend/sky.h"
#include "devbackend/spot_attributes.h"

#include <numbers>
#include <algorithm>
#include <cmath>

namespace kelvra::devbackend {
namespace {

constexpr double kDay = 86400;
constexpr double kMaxSpan = 16 * kDay;  // no reply covers more

// What a model's time steps carry.
enum Quantity : unsigned {
    // Each quantity is a bit of its own, so that a row of modelKeys() can combine them with | and
    // addModelKeys() can test them with &.
    kWind = 1u << 0,
    kGust = 1u << 1,
    kTemp = 1u << 2,
    kPressure = 1u << 3,
    kHumidity = 1u << 4,
    kPrate = 1u << 5,
    kSnowDepth = 1u << 6,
    kCloudTotal = 1u << 7,
    kHzeroc = 1u << 8,
    kTempAltitude = 1u << 9,
    kSnowByHeight = 1u << 10,
    kCloudLevels = 1u << 11,
    kCloudBase = 1u << 12,
    kDewPoint = 1u << 13,
    kFeelsLike = 1u << 14,
};

// One row per set of keys in a step. Several rows may share a backend name: "ecmwf_ens" has six,
// told apart by variant and postfix, and asking for that name brings them all.
struct ModelKeys {
    const char* backend;
    int variant;          // weather variant (the model number)
    const char* postfix;  // "" for the base model
    unsigned quantities;
};

// The row order matters to modelVariant(), which returns the first match, so "ecmwf_ens" gives 14.
// A row shows up in replies only if availableModelsAt() also offers its name.
const std::vector<ModelKeys>& modelKeys() {
    static const std::vector<ModelKeys> models = {
        {"gfs27", 1, "", kWind | kGust | kTemp | kPressure | kHumidity | kPrate | kCloudLevels | kCloudBase | kDewPoint | kFeelsLike},
        {"nam", 2, "NAM", kWind | kGust | kTemp | kPressure | kPrate | kSnowDepth | kCloudTotal},
        {"openskiron", 3, "OS", kWind | kPrate | kTemp | kHumidity | kPressure | kCloudTotal},
        {"openwrf", 4, "OWRF", kWind | kGust | kPrate | kTemp | kCloudTotal | kPressure | kHumidity},
        {"iconglobal", 5, "ICOGLO", kWind | kGust | kTemp | kPressure | kPrate | kSnowDepth | kHzeroc | kTempAltitude | kSnowByHeight},
        {"ecmwf", 6, "ECMWF", kWind | kGust | kTemp | kPrate},
        {"iconeuro", 7, "ICONEURO", kWind | kGust | kTemp | kPressure | kPrate},
        {"gfs_plus", 8, "GFSPLUS", kWind},
        {"wwrf8", 10, "WWRF8", kWind | kGust | kTemp | kPrate},
        {"arome", 12, "AROME", kWind | kGust | kTemp | kPressure | kHumidity | kPrate},
        {"ecmwf_ens", 14, "ECMWF_ENS_ORIG", kWind | kTemp | kPressure},
        {"ecmwf_ens", 15, "ECMWF_ENS_10", kWind | kTemp | kPressure},
        {"ecmwf_ens", 16, "ECMWF_ENS_25", kWind | kTemp | kPressure},
        {"ecmwf_ens", 17, "ECMWF_ENS_50", kWind | kTemp | kPressure},
        {"ecmwf_ens", 18, "ECMWF_ENS_75", kWind | kTemp | kPressure},
        {"ecmwf_ens", 19, "ECMWF_ENS_90", kWind | kTemp | kPressure},
    };
    return models;
}

// Rounded to some decimals, so that the reply reads like the backend's (and prints short).
double rounded(double value, int digits) {
    const double scale = std::pow(10.0, digits);
    return std::round(value * scale) / scale;
}

bool has(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The base model's keys stay bare: "UGRD" with "" is "UGRD", with "NAM" it is "UGRD_NAM". The
// postfix keeps the models from overwriting each other in the shared step object.
std::string key(const char* base, const char* postfix) {
    std::string k = base;
    if (*postfix) {
        k += '_';
        k += postfix;
    }
    return k;
}

}  // namespace

std::optional<int> modelVariant(const std::string& backendName) {
    for (const ModelKeys& m : modelKeys()) {
        if (backendName == m.backend) return m.variant;
    }
    return std::nullopt;
}

namespace {

// The models of the reply: those asked for that the place offers ("all_base": every one).
std::vector<const ModelKeys*> modelsFor(const ForecastRequest& request) {
    // The offer at the place limits even "all_base", and a requested model that is not offered is
    // dropped without an error. The result follows the table's order, not the request's.
    const std::vector<std::string> offered = availableModelsAt(request.lat, request.lon);
    const bool all = has(request.models, "all_base");
    std::vector<const ModelKeys*> models;
    for (const ModelKeys& m : modelKeys()) {
        if (!has(offered, m.backend)) continue;
        if (all || has(request.models, m.backend)) models.push_back(&m);
    }
    return models;
}

// Times in Unix seconds. The loops over a range include its end, so a range whose start equals its
// end still gives one step.
struct Range {
    double start = 0, end = 0;
    int step = 3600;
};

// A request without a start begins a day before now, and one without an end runs ten days from the
// start: 241 hourly steps or 81 three-hourly ones, both ends counted.
Range rangeOf(const ForecastRequest& request, double now) {
    Range r;
    r.step = request.step == 10800 ? 10800 : 3600;
    const double from = request.fromTs > 0 ? request.fromTs : now - kDay;
    // Steps fall on whole multiples of the step since the epoch, whatever start is asked for:
    // 1704075000 becomes 1704070800 by the hour and 1704067200 by three hours.
    r.start = std::floor(from / r.step) * r.step;
    const double open = r.start + 10 * kDay;
    r.end = request.toTs > 0 ? std::min(request.toTs, r.start + kMaxSpan) : open;
    // An end before the start would give no steps at all; it is raised to the start, which leaves
    // one.
    if (r.end < r.start) r.end = r.start;
    return r;
}

void addModelKeys(nlohmann::json& step, const ModelKeys& m, const Weather& w) {
    const unsigned q = m.quantities;
    const char* p = m.postfix;
    // The weather is in degrees Celsius and the reply in kelvin.
    const double kelvin = w.temperature + 273.15;
    if (q & kWind) {
        // The direction the wind comes from, as the vector it blows along.
        const double from = w.windDirection * std::numbers::pi / 180;
        // The minus sign turns "comes from" into "blows towards": a wind of 10 from the west (270
        // degrees) has a sine of -1 and gives U = 10 and V = 0.
        step[key("UGRD", p)] = rounded(-w.windSpeed * std::sin(from), 2);
        step[key("VGRD", p)] = rounded(-w.windSpeed * std::cos(from), 2);
    }
    if (q & kGust) step[key("GUST", p)] = rounded(w.windGust, 2);
    if (q & kTemp) step[key("TMP", p)] = rounded(kelvin, 2);
    // From hectopascals to pascals: 1013 becomes 101300.
    if (q & kPressure) step[key("PRMSL", p)] = rounded(w.pressure * 100, 0);
    // Humidity is derived from the cloud cover, 45 under a clear sky up to 95 when overcast. The
    // dew point below repeats this formula, so the two must change together.
    if (q & kHumidity) step[key("RH", p)] = rounded(std::clamp(45 + 0.5 * w.cloudCover, 0.0, 100.0), 1);
    if (q & kPrate) {
        const double rate = w.precipitation / 3600;  // mm/s
        // Seven decimals, because the rates are tiny: 0.1 mm in an hour is about 0.0000278 mm/s,
        // which fewer digits would blur or round to zero.
        step[key("PRATE", p)] = rounded(rate, 7);
        // Below 0.5 °C all the precipitation counts as snow, otherwise none; PRATE holds the total
        // either way.
        step[key("SNOW_PRATE", p)] = w.temperature < 0.5 ? rounded(rate, 7) : 0.0;
    }
    // Zero from freezing point upwards; -5 °C gives 0.2.
    if (q & kSnowDepth) step[key("SNOW_DEPTH", p)] = rounded(std::max(0.0, -w.temperature) * 0.04, 3);
    if (q & kCloudTotal) step[key("TCDC_TOTAL", p)] = rounded(w.cloudCover, 1);
    if (q & kHzeroc) {
        // The 0 °C level above ground, about 150 m per degree; -999 where the ground is below freezing.
        step[key("HZEROC", p)] = w.temperature > 0 ? rounded(w.temperature * 150, 0) : -999.0;
    }
    if (q & kTempAltitude) {
        step[key("TMP_SPOT_TOP", p)] = rounded(kelvin - 9.5, 2);
        step[key("TMP_SPOT_BOTTOM", p)] = rounded(kelvin - 3, 2);
    }
    if (q & kSnowByHeight) {
        // The top, middle and bottom are taken as 9.5, 6 and 3 degrees colder than the spot's
        // temperature, and 273.65 K is the same 0.5 °C limit as for SNOW_PRATE. At 5 °C they are
        // at -4.5, -1 and 2 °C, so it snows at the top and the middle but not at the bottom.
        const double rate = w.precipitation / 3600;
        step[key("SNOW_PRATE_TOP", p)] = kelvin - 9.5 < 273.65 ? rounded(rate, 7) : 0.0;
        step[key("SNOW_PRATE_MIDDLE", p)] = kelvin - 6 < 273.65 ? rounded(rate, 7) : 0.0;
        step[key("SNOW_PRATE_BOTTOM", p)] = kelvin - 3 < 273.65 ? rounded(rate, 7) : 0.0;
    }
    if (q & kCloudLevels) {
        // One cover is split over three levels: 50 gives 40 low, 25 medium and 25 high. The high
        // level keeps 10 even under a clear sky.
        step[key("TCDC_LOW", p)] = rounded(std::clamp(w.cloudCover * 0.8, 0.0, 100.0), 1);
        step[key("TCDC_MED", p)] = rounded(std::clamp(w.cloudCover * 0.5, 0.0, 100.0), 1);
        step[key("TCDC_HIGH", p)] = rounded(std::clamp(w.cloudCover * 0.3 + 10, 0.0, 100.0), 1);
    }
    // The base sinks as the cover grows, 1500 at 50 and 500 at 100; -1 marks a sky with too little
    // cloud to have one.
    if (q & kCloudBase) step[key("CLOUD_BASE", p)] = w.cloudCover > 5 ? rounded(2500 - 20 * w.cloudCover, 0) : -1.0;
    // One degree below the air temperature for every 5 points of humidity short of 100: a cover of
    // 50 means humidity 70 and a dew point 6 degrees lower.
    if (q & kDewPoint) step[key("DPT", p)] = rounded(kelvin - (100 - (45 + 0.5 * w.cloudCover)) / 5, 2);
    if (q & kFeelsLike) {
        // Wind cools only below 10 °C. At 5 °C and a wind speed of 10 the chill is 7, so it feels
        // like -2 °C, and like -4.1 °C with the wind to the face.
        const double chill = w.temperature < 10 ? 0.7 * w.windSpeed : 0;
        step[key("FEELS_LIKE_TMP", p)] = rounded(kelvin - chill, 2);
        step[key("FEELS_LIKE_TMP_WIND_TO_FACE", p)] = rounded(kelvin - 1.3 * chill, 2);
    }
}

nlohmann::json stepsFor(const WeatherModel& weather, const ForecastRequest& request, const Range& range,
                        const std::vector<const ModelKeys*>& models) {
    nlohmann::json steps = nlohmann::json::array();
    const bool uvi = has(request.forecastFields, "uvi");
    const bool waves = has(request.forecastFields, "waves");
    const bool currents = has(request.forecastFields, "currents");
    // The end is included. The times are whole seconds held in doubles, so adding the step gathers
    // no rounding error.
    for (double t = range.start; t <= range.end; t += range.step) {
        nlohmann::json step = nlohmann::json::object();
        step["timestamp"] = static_cast<long long>(t);
        for (const ModelKeys* m : models) addModelKeys(step, *m, weather.at(request.lat, request.lon, t, m->variant));
        if (uvi || waves || currents) {
            // These fields come from variant 1, the base model's, whichever models were asked for,
            // so they stay the same when the model list changes.
            const Weather w = weather.at(request.lat, request.lon, t, 1);
            // Every 15 degrees of longitude shift the sun by an hour: 20:00 UTC at 90 degrees east
            // is 26, wrapped to 2. The inner fmod, the added 24 and the outer fmod keep the result
            // within 0 to 24 even when the sum is negative.
            const double solarHour = std::fmod(std::fmod(t / 3600 + request.lon / 15, 24) + 24, 24);
            if (uvi) {
                // Half a sine wave from 6 to 18 o'clock solar time, at its peak at noon; the max
                // cuts off the negative night half.
                const double sun = std::max(0.0, std::sin(std::numbers::pi * (solarHour - 6) / 12));
                // A clear noon at the equator gives 10, at 60 degrees latitude 5; full cloud cover
                // takes away 60 percent.
                step["UVI_UVI"] = rounded(10 * sun * std::cos(request.lat * std::numbers::pi / 180) * (1 - 0.6 * w.cloudCover / 100), 1);
            }
            if (waves) {
                // The swell follows the local wind directly: a wind speed of 10 gives a period of
                // 11 and a size of 1.4.
                step["swellDirection"] = rounded(w.windDirection, 0);
                step["swellPeriod"] = rounded(5 + 0.6 * w.windSpeed, 1);
                step["swellSize"] = rounded(0.2 + 0.12 * w.windSpeed, 2);
                // Water is two degrees colder than the air but not below 271.5 K, a floor reached
                // at an air temperature of 0.35 °C.
                step["water_temp"] = rounded(std::max(271.5, w.temperature + 273.15 - 2), 2);
            }
            if (currents) {
                // The period is 12 h 25 min 14 s, as in the main term of tides(), so currents and
                // tide repeat together. Sine and cosine make the current turn through all
                // directions rather than flow back and forth.
                const double phase = 2 * std::numbers::pi * t / 44714;
                step["CURRENTS_UGRD_RTOFS"] = rounded(0.3 * std::sin(phase), 3);
                step["CURRENTS_VGRD_RTOFS"] = rounded(0.2 * std::cos(phase), 3);
            }
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

// Heights are a plain list, so a client finds the time of entry i as start_ts + i * period; no
// entry may be skipped. The longitude shifts the phase, so that places do not all have high water
// at once.
nlohmann::json tides(const ForecastRequest& request, const Range& range) {
    constexpr double kPeriod = 1800;
    const double start = std::floor(range.start / kPeriod) * kPeriod;
    const double phase = request.lon * std::numbers::pi / 180;
    nlohmann::json heights = nlohmann::json::array();
    for (double t = start; t <= range.end; t += kPeriod) {
        // The two waves drift in and out of step over about 14.8 days, which gives larger and
        // smaller tides. Their amplitudes add up to 1.05 around a mean of 1.2, so heights stay
        // between 0.15 and 2.25.
        const double h = 1.2 + 0.8 * std::sin(2 * std::numbers::pi * t / 44714 + phase) + 0.25 * std::sin(2 * std::numbers::pi * t / 43200 + 2 * phase);
        heights.push_back(rounded(h, 3));
    }
    return {{"start_ts", static_cast<long long>(start)}, {"period", static_cast<long long>(kPeriod)}, {"heights", std::move(heights)}};
}

// The first moment of a list within [from, to).
std::optional<double> firstWithin(const std::vector<double>& moments, double from, double to) {
    for (const double t : moments) {
        // The end is excluded, so a moment exactly on the boundary between two days is counted for
        // the later day only.
        if (t >= from && t < to) return t;
    }
    return std::nullopt;
}

// Closeness of a moment to the nearest of some moments, 1 on one of them, falling off over `width`.
double nearness(double t, const std::vector<double>& moments, double width) {
    // An empty list gives 0. One width away from a moment the value is about 0.37, two widths away
    // about 0.02.
    double best = 0;
    for (const double m : moments) {
        const double d = (t - m) / width;
        best = std::max(best, std::exp(-d * d));
    }
    return best;
}

// Sun, moon and solunar activity, from the ephemerides. A sun and a moon record for each day of
// the reply, each the place's mean solar day of that date (from the local mean midnight, which is
// the longitude's hours off midnight UTC), with the moments the sun and moon rise and set and the
// moon crosses the meridian within it; a moment the day does not have (the moon rises about 50
// minutes later each day and skips one day a month, and high up the sun and moon may stay up or
// down all day) is left out. The phase is the moon's at the local noon. The activity is hourly:
// high around the moon's upper and lower meridian passages (the solunar major periods), raised
// around its rise and set (the minor ones).
nlohmann::json solunar(const ForecastRequest& request, const Range& range) {
    const double firstDay = std::floor(range.start / kDay) * kDay;
    // The start of the UTC day that contains the range's end, so that a partly covered last day
    // still gets its full records.
    const double lastDay = firstDay + std::floor((range.end - firstDay) / kDay) * kDay;
    // Positive west of Greenwich: at 75 degrees west the local day begins at 18000 s, 05:00 UTC;
    // at 15 degrees east it begins an hour before midnight UTC.
    const double midnight = -request.lon / 15 * 3600;  // local mean midnight after midnight UTC
    // The search spans the local days (up to half a day off the UTC dates) and a margin, so that
    // the activity at the ends also sees the moon's moments beyond them.
    const double from = firstDay - 18 * 3600, to = lastDay + kDay + 18 * 3600;
    const SkyCrossings sun = skyCrossings(SkyBody::sun, request.lat, request.lon, from, to);
    const SkyCrossings moon = skyCrossings(SkyBody::moon, request.lat, request.lon, from, to);
    // The joined lists are not in time order, which is fine for nearness(), since it looks at
    // every moment, but not for firstWithin(), which therefore gets the separate lists.
    std::vector<double> majors = moon.transits, minors = moon.rises;
    majors.insert(majors.end(), moon.lowerTransits.begin(), moon.lowerTransits.end());
    minors.insert(minors.end(), moon.sets.begin(), moon.sets.end());
    const auto seconds = [](double t) { return static_cast<long long>(std::llround(t)); };

    nlohmann::json sunData = nlohmann::json::array(), moonData = nlohmann::json::array(),
                   activity = nlohmann::json::array();
    for (double day = firstDay; day <= lastDay; day += kDay) {
        const double dayStart = day + midnight, dayEnd = dayStart + kDay;
        nlohmann::json sunRecord = nlohmann::json::object();
        if (const auto t = firstWithin(sun.rises, dayStart, dayEnd)) sunRecord["rise"] = seconds(*t);
        if (const auto t = firstWithin(sun.sets, dayStart, dayEnd)) sunRecord["set"] = seconds(*t);
        sunData.push_back(std::move(sunRecord));

        const MoonPhase phase = moonPhaseAt(dayStart + kDay / 2);
        nlohmann::json moonRecord = {{"phaseName", phase.index}, {"phase", rounded(phase.percent, 1)}};
        if (const auto t = firstWithin(moon.rises, dayStart, dayEnd)) moonRecord["rise"] = seconds(*t);
        if (const auto t = firstWithin(moon.sets, dayStart, dayEnd)) moonRecord["set"] = seconds(*t);
        if (const auto t = firstWithin(moon.transits, dayStart, dayEnd)) moonRecord["transit"] = seconds(*t);
        moonData.push_back(std::move(moonRecord));

        for (int hour = 0; hour < 24; ++hour) {
            // The activity hours count from midnight UTC, unlike the sun and moon records, which
            // use the shifted dayStart.
            const double t = day + hour * 3600;
            // The activity runs from 0.1 to 1: on a meridian passage it is 1, on a rise or set
            // with no passage near it is 0.1 + 0.9 * 0.6 = 0.64. Taking the larger of the two
            // keeps overlapping periods from going above 1.
            const double a = 0.1 + 0.9 * std::max(nearness(t, majors, 3600), 0.6 * nearness(t, minors, 2400));
            activity.push_back({{"timestamp", static_cast<long long>(t)}, {"activity", rounded(a, 2)}});
        }
    }
    return {{"forecast", std::move(activity)}, {"sunData", std::move(sunData)}, {"moonData", std::move(moonData)}};
}

}  // namespace

// Bad input does not raise an error: a missing field or one of the wrong type reads as 0 or an
// empty list, and a body that is no object gives a default request. For the two timestamps 0 is
// what rangeOf() takes as "not given".
ForecastRequest ForecastRequest::fromBody(const nlohmann::json& body, const Fixtures& fixtures) {
    ForecastRequest r;
    if (!body.is_object()) return r;
    const auto number = [&](const char* name) {
        const auto it = body.find(name);
        return it != body.end() && it->is_number() ? it->get<double>() : 0.0;
    };
    const auto strings = [&](const char* name) {
        std::vector<std::string> out;
        const auto it = body.find(name);
        if (it != body.end() && it->is_array()) {
            for (const auto& e : *it) if (e.is_string()) out.push_back(e.get<std::string>());
        }
        return out;
    };
    r.lat = std::clamp(number("lat"), -90.0, 90.0);
    r.lon = std::clamp(number("lon"), -180.0, 180.0);
    r.models = strings("models");
    r.forecastFields = strings("forecast_fields");
    const auto period = body.find("period");
    // Only the exact text "1h" asks for hourly steps; a missing or different period means three
    // hours.
    r.step = period != body.end() && period->is_string() && period->get<std::string>() == "1h" ? 3600 : 10800;
    r.fromTs = number("from_ts");
    r.toTs = number("to_ts");
    const auto spotId = body.find("spot_id");
    if (spotId != body.end() && spotId->is_string()) {
        const std::string& text = spotId->get_ref<const std::string&>();
        // The length limit keeps std::stoi within range. An unknown id makes the spot null, and a
        // known one points into the fixtures, which must outlive the request. The coordinates
        // still come from "lat" and "lon", not from the spot.
        if (!text.empty() && text.size() < 10 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            r.spot = fixtures.spot(std::stoi(text));
        }
    }
    return r;
}

// The regions are plain boxes in degrees and may overlap. Tarifa (36.01, -5.60) lies in the
// European and the Mediterranean box but south of the one for "arome". "rtofs" and "sst" have no
// row in modelKeys(), so they are listed as available without adding model keys to the steps.
std::vector<std::string> availableModelsAt(double lat, double lon) {
    std::vector<std::string> models = {"gfs27", "ecmwf", "iconglobal"};
    const bool europe = lat >= 30 && lat <= 72 && lon >= -25 && lon <= 45;
    const bool northAmerica = lat >= 15 && lat <= 60 && lon >= -140 && lon <= -50;
    if (europe) models.push_back("iconeuro");
    if (northAmerica) models.push_back("nam");
    if (lat >= 30 && lat <= 48 && lon >= -10 && lon <= 40) {
        models.push_back("openskiron");
        models.push_back("openwrf");
    }
    if (europe) models.push_back("wwrf8");
    if (lat >= 40 && lat <= 55 && lon >= -8 && lon <= 12) models.push_back("arome");
    models.push_back("ecmwf_ens");
    models.push_back("rtofs");
    models.push_back("sst");
    return models;
}

nlohmann::json forecastSteps(const WeatherModel& weather, const ForecastRequest& request, double now) {
    return stepsFor(weather, request, rangeOf(request, now), modelsFor(request));
}

nlohmann::json forecastReply(const WeatherModel& weather, const ForecastRequest& request, double now) {
    const Range range = rangeOf(request, now);
    const auto models = modelsFor(request);
    // The forecast counts as produced at the last full six hours UTC: a now of 1704100000 gives
    // 1704088800. The update times and the last snowfall are measured back from it.
    const double produced = std::floor(now / 21600) * 21600;
    nlohmann::json reply = {
        {"forecastTimestamp", static_cast<long long>(produced)},
        {"forecast", stepsFor(weather, request, range, models)},
        {"altitude", 4},
    };
    if (has(request.forecastFields, "tides")) reply["tides"] = tides(request, range);
    if (has(request.forecastFields, "solunar")) reply["solunarData"] = solunar(request, range);
    // Only a spot the backend knows something of carries "attributes" (the spot screen then offers
    // the native spot information; the others get the site's page).
    if (has(request.forecastFields, "spot_attributes")) {
        if (auto attributes = spotAttributesFor(request.spot, request.host); !attributes.empty()) reply["attributes"] = std::move(attributes);
    }
    // The absolute value admits both hemispheres from 45 degrees on. The resort of the fixtures,
    // near 45.92 degrees north, is inside.
    if (has(request.forecastFields, "snow_report") && std::abs(request.lat) >= 45) {
        reply["snow_report"] = {{"snow_depth_bottom", 35}, {"snow_last_snowfall", static_cast<long long>(produced - 2 * kDay)}};
    }
    // Update times under the backend's own spellings.
    static const std::pair<const char*, const char*> kUpdateKeys[] = {
        {"gfs27", "gfs27"}, {"iconglobal", "iconGlobal"}, {"openskiron", "openSkiron"}, {"ecmwf", "ecmwf"},
        {"iconeuro", "iconeuro"}, {"nam", "nam"}, {"wwrf8", "wwrf8"}, {"arome", "arome"}, {"ecmwf_ens", "ecmwf_ens"},
    };
    nlohmann::json updates = nlohmann::json::object();
    for (const auto& [backend, updateKey] : kUpdateKeys) {
        for (const ModelKeys* m : models) {
            // Converting one side to std::string compares the text; two plain char pointers would
            // compare their addresses.
            if (backend == std::string(m->backend)) {
                // The variant spreads the times over one to four hours before the production:
                // variant 1 gives two hours, variant 4 one. For "ecmwf_ens" the first row, 14,
                // decides and gives three.
                updates[updateKey] = static_cast<long long>(produced - 3600 * (1 + m->variant % 4));
                break;
            }
        }
    }
    reply["modelsUpdateTime"] = std::move(updates);
    // The whole offer at the place, not just the models asked for, so that a client can see what
    // else it may request.
    reply["available_models"] = availableModelsAt(request.lat, request.lon);
    return reply;
}

}  // namespace kelvra::devbackend

/*
 * Checks the report model and its mapping to and from the backend's JSON: the reporter's full
 * name, the forecast items taken from one time step, the copy of a mutable report, and the
 * mapper's two directions. The directions are not mirror images. The upload form carries the
 * forecasts and only the id of the reporter, while reading takes a reporter object and leaves the
 * forecasts out, so a report that is written and read back does not come out equal.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/forecast/gfs_data_storage.h"
#include "app/reports/model/klv_weather_report.h"
#include "app/reports/model/klv_weather_report_mapper.h"

namespace kelvra {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

TEST(WeatherReportUserLink, FullNameJoinsTheNonEmptyNames) {
    struct Case {
        std::optional<std::string> first, last;
        std::string expected;
    };
    // An absent name and an empty one count the same, and the space appears only between two
    // names: "Ann" with "" gives "Ann", with nothing after it.
    const Case cases[] = {
        {"Ann", "", "Ann"}, {std::nullopt, "Lee", "Lee"}, {"Ann", "Lee", "Ann Lee"},
        {"", "", ""},       {std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        KLVWeatherReportUserLink user{"1", c.first, c.last, std::nullopt};
        EXPECT_EQ(user.fullName(), c.expected) << c.first.value_or("(absent)") << "/" << c.last.value_or("(absent)");
    }
}

TEST(WeatherReportForecastItem, ItemsOfATimeStepInModelOrder) {
    // Two different times, an hour apart, so that mixing up the model run and the forecast step
    // would fail the checks.
    const Date run(1000), step(4600);
    auto p = [](KLVForecastModelType model, KLVForecastParameterType type, double value) {
        return KLVForecastParameter(model, type, value);
    };
    // No model-1 values: still a GFS item, all 0.
    const auto bare = KLVWeatherReportForecastItem::allForecastItemsForGFSDataItem(GFSDataItem(step, {}), run);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_EQ(bare[0].model, KLVWeatherReportModelGFS);
    EXPECT_EQ(bare[0].generatedDate, run);
    EXPECT_EQ(bare[0].forecastData, step);
    EXPECT_EQ(bare[0].windSpeed, 0.f);
    EXPECT_EQ(bare[0].windGust, 0.f);
    EXPECT_EQ(bare[0].windDirectionTo, 0.f);

    // Models 1, 5, 6 give GFS, ECMWF, ICON, in that order; model 7 gives none.
    const GFSDataItem full(step, {
                                     p(KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeWindSpeed, 5),
                                     p(KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindSpeed, 7.6),
                                     p(KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindGust, 9),
                                     p(KLVForecastModelTypeGFS27, KLVForecastParameterTypeWindDirection, 270),
                                     p(KLVForecastModelTypeECMWF, KLVForecastParameterTypeWindSpeed, 6),
                                     p(KLVForecastModelTypeECMWF, KLVForecastParameterTypeWindDirection, 90),
                                     p(KLVForecastModelTypeIconEuro, KLVForecastParameterTypeWindGust, 3),
                                 });
    // The values were listed with ICON first, so the order of the items comes from the models and
    // not from the input.
    const auto items = KLVWeatherReportForecastItem::allForecastItemsForGFSDataItem(full, run);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].model, KLVWeatherReportModelGFS);
    // The value goes in as the double 7.6 and is kept as a float, hence the comparison with 7.6f.
    EXPECT_EQ(items[0].windSpeed, 7.6f);
    EXPECT_EQ(items[0].windGust, 9.f);
    EXPECT_EQ(items[0].windDirectionTo, 270.f);
    EXPECT_EQ(items[1].model, KLVWeatherReportModelECMWF);
    EXPECT_EQ(items[1].windSpeed, 6.f);
    EXPECT_EQ(items[1].windGust, 0.f) << "a model without gust still gives its item";
    EXPECT_EQ(items[1].windDirectionTo, 90.f);
    EXPECT_EQ(items[2].model, KLVWeatherReportModelICON);
    EXPECT_EQ(items[2].windSpeed, 5.f);

    // Gust and direction without a wind speed give no item.
    const GFSDataItem noSpeed(step, {p(KLVForecastModelTypeECMWF, KLVForecastParameterTypeWindGust, 4),
                                     p(KLVForecastModelTypeIconGlobal, KLVForecastParameterTypeWindDirection, 4)});
    // The one item left is the GFS one, which is given even when its model has no values.
    EXPECT_EQ(KLVWeatherReportForecastItem::allForecastItemsForGFSDataItem(noSpeed, run).size(), 1u);
}

TEST(WeatherReport, CopyKeepsItsValuesWhenTheMutableSourceChanges) {
    auto source = std::make_shared<KLVMutableWeatherReport>();
    source->reportDesc = "windy";
    source->createdDate = Date(10);
    source->forecastItems.push_back({});
    source->user = std::make_shared<KLVWeatherReportUserLink>();
    const KLVWeatherReportPtr copy = source->copy();
    // Every change to the source comes after the copy; the list is emptied as well, to show that
    // the copy has a list of its own.
    source->reportDesc = "calm";
    source->createdDate = Date(20);
    source->forecastItems.clear();
    EXPECT_EQ(copy->reportDesc, "windy");
    EXPECT_EQ(copy->createdDate, Date(10));
    EXPECT_EQ(copy->forecastItems.size(), 1u);
    // Only the pointer is copied here, so both reports refer to one user object.
    EXPECT_EQ(copy->user, source->user) << "the reporter is shared";
}

// Also fills what the form leaves out: the image, the slider flag, and the reporter's names and
// picture. The test compares the whole text of the form, so any of these slipping in would show.
KLVWeatherReport reportToWrite() {
    KLVWeatherReport report;
    report.spotID = "42";
    report.lat = 43.1;
    report.lon = 5.25;
    report.createdDate = Date(1700000000.5);
    report.windSpeed = 7.6f;
    report.windDirectionTo = 123.4f;
    report.windGust = KLVWeatherReportWindGustGusty;
    report.kiteSize = 9;
    report.image = Image::withColor(Color(1, 0, 0, 1), Size(2, 2), 1);
    report.showKiteSizeSlider = true;
    report.user = std::make_shared<KLVWeatherReportUserLink>(
        KLVWeatherReportUserLink{"u7", "Ann", "Lee", "https://a.example/x.png"});
    // The second item has a model number outside the named ones, which the form writes as an empty
    // model while keeping the item.
    report.forecastItems = {{KLVWeatherReportModelICON, Date(100), Date(200), 7.6f, 9.1f, 270.f},
                            {7, Date(), Date(), 0, 0, 0}};
    return report;
}

TEST(WeatherReportMapper, WritesTheUploadForm) {
    const auto form = KLVWeatherReportMapper().backendObjectFromReport(reportToWrite());
    // Comparing the dumped text fixes the order of the keys and the form of the numbers too.
    // Floats must appear in their short decimal form: 7.6f simply widened to a double would print
    // as 7.599999904632568. The times and forecast values keep a decimal part, as in 100.0, while
    // the kite size is a whole number.
    EXPECT_EQ(form.dump(),
              R"({"user_id":"u7","spot_id":"42","lat":43.1,"lon":5.25,"image_url":"",)"
              R"("report_created_at":1700000000.5,"wind_speed":7.6,"wind_direction_to":123.4,)"
              R"("wind_gust":"gusty","cloud":"","kite_size":9,"description":"",)"
              R"("forecasts":[{"model":"icon","generated_at":100.0,"forecast_at":200.0,"wind_speed":7.6,)"
              R"("wind_gust":9.1,"wind_direction_to":270.0},)"
              R"({"model":"","generated_at":0.0,"forecast_at":0.0,"wind_speed":0.0,"wind_gust":0.0,)"
              R"("wind_direction_to":0.0}]})");

    // No reporter, gust outside the table: empty texts.
    KLVWeatherReport bare;
    // No named gust has this value, and the form then gets an empty text instead of failing.
    bare.windGust = 9;
    bare.imageURL = "https://img.example/1.jpg";
    const auto bareForm = KLVWeatherReportMapper().backendObjectFromReport(bare);
    EXPECT_EQ(bareForm["user_id"], "");
    EXPECT_EQ(bareForm["spot_id"], "");
    EXPECT_EQ(bareForm["wind_gust"], "");
    EXPECT_EQ(bareForm["image_url"], "https://img.example/1.jpg");
    // With no forecasts the key still holds an array, not null.
    EXPECT_TRUE(bareForm["forecasts"].is_array());
}

TEST(WeatherReportMapper, ReadsWhatItCannotWriteAndNoForecasts) {
    KLVWeatherReportMapper mapper;
    // One object gathers the odd inputs: a number where text is expected becomes "12", null
    // becomes an empty text, a time given as text is parsed, and an array in place of a number
    // gives 0.
    const auto report = mapper.reportFromBackendObject(
        json{{"spot_id", 12},
             {"description", nullptr},
             {"report_created_at", "1700000000"},
             {"wind_direction_to", json::array()},
             {"reporter", {{"first_name", "Ann"}, {"avatar_url", ""}}},
             {"forecasts", json::array({json{{"model", "gfs"}, {"wind_speed", 3}}})}});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->spotID, "12");
    EXPECT_EQ(report->reportDesc, "");
    EXPECT_EQ(report->createdDate, Date(1700000000));
    EXPECT_EQ(report->windDirectionTo, 0.f);
    // The input does hold a forecast; reading ignores it.
    EXPECT_TRUE(report->forecastItems.empty());
    EXPECT_FALSE(report->showKiteSizeSlider);
    ASSERT_TRUE(report->user);
    // An empty picture address reads as absent, and so does the missing id, so code that uses the
    // reporter has to test the optional, not look for an empty text.
    EXPECT_FALSE(report->user->avatarURL);
    EXPECT_FALSE(report->user->userID);
}

}  // namespace
}  // namespace kelvra

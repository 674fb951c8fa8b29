/*
 * Checks the two conversions a report goes through: backend JSON into a report model, and a report
 * model into the view model of a list row. The mapper is fed mixed types, missing fields and wrong
 * containers to pin down what it accepts, skips or leaves unset. The builder's row is compared
 * with values worked out from the shared session, so the expected speed text follows the unit set
 * there. The two tests share no data and can run in either order.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/yq_session.h"
#include "app/reports/model/klv_weather_report_service.h"
#include "app/reports/screens/klv_report_view_model_builder.h"
#include "app/root/klv_app_link.h"
#include "app/styles/style_values.h"

namespace kelvra {
namespace {

using nlohmann::json;

TEST(WeatherReportMapper, ReadsTheServerFormTolerantly) {
    KLVWeatherReportMapper mapper;
    // Ids come as a number and as text, latitude and kite size as text, and the mapper has to
    // convert each to the field's own type.
    const auto report = mapper.reportFromBackendObject(json{{"id", 1234},
                                                            {"spot_id", "42"},
                                                            {"lat", "38.5"},
                                                            {"wind_speed", 7.5},
                                                            {"kite_size", "12"},
                                                            {"wind_gust", "GUSTY"},
                                                            {"cloud", "sunny"},
                                                            {"image_url", ""},
                                                            {"reporter", {{"user_id", 7}, {"first_name", "Ana"}}},
                                                            {"forecasts", json::array({json::object()})}});
    ASSERT_TRUE(report);
    EXPECT_EQ(report->reportID, "1234");
    EXPECT_EQ(report->spotID, "42");
    EXPECT_DOUBLE_EQ(report->lat, 38.5);
    EXPECT_FLOAT_EQ(report->windSpeed, 7.5f);
    EXPECT_EQ(report->kiteSize, 12u);
    // Upper-case "GUSTY" is not recognised and falls back to none, while lower-case "sunny" below
    // maps to 3.
    EXPECT_EQ(report->windGust, KLVWeatherReportWindGustNone) << "texts match exactly";
    EXPECT_EQ(report->cloud, 3u);
    // An empty address counts as no image.
    EXPECT_FALSE(report->imageURL);
    ASSERT_TRUE(report->user);
    EXPECT_EQ(report->user->userID, "7");
    // The JSON has no creation date, which leaves the date at the epoch.
    EXPECT_EQ(report->createdDate.timeIntervalSince1970(), 0);

    // A null id becomes an empty string, whereas a missing key leaves the id unset. Code that
    // tests the optional sees a difference between the two.
    EXPECT_EQ(mapper.reportFromBackendObject(json{{"id", nullptr}})->reportID, "");
    EXPECT_FALSE(mapper.reportFromBackendObject(json::object())->reportID);
    EXPECT_FALSE(mapper.reportFromBackendObject(json::array()));
    EXPECT_FALSE(mapper.reportFromBackendObject(json("text")));

    // The stray 5 is skipped and its two neighbours are kept, so one bad element does not lose the
    // list.
    EXPECT_EQ(mapper.reportsFromResponse(json::array({json{{"id", 1}}, 5, json{{"id", 2}}})).size(), 2u);
    // The list may also come wrapped in an object under "reports"; an object without that key
    // gives an empty list.
    EXPECT_EQ(mapper.reportsFromResponse(json{{"reports", json::array({json{{"id", 1}}})}}).size(), 1u);
    EXPECT_TRUE(mapper.reportsFromResponse(json{{"other", 1}}).empty());
    EXPECT_TRUE(mapper.reportsFromResponse(std::nullopt).empty());
}

TEST(ReportViewModelBuilder, RowOfAReport) {
    KLVWeatherReport report;
    report.spotID = "42";
    report.reportID = "7";
    report.windSpeed = 5.3f;
    report.windGust = KLVWeatherReportWindGustGusty;
    report.kiteSize = 9;
    const auto row = KLVReportViewModelBuilder().viewModelForReport(report);
    // The identifier is itself a link that carries both ids, so parsing it back must return them.
    const auto link = KLVAppLink::fromURLString(row->identifier());
    EXPECT_EQ(link.spotID, "42");
    EXPECT_EQ(link.reportID, "7");
    auto session = YQSession::session();
    const float speed = session->windSpeedFromWindSpeedMS(5.3f);
    // The speed is rounded after conversion: a converted 5.3 would read "5", and 5.6 would read
    // "6".
    EXPECT_EQ(row->speed, std::to_string(static_cast<int>(std::lround(speed))));
    EXPECT_EQ(row->units, session->windSpeedUnitStringShort());
    ASSERT_TRUE(row->gustImage);
    EXPECT_FALSE(row->gustImage->isPlaceholder());
    EXPECT_TRUE(row->kiteSizeImage);
    EXPECT_TRUE(row->dateString);

    // Size 0 means no kite image, and a gust value of 9 gives no gust image at all, not a
    // placeholder.
    report.kiteSize = 0;
    report.windGust = 9;
    const auto plain = KLVReportViewModelBuilder().viewModelForReport(report);
    EXPECT_FALSE(plain->kiteSizeImage);
    EXPECT_FALSE(plain->gustImage);
}

}  // namespace
}  // namespace kelvra

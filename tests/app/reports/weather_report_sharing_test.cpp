/*
 * Checks both directions of sharing a weather report: turning it into link content, and turning a
 * link's parameters back into a report id and a spot id. The two sides meet in the metadata keys
 * action, reportId and spot, so a change to one side has to be matched in the other. The round
 * trip goes through a recording SDK object that gives the short address at once.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/reports/klv_weather_report_sharing_service.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {
namespace {

using nlohmann::json;

KLVWeatherReport sharedReport() {
    KLVWeatherReport report;
    report.reportID = "55";
    report.lat = 43.1;
    report.lon = 5.25;
    report.windSpeed = 7.6f;
    report.reportDesc = "strong";
    return report;
}

TEST(WeatherReportSharing, LinkContentOfAReport) {
    const auto unnamed = KLVWeatherReportSharingService::contentForReport(sharedReport(), nullptr);
    // Without a spot the coordinates name the place, and a wind of 7.6 is shown as 8.
    EXPECT_EQ(unnamed.title, "43.1000,5.2500 / 8 m/s");
    EXPECT_EQ(unnamed.canonicalIdentifier, "report/55");
    EXPECT_EQ(unnamed.contentDescription, "strong");
    EXPECT_EQ(unnamed.metadataValue("action"), "openReport");
    EXPECT_EQ(unnamed.metadataValue("reportId"), "55");
    // The key is present with an empty value; an absent value would not compare equal to "".
    EXPECT_EQ(unnamed.metadataValue("spot"), "");
    ASSERT_TRUE(unnamed.metadataValue("$desktop_url"));
    EXPECT_TRUE(unnamed.metadataValue("$desktop_url")->ends_with("/reports/55"));

    KLVSpotViewModel spot;
    spot.ID = "12";
    spot.name = "";
    const auto named = KLVWeatherReportSharingService::contentForReport(sharedReport(), &spot);
    EXPECT_EQ(named.title, " / 8 m/s") << "an empty spot name is still the place";
    EXPECT_EQ(named.metadataValue("spot"), "12");

    const auto properties = KLVWeatherReportSharingService::linkProperties();
    EXPECT_EQ(properties.feature, "share_report");
    EXPECT_EQ(properties.channel, "ios_share_report");
}

TEST(WeatherReportSharing, ShortLinkIsAnsweredSynchronouslyAndReadsBack) {
    KLVWeatherReportSharingService service(std::make_shared<RecordingDeepLinkAttributionSDK>());
    const auto url = service.generateShareURLForReport(sharedReport(), nullptr);
    ASSERT_TRUE(url);
    const auto params = DeepLinkAttributionSDK::parametersFromURL(*url);
    ASSERT_TRUE(params);
    const auto parameters = service.extractSharingParametersFromLinkParameters(*params);
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->reportID, "55");
    // The empty spot id survives the round trip and still counts as given, unlike a missing key,
    // which the next test shows is refused.
    EXPECT_EQ(parameters->spotID, "");
}

TEST(WeatherReportSharing, OnlyReportLinksWithBothIdsGiveParameters) {
    KLVWeatherReportSharingService service;
    // In turn: the report id is missing, the action is another one, and the value is not an object
    // at all.
    const json cases[] = {
        {{"action", "openReport"}, {"spot", "1"}},
        {{"action", "openSpot"}, {"spot", "1"}, {"reportId", "2"}},
        json::array(),
    };
    for (const auto& params : cases) EXPECT_FALSE(service.extractSharingParametersFromLinkParameters(params)) << params;
    // A spot id that arrives as the number 1 is accepted and read as the text "1".
    auto both = service.extractSharingParametersFromLinkParameters({{"action", "openReport"}, {"spot", 1}, {"reportId", "2"}});
    ASSERT_TRUE(both);
    EXPECT_EQ(both->spotID, "1");
}

}  // namespace
}  // namespace kelvra

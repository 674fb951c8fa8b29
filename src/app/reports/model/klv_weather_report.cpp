/*
 * Joins a reporter's names and turns one forecast time step into wind items, one for each weather
 * model that counts. GFS comes first without a check; the other models follow only if the step has
 * their wind speed.
 */
#include "app/reports/model/klv_weather_report.h"

#include "app/categories/foundation_helpers.h"
#include "app/forecast/gfs_data_storage.h"

namespace kelvra {

std::string KLVWeatherReportUserLink::fullName() const { return klv_fullName(firstName, lastName); }

namespace {

KLVWeatherReportForecastItem reportForecastItemOfModel(const GFSDataItem& step, KLVForecastModelType forecastModel,
                                                       KLVWeatherReportModel model, Date generatedDate) {
    // The cast is required, as braces do not allow a double to narrow to float.
    auto value = [&](KLVForecastParameterType type) {
        return static_cast<float>(step.doubleValueForType(type, forecastModel));
    };
    // Filled by position, so the order must follow the struct's fields; swapped dates or floats
    // would still compile.
    return {model,
            generatedDate,
            step.date(),
            value(KLVForecastParameterTypeWindSpeed),
            value(KLVForecastParameterTypeWindGust),
            value(KLVForecastParameterTypeWindDirection)};
}

}  // namespace

std::vector<KLVWeatherReportForecastItem> KLVWeatherReportForecastItem::allForecastItemsForGFSDataItem(
    const GFSDataItem& item, Date generatedDate) {
    std::vector<KLVWeatherReportForecastItem> items{
        reportForecastItemOfModel(item, KLVForecastModelTypeGFS27, KLVWeatherReportModelGFS, generatedDate)};
    // Pairs two separate numberings, and its order sets the order of the items.
    const std::pair<KLVForecastModelType, KLVWeatherReportModel> optional[] = {
        {KLVForecastModelTypeECMWF, KLVWeatherReportModelECMWF},
        {KLVForecastModelTypeIconGlobal, KLVWeatherReportModelICON}};
    for (const auto& [forecastModel, model] : optional) {
        // Without this test a missing model would show up as a calm of 0.
        if (item.parameterWithType(KLVForecastParameterTypeWindSpeed, forecastModel))
            items.push_back(reportForecastItemOfModel(item, forecastModel, model, generatedDate));
    }
    return items;
}

}  // namespace kelvra

/*
 * Turns a forecast into the wind bar's page of items and writes items as text. The builder first
 * settles on one model, then walks the steps together with their neighbours and reads the same
 * parameter of that model from each. A step without the parameter stays an empty optional and does
 * not become 0, so the views can tell missing data from calm.
 */
#include "app/spot/forecast/klv_wind_summary.h"

#include "app/table/model/klv_forecast_table_row.h"

#include <ostream>
#include <sstream>

namespace kelvra {
namespace {

// Returns the stream so that the callers can chain the next label straight after the value.
std::ostream& writeValue(std::ostream& os, const std::optional<double>& value) {
    if (value) return os << *value;
    return os << "(null)";
}

}  // namespace

std::string KLVWindSummaryItem::description() const {
    std::ostringstream os;
    os << "<KLVWindSummaryItem: " << static_cast<const void*>(this) << ">, date: " << date_ << ", prev: ";
    writeValue(os, prevValue_) << ", curr: ";
    writeValue(os, value_) << ", next: ";
    writeValue(os, nextValue_);
    return os.str();
}

// Leaves out the address that description() prints, so equal items give equal text.
std::ostream& operator<<(std::ostream& os, const KLVWindSummaryItem& item) {
    os << "{date: " << item.date() << ", prev: ";
    writeValue(os, item.prevValue()) << ", curr: ";
    writeValue(os, item.value()) << ", next: ";
    return writeValue(os, item.nextValue()) << "}";
}

KLVForecastModelType KLVWindSummaryItemBuilder::summaryModel(const KLVForecastTableProfile* profile,
                                                             KLVForecastModelType defaultModel) {
    KLVForecastModelType model = defaultModel;
    if (profile) {
        // A model of 0 in the row means that it names none, and the default stays.
        const auto row = profile->firstEnabledRowForType(KLVForecastTableRowTypeWindSpeed);
        if (row && row->model() != 0) model = static_cast<KLVForecastModelType>(row->model());
    }
    // Comes last so that an ensemble default is replaced too, not just an ensemble row.
    if (model == KLVForecastModelTypeECMWFEns) model = KLVForecastModelTypeECMWF;
    return model;
}

KLVWindSummaryPage KLVWindSummaryItemBuilder::buildSummaryPageForForecast(const GFSDataStoragePtr& forecast,
                                                                          const TimeZone& timeZone,
                                                                          const KLVForecastTableProfile* profile,
                                                                          KLVForecastModelType defaultModel,
                                                                          KLVForecastParameterType parameterType) const {
    if (!forecast) return KLVWindSummaryPage({}, false);
    const KLVForecastModelType model = summaryModel(profile, defaultModel);
    const auto valueOf = [&](const GFSDataItemPtr& step) -> std::optional<double> {
        if (const KLVForecastParameter* parameter = step->parameterWithType(parameterType, model)) {
            return parameter->value();
        }
        return std::nullopt;
    };

    std::vector<KLVWindSummaryItem> items;
    items.reserve(forecast->gfsDataItems().size());
    // At the ends the step stands in for its missing neighbour: values 4, 8, 6 give the items (4,
    // 4, 8), (4, 8, 6) and (8, 6, 6).
    GFSDataEnumerator(forecast).enumerate(
        [&](const GFSDataItemPtr& previous, const GFSDataItemPtr& current, const GFSDataItemPtr& next) {
            // Each step takes the zone's offset at its own date: ten days may span a change of
            // daylight-saving time.
            const Date date = current->date();
            // With an offset of 7200, a step at 22:00 GMT is stored as 00:00 of the next day. The
            // result is a wall-clock reading and no longer a true instant, so it must be read in
            // GMT and not compared with real times.
            items.emplace_back(date + static_cast<double>(timeZone.secondsFromGMT(date)), valueOf(previous),
                               valueOf(current), valueOf(next));
        });
    return KLVWindSummaryPage(std::move(items), forecast->isHistory());
}

}  // namespace kelvra

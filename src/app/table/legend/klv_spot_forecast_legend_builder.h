#pragma once
// Collects the forecast table's legend row by row while the table builder lays out its rows: for
// every table row one detailed legend line (title, unit, model chip) and one compact line (icon
// and unit), at the row's height, and hands both lists over as one legend view model.
//
// Every add operation appends to both lists, so the n-th detailed and the n-th compact line
// describe the same table row. Compact lines, and the detailed lines of the two wind comparison
// rows, carry the row type ("23") as identifier; the replacement operations find lines by it.
//
// Main thread only; one builder serves one build of the table.

#include <memory>
#include <optional>
#include <vector>

#include "app/table/model/klv_forecast_table_row.h"
#include "app/table/legend/klv_wind_table_legend_view_model.h"

namespace kelvra {

class TimeZone;
class View;

class KLVSpotForecastLegendBuilder {
public:
    // Metres; set only when the spot has both lift altitudes.
    std::optional<double> topAltitudeNum;
    std::optional<double> bottomAltitudeNum;
    std::vector<KLVWindTableLegendRowViewModelPtr> detailedRows;
    std::vector<KLVWindTableLegendRowViewModelPtr> compactRows;

    void setTopAltitude(double metres) { topAltitudeNum = metres; }
    void setBottomAltitude(double metres) { bottomAltitudeNum = metres; }

    // One empty 20-point line in each list, beside the table's hour row. The zone does not enter it.
    void addDayTitleRowWithTimezone(const TimeZone& timeZone);
    // The lines of the row choice, without legend views.
    void addRow(const KLVForecastTableRow& row, double rowHeight);
    // The lines of the row choice at the height, with the drawn row's own legend views (each only
    // when given).
    void addDetailedView(std::shared_ptr<View> detailedView, std::shared_ptr<View> compactView,
                         const KLVForecastTableRow& row, double rowHeight);

    // Put the views into the first compact and the first detailed line of the row type (23, 24, 26,
    // 27); a list without such a line is left as it is.
    void replaceModelsCompareRowWithSmallView(std::shared_ptr<View> smallView, std::shared_ptr<View> detailedView);
    void replaceModelsCompareGustRowWithSmallView(std::shared_ptr<View> smallView, std::shared_ptr<View> detailedView);
    void replaceHeightOfZeroChartRowWithSmallView(std::shared_ptr<View> smallView, std::shared_ptr<View> detailedView);
    void replacePrecipitationCompareRowWithSmallView(std::shared_ptr<View> smallView,
                                                     std::shared_ptr<View> detailedView);

    // The two lists (the line objects shared); compact lines lose their model chip.
    KLVWindTableLegendViewModelPtr build();

    // The detailed and compact lines of a row choice, before height and views.
    KLVWindTableLegendRowViewModelPtr detailedRowForRow(const KLVForecastTableRow& row) const;
    KLVWindTableLegendRowViewModelPtr compactRowForRow(const KLVForecastTableRow& row) const;

    // A localised title as a legend line: ":,", ":", ", %s", ",%s", ",%" and ", %" removed; a part
    // in brackets becomes the model chip and is cut off with what follows; a last comma within 5
    // characters of the end is cut off with what follows; blanks and tabs trimmed.
    struct TitleParts {
        std::string title;
        std::optional<std::string> model;
    };
    static TitleParts titlePartsFromText(std::string_view text);

private:
    void replaceRows(std::int64_t type, std::shared_ptr<View> smallView, std::shared_ptr<View> detailedView);
};

}  // namespace kelvra

#pragma once
// The compact row of a weather report. Its identifier is the in-app link of the report's spot and
// report identifiers (no prefix), from which the lists read the report back.

#include "app/reports/klv_report_compact_view_model.h"
#include "app/reports/model/klv_weather_report.h"

namespace kelvra {

class KLVReportViewModelBuilder {
public:
    KLVReportCompactViewModelPtr viewModelForReport(const KLVWeatherReport& report) const;
};

}  // namespace kelvra

#include "app/reports/klv_view_report_assembly.h"

#include "platform/foundation/localized_strings.h"

namespace kelvra {

KLVViewReportViewController::KLVViewReportViewController() { setTitle(localizedString("report_title")); }

std::shared_ptr<KLVViewReportViewController> KLVViewReportAssembly::viewViewReport() {
    return std::make_shared<KLVViewReportViewController>();
}

}  // namespace kelvra

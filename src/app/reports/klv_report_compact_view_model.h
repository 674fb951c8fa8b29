#pragma once
// The one-row summary of a weather report used by widgets and lists: the gust symbol, the wind
// speed in the user's unit, how long ago the report was made, a kite-size badge and a button.
// Every field may be absent; `style`, when present, overrides the cell's own style.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/styles/report_compact_cell_style.h"
#include "platform/graphics/image.h"

namespace kelvra {

struct KLVReportCompactViewModel : KLVBaseViewModel {
    std::optional<std::string> dateString;
    std::optional<Image> gustImage;
    // When absent the badge and the separator line before it leave the row.
    std::optional<Image> kiteSizeImage;
    std::optional<std::string> speed;
    std::optional<std::string> units;
    std::optional<std::string> buttonTitle;
    std::optional<Image> buttonImage;
    KLVReportCompactCellStyle::Ref style;

    CellClass defaultCellClass() const override;
};

using KLVReportCompactViewModelPtr = std::shared_ptr<KLVReportCompactViewModel>;

}  // namespace kelvra

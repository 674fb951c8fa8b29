#pragma once
// The legend of one forecast table: the detailed lines (title, unit, model chip) and the compact
// lines (icon and unit), one of each beside every table row, plus the rows of the table's text
// legend. The table view shows the two lists in its two legend overlays.

#include <memory>
#include <string>
#include <vector>

#include "app/form/cells/charts/klv_wind_table_legend_row_cell.h"
#include "app/table/klv_table_text_legend.h"

namespace kelvra {

using KLVWindTableLegendRowViewModelPtr = std::shared_ptr<KLVWindTableLegendRowViewModel>;

class KLVWindTableLegendViewModel {
public:
    std::vector<KLVWindTableLegendRowViewModelPtr> detailedRows;
    std::vector<KLVWindTableLegendRowViewModelPtr> compactRows;
    // Empty when the table has no text legend.
    std::vector<KlvTableTextLegendLabelRow> textLegendRows;

    // "<KLVWindTableLegendViewModel: 0x…> detailed (…), compact (…)".
    std::string description() const;
};

using KLVWindTableLegendViewModelPtr = std::shared_ptr<KLVWindTableLegendViewModel>;

// The rows one legend overlay shows.
class KLVWindTableLegendRowsViewModel {
public:
    KLVWindTableLegendRowsViewModel() = default;
    explicit KLVWindTableLegendRowsViewModel(std::vector<KLVWindTableLegendRowViewModelPtr> rows_)
        : rows(std::move(rows_)) {}

    std::vector<KLVWindTableLegendRowViewModelPtr> rows;
};

using KLVWindTableLegendRowsViewModelPtr = std::shared_ptr<KLVWindTableLegendRowsViewModel>;

}  // namespace kelvra

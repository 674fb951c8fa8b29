/*
 * Writes a legend as text for logs and debugging, with the object's address and both lists of
 * lines; the text legend rows are left out.
 */
#include "app/table/legend/klv_wind_table_legend_view_model.h"

#include <sstream>

#include "platform/foundation/format.h"

namespace kelvra {

namespace {
// No rows give "()", two give "(a, b)"; a null entry is written as "(null)" instead of being
// followed.
std::string describeRows(const std::vector<KLVWindTableLegendRowViewModelPtr>& rows) {
    std::string text = "(";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) text += ", ";
        text += rows[i] ? rows[i]->description() : std::string("(null)");
    }
    return text + ")";
}
}  // namespace

std::string KLVWindTableLegendViewModel::description() const {
    std::ostringstream base;
    base << "<KLVWindTableLegendViewModel: " << static_cast<const void*>(this) << ">";
    return stringWithFormat("%@ detailed %@, compact %@", {base.str(), describeRows(detailedRows), describeRows(compactRows)});
}

}  // namespace kelvra

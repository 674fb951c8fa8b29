#include "app/table/model/klv_forecast_table_row_kind.h"

#include <string>

#include <gtest/gtest.h>

#include "app/table/builders/klv_wind_table_row_builder.h"
#include "app/table/model/klv_forecast_table_row.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "app/table/model/klv_forecast_table_row_parser.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

// Every row type walked through the one table of row kinds, and through each reader of it: the
// backend name parses back to the type, the titles and legend keys are in the program's English
// texts, and the kind's builder is the one the table asks.
TEST(KLVForecastTableRowKind, EveryTypeHasOneKindThatEveryReaderAgreesWith) {
    const auto strings = LocalizedStrings::forLanguages(LocalizedStrings::defaultResourcesDirectory() / "strings", {"en"});
    const KLVForecastTableRowParser parser;
    const auto compound = KLVWindTableRowCompoundBuilder::builderForAllRows();

    EXPECT_EQ(KLVForecastTableRowKind::forType(KLVForecastTableRowTypeNone), nullptr);
    EXPECT_EQ(KLVForecastTableRowKind::forType(KLVForecastTableRowTypeCount + 1), nullptr);
    EXPECT_EQ(KLVForecastTableRowKind::all().size(), static_cast<std::size_t>(KLVForecastTableRowTypeCount));

    for (std::int64_t type = 1; type <= KLVForecastTableRowTypeCount; ++type) {
        SCOPED_TRACE(type);
        const KLVForecastTableRowKind* kind = KLVForecastTableRowKind::forType(type);
        ASSERT_NE(kind, nullptr);
        EXPECT_EQ(kind->type, type);

        const KLVForecastTableRow row(type, kind->noModel ? 0 : 6, true);
        const auto parsed = parser.parseRowFromBackendString(kind->backendName, false);
        ASSERT_TRUE(parsed.has_value()) << kind->backendName;
        EXPECT_EQ(parsed->type(), type);
        EXPECT_EQ(parser.backendStringForRow(KLVForecastTableRow(type, 0, true), false), std::string(kind->backendName));
        EXPECT_EQ(row.isNoModelRow(), kind->noModel);

        if (kind->titleKey.empty()) {
            EXPECT_FALSE(KLVForecastTableRowHelper::titleKeyForRowType(type).has_value());
        } else {
            EXPECT_EQ(KLVForecastTableRowHelper::titleKeyForRowType(type), kind->titleKey);
            EXPECT_TRUE(strings.text(kind->titleKey).has_value()) << kind->titleKey;
        }
        const bool titledByKey = kind->legendTitle != KLVRowLegendTitle::none && kind->legendTitle != KLVRowLegendTitle::blank;
        EXPECT_EQ(kind->legendTitleKey.empty(), !titledByKey);
        if (titledByKey) {
            EXPECT_TRUE(strings.text(kind->legendTitleKey).has_value()) << kind->legendTitleKey;
        }

        // A kind made by a row builder is made by exactly that one; the table's own kinds and the
        // kinds nobody draws are claimed by no row builder.
        int claims = 0;
        for (const auto& builder : compound->builders()) claims += builder->isSupportsRow(row) ? 1 : 0;
        const bool rowBuilt = kind->builder != KLVRowBuilderKind::table && kind->builder != KLVRowBuilderKind::none;
        EXPECT_EQ(claims, rowBuilt ? 1 : 0);
        EXPECT_EQ(compound->isSupportsRow(row), rowBuilt);
    }
}

}  // namespace
}  // namespace kelvra

/*
 * Turns a forecast into a line chart with one data set per forecast model, and supplies the colour
 * and title tables those lines use. The constructor fills in whatever the caller left empty, so
 * chartFromForecast works from complete settings. It first decides which models to keep, then
 * walks the time steps once and adds a point to each kept line, and finally dresses each line with
 * its colours, title, fill and width. The colour tables are made from fixed hexadecimal entries
 * plus a few colours read from the current theme, with separate sets for line and legend and for
 * light and default themes.
 */
#include "app/table/charts/klv_forecast_charts_builder.h"

#include <algorithm>
#include <limits>

#include "app/styles/color_theme.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/model/klv_forecast_table_row_helper.h"
#include "platform/foundation/format.h"

namespace kelvra {

namespace {

// An empty list contains nothing, so an empty boldModels leaves each line at the normal width.
bool contains(const std::vector<KLVForecastModelType>& list, KLVForecastModelType model) {
    return std::find(list.begin(), list.end(), model) != list.end();
}

// Searches with find because operator[] would insert an entry and cannot be used on a const table.
// A missing model gives null, which chartFromForecast uses to fall back from legend colour to line
// colour.
ColorRef lookUp(const KLVModelColorTable& table, KLVForecastModelType model) {
    const auto it = table.find(model);
    return it == table.end() ? nullptr : it->second;
}

// A reading of the theme taken once per table, so the theme entries of one table come from the
// same moment.
struct ThemeColors {
    ColorRef tint;
    ColorRef darkBlueText;
    bool light = false;
};

ThemeColors themeColorsNow() {
    return {table_drawing::themeColorRef(&KLVColorTheme::mainTintColor),
            table_drawing::themeColorRef(&KLVColorTheme::darkBlueTextColor), table_drawing::isLightTheme()};
}

// The hexadecimal entries shared by a table; models 0, 15 and 19 (theme colours) are added by
// the caller, and so are the entries that differ.
KLVModelColorTable hexTable(std::initializer_list<std::pair<std::uint64_t, std::uint32_t>> entries) {
    KLVModelColorTable table;
    // Set before the listed entries, so a list that names this model too would replace the white.
    table[KLVForecastModelTypeNone] = makeColor(Color::whiteColor());
    for (const auto& [model, hex] : entries) table[static_cast<KLVForecastModelType>(model)] = colorRefWithHex(hex);
    return table;
}

}  // namespace

// An empty functor gives an empty result, so callers can still test for "no fill colours".
// Wrapping it regardless would produce a functor that looks set but has nothing to call.
KLVLineChartColorFunctor KLVLineChartColorFunctorFromColorFunctor(KLVColorFunctor functor) {
    if (!functor) return {};
    return [functor = std::move(functor)](double value) { return functor(value).value_or(Color::clearColor()); };
}

// The theme tables are read here, once: a builder kept across a theme change goes on using the
// colours it was made with. Only a completely empty table is replaced; a partly filled one is not
// merged with the defaults, so a model missing from it has no colour of its own. The transformer
// is set to the identity when none is given, because chartFromForecast calls it without a check.
KLVForecastChartsBuilder::KLVForecastChartsBuilder(
    std::vector<KLVForecastModelType> models_, KLVModelColorTable colors_, KLVModelColorTable legendColors_,
    KLVModelTitleTable titles_, std::vector<KLVForecastModelType> boldModels_,
    std::optional<std::vector<KLVForecastModelType>> filledModels_, std::optional<std::string> unitsTitle_,
    bool addWindDir_, Transformer valueTransformer, KLVLineChartColorFunctor colorFunctor_, double fillAlpha_,
    double lineWidth_, double boldLineWidth_)
    : addWindDir(addWindDir_),
      models(std::move(models_)),
      colors(colors_.empty() ? themeColors() : std::move(colors_)),
      legendColors(legendColors_.empty() ? themeLegendColors() : std::move(legendColors_)),
      titles(titles_.empty() ? p_defaultTitle() : std::move(titles_)),
      transformer(valueTransformer ? std::move(valueTransformer) : Transformer([](double v) { return v; })),
      colorFunctor(std::move(colorFunctor_)),
      unitsTitle(std::move(unitsTitle_)),
      boldModels(std::move(boldModels_)),
      filledModels(std::move(filledModels_)),
      fillAlpha(fillAlpha_),
      boldLineWidth(boldLineWidth_),
      lineWidth(lineWidth_) {}

// The order matters when this list is given to a builder, since the data sets are added to the
// chart in list order.
std::vector<KLVForecastModelType> KLVForecastChartsBuilder::baseModels() {
    return {KLVForecastModelTypeWWRF8,     KLVForecastModelTypeGFS27,      KLVForecastModelTypeGFSPlus,
            KLVForecastModelTypeNAM,       KLVForecastModelTypeOpenSkiron, KLVForecastModelTypeOpenWRF,
            KLVForecastModelTypeIconGlobal, KLVForecastModelTypeECMWF,     KLVForecastModelTypeIconEuro,
            KLVForecastModelTypeArome};
}

std::vector<KLVForecastModelType> KLVForecastChartsBuilder::ecmwfEnsMinMaxModels() {
    return {KLVForecastModelTypeECMWF, KLVForecastModelTypeECMWFEns, KLVForecastModelTypeECMWFEns10,
            KLVForecastModelTypeECMWFEns90};
}

// Returns the same four models as the min/max list. The models titled P-25, P-50 and P-75 have
// titles and colours in the tables here but are not part of it.
std::vector<KLVForecastModelType> KLVForecastChartsBuilder::ecmwfEnsAllModels() { return ecmwfEnsMinMaxModels(); }

// Covers the ensemble models only; for other models chartFromForecast finds no entry and asks the
// profile helper for the title.
KLVModelTitleTable KLVForecastChartsBuilder::p_defaultTitle() {
    return {{KLVForecastModelTypeECMWFEns, "CONTROL"},  {KLVForecastModelTypeECMWFEns10, "MIN"},
            {KLVForecastModelTypeECMWFEns25, "P-25"},   {KLVForecastModelTypeECMWFEns50, "P-50"},
            {KLVForecastModelTypeECMWFEns75, "P-75"},   {KLVForecastModelTypeECMWFEns90, "MAX"}};
}

KLVModelColorTable KLVForecastChartsBuilder::defaultColors() {
    const auto theme = themeColorsNow();
    auto table = hexTable({{1, 0xFF0404}, {2, 0x00FFED}, {3, 0xE3FA03}, {4, 0xEE77FF}, {5, 0x19FF00}, {6, 0xEB9B00},
                           {7, 0x5778FF}, {8, 0x9B2828}, {10, 0xFFFFFF}, {12, 0x87CFFF}, {14, 0xFFEE86},
                           {16, 0xE8CA02}, {17, 0xFFBE0A}, {18, 0xE88C02}});
    // The ensemble minimum and maximum share one colour, so the two lines read as the edges of one
    // band.
    table[KLVForecastModelTypeECMWFEns10] = theme.tint;
    table[KLVForecastModelTypeECMWFEns90] = theme.tint;
    return table;
}

// Most entries are darker versions of the line colours; those of models 16, 17 and 18 are the same
// as in defaultColors.
KLVModelColorTable KLVForecastChartsBuilder::defaultLegendColors() {
    const auto theme = themeColorsNow();
    auto table = hexTable({{1, 0x990202}, {2, 0x008077}, {3, 0x70744D}, {4, 0x8F4799}, {5, 0x0F8540}, {6, 0x8D5D00},
                           {7, 0x3D58E1}, {8, 0x5D1818}, {10, 0x8F8F8F}, {12, 0x487695}, {14, 0x807743},
                           {16, 0xE8CA02}, {17, 0xFFBE0A}, {18, 0xE88C02}});
    table[KLVForecastModelTypeECMWFEns10] = theme.tint;
    table[KLVForecastModelTypeECMWFEns90] = theme.tint;
    return table;
}

// Differs from defaultColors in the entries 2, 5 and 14, which are darker here, and in the theme
// entries below, which use the dark blue text colour instead of the tint. A colour changed in one
// table usually has to be changed in the other as well.
KLVModelColorTable KLVForecastChartsBuilder::lightThemeColors() {
    const auto theme = themeColorsNow();
    auto table = hexTable({{1, 0xFF0404}, {2, 0x00E0D1}, {3, 0xE3FA03}, {4, 0xEE77FF}, {5, 0x15D600}, {6, 0xEB9B00},
                           {7, 0x5778FF}, {8, 0x9B2828}, {12, 0x87CFFF}, {14, 0xE6D14E}, {16, 0xE8CA02},
                           {17, 0xFFBE0A}, {18, 0xE88C02}});
    table[KLVForecastModelTypeWWRF8] = colorWithAlpha(theme.darkBlueText, 0.6);
    table[KLVForecastModelTypeECMWFEns10] = theme.darkBlueText;
    table[KLVForecastModelTypeECMWFEns90] = theme.darkBlueText;
    return table;
}

// Matches defaultLegendColors except for model 5 and for the P-75 model, whose fixed colour gives
// way to the tint at 60 % opacity.
KLVModelColorTable KLVForecastChartsBuilder::lightThemeLegendColors() {
    const auto theme = themeColorsNow();
    auto table = hexTable({{1, 0x990202}, {2, 0x008077}, {3, 0x70744D}, {4, 0x8F4799}, {5, 0x15D600}, {6, 0x8D5D00},
                           {7, 0x3D58E1}, {8, 0x5D1818}, {10, 0x8F8F8F}, {12, 0x487695}, {14, 0x807743},
                           {16, 0xE8CA02}, {17, 0xFFBE0A}});
    table[KLVForecastModelTypeECMWFEns75] = colorWithAlpha(theme.tint, 0.6);
    table[KLVForecastModelTypeECMWFEns10] = theme.tint;
    table[KLVForecastModelTypeECMWFEns90] = theme.tint;
    return table;
}

KLVModelColorTable KLVForecastChartsBuilder::themeColors() {
    return themeColorsNow().light ? lightThemeColors() : defaultColors();
}

KLVModelColorTable KLVForecastChartsBuilder::themeLegendColors() {
    return themeColorsNow().light ? lightThemeLegendColors() : defaultLegendColors();
}

// Builds the lines in two passes, points first and appearance second. For example, with three
// steps, a model that has values at all three gets three numbers, while one that has a value only
// at the first gets that number followed by two NaN points, so both lines have the same length and
// x values. A forecast without steps gives a view model without data sets.
KLVLineChartViewModelPtr KLVForecastChartsBuilder::chartFromForecast(const GFSDataStorage& forecast,
                                                                     KLVForecastParameterType parameter) const {
    // The kept models, in drawing order, each with one point per step.
    std::vector<std::pair<KLVForecastModelType, std::vector<KLVLineChartDataValue::Ref>>> lines;
    for (const auto model : models) {
        // A model listed twice is kept once, at its first position; otherwise the chart would hold
        // two data sets with the same identifier.
        const bool known = std::any_of(lines.begin(), lines.end(), [&](const auto& l) { return l.first == model; });
        // Models without a single value are left out here, since they would otherwise become lines
        // made only of gaps, with a title and legend colour.
        if (!known && forecast.existsAnyValueForType(parameter, model)) lines.push_back({model, {}});
    }
    const double gap = std::numeric_limits<double>::quiet_NaN();
    for (const auto& item : forecast.gfsDataItems()) {
        const double x = item->utcts();
        for (auto& [model, points] : lines) {
            const auto* value = item->parameterWithType(parameter, model);
            if (!value) {
                // The gap point bypasses the transformer, which therefore sees real values only.
                points.push_back(KLVLineChartDataValue::valueWithXY(x, gap));
                continue;
            }
            std::optional<KLVLineChartValueMeta> meta;
            if (addWindDir) {
                // A step may have the value but no direction; the point is then added with no
                // meta, which stays distinct from a direction of 0.
                if (const auto* direction = item->parameterWithType(KLVForecastParameterTypeWindDirection, model)) {
                    meta = KLVLineChartValueMeta{};
                    meta->direction = direction->value();
                }
            }
            // Only the charted value is transformed; the direction in the meta stays as the
            // forecast gives it.
            points.push_back(std::make_shared<KLVLineChartDataValue>(x, transformer(value->value()), meta));
        }
    }

    auto viewModel = std::make_shared<KLVLineChartViewModel>();
    for (auto& [model, points] : lines) {
        // Each list grew by one point per step, so it is empty only when the forecast has no
        // steps.
        if (points.empty()) continue;
        auto set = std::make_shared<KLVLineChartDataSet>();
        set->identifier = stringWithFormat("%i", {static_cast<std::int64_t>(model)});
        set->values = std::move(points);
        set->lineColor = lookUp(colors, model);
        const auto legend = lookUp(legendColors, model);
        // A model with no legend colour shows its line colour in the legend; if that is missing
        // too, both are null.
        set->legendColor = legend ? legend : set->lineColor;
        const auto title = titles.find(model);
        // An empty title counts as missing, so it cannot be used to hide the helper's title.
        if (title != titles.end() && !title->second.empty()) {
            set->title = title->second;
        } else {
            set->title = KLVWindTableProfileBaseHelper::titleForForecastModelType(model).value_or("");
        }
        if (!filledModels || contains(*filledModels, model)) set->colorFunctor = colorFunctor;
        set->fillAlpha = fillAlpha;
        set->lineWidth = contains(boldModels, model) ? boldLineWidth : lineWidth;
        viewModel->dataSets.push_back(std::move(set));
    }
    viewModel->unitsTitle = unitsTitle;
    viewModel->style = KLVLineChartCellStyle::modelsCompareStyle();
    // Wind speed and gust charts start at 0, so that line heights compare as proportions; for
    // other parameters the view model's own setting stays. The limit applies to the transformed
    // values.
    if (parameter == KLVForecastParameterTypeWindSpeed || parameter == KLVForecastParameterTypeWindGust)
        viewModel->forcedMinY = 0;
    return viewModel;
}

}  // namespace kelvra

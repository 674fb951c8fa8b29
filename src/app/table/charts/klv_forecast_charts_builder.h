#pragma once
// Line charts that compare one forecast quantity across several forecast models: one line per
// model, in the model's colour, with its legend colour, title and width, over the time steps of
// the forecast. The compare chart rows of the forecast table configure a builder and ask it for a
// chart; the precipitation chart and the station screens take the model colour tables from here.
//
// Every kept model gets exactly one point per time step, so all lines share the chart's x grid. A
// step without a value of that model gets a point with a NaN y: the chart leaves a gap there
// instead of dropping the line to 0 (a 3-hourly model in an hourly pressure chart would otherwise
// fall to 0 hPa between its steps).
//
// Main thread only (the colour tables read the current colour theme).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/charts/line_chart_data.h"
#include "app/forecast/color_gradient.h"
#include "app/forecast/forecast_model.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/styles/style_values.h"

namespace kelvra {

// Model number to colour.
using KLVModelColorTable = std::map<KLVForecastModelType, ColorRef>;
// Model number to line title.
using KLVModelTitleTable = std::map<KLVForecastModelType, std::string>;

// A chart colour functor made of a table colour functor; a value without a colour gets clear.
KLVLineChartColorFunctor KLVLineChartColorFunctorFromColorFunctor(KLVColorFunctor functor);

class KLVForecastChartsBuilder {
public:
    using Transformer = std::function<double(double)>;

    // Empty colour or legend-colour tables take `themeColors()` / `themeLegendColors()` of the moment, empty
    // titles the default titles; the rest is kept as given. Without a transformer values are
    // charted unchanged.
    KLVForecastChartsBuilder(std::vector<KLVForecastModelType> models, KLVModelColorTable colors,
                             KLVModelColorTable legendColors, KLVModelTitleTable titles,
                             std::vector<KLVForecastModelType> boldModels,
                             std::optional<std::vector<KLVForecastModelType>> filledModels,
                             std::optional<std::string> unitsTitle, bool addWindDir, Transformer valueTransformer,
                             KLVLineChartColorFunctor colorFunctor, double fillAlpha, double lineWidth,
                             double boldLineWidth);

    // Each point carries the wind direction of its model and step as meta.
    bool addWindDir = false;
    // Drawing order.
    std::vector<KLVForecastModelType> models;
    KLVModelColorTable colors;
    KLVModelColorTable legendColors;
    KLVModelTitleTable titles;
    Transformer transformer;
    // Fills the area under the lines of `filledModels`.
    KLVLineChartColorFunctor colorFunctor;
    std::optional<std::string> unitsTitle;
    std::vector<KLVForecastModelType> boldModels;
    // None: every model is filled; an empty list: none is.
    std::optional<std::vector<KLVForecastModelType>> filledModels;
    double fillAlpha = 0;
    double boldLineWidth = 0;
    double lineWidth = 0;

    // WWRF8, GFS, GFSPLUS, NAM, OS, OWRF, ICOGLO, ECMWF, ICON_EU, AROME.
    static std::vector<KLVForecastModelType> baseModels();
    // ECMWF and the ensemble's control run, minimum and maximum (6, 14, 15, 19).
    static std::vector<KLVForecastModelType> ecmwfEnsMinMaxModels();
    static std::vector<KLVForecastModelType> ecmwfEnsAllModels();
    // "CONTROL", "MIN", "P-25", "P-50", "P-75", "MAX" for the models 14 to 19.
    static KLVModelTitleTable p_defaultTitle();

    // The model colour tables, built afresh from the current colour theme on every call.
    static KLVModelColorTable defaultColors();
    static KLVModelColorTable defaultLegendColors();
    static KLVModelColorTable lightThemeColors();
    static KLVModelColorTable lightThemeLegendColors();
    // The light-theme tables while the light colour theme is on, else the default ones (the class's
    // own colour tables; named apart from the fields of the same meaning).
    static KLVModelColorTable themeColors();
    static KLVModelColorTable themeLegendColors();

    // One line per model of `models` that has any value of the parameter in the forecast.
    KLVLineChartViewModelPtr chartFromForecast(const GFSDataStorage& forecast, KLVForecastParameterType parameter) const;
};

}  // namespace kelvra

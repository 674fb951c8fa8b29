// The forecast models help page: the "modelsHelp" method of the RPC endpoint answers with an HTML
// page that explains the weather models of the forecast table (what each covers, its grid and how
// often it runs), in English, or in Russian when "language" is "ru". The spot screen's "?" shows it
// in the in-app web page screen.
//
//   GET /apiV9.php?method=modelsHelp&language=..&userID=..   text/html

#include <string>
#include <vector>

#include "devbackend/backend.h"

namespace kelvra::devbackend {

namespace {

struct ModelHelp {
    const char* name;
    const char* grid;
    const char* area;
    const char* areaRu;
    const char* runs;
};

const std::vector<ModelHelp>& modelsHelpRows() {
    static const std::vector<ModelHelp> rows = {
        {"GFS", "27&nbsp;km", "the whole world", "весь мир", "4"},
        {"GFS+", "27&nbsp;km", "the whole world, corrected by the stations", "весь мир, с поправкой по станциям", "4"},
        {"ECMWF", "9&nbsp;km", "the whole world", "весь мир", "2"},
        {"ECMWF ENS", "18&nbsp;km", "the whole world, 51 members", "весь мир, 51 вариант", "2"},
        {"ICON", "13&nbsp;km", "the whole world", "весь мир", "4"},
        {"ICON-EU", "7&nbsp;km", "Europe", "Европа", "8"},
        {"AROME", "1.3&nbsp;km", "France and its coasts", "Франция и её побережье", "8"},
        {"NAM", "12&nbsp;km", "North America", "Северная Америка", "4"},
        {"WRF", "8&nbsp;km", "the spots' regions", "районы спотов", "2"},
        {"OpenSkiron", "5&nbsp;km", "the Mediterranean", "Средиземное море", "2"},
    };
    return rows;
}

std::string modelsHelpPage(bool ru) {
    const std::string title = ru ? "Модели прогноза" : "Forecast models";
    std::string html = std::string("<!doctype html>\n<html lang=\"") + (ru ? "ru" : "en") +
                       "\"><head><meta charset=\"utf-8\">"
                       "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>" +
                       title + "</title></head><body>\n<h1>" + title + "</h1>\n";
    html += ru ? "<p>Каждая модель считает погоду на своей сетке и в своём районе. Чем мельче сетка, тем "
                 "точнее ветер у берега и в горах; глобальные модели смотрят дальше вперёд.</p>\n"
               : "<p>Each model computes the weather on a grid of its own over its own area. A finer grid "
                 "follows the wind near coasts and in the mountains more closely; the global models look "
                 "further ahead.</p>\n";
    html += ru ? "<table><tr><th>Модель</th><th>Сетка</th><th>Район</th><th>Запусков в сутки</th></tr>\n"
               : "<table><tr><th>Model</th><th>Grid</th><th>Area</th><th>Runs a day</th></tr>\n";
    for (const ModelHelp& row : modelsHelpRows()) {
        html += std::string("<tr><td>") + row.name + "</td><td>" + row.grid + "</td><td>" + (ru ? row.areaRu : row.area) +
                "</td><td>" + row.runs + "</td></tr>\n";
    }
    html += "</table>\n</body></html>\n";
    return html;
}

const Family kModelsHelp("models-help", [](Registry& r) {
    r.method("modelsHelp", [](const RpcCall& call) {
        return RpcReply::raw(modelsHelpPage(call.param("language") == "ru"), "text/html; charset=utf-8");
    });
});

}  // namespace

}  // namespace kelvra::devbackend

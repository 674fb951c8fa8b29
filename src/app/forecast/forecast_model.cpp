/*
 * Maps forecast model numbers to the strings the backend uses and back, lists the models a user
 * can choose from, and prints a parameter record for diagnostics. One table drives both
 * directions: model to string is a plain lookup, string to model scans the whole table. The way
 * back is ambiguous for the ensemble series, which share a string, so that string is answered
 * before the scan. Table and list are each built on first use and only read afterwards.
 */
#include "app/forecast/forecast_model.h"

#include <cassert>
#include <ostream>

namespace kelvra {

std::ostream& operator<<(std::ostream& os, const KLVForecastParameter& parameter) {
    return os << "KLVForecastParameter(model " << static_cast<std::uint64_t>(parameter.modelType())
              << ", parameter " << static_cast<std::int64_t>(parameter.parameterType())
              << ", value " << parameter.value() << ")";
}

// The tables below are never destroyed: a request finishing on a worker thread may still read them
// while the process exits.
const std::map<KLVForecastModelType, std::string>& KLVForecastModelBackendStrings() {
    // Several models may map to one string, as the six ensemble entries do, but any other
    // duplicate trips the assertion in the reverse lookup.
    static const auto* strings = new std::map<KLVForecastModelType, std::string>{
        {KLVForecastModelTypeNone, "none"},
        {KLVForecastModelTypeGFS27, "gfs27"},
        {KLVForecastModelTypeNAM, "nam"},
        {KLVForecastModelTypeOpenSkiron, "openskiron"},
        {KLVForecastModelTypeOpenWRF, "openwrf"},
        {KLVForecastModelTypeIconGlobal, "iconglobal"},
        {KLVForecastModelTypeECMWF, "ecmwf"},
        {KLVForecastModelTypeIconEuro, "iconeuro"},
        {KLVForecastModelTypeGFSPlus, "gfs_plus"},
        {KLVForecastModelTypeECMWF4, "ecmwf4"},
        {KLVForecastModelTypeWWRF8, "wwrf8"},
        {KLVForecastModelTypeRTOFS, "rtofs"},
        {KLVForecastModelTypeArome, "arome"},
        {KLVForecastModelTypeSST, "sst"},
        {KLVForecastModelTypeECMWFEns, "ecmwf_ens"},
        {KLVForecastModelTypeECMWFEns10, "ecmwf_ens"},
        {KLVForecastModelTypeECMWFEns25, "ecmwf_ens"},
        {KLVForecastModelTypeECMWFEns50, "ecmwf_ens"},
        {KLVForecastModelTypeECMWFEns75, "ecmwf_ens"},
        {KLVForecastModelTypeECMWFEns90, "ecmwf_ens"},
    };
    return *strings;
}

// No string and the string "none" are different answers: model 0 is in the table and gives "none",
// while 100500 is not and gives an empty optional.
std::optional<std::string> KLVForecastModelBackendString(KLVForecastModelType model) {
    const auto& strings = KLVForecastModelBackendStrings();
    const auto it = strings.find(model);
    if (it == strings.end()) return std::nullopt;
    return it->second;
}

// The ensemble test has to come first: in the scan "ecmwf_ens" would match six entries, fail the
// assertion, and without assertions end on the last match, 19, instead of 14.
KLVForecastModelType KLVForecastModelFromBackendString(std::string_view string) {
    // All six ensemble series share one string; it names the base run.
    if (string == "ecmwf_ens") return KLVForecastModelTypeECMWFEns;
    KLVForecastModelType found = KLVForecastModelTypeNone;
    int matches = 0;
    for (const auto& [model, backend] : KLVForecastModelBackendStrings()) {
        if (backend == string) {
            found = model;
            ++matches;
        }
    }
    // The scan runs to the end instead of stopping at the first hit so that this count can expose
    // a duplicate string.
    assert(matches <= 1 && "every backend string but the ensemble's names one model");
    return found;
}

// Nothing derives this list from the table, so a new selectable model has to be entered in both.
// The order is the one shown to the user, not the numeric one.
const std::vector<KLVForecastModelType>& KLVAllForecastModels() {
    static const auto* models = new std::vector<KLVForecastModelType>{
        KLVForecastModelTypeGFS27,       KLVForecastModelTypeECMWF,      KLVForecastModelTypeIconGlobal,
        KLVForecastModelTypeIconEuro,    KLVForecastModelTypeNAM,        KLVForecastModelTypeOpenSkiron,
        KLVForecastModelTypeOpenWRF,     KLVForecastModelTypeGFSPlus,    KLVForecastModelTypeECMWF4,
        KLVForecastModelTypeWWRF8,       KLVForecastModelTypeArome,      KLVForecastModelTypeSST,
        KLVForecastModelTypeECMWFEns,    KLVForecastModelTypeECMWFEns10, KLVForecastModelTypeECMWFEns25,
        KLVForecastModelTypeECMWFEns50,  KLVForecastModelTypeECMWFEns75, KLVForecastModelTypeECMWFEns90,
    };
    return *models;
}

}  // namespace kelvra

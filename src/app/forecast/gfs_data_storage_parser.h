#pragma once
// Turns the backend's forecast reply (the "response" object of the forecast operation, also kept
// unchanged in the forecast caches) into one immutable GFSDataStorage.
//
// Two entries read the same format with the same rules: a decoded reply (nlohmann::json), and the
// reply's JSON text, which is the fast road (decoded with simdjson straight into the series,
// without building a JSON tree of our own). The program's forecast roads (replies, cache hits,
// offline records) take the text with the shared parser; the tree road is for a reply that is
// only at hand as a tree.
//
// The parser never reports an error and never trusts the reply's shape: missing keys and values of
// the wrong type are ignored or read as 0 as the tolerant conversions do; the result is none only
// for a reply that is no object (or text that is no JSON).
//
// A parser may be used from several threads at once; its parameter parser set is built once, on
// the first parse, in the mode set before it.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/forecast/gfs_data_storage.h"
#include "app/forecast/parameter_parsers.h"

namespace kelvra {

// The parsers of the spot's attributes ("attributes", an array) and of its snow report
// ("snow_report", an object); the spot information subsystem installs them at start-up. Without
// them the series carries no spot info and no snow report.
struct KLVForecastSpotAttributeParsers {
    std::function<GFSDataStorage::SpotAttributes(const nlohmann::json& attributes)> spotInfoFromBackedArray;
    std::function<GFSDataStorage::SpotAttributes(const nlohmann::json& snowReport)>
        snowReportFromBackendWithDictionary;
};
void setForecastSpotAttributeParsers(KLVForecastSpotAttributeParsers parsers);

class GFSDataStorageParser {
public:
    GFSDataStorageParser() = default;
    GFSDataStorageParser(const GFSDataStorageParser&) = delete;
    GFSDataStorageParser& operator=(const GFSDataStorageParser&) = delete;

    // Only-GFS mode: only the parsers of model 1. Set it before the first parse; later it is ignored.
    void setParseOnlyGFS(bool onlyGFS) { parseOnlyGFS_.store(onlyGFS); }
    bool parseOnlyGFS() const { return parseOnlyGFS_.load(); }

    // The parser set; empty until the first parse.
    std::vector<KLVForecastParameterParserPtr> parameterParsers() const;

    // The series of a reply object; none for null or anything that is not an object.
    GFSDataStoragePtr gfsStorageFromDictionary(const nlohmann::json& reply);
    // The same from the reply's JSON text; none when the text is not JSON or not an object. What
    // it gives is what the tree road gives for the text parsed with parseJson. It also gives none
    // for text nested deeper than the text road reads (64 levels): a caller that must read such
    // text as the tree road does hands it to parseJson and gfsStorageFromDictionary.
    GFSDataStoragePtr gfsStorageFromJsonText(std::string_view text);
    // The same from text kept in a string with room past its end for the decoder's look-ahead
    // (as paddedJsonText makes it): read where it stands, without a copy of its own.
    GFSDataStoragePtr gfsStorageFromPaddedJsonText(const std::string& text);
    // A copy of the text with that room.
    static std::string paddedJsonText(std::string_view text);
    // A series of time steps only, in array order, from a bare array of time-step objects (none
    // when it is not an array).
    GFSDataStoragePtr gfsStorageFromForecastArray(const nlohmann::json& forecast);
    // The same from the array's JSON text (a cached forecast of several spots): none when the
    // text is not JSON or not an array.
    GFSDataStoragePtr gfsStorageFromForecastArrayText(std::string_view text);

    // The one shared full-mode parser of the process.
    static GFSDataStorageParser& shared();

private:
    const KLVForecastParameterParserSet& parserSet();
    // `padded`: the text's bytes with the decoder's look-ahead room after them.
    GFSDataStoragePtr fromPaddedText(const char* padded, std::string_view text);

    std::atomic<bool> parseOnlyGFS_{false};
    std::once_flag setOnce_;
    std::unique_ptr<const KLVForecastParameterParserSet> set_;
    std::atomic<bool> setReady_{false};
};

// Parses with the shared parser from the reply's text (the fast road of cached replies).
GFSDataStoragePtr gfsStorageWithJsonText(std::string_view text);

}  // namespace kelvra

#pragma once
// Localised texts: one lookup over the string tables of the user's language.
//
// Files: <resources>/strings/<language>.json, one file per language ("en.json", "de.json",
// "pt-BR.json"), each a JSON object of tables, each table an object of key -> text:
//
//     { "Localizable": { "today": "Today", "unit_ms": "m/s" },
//       "text":        { "main_screen_search_title": "Search" } }
//
// "Localizable" is the main table, used when no table is named. A key that is missing, or whose
// text is empty or not a string, shows the key itself. Texts that contain placeholders ("%@",
// "%d") are formats for stringWithFormat (format.h) and never for printf.
//
// The language is the first of Locale::preferredLanguages() that has a file (tried as the full
// tag "pt-BR", then the language alone "pt"), else English.
//
// The resources directory is the main bundle's (see bundle.h): $KELVRA_RESOURCES, else the "resources"
// folder (defaultResourcesDirectory); a test may install tables of its own.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/error.h"

namespace kelvra {

class LocalizedStrings {
public:
    static constexpr std::string_view kMainTable = "Localizable";

    LocalizedStrings() = default;
    // Tables from a JSON object as in the files; values that are not strings are left out.
    static LocalizedStrings fromJson(const nlohmann::json& tables, std::string language = {});
    static Result<LocalizedStrings> load(const std::filesystem::path& file);
    // The tables of the first preferred language that has a file in `directory`, else English,
    // else none.
    static LocalizedStrings forLanguages(const std::filesystem::path& directory,
                                         const std::vector<std::string>& preferredLanguages);

    // The main bundle's resources directory.
    static std::filesystem::path defaultResourcesDirectory();

    // The text of a key; none when it is missing or empty.
    std::optional<std::string> text(std::string_view key, std::string_view table = kMainTable) const;
    // The text of a key, or the key itself.
    std::string string(std::string_view key, std::string_view table = kMainTable) const;

    const std::string& language() const { return language_; }
    bool empty() const { return tables_.empty(); }

    // The tables in use: the installed ones, else those of the user's languages from the default
    // resources directory (read once).
    static std::shared_ptr<const LocalizedStrings> shared();
    // Replaces the tables in use (tests, a change of language); nullptr returns to the default.
    static void install(std::shared_ptr<const LocalizedStrings> strings);

private:
    std::string language_;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> tables_;
};

// The text of `key` in `table` of the tables in use, or the key itself.
std::string localizedString(std::string_view key, std::string_view table = LocalizedStrings::kMainTable);

}  // namespace kelvra

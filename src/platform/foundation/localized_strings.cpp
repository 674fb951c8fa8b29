/*
 * Picks one language's JSON file, copies its texts into nested maps and looks keys up in them.
 * Candidate file stems are tried in order of preference, and the first file that parses wins. The
 * process-wide tables are built on first use and kept behind one mutex, which also guards their
 * replacement. Lookups need no lock, because the tables are const once published and callers hold
 * them through a shared_ptr.
 */
#include "platform/foundation/localized_strings.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"

namespace kelvra {
namespace {

std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const LocalizedStrings>& installed() {
    static std::shared_ptr<const LocalizedStrings> strings;
    return strings;
}

// A tag as a file stem: letters, digits, "-" and "_" only, so that a language setting can never
// name a path outside the strings folder.
bool isSafeStem(std::string_view tag) {
    // "pt-BR" passes, while "de_DE.UTF-8" and "../x" fail on the dot.
    if (tag.empty() || tag.size() > 32) return false;
    for (char c : tag)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

}  // namespace

LocalizedStrings LocalizedStrings::fromJson(const nlohmann::json& tables, std::string language) {
    LocalizedStrings strings;
    strings.language_ = std::move(language);
    if (!tables.is_object()) return strings;
    for (const auto& [tableName, table] : tables.items()) {
        if (!table.is_object()) continue;
        // The table is created before its values are checked, so a table without a single string
        // still makes empty() return false.
        auto& target = strings.tables_[tableName];
        for (const auto& [key, value] : table.items())
            if (value.is_string()) target[key] = value.get<std::string>();
    }
    return strings;
}

Result<LocalizedStrings> LocalizedStrings::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return Error::make("KelvraStringsErrorDomain", 1, "cannot open " + file.string());
    // With exceptions switched off, a syntax error comes back as a discarded value, which has to
    // be tested before the tables are read.
    nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return Error::make("KelvraStringsErrorDomain", 2, "not a JSON object of string tables: " + file.string());
    return fromJson(json, file.stem().string());
}

LocalizedStrings LocalizedStrings::forLanguages(const std::filesystem::path& directory,
                                                const std::vector<std::string>& preferredLanguages) {
    std::vector<std::string> candidates;
    for (const auto& tag : preferredLanguages) {
        candidates.push_back(tag);
        // The bare language goes right behind its full tag, ahead of the next preference:
        // {"pt-BR", "de"} gives "pt-BR", "pt", "de", "en".
        if (auto dash = tag.find_first_of("-_"); dash != std::string::npos) candidates.push_back(tag.substr(0, dash));
    }
    candidates.emplace_back("en");
    for (const auto& stem : candidates) {
        if (!isSafeStem(stem)) continue;
        const auto file = directory / (stem + ".json");
        // With an error code, a failing file system query counts as "no such file" and does not
        // throw.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) continue;
        // A file that cannot be opened or parsed does not end the search; the next candidate is
        // tried.
        if (auto loaded = load(file)) return std::move(loaded).value();
    }
    return {};
}

std::filesystem::path LocalizedStrings::defaultResourcesDirectory() {
    return Bundle::main().resourcesDirectory();
}

std::optional<std::string> LocalizedStrings::text(std::string_view key, std::string_view table) const {
    const auto t = tables_.find(std::string(table));
    if (t == tables_.end()) return std::nullopt;
    const auto entry = t->second.find(std::string(key));
    if (entry == t->second.end() || entry->second.empty()) return std::nullopt;
    return entry->second;
}

std::string LocalizedStrings::string(std::string_view key, std::string_view table) const {
    auto found = text(key, table);
    return found ? std::move(*found) : std::string(key);
}

std::shared_ptr<const LocalizedStrings> LocalizedStrings::shared() {
    // Held during the load as well, so that threads arriving together on first use read the files
    // once.
    std::lock_guard lock(sharedMutex());
    if (!installed())
        installed() = std::make_shared<const LocalizedStrings>(
            forLanguages(defaultResourcesDirectory() / "strings", Locale::preferredLanguages()));
    return installed();
}

// Callers that already hold the earlier tables keep them valid. After nullptr, the next shared()
// call loads again with the languages preferred at that time.
void LocalizedStrings::install(std::shared_ptr<const LocalizedStrings> strings) {
    std::lock_guard lock(sharedMutex());
    installed() = std::move(strings);
}

std::string localizedString(std::string_view key, std::string_view table) {
    // The temporary shared_ptr lives until the text has been copied out, so a concurrent install()
    // cannot free the tables mid-lookup.
    return LocalizedStrings::shared()->string(key, table);
}

}  // namespace kelvra

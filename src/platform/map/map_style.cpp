/*
 * Turns JSON style text into a MapStyle and finds base-map URL templates by name. A style read
 * from a file goes through the same parser as one given as text, which checks the rules, picks out
 * one land colour and keeps the array. The templates sit in one process-wide table guarded by one
 * mutex, and a lookup tries that table before it falls back to the server address in the
 * environment.
 */
#include "platform/map/map_style.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/foundation/json_value.h"
#include "platform/map/mercator.h"

namespace kelvra::map {

namespace {
constexpr const char* kStyleDomain = "MapStyleErrorDomain";

std::mutex& catalogMutex() {
    static std::mutex m;
    return m;
}
// Callers hold catalogMutex() while they use the returned reference. The transparent std::less<>
// lets find take a string_view without building a string.
std::map<std::string, std::string, std::less<>>& catalog() {
    static std::map<std::string, std::string, std::less<>> c;
    return c;
}

// A missing key and a value that is not a string both come back empty, which the rule scan takes
// as matching every feature or element.
std::string stringValue(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace

std::string_view styleNameForMapType(MapType type) {
    switch (type) {
        case MapType::Normal: return "normal";
        case MapType::Satellite: return "satellite";
        case MapType::Hybrid: return "hybrid";
        case MapType::Terrain: return "terrain";
        case MapType::None: break;
    }
    return {};
}

Result<MapStyle> MapStyle::styleWithJSONString(std::string_view json) {
    auto document = parseJson(json);
    if (!document || !document->is_array()) {
        return Error::make(kStyleDomain, 1, "A map style is a JSON array of rules");
    }
    Json parsed = std::move(*document);
    MapStyle style;
    for (const auto& rule : parsed) {
        if (!rule.is_object()) return Error::make(kStyleDomain, 2, "A map style rule is a JSON object");
        // The first rule that yields a colour wins. Later rules are still checked for being
        // objects, so a bad last entry fails the whole style.
        if (style.landColor_) continue;
        const std::string feature = stringValue(rule, "featureType");
        const std::string element = stringValue(rule, "elementType");
        const bool land = feature.empty() || feature == "all" || feature == "landscape";
        const bool geometry = element.empty() || element == "all" || element == "geometry" || element == "geometry.fill";
        auto stylers = rule.find("stylers");
        if (!land || !geometry || stylers == rule.end() || !stylers->is_array()) continue;
        for (const auto& styler : *stylers) {
            if (!styler.is_object()) continue;
            // There is no break here, so within one rule the last styler with a readable colour
            // wins.
            if (auto color = Color::fromHexString(stringValue(styler, "color"))) style.landColor_ = color;
        }
    }
    style.rules_ = std::move(parsed);
    return style;
}

Result<MapStyle> MapStyle::styleWithContentsOfFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error::make(kStyleDomain, 3, "Cannot read the map style " + path.filename().string());
    std::ostringstream text;
    text << in.rdbuf();
    return styleWithJSONString(text.str());
}

void BaseMapCatalog::registerStyle(const std::string& name, const std::string& urlTemplate) {
    std::lock_guard lock(catalogMutex());
    catalog()[name] = urlTemplate;
}

void BaseMapCatalog::removeStyle(const std::string& name) {
    std::lock_guard lock(catalogMutex());
    catalog().erase(name);
}

std::string BaseMapCatalog::basicStyleTemplate(std::string_view baseURL) {
    while (!baseURL.empty() && baseURL.back() == '/') baseURL.remove_suffix(1);
    return std::string(baseURL) + "/styles/basic2/{z}/{x}/{y}.png";
}

// An empty base leaves just the path, so a basic-map template is recognised by its ending,
// whatever server it names.
int BaseMapCatalog::maximumZoomForTemplate(std::string_view urlTemplate) {
    return urlTemplate.ends_with(basicStyleTemplate("")) ? kBasicStyleMaxZoom : static_cast<int>(kMaxZoomLevel);
}

std::optional<std::string> BaseMapCatalog::templateForStyle(std::string_view name) {
    {
        // The template is copied out under the lock, because another thread may replace or erase
        // the entry once the lock is released.
        std::lock_guard lock(catalogMutex());
        auto it = catalog().find(name);
        if (it != catalog().end()) return it->second;
    }
    if (name == kBasicStyle || name == styleNameForMapType(MapType::Normal)) {
        const char* base = std::getenv("KELVRA_BACKEND_URL");
        if (base && *base) return basicStyleTemplate(base);
    }
    return std::nullopt;
}

}  // namespace kelvra::map

/*
 * Turns a JSON list of value and colour steps, taken from a bundled file or a web reply, into a
 * scale that answers a colour for a number. Both loaders end in parseGradient, which drops
 * unusable elements and fills two parallel vectors: entry i of the steps belongs to entry i of the
 * colours. Lookups pass both vectors to colorWithColors, and the block from colorSource takes the
 * same path.
 */
#include "app/settings/klv_user_gradient.h"

#include <fstream>
#include <sstream>

#include "app/categories/safe_values.h"
#include "app/data/klv_api.h"
#include "app/forecast/color_utils.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/json_value.h"

namespace kelvra {
namespace {

// A number, or the numeric value of a text ("2.5"; a text without a number reads 0). Nothing when
// absent, null or of another kind.
std::optional<double> numberOrNumericText(const nlohmann::json* value) {
    if (!value || value->is_null()) return std::nullopt;
    // Booleans are let through as well, so an element whose value is true is not skipped for its
    // kind.
    if (value->is_number() || value->is_boolean() || value->is_string()) return doubleValueSafe(value);
    return std::nullopt;
}

}  // namespace

KLVUserGradient::KLVUserGradient(std::vector<Color> colors, std::vector<double> steps)
    : colors_(std::move(colors)), steps_(std::move(steps)) {}

std::shared_ptr<KLVUserGradient> KLVUserGradient::initWithColors(std::vector<Color> colors, std::vector<double> steps) {
    return std::make_shared<KLVUserGradient>(std::move(colors), std::move(steps));
}

std::optional<Color> KLVUserGradient::colorForValue(double value) const {
    return colorWithColors(colors_, steps_, value);
}

KLVColorFunctor KLVUserGradient::colorSource() const {
    // weak_from_this is empty unless a shared_ptr owns the object, so take the block from a
    // gradient made by initWithColors; one built directly on the stack gives a block that answers
    // nothing.
    std::weak_ptr<const KLVUserGradient> weak = weak_from_this();
    return [weak](double value) -> std::optional<Color> {
        const auto gradient = weak.lock();
        if (!gradient) return std::nullopt;
        return gradient->colorForValue(value);
    };
}

std::shared_ptr<KLVUserGradient> KLVUserGradient::parseGradient(const nlohmann::json& description) {
    if (!description.is_array()) return nullptr;
    std::vector<Color> colors;
    std::vector<double> steps;
    for (const nlohmann::json& element : description) {
        const std::optional<double> value = numberOrNumericText(klvValueForKey(element, "value"));
        const nlohmann::json* colorText = klvValueForKey(element, "color");
        const std::optional<double> alpha = numberOrNumericText(klvValueForKey(element, "alpha"));
        // Skipping comes before either push, which keeps the vectors equally long: with usable
        // elements at 0 and 10 and one without a colour at 5, the steps are {0, 10} with two
        // colours.
        if (!value || !colorText || !colorText->is_string()) continue;
        Color color = colorFromHexString(colorText->get<std::string>());
        // An explicit alpha replaces the one that came with the parsed colour text.
        if (alpha) color.alpha = *alpha;
        steps.push_back(*value);
        colors.push_back(color);
    }
    if (steps.empty()) return nullptr;
    return initWithColors(std::move(colors), std::move(steps));
}

std::shared_ptr<KLVUserGradient> KLVUserGradient::loadFromFileName(const std::string& fileName) {
    const std::filesystem::path path = Bundle::main().pathForResource(fileName);
    if (path.empty() || !std::filesystem::is_regular_file(path)) return nullptr;
    std::ifstream file(path, std::ios::binary);
    if (!file) return nullptr;
    std::ostringstream text;
    text << file.rdbuf();
    const Result<Json> parsed = parseJson(text.str());
    if (!parsed) return nullptr;
    return parseGradient(parsed.value());
}

void KLVUserGradient::loadFromURL(const std::string& url, Completion completion, KLVAPI* api) {
    KLVAPI& client = api ? *api : KLVAPI::sharedApi();
    net::URLRequest request(url);
    request.httpMethod = "GET";
    client.sendRequest(
        KLVAPIRequest(std::move(request)), 1.0f,
        [completion = std::move(completion)](const std::optional<nlohmann::json>& reply) {
            // An empty completion is allowed: the request is still sent and its reply is dropped
            // unparsed.
            if (reply && completion) completion(parseGradient(*reply));
        },
        {});
}

}  // namespace kelvra

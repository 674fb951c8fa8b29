#pragma once
// A value-to-colour scale read from a JSON description: an ordered list of steps, each a value with
// a colour, between which values get blended colours.
//
// The description is an array of objects {"value": number or numeric text, "color": "#RRGGBB",
// "alpha": number or numeric text, optional}; null counts as absent, and an element without a
// value or a colour text is skipped.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/forecast/color_gradient.h"
#include "platform/geometry/color.h"

namespace kelvra {

class KLVAPI;

class KLVUserGradient final : public KLVValueColorGradient, public std::enable_shared_from_this<KLVUserGradient> {
public:
    static std::shared_ptr<KLVUserGradient> initWithColors(std::vector<Color> colors, std::vector<double> steps);

    const std::vector<double>& steps() const { return steps_; }
    const std::vector<Color>& colors() const { return colors_; }

    // The stepped-scale colour of the value over colors and steps.
    std::optional<Color> colorForValue(double value) const override;
    // A block over this gradient that holds it weakly: it answers nothing once the gradient is gone.
    KLVColorFunctor colorSource() const;

    // The gradient of a resource file of the application (the name with its extension), or none
    // when the file is missing, is not JSON or holds no usable step.
    static std::shared_ptr<KLVUserGradient> loadFromFileName(const std::string& fileName);
    // Fetches the description at `url` (a plain GET at priority 1.0 through `api`, the shared
    // client by default) and hands its gradient, or none when it holds no usable step, to
    // `completion` on the client's reply queue. A failed request calls nothing.
    using Completion = std::function<void(std::shared_ptr<KLVUserGradient> gradient)>;
    static void loadFromURL(const std::string& url, Completion completion, KLVAPI* api = nullptr);
    // The gradient of a parsed description; none when no step could be read. Steps keep their order.
    static std::shared_ptr<KLVUserGradient> parseGradient(const nlohmann::json& description);

    KLVUserGradient(std::vector<Color> colors, std::vector<double> steps);

private:
    std::vector<Color> colors_;
    std::vector<double> steps_;
};

}  // namespace kelvra

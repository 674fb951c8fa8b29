#pragma once
// Value-to-colour gradients as the forecast model sees them, and colour functions.
//
// The gradients themselves (`KLVUserGradient`, read from JSON files of the resources) belong to the
// settings and colour profiles, which build on this model; the model reaches them through the
// interface below and a loader that the settings install at start-up
// (`setUserGradientLoader`). Until a loader is installed no gradient can be loaded, and the scales
// that need one colour nothing.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/geometry/color.h"

namespace kelvra {

// A colour for every value; nothing where the gradient has none.
class KLVValueColorGradient {
public:
    virtual ~KLVValueColorGradient() = default;
    virtual std::optional<Color> colorForValue(double value) const = 0;
};

// A block from a value to a colour (nothing: no colour for that value).
using KLVColorFunctor = std::function<std::optional<Color>(double value)>;

// The gradient of a resource file ("gradient_prate.json"), or none when the file is missing or
// holds no gradient. Called on any thread.
using KLVUserGradientLoader = std::function<std::shared_ptr<const KLVValueColorGradient>(const std::string& fileName)>;
// Installs the loader; the scales that load gradients on first use load them again with it.
void setUserGradientLoader(KLVUserGradientLoader loader);
// The gradient of the file through the installed loader; none without a loader.
std::shared_ptr<const KLVValueColorGradient> loadUserGradient(const std::string& fileName);

class KLVColorFunctorHelper {
public:
    KLVColorFunctorHelper() = delete;
    // A block that keeps the gradient and answers its colour for each value; without a gradient
    // the block answers nothing for every value.
    static KLVColorFunctor colorFunctorWithGradient(std::shared_ptr<const KLVValueColorGradient> gradient);
    // The gradient of a resource file ("gradient_prate.json", "uvi_colors.json") as a block.
    static KLVColorFunctor colorFunctorWithGradientFile(const std::string& fileName);
};

}  // namespace kelvra

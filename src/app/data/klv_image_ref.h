#pragma once
// Image references: small objects that deliver one image on request, whether it is in memory,
// built in, or still to be downloaded. Views hold references instead of images, ask them when
// they need the picture, and cancel the request when they are reused.

#include <functional>
#include <optional>

#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVImageRefI {
public:
    using SuccessBlock = std::function<void(const std::optional<Image>& image)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    virtual ~KLVImageRefI() = default;
    // Starts loading and calls one of the blocks (either may be absent) with the image, or none,
    // or the error.
    virtual void imageWithSuccessBlock(SuccessBlock success, ErrorBlock error) = 0;
    // Stops the load that is running; nothing when none runs.
    virtual void cancelLoading() = 0;
};

}  // namespace kelvra

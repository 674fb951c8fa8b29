#pragma once
// Small pictures of the wind at one moment: an arrow pointing where the wind blows to, inside a
// ring in the colour of the wind speed in the current colour profile, through the forecast
// model's wind colour source (45 × 45 points at the screen's scale), and a plain white arrow
// without ring.
//
// Any thread: the pictures are drawn on the calling thread, the arrow, the ring template and the
// ring cache kept under a mutex. Tinted rings are kept per whole speed (rounded half away from
// zero) until the colour profile manager announces a change; the picture with its turned arrow is
// drawn at every request.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>

#include "platform/graphics/image.h"

namespace kelvra {

class KLVGFSWindViewHelper {
public:
    // The announcement of a changed colour profile list or choice; the ring cache is cleared.
    static constexpr const char* kColorProfilesDidUpdate = "KLVColorProfileManagerDidUpdateNotification";

    static KLVGFSWindViewHelper& sharedInstance();
    // Forgets the tinted arrow: the next ring picture tints it with the theme's tint again (after
    // a theme switch). The ring cache stays.
    static void resetWindArrow();

    // The white arrow turned by the direction (degrees); the speed is not used.
    static Image windDirectionImageForWind(float speed, float directionTo);
    // The ring picture with the arrow in the theme's tint.
    static Image windDirectionImageInCircleForWind(float speedMS, float directionTo);
    // The same with a white arrow.
    static Image forcedWhiteWindDirectionImageInCircleForWind(float speedMS, float directionTo);

    KLVGFSWindViewHelper();
    ~KLVGFSWindViewHelper();
    KLVGFSWindViewHelper(const KLVGFSWindViewHelper&) = delete;
    KLVGFSWindViewHelper& operator=(const KLVGFSWindViewHelper&) = delete;

    // The ring picture, with a white arrow or one in the theme's tint.
    Image imageInCircle(float speedMS, float directionTo, bool whiteArrow);

    // The tinted arrow kept for ring pictures.
    std::optional<Image> arrow() const;
    void setArrow(std::optional<Image> arrow);

    // The cache key of a speed: rounded half away from zero; a speed that is not a number counts
    // as 0.
    static long ringKeyForSpeed(float speedMS);
    std::optional<Image> cachedRing(long key) const;
    std::size_t cachedRingCount() const;
    void clearRingCache();

private:
    Image ringTemplate();

    mutable std::mutex mutex_;
    std::optional<Image> arrow_;
    std::optional<Image> circleImage_;
    std::map<long, Image> circleImageCache_;
    const void* observer_ = nullptr;
};

}  // namespace kelvra

#pragma once
// Small pictures of the wind at one moment: an arrow pointing where the wind blows to, inside a
// ring in the colour of the wind speed in the current colour profile, through the forecast
// model's wind colour source (45 × 45 points at the screen's scale), and a plain white arrow
// without ring.
//
// Any thread: the pictures are drawn on the calling thread, the arrow, the ring template and the
// caches kept under a mutex. Tinted rings are kept per whole speed (rounded half away from zero)
// until the colour profile manager announces a change. Finished pictures are kept too, keyed by
// ring, arrow colour, screen scale and direction: lists draw the same winds again on every
// publish. The least recently used pictures beyond kPictureCacheLimit are dropped; a profile
// change clears them with the rings, and a new tinted arrow clears them too.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "platform/graphics/image.h"

namespace kelvra {

class KLVGFSWindViewHelper {
public:
    // The announcements of a changed colour profile list or choice (from the backend, or made on
    // this device); on either the ring and picture caches are cleared.
    static constexpr const char* kColorProfilesDidUpdate = "KLVColorProfileManagerDidUpdateNotification";
    static constexpr const char* kLocalColorProfilesDidUpdate = "KLVColorProfileManagerDidUpdateLocalProfilesNotification";
    // Finished ring pictures kept at most (about 32 KB each at scale 2).
    static constexpr std::size_t kPictureCacheLimit = 256;

    static KLVGFSWindViewHelper& sharedInstance();
    // Forgets the tinted arrow and the finished pictures: the next ring picture tints the arrow
    // with the theme's tint again (after a theme switch). The ring cache stays.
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

    // The tinted arrow kept for ring pictures. Setting it drops the finished pictures.
    std::optional<Image> arrow() const;
    void setArrow(std::optional<Image> arrow);

    // The direction a picture is drawn at: the one asked for; one that is not finite counts as 0.
    static float pictureDirection(float directionTo);
    std::size_t cachedPictureCount() const;

    // The cache key of a speed: rounded half away from zero; a speed that is not a number counts
    // as 0.
    static long ringKeyForSpeed(float speedMS);
    std::optional<Image> cachedRing(long key) const;
    std::size_t cachedRingCount() const;
    void clearRingCache();

private:
    struct PictureKey {
        long ring = 0;
        float direction = 0;
        bool whiteArrow = false;
        double scale = 0;
        bool operator==(const PictureKey&) const = default;
    };
    struct PictureKeyHash {
        std::size_t operator()(const PictureKey& key) const;
    };
    using PictureList = std::list<std::pair<PictureKey, Image>>;

    Image ringTemplate();
    Image drawPicture(long ringKey, float speed, float direction, bool whiteArrow);
    void clearPictures();

    mutable std::mutex mutex_;
    std::optional<Image> arrow_;
    std::optional<Image> circleImage_;
    std::map<long, Image> circleImageCache_;
    // Most recently used first.
    PictureList pictures_;
    std::unordered_map<PictureKey, PictureList::iterator, PictureKeyHash> pictureIndex_;
    const void* observer_ = nullptr;
    const void* localObserver_ = nullptr;
};

}  // namespace kelvra

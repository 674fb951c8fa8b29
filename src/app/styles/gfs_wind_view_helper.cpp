/*
 * Draws the wind pictures and keeps its work in layers under one mutex: a white ring template,
 * rings tinted per whole speed, and finished pictures in a list ordered by use with a hash index
 * over it. A request builds a key and returns the kept picture on a hit; otherwise it draws the
 * ring and the arrow, stores the result and drops the least recently used picture over the limit.
 * A colour profile notice clears rings and pictures, while a new arrow clears only the pictures.
 */
#include "app/styles/gfs_wind_view_helper.h"

#include <cmath>
#include <numbers>

#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "platform/foundation/notification_center.h"
#include "platform/graphics/engine.h"
#include "platform/graphics/graphics_context.h"

namespace kelvra {

namespace {

constexpr double kPictureSide = 45;

std::optional<Image> namedArrow() { return Image::named("cmn_wind_direction"); }

double radiansOf(float degrees) { return static_cast<double>(degrees) / 180 * std::numbers::pi; }

}  // namespace

KLVGFSWindViewHelper& KLVGFSWindViewHelper::sharedInstance() {
    static KLVGFSWindViewHelper helper;
    return helper;
}

// Both callbacks capture `this`, so the tokens are kept for the destructor to remove; a notice
// arriving after destruction would otherwise call into a dead object.
KLVGFSWindViewHelper::KLVGFSWindViewHelper() {
    auto& center = NotificationCenter::defaultCenter();
    observer_ = center.addObserverForName(kColorProfilesDidUpdate, nullptr, nullptr,
                                          [this](const Notification&) { clearRingCache(); });
    localObserver_ = center.addObserverForName(kLocalColorProfilesDidUpdate, nullptr, nullptr,
                                               [this](const Notification&) { clearRingCache(); });
}

KLVGFSWindViewHelper::~KLVGFSWindViewHelper() {
    NotificationCenter::defaultCenter().removeObserver(observer_);
    NotificationCenter::defaultCenter().removeObserver(localObserver_);
}

void KLVGFSWindViewHelper::resetWindArrow() { sharedInstance().setArrow(std::nullopt); }

std::optional<Image> KLVGFSWindViewHelper::arrow() const {
    std::lock_guard lock(mutex_);
    return arrow_;
}

void KLVGFSWindViewHelper::setArrow(std::optional<Image> arrow) {
    std::lock_guard lock(mutex_);
    // The arrow changes and the pictures go under the same lock, so no request can find a picture
    // drawn with the previous arrow afterwards.
    arrow_ = std::move(arrow);
    clearPictures();
}

long KLVGFSWindViewHelper::ringKeyForSpeed(float speedMS) {
    // The check comes first because lround gives no defined value for NaN or infinity. For finite
    // speeds 2.4 gives 2, 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite(speedMS)) return 0;
    return std::lround(static_cast<double>(speedMS));
}

std::optional<Image> KLVGFSWindViewHelper::cachedRing(long key) const {
    std::lock_guard lock(mutex_);
    const auto it = circleImageCache_.find(key);
    if (it == circleImageCache_.end()) return std::nullopt;
    return it->second;
}

std::size_t KLVGFSWindViewHelper::cachedRingCount() const {
    std::lock_guard lock(mutex_);
    return circleImageCache_.size();
}

void KLVGFSWindViewHelper::clearRingCache() {
    std::lock_guard lock(mutex_);
    circleImageCache_.clear();
    clearPictures();
}

float KLVGFSWindViewHelper::pictureDirection(float directionTo) {
    return std::isfinite(directionTo) ? directionTo : 0.0f;
}

std::size_t KLVGFSWindViewHelper::cachedPictureCount() const {
    std::lock_guard lock(mutex_);
    return pictures_.size();
}

std::size_t KLVGFSWindViewHelper::PictureKeyHash::operator()(const PictureKey& key) const {
    // Covers the same four fields as the key's equality, so equal keys hash alike; a field added
    // to the key belongs here too.
    std::size_t h = std::hash<long>()(key.ring);
    h = h * 31 + std::hash<float>()(key.direction);
    h = h * 31 + (key.whiteArrow ? 1u : 0u);
    return h * 31 + std::hash<double>()(key.scale);
}

// Under the mutex.
void KLVGFSWindViewHelper::clearPictures() {
    // The index holds iterators into the list, so the two are emptied together: an entry left
    // behind would point at a freed node.
    pictureIndex_.clear();
    pictures_.clear();
}

// Under the mutex.
Image KLVGFSWindViewHelper::ringTemplate() {
    if (!circleImage_) {
        circleImage_ = renderImage(Size(kPictureSide, kPictureSide), 0, false, [](GraphicsContext& c) {
            c.setStrokeColor(Color::whiteColor());
            c.setLineWidth(3.5);
            // The 3.5 line is centred on an oval inset by 2, so it reaches 1.75 outwards and ends
            // 0.25 inside the picture's edge, uncut.
            c.strokePath(Path::oval(Rect(2, 2, kPictureSide - 4, kPictureSide - 4)));
        });
    }
    return *circleImage_;
}

Image KLVGFSWindViewHelper::imageInCircle(float speedMS, float directionTo, bool whiteArrow) {
    const float speed = std::isfinite(speedMS) ? speedMS : 0.0f;
    const PictureKey key{ringKeyForSpeed(speed), pictureDirection(directionTo), whiteArrow,
                         graphics::screenScale()};
    // Held through the drawing as well, so two threads asking for the same wind do not draw it
    // twice. The helpers called from here must not use the public accessors, which lock the same
    // mutex.
    std::lock_guard lock(mutex_);
    if (const auto found = pictureIndex_.find(key); found != pictureIndex_.end()) {
        // Splicing moves the node to the front without copying it, and the iterator in the index
        // stays valid.
        pictures_.splice(pictures_.begin(), pictures_, found->second);
        return found->second->second;
    }
    Image picture = drawPicture(key.ring, speed, key.direction, whiteArrow);
    pictures_.emplace_front(key, picture);
    pictureIndex_.emplace(key, pictures_.begin());
    if (pictures_.size() > kPictureCacheLimit) {
        // The index entry goes first, because its key is read from the node that pop_back
        // destroys. The new picture is at the front, so the 257th pushes out the one unused for
        // longest.
        pictureIndex_.erase(pictures_.back().first);
        pictures_.pop_back();
    }
    return picture;
}

// Under the mutex.
Image KLVGFSWindViewHelper::drawPicture(long ringKey, float speed, float direction, bool whiteArrow) {
    std::optional<Image> arrowImage;
    if (whiteArrow) {
        if (auto named = namedArrow()) arrowImage = imageWithColor(*named, Color::whiteColor());
    } else {
        // Tinted on the first need and kept until setArrow replaces it. Without the named picture
        // it stays empty, and the ring is drawn alone.
        if (!arrow_) {
            const auto theme = KLVAppTheme::colorTheme();
            const Color tint = theme && theme->mainTintColor ? *theme->mainTintColor : Color::blackColor();
            if (auto named = namedArrow()) arrow_ = imageWithColor(*named, tint);
        }
        arrowImage = arrow_;
    }

    // The first speed to reach a slot sets its colour: if 4.6 comes first, 5.3 rounds to 5 as well
    // and reuses that ring until the rings are cleared.
    auto ring = circleImageCache_.find(ringKey);
    if (ring == circleImageCache_.end()) {
        const Color color = colorForWindSpeed(speed).withAlpha(1);
        ring = circleImageCache_.emplace(ringKey, imageWithColor(ringTemplate(), color)).first;
    }
    const Image tintedRing = ring->second;

    return renderImage(Size(kPictureSide, kPictureSide), 0, false, [&](GraphicsContext& c) {
        c.drawImage(tintedRing, Rect(0, 0, kPictureSide, kPictureSide));
        if (!arrowImage) return;
        const Size size = arrowImage->size();
        // Centres the arrow: one 25 points wide moves by (45 - 25) / 2 = 10. The move is needed
        // here because rotateByRadian takes only the size from its frame.
        c.translate((kPictureSide - size.width) / 2, (kPictureSide - size.height) / 2);
        // The arrow's square has clear margins, so its turned edges show nothing with or without
        // antialiasing; without, the raster engine fills it in one pass on this thread, where an
        // antialiased turned fill is split over its worker threads at a cost far above the fill's.
        c.setShouldAntialias(false);
        rotateByRadian(*arrowImage, radiansOf(direction), Rect(Point(), size), c);
    });
}

Image KLVGFSWindViewHelper::windDirectionImageForWind(float, float directionTo) {
    // Made once, on the first call, and never changed afterwards, so it needs no mutex; if the
    // named picture is not found then, later calls return an empty image too.
    static const std::optional<Image> white = [] {
        const auto named = namedArrow();
        return named ? std::optional<Image>(imageWithColor(*named, Color::whiteColor())) : std::nullopt;
    }();
    return white ? rotatedImageByRadian(*white, radiansOf(directionTo)) : Image();
}

Image KLVGFSWindViewHelper::windDirectionImageInCircleForWind(float speedMS, float directionTo) {
    return sharedInstance().imageInCircle(speedMS, directionTo, false);
}

Image KLVGFSWindViewHelper::forcedWhiteWindDirectionImageInCircleForWind(float speedMS, float directionTo) {
    return sharedInstance().imageInCircle(speedMS, directionTo, true);
}

}  // namespace kelvra

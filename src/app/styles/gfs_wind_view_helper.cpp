#include "app/styles/gfs_wind_view_helper.h"

#include <cmath>
#include <numbers>

#include "app/forecast/color_utils.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/images.h"
#include "platform/foundation/notification_center.h"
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

KLVGFSWindViewHelper::KLVGFSWindViewHelper() {
    observer_ = NotificationCenter::defaultCenter().addObserverForName(
        kColorProfilesDidUpdate, nullptr, nullptr, [this](const Notification&) { clearRingCache(); });
}

KLVGFSWindViewHelper::~KLVGFSWindViewHelper() { NotificationCenter::defaultCenter().removeObserver(observer_); }

void KLVGFSWindViewHelper::resetWindArrow() { sharedInstance().setArrow(std::nullopt); }

std::optional<Image> KLVGFSWindViewHelper::arrow() const {
    std::lock_guard lock(mutex_);
    return arrow_;
}

void KLVGFSWindViewHelper::setArrow(std::optional<Image> arrow) {
    std::lock_guard lock(mutex_);
    arrow_ = std::move(arrow);
}

long KLVGFSWindViewHelper::ringKeyForSpeed(float speedMS) {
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
}

// Under the mutex.
Image KLVGFSWindViewHelper::ringTemplate() {
    if (!circleImage_) {
        circleImage_ = renderImage(Size(kPictureSide, kPictureSide), 0, false, [](GraphicsContext& c) {
            c.setStrokeColor(Color::whiteColor());
            c.setLineWidth(3.5);
            c.strokePath(Path::oval(Rect(2, 2, kPictureSide - 4, kPictureSide - 4)));
        });
    }
    return *circleImage_;
}

Image KLVGFSWindViewHelper::imageInCircle(float speedMS, float directionTo, bool whiteArrow) {
    const float speed = std::isfinite(speedMS) ? speedMS : 0.0f;
    std::lock_guard lock(mutex_);
    std::optional<Image> arrowImage;
    if (whiteArrow) {
        if (auto named = namedArrow()) arrowImage = imageWithColor(*named, Color::whiteColor());
    } else {
        if (!arrow_) {
            const auto theme = KLVAppTheme::colorTheme();
            const Color tint = theme && theme->mainTintColor ? *theme->mainTintColor : Color::blackColor();
            if (auto named = namedArrow()) arrow_ = imageWithColor(*named, tint);
        }
        arrowImage = arrow_;
    }

    const long key = ringKeyForSpeed(speed);
    auto ring = circleImageCache_.find(key);
    if (ring == circleImageCache_.end()) {
        const Color color = colorForWindSpeed(speed).withAlpha(1);
        ring = circleImageCache_.emplace(key, imageWithColor(ringTemplate(), color)).first;
    }
    const Image tintedRing = ring->second;

    return renderImage(Size(kPictureSide, kPictureSide), 0, false, [&](GraphicsContext& c) {
        c.drawImage(tintedRing, Rect(0, 0, kPictureSide, kPictureSide));
        if (!arrowImage) return;
        const Size size = arrowImage->size();
        c.translate((kPictureSide - size.width) / 2, (kPictureSide - size.height) / 2);
        rotateByRadian(*arrowImage, radiansOf(directionTo), Rect(Point(), size), c);
    });
}

Image KLVGFSWindViewHelper::windDirectionImageForWind(float, float directionTo) {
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

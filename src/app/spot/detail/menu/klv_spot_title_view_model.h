#pragma once
// The navigation-bar title of the spot screen: the spot's name in upper case with an optional info
// icon after it, and a small image beside it (the sport of the spot, or the info icon in the
// avatar design). The spot screen may later show the spot's first photo in place of the image.
//
// Main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVABTestingServiceInterface;
class KLVNavBarTitleView;

// True for an absolute "http://" or "https://" address with a host (scheme in any case): the only
// remote images the spot screen fetches.
bool KlvSpotIsWebImageURL(const std::string& url);

class KlvSpotTitleViewModel {
public:
    virtual ~KlvSpotTitleViewModel() = default;
    virtual AttributedString title() const = 0;
    virtual std::optional<Image> image() const = 0;
    // True when the image is a shape to be drawn in the title view's tint.
    virtual bool isTemplateImage() const = 0;
};

// Sport tag bits of a spot; a spot with one of them has a sport icon and a left-aligned title.
namespace KlvSpotTags {
constexpr std::int32_t snow = 0x02;
constexpr std::int32_t kite = 0x08;
constexpr std::int32_t surf = 0x10;
constexpr std::int32_t fish = 0x40;
constexpr std::int32_t marina = 0x80;
constexpr std::int32_t withIcon = snow | kite | surf | fish | marina;  // 0xDA
}  // namespace KlvSpotTags

class KlvSpotTitleViewModelFromSpot : public KlvSpotTitleViewModel {
public:
    // A null A/B service means the shared one.
    explicit KlvSpotTitleViewModelFromSpot(KLVSpotViewModel spot,
                                           const KLVABTestingServiceInterface* abTesting = nullptr);

    const KLVSpotViewModel& spot() const { return spot_; }

    // Computed on first use, then kept. Empty (no attributes) for a spot without a name. Else the
    // simplified name upper-cased in the medium face 14 in the theme's tint, centred, or left
    // aligned when a sport tag gives an icon; a spot with an id gets the theme's info icon after a
    // space, unless the avatar design shows it as the image.
    AttributedString title() const override;
    // Computed on first use, then kept. The avatar design with an id: the info icon tinted. Else
    // by tags, first match: surf, kite, snow, fish, marina; none without a sport tag.
    std::optional<Image> image() const override;
    bool isTemplateImage() const override;

    // The name of the sport icon of the tags, first match; empty when no tag has one.
    static std::string sportIconName(std::int32_t tags);

private:
    bool avatarDesign() const;

    KLVSpotViewModel spot_;
    const KLVABTestingServiceInterface* abTesting_;
    mutable std::optional<AttributedString> lazyTitle_;
    // Outer: computed or not; inner: the image or its absence.
    mutable std::optional<std::optional<Image>> lazyImage_;
    mutable std::optional<bool> lazyTemplate_;
};

// Shows the model in a title view: the title in its label, the image (or none) in its image view,
// tinted with the theme's accent colour when it is a shape, 8 points from the text.
void KlvSpotTitleViewApply(KLVNavBarTitleView& titleView, const KlvSpotTitleViewModel& model);

// Replaces the title image by a photo: loads `url` (only an http(s) address; anything else is not
// fetched and changes nothing) and, when it arrives, shows it as a circle with a 1.5-point border
// in the theme's tint. A failed load changes nothing. `done` (optional) learns whether a photo
// was shown.
void KlvSpotTitleViewSetPhoto(const std::shared_ptr<KLVNavBarTitleView>& titleView, const std::string& url,
                              std::function<void(bool shown)> done = {});

}  // namespace kelvra

/*
 * Computes the title text and image of a spot and puts them into a navigation-bar title view. The
 * view model works out each part on first request and keeps it; image() also settles whether the
 * picture is a template, which isTemplateImage() relies on. KlvSpotTitleViewApply copies the model
 * into the view, and KlvSpotTitleViewSetPhoto can later replace the picture with a loaded photo,
 * provided the address passes KlvSpotIsWebImageURL.
 */
#include "app/spot/detail/menu/klv_spot_title_view_model.h"

#include <cctype>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/ui_foundation/title_views.h"
#include "app/ui_foundation/web_image.h"
#include "platform/foundation/text.h"
#include "platform/ui/image_view.h"

namespace kelvra {

namespace {

// Only `s` is lowered, so `prefix` must be given in lower case or it can never match.
bool startsWithNoCase(const std::string& s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // The cast is needed because std::tolower is undefined for negative values, which a plain
        // char above 0x7F may have.
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    }
    return true;
}

}  // namespace

bool KlvSpotIsWebImageURL(const std::string& url) {
    std::size_t rest = 0;
    if (startsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (startsWithNoCase(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    // A host must follow; no blanks or control characters anywhere.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
    for (const char c : url) {
        // The cast lets bytes of 0x80 and above through; as signed chars they would be negative
        // and count as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

KlvSpotTitleViewModelFromSpot::KlvSpotTitleViewModelFromSpot(KLVSpotViewModel spot,
                                                             const KLVABTestingServiceInterface* abTesting)
    : spot_(std::move(spot)), abTesting_(abTesting) {}

bool KlvSpotTitleViewModelFromSpot::avatarDesign() const {
    const KLVABTestingServiceInterface& ab = abTesting_ ? *abTesting_ : KLVABTestingService::sharedInstance();
    return ab.abSpotInfoAvatar();
}

// The order of the tests decides when several bits are set: tags 0x18 hold both kite and surf and
// give the surf icon.
std::string KlvSpotTitleViewModelFromSpot::sportIconName(std::int32_t tags) {
    if (tags & KlvSpotTags::surf) return "surf_tag_icon";
    if (tags & KlvSpotTags::kite) return "kite_tag_icon";
    if (tags & KlvSpotTags::snow) return "snow_tag_icon";
    if (tags & KlvSpotTags::fish) return "fish_tag_icon";
    if (tags & KlvSpotTags::marina) return "marina_tag_icon";
    return {};
}

AttributedString KlvSpotTitleViewModelFromSpot::title() const {
    // The kept title also keeps the colours and the info icon of the theme in force at the first
    // call.
    if (lazyTitle_) return *lazyTitle_;
    if (spot_.name.empty()) {
        lazyTitle_ = AttributedString();
        return *lazyTitle_;
    }
    const auto theme = KLVAppTheme::colorTheme();
    ParagraphStyle paragraph;
    paragraph.alignment = (spot_.tags & KlvSpotTags::withIcon) ? TextAlignment::Left : TextAlignment::Center;
    TextAttributes attributes;
    attributes.font = ztmMediumFontOfSize(14);
    attributes.foregroundColor = colorOf(theme->mainTintColor);
    attributes.paragraphStyle = paragraph;

    std::optional<TextAttachment> attachment;
    // The icon is appended only for a spot with an id; the avatar design leaves it out here
    // because image() then shows it.
    if (!spot_.ID.empty() && theme->spotHeaderInfoIcon) {
        attachment = TextAttachment{*theme->spotHeaderInfoIcon, Rect(-1, -3, 16, 16)};
    }
    AttributedString text = initSafeString(text::uppercase(spot_.simplifiedName), &attributes);
    if (attachment && !avatarDesign()) {
        text.append(" ");
        text.append(AttributedString::withAttachment(*attachment));
    }
    lazyTitle_ = std::move(text);
    return *lazyTitle_;
}

std::optional<Image> KlvSpotTitleViewModelFromSpot::image() const {
    // The outer optional tells whether the work was done, so "no image" is remembered too and not
    // looked up again. Each path below sets lazyTemplate_ together with lazyImage_.
    if (lazyImage_) return *lazyImage_;
    if (avatarDesign() && !spot_.ID.empty()) {
        std::optional<Image> image = Image::named("spot_header_info_icon2");
        const auto tint = KLVAppTheme::colorTheme()->mainTintColor;
        if (image && tint) image = klv_tinted(*image, *tint);
        lazyImage_ = image;
        // The icon has already been coloured here, so it must be drawn as it is and not as a
        // template.
        lazyTemplate_ = false;
        return *lazyImage_;
    }
    const std::string name = sportIconName(spot_.tags);
    lazyImage_ = name.empty() ? std::nullopt : Image::named(name);
    lazyTemplate_ = true;
    return *lazyImage_;
}

bool KlvSpotTitleViewModelFromSpot::isTemplateImage() const {
    // Called for its side effect: when lazyTemplate_ is empty, lazyImage_ is empty as well, so
    // image() runs in full and fills both.
    if (!lazyTemplate_) image();
    return *lazyTemplate_;
}

void KlvSpotTitleViewApply(KLVNavBarTitleView& titleView, const KlvSpotTitleViewModel& model) {
    titleView.label().setAttributedText(model.title());
    ImageView& imageView = titleView.imageView();
    imageView.setRenderingMode(model.isTemplateImage() ? ImageRenderingMode::AlwaysTemplate
                                                       : ImageRenderingMode::AlwaysOriginal);
    imageView.setImage(model.image());
    imageView.setTintColor(colorOf(KLVAppTheme::colorTheme()->mainAccentColor));
    titleView.setImageToLabelGap(8);
    titleView.setNeedsLayout();
}

void KlvSpotTitleViewSetPhoto(const std::shared_ptr<KLVNavBarTitleView>& titleView, const std::string& url,
                              std::function<void(bool shown)> done) {
    if (!titleView || !KlvSpotIsWebImageURL(url)) {
        if (done) done(false);
        return;
    }
    // A weak pointer, so a running load does not keep the title view alive; a view that has gone
    // by then ends in done(false).
    std::weak_ptr<KLVNavBarTitleView> weakView = titleView;
    KLVWebImageManager::shared()->loadImage(
        &titleView->imageView(), url, [weakView, done = std::move(done)](Result<Image> result) {
            auto view = weakView.lock();
            if (!view || !result) {
                if (done) done(false);
                return;
            }
            ImageView& imageView = view->imageView();
            // KlvSpotTitleViewApply may have left the view in template mode, which would draw the
            // photo as a flat shape in the tint.
            imageView.setRenderingMode(ImageRenderingMode::AlwaysOriginal);
            imageView.setImage(std::move(*result));
            imageView.setContentMode(View::ContentMode::ScaleAspectFill);
            if (const auto tint = KLVAppTheme::colorTheme()->mainTintColor) imageView.layer().setBorderColor(*tint);
            imageView.layer().setBorderWidth(1.5);
            // Half the greatest width makes a circle when the image view is a square of that size:
            // a width of 32 gives a radius of 16.
            imageView.layer().setCornerRadius(view->imageMaxSize().width / 2);
            imageView.setClipsToBounds(true);
            view->setNeedsLayout();
            if (done) done(true);
        });
}

}  // namespace kelvra

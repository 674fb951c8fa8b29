/*
 * Builds pages of real widget cells filled with fixed sample content. A table of presets drives
 * the banner page, and two view-model builders supply the carousel page; in both, a caption is
 * followed by a cell that is asked for its height at the page's width, and y moves past it. The
 * combined page puts the carousels at the top and the banners below them at a fixed offset, and
 * sizes the scroll content to hold both.
 */
#include "host/catalogue/widgets_page.h"

#include <limits>
#include <utility>
#include <vector>

#include "app/form/cells/components/klv_info_banner_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/images.h"
#include "app/widgets/klv_carousel_cell.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kelvra::catalogue {
namespace {

struct BannerSample {
    const char* name;
    // A function pointer rather than a finished style, so the preset is requested again for each
    // banner made and the table, which is built once, holds on to no style from an earlier theme.
    KLVInfoBannerCellStyle::Ref (*make)();
    // The backdrop the preset is made for (none: the page's).
    std::optional<Color> backdrop;
    bool withImage = false;
};

const std::vector<BannerSample>& bannerSamples() {
    static const std::vector<BannerSample> samples = {
        {"mainStyle", &KLVInfoBannerCellStyle::mainStyle},
        {"mainWeatherStyle", &KLVInfoBannerCellStyle::mainWeatherStyle},
        {"mainClearStyle", &KLVInfoBannerCellStyle::mainClearStyle, std::nullopt, true},
        {"mainOverlayStyle", &KLVInfoBannerCellStyle::mainOverlayStyle, Color::fromHex(0x5A8FB0)},
        {"mainOverlayWithBgStyle", &KLVInfoBannerCellStyle::mainOverlayWithBgStyle},
        {"reportsClearStyle", &KLVInfoBannerCellStyle::reportsClearStyle, Color::fromHex(0x3C6E8F)},
        {"errorStyle", &KLVInfoBannerCellStyle::errorStyle, Color::fromHex(0x3C6E8F)},
        {"kbk_errorStyle", &KLVInfoBannerCellStyle::kbk_errorStyle, Color::whiteColor()},
        {"defaultStyle", &KLVInfoBannerCellStyle::defaultStyle, Color::whiteColor()},
        {"smallStyle", &KLVInfoBannerCellStyle::smallStyle, Color::whiteColor()},
    };
    return samples;
}

constexpr double kCaptionHeight = 24;
// Fixed, not measured like the banners' height. It has to hold two captions of 24 and both
// carousel rows, which leaves 208 points for the rows; taller rows would overlap the banners.
constexpr double kCarouselsPageHeight = 256;

std::shared_ptr<Label> captionLabel(const std::string& text, const Rect& frame) {
    auto label = View::create<Label>(frame);
    // The label starts at the page's edge, so the leading spaces serve as its left margin.
    label->setText("   " + text);
    label->setFont(ztmMediumFontOfSize(12).value_or(Font::systemFont(12)));
    label->setTextColor(Color::withWhite(0.55));
    return label;
}

std::shared_ptr<KLVInfoBannerCell> sampleBanner(const BannerSample& sample, double width) {
    auto vm = std::make_shared<KLVInfoBannerViewModel>();
    vm->title = std::string("No spots nearby");
    vm->details = std::string("Allow access to your location to see the spots around you.");
    vm->actionTitle = std::string("ALLOW");
    if (sample.withImage) vm->image = imageNamed("offer_location_link_icon", KLVAppTheme::colorTheme()->mainTintColor);
    vm->style = sample.make();
    auto banner = View::create<KLVInfoBannerCell>();
    banner->setViewModel(vm);
    // Measured after the view model is set, since its text, image and style decide the height; the
    // height limit is left open so that it can't cut the answer short. The frame starts at (0, 0),
    // and the page moves the banner afterwards.
    const double height = banner->sizeThatFits(Size(width, std::numeric_limits<double>::max())).height;
    banner->setFrame(Rect(0, 0, width, height));
    // Comes after setViewModel so that the sample's backdrop has the last word on the background.
    if (sample.backdrop) banner->setBackgroundColor(*sample.backdrop);
    return banner;
}

// The stories strip's text and the photo gallery's cards: pictures by URL when a base is known.
// Story cards take the washed-out pictures, which carry the preset's dark text.
std::shared_ptr<KLVImageRef_Deprecated> cardPicture(const std::optional<std::string>& base, int index, bool pale) {
    if (base) {
        // The base must come without a trailing slash, which the carousels page sees to. Index 3,
        // pale, gives the base followed by "/images/cards/3-pale.png".
        return KLVImageRef_Deprecated::initWithURL(*base + "/images/cards/" + std::to_string(index) +
                                                   (pale ? "-pale.png" : ".png"));
    }
    // The index shifts the colour so that cards can be told apart: 0 gives (0.3, 0.55, 0.75) and
    // 11, the highest in use, gives (0.85, 0.55, 0.31), still within 0 to 1.
    const Color fill(0.3 + 0.05 * index, 0.55, 0.75 - 0.04 * index);
    return KLVImageRef_Deprecated::initWithImage(Image::withColor(pale ? fill.withAlpha(0.35) : fill, Size(8, 8)));
}

std::shared_ptr<KLVCarouselCellViewModel> storiesStrip(const std::optional<std::string>& base) {
    static const std::pair<const char*, const char*> kStories[] = {
        {"Wind alerts", "Know when it blows"},
        {"Swell season", "Atlantic wakes up"},
        {"Kite camps", "Five flat lagoons"},
        {"Night breeze", "Land wind, explained"},
    };
    auto vm = std::make_shared<KLVCarouselCellViewModel>();
    vm->style = KLVCarouselCellStyle::mainStoriesStyle();
    int index = 0;
    for (const auto& [title, details] : kStories) {
        auto item = std::make_shared<KLVCarouselItemViewModel>();
        item->setIdentifier("story-" + std::to_string(index));
        item->titleText = title;
        item->detailText = details;
        item->backgroundImageRef = cardPicture(base, index, true);
        item->style = KLVCarouselItemCellStyle::mainStoriesStyle();
        vm->itemViewModels.push_back(item);
        ++index;
    }
    return vm;
}

std::shared_ptr<KLVCarouselCellViewModel> photoStrip(const std::optional<std::string>& base) {
    auto vm = std::make_shared<KLVCarouselCellViewModel>();
    vm->style = KLVCarouselCellStyle::spotPhotoGalleryStyle();
    // The stories use pictures 0 to 3, so starting at 4 keeps the two strips from sharing one.
    for (int index = 4; index < 12; ++index) {
        auto item = std::make_shared<KLVCarouselItemViewModel>();
        item->setIdentifier("photo-" + std::to_string(index));
        item->backgroundImageRef = cardPicture(base, index, false);
        item->style = KLVCarouselItemCellStyle::spotPhotoGalleryStyle();
        vm->itemViewModels.push_back(item);
    }
    return vm;
}

}  // namespace

// Builds each banner just to measure it and then drops it. It must add up the same parts as
// infoBannersCataloguePage, or the page's frame and the scroll range would no longer match the
// content.
double infoBannersCataloguePageHeight(double width) {
    double height = 0;
    for (const auto& sample : bannerSamples()) {
        height += kCaptionHeight + sampleBanner(sample, width)->frame().size.height;
    }
    return height;
}

std::shared_ptr<View> infoBannersCataloguePage(Size size) {
    auto page = View::create<View>(Rect(0, 0, size.width, size.height));
    if (const auto& bg = KLVAppTheme::colorTheme()->mainBgColor) page->setBackgroundColor(*bg);
    double y = 0;
    for (const auto& sample : bannerSamples()) {
        page->addSubview(captionLabel(sample.name, Rect(0, y, size.width, kCaptionHeight)));
        y += kCaptionHeight;
        auto banner = sampleBanner(sample, size.width);
        // Keeps the height already measured in sampleBanner and changes the position.
        banner->setFrame(Rect(0, y, size.width, banner->frame().size.height));
        page->addSubview(banner);
        y += banner->frame().size.height;
    }
    return page;
}

std::shared_ptr<View> widgetRowsCataloguePage(Size size) {
    auto scroll = View::create<ScrollView>(Rect(0, 0, size.width, size.height));
    auto carousels = carouselsCataloguePage(Size(size.width, kCarouselsPageHeight), developmentBackendURL());
    scroll->addSubview(carousels);
    // The height is needed before the banner page exists, as it sets that page's size, its frame
    // and the scroll content; the banners are therefore built twice.
    const double bannersHeight = infoBannersCataloguePageHeight(size.width);
    auto banners = infoBannersCataloguePage(Size(size.width, bannersHeight));
    banners->setFrame(Rect(0, kCarouselsPageHeight, size.width, bannersHeight));
    scroll->addSubview(banners);
    scroll->setContentSize(Size(size.width, kCarouselsPageHeight + bannersHeight));
    return scroll;
}

std::shared_ptr<View> carouselsCataloguePage(Size size, std::optional<std::string> imageBaseURL) {
    while (imageBaseURL && !imageBaseURL->empty() && imageBaseURL->back() == '/') imageBaseURL->pop_back();

    auto page = View::create<View>(Rect(0, 0, size.width, size.height));
    if (const auto& bg = KLVAppTheme::colorTheme()->mainBgColor) page->setBackgroundColor(*bg);
    double y = 0;
    const std::pair<const char*, std::shared_ptr<KLVCarouselCellViewModel>> strips[] = {
        {"mainStoriesStyle (home screen stories)", storiesStrip(imageBaseURL)},
        {"spotPhotoGalleryStyle (spot screen photos)", photoStrip(imageBaseURL)},
    };
    for (const auto& [caption, vm] : strips) {
        page->addSubview(captionLabel(caption, Rect(0, y, size.width, kCaptionHeight)));
        y += kCaptionHeight;
        auto row = View::create<KLVCarouselCell>();
        row->setViewModel(vm);
        // The 0 offered as height isn't meant as a limit: the row's own answer is what counts, so
        // the view model with its style has to be set first.
        const double height = row->sizeThatFits(Size(size.width, 0)).height;
        row->setFrame(Rect(0, y, size.width, height));
        page->addSubview(row);
        y += height;
    }
    return page;
}

}  // namespace kelvra::catalogue

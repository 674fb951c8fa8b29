#pragma once
// Rows the home screen builds itself besides the widgets' rows: the search field and the "what is"
// banner. The search row's cell comes with the search feature (until then the list shows it with
// the kit's fallback); the banner's cell is KlvWhatIsBannerCell (widgets/what_is).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "platform/geometry/color.h"
#include "platform/geometry/geometry.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"

namespace kelvra {

class View;
class KLVTip;
class KLVSearchCellStyle;

class KLVSearchViewModel : public KLVBaseViewModel {
public:
    // The pressed cell.
    std::function<void(View* cell)> onDidPress;
    // The first-use tip over the search bar; none: no tip.
    std::shared_ptr<KLVTip> tip;
    // None: the cell's own (the default style).
    std::shared_ptr<KLVSearchCellStyle> style;
};

// The kind of a "what is" banner; it picks the colour of the title's marked words.
enum class KlvWhatIsBannerType : int {
    Default = 1,  // #FEB940
};
Color KlvWhatIsBannerHighlightColor(KlvWhatIsBannerType type);

// How a "what is" banner looks. A new record is empty: no fixed height, insets, corner radius or
// title attributes, and no shadow.
class KlvWhatIsBannerStyle {
public:
    using Ref = std::shared_ptr<KlvWhatIsBannerStyle>;

    std::optional<double> fixedCellHeight;
    std::optional<EdgeInsets> bgInsets;
    bool dropBgShadow = false;
    std::optional<EdgeInsets> contentInsets;
    std::optional<double> cornerRadius;
    std::optional<TextAttributes> titleAttributes;

    // The home screen's banner, read from the application theme on every call: 110 points high,
    // the theme's content paddings and corner radius, a white bold 26-point title.
    static Ref onMainDefaultStyle();
};

// A wide picture with a title whose words between asterisks stand out.
class KlvWhatIsBannerViewModel : public KLVBaseViewModel {
public:
    KlvWhatIsBannerViewModel(std::string titleString_, std::optional<Image> backgroundImage_,
                             KlvWhatIsBannerType bannerType_)
        : titleString(std::move(titleString_)), backgroundImage(std::move(backgroundImage_)), bannerType(bannerType_) {}

    std::string titleString;
    std::optional<Image> backgroundImage;
    KlvWhatIsBannerType bannerType;
    KlvWhatIsBannerStyle::Ref style;
};

}  // namespace kelvra

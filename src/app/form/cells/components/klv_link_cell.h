#pragma once
// The link row: a small template icon and a wrapping title. A tap calls the view model's
// `didPressCallback`; the row itself opens nothing (the screen decides what to do with `url`).
//
// Two link view models are always equal for the list's diff, so a row whose identifier stays is
// never reloaded by a list update. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/small_cell_styles.h"
#include "platform/graphics/image.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVLinkCell;

struct KLVLinkViewModel : KLVBaseViewModel {
    using DidPressCallback = std::function<void(const std::shared_ptr<KLVLinkViewModel>& viewModel, KLVLinkCell& cell)>;

    std::optional<Image> iconImage;
    std::optional<std::string> title;
    // None when the text was not a valid address.
    std::optional<std::string> url;
    std::shared_ptr<KLVLinkCellStyle> style;
    DidPressCallback didPressCallback;

    bool isEqualToDiffableObject(const ListDiffable& other) const override;

    // "tel://" and the number without its spaces; the title keeps them.
    static std::shared_ptr<KLVLinkViewModel> phoneLink(const std::string& phone, const std::string& identifier);
    // "http://" put in front unless the text holds "http://" or "https://", then trimmed; the
    // title is the address without its scheme and "://". No address and no title when invalid.
    static std::shared_ptr<KLVLinkViewModel> webLink(const std::string& address, const std::string& identifier);
    // "mailto:" and the address.
    static std::shared_ptr<KLVLinkViewModel> emailLink(const std::string& email, const std::string& identifier);
    // "navigation://<latitude>,<longitude>", six decimals each.
    static std::shared_ptr<KLVLinkViewModel> navigateLink(double latitude, double longitude, const std::string& title,
                                                          const std::string& identifier);
};

// Whether `text` is a well-formed absolute address: a scheme, then only characters an address
// may hold (percent signs followed by two hexadecimal digits).
bool KLVIsValidAbsoluteURL(std::string_view text);

class KLVLinkCell : public KLVFormCell<KLVLinkViewModel, KLVLinkCellStyle> {
public:
    KLVLinkCell();

    const std::shared_ptr<ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }

    // top + max(iconSide, title height) + bottom.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    // Calls the view model's callback when the gesture ended; other states do nothing.
    void p_didTap(GestureRecognizer& recognizer);
    std::string debugName() const override { return "KLVLinkCell"; }

protected:
    void reload() override;

private:
    Size titleSize(double width) const;

    std::shared_ptr<ImageView> iconImageView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<TapGestureRecognizer> tapRecognizer_;
};

// Gives link rows KLVLinkCellStyle::defaultStyle when their view model has none; the configure
// callback is not run.
class KLVLinkSectionController : public KLVBaseSectionController {
public:
    KLVLinkSectionController(KLVPrototypeCachePtr prototypeCache, CellClass cellClass = {});

    const std::string& prototypeKey() const { return prototypeKey_; }

    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;

private:
    std::string prototypeKey_;
};

}  // namespace kelvra

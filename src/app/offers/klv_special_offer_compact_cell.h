#pragma once
// One row of the offers list: the offer's picture on the left and, one under the other beside it,
// the business name, two lines of the offer's text, its tags and the street address, with a hair
// line at the bottom. The default registry pairs KLVSpecialOfferCompactViewModel with this cell
// (`registerDefaultRow` at start-up). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/offers/klv_special_offer_tags_view.h"
#include "app/styles/style_values.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVSpecialOfferCompactCellStyle {
public:
    using Ref = std::shared_ptr<KLVSpecialOfferCompactCellStyle>;

    EdgeInsets contentInsets;
    Size imageSize;
    // Between the picture and the texts.
    double horizontalGap = 0;
    // Between the texts.
    double verticalGap = 0;
    unsigned titleNumberOfLines = 0;
    unsigned descriptionNumberOfLines = 0;
    unsigned addressNumberOfLines = 0;
    // True: without an image URL the picture's place is given to the texts.
    bool canHideImage = false;
    TextAttributesRef titleAttributes;
    TextAttributesRef descriptionAttributes;
    TextAttributesRef addressAttributes;
    KLVSpecialOfferTagsViewStyle::Ref tagsViewStyle;
    ColorRef bottomLineColor;
    double bottomLineHeight = 0;
    ColorRef imageBgColor;

    // A new record on every call.
    static Ref defaultStyle();
};

// Equal for the list's diff to any compact view model with the same identifier (the offer's), so
// a row already shown is not redrawn.
struct KLVSpecialOfferCompactViewModel : KLVBaseViewModel {
    std::string title;
    std::string offerDescription;
    std::optional<std::string> address;
    std::vector<std::string> tags;
    std::optional<std::string> imageURL;
    // The first tag is the verified tag.
    bool isVerifiedTag = false;
    KLVSpecialOfferCompactCellStyle::Ref style;

    bool isEqualToDiffableObject(const ListDiffable& other) const override;
};

class KLVSpecialOfferCompactCell : public KLVFormCell<KLVSpecialOfferCompactViewModel, KLVSpecialOfferCompactCellStyle> {
public:
    KLVSpecialOfferCompactCell();

    static void registerRow(KLVFormSectionControllerBuilder& builder);
    // Adds the row to every default registry made afterwards (start-up).
    static void registerDefaultRow();

    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& descLabel() const { return descLabel_; }
    const std::shared_ptr<Label>& addressLabel() const { return addressLabel_; }
    const std::shared_ptr<KLVSpecialOfferTagsView>& tagsView() const { return tagsView_; }
    const std::shared_ptr<View>& bottomLine() const { return bottomLine_; }

    // The given width; the height of the texts (three gaps included) or the picture, whichever is
    // larger, plus the top and bottom insets.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    // Cancels the picture's pending download.
    void prepareForReuse() override;
    std::string debugName() const override { return "KLVSpecialOfferCompactCell"; }

protected:
    void reload() override;

private:
    // The picture's width: 0 when the style lets it hide and there is no image URL.
    double imageWidth(const KLVSpecialOfferCompactCellStyle& s) const;
    bool hasImageURL() const;

    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> descLabel_;
    std::shared_ptr<KLVSpecialOfferTagsView> tagsView_;
    std::shared_ptr<Label> addressLabel_;
    std::shared_ptr<View> bottomLine_;
};

}  // namespace kelvra

#pragma once
// The content of an informational popup: an optional picture with rounded corners on top and a
// text below it whose parts between single or double asterisks come out bold (the markers go).
// Made to sit in the popup screen's scroll view, which asks it for its height. Text and picture
// are given once at creation. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/cells/images/klv_images_cell.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class KlvPopUpCustomView : public View {
public:
    // Sides, gap between picture and text, and space below the text.
    static constexpr double kInset = 20;

    KlvPopUpCustomView(std::optional<Image> image, std::string text);

    // The text with the popup's regular (16 pt, line spacing 1.2) and bold (19 pt semibold, line
    // spacing 4) attributes and its markup resolved.
    static AttributedString attributedStringFromString(const std::string& text);

    // The picture's height at `width`, following its aspect ratio and rounded up; practically
    // zero (the smallest single-precision step) when there is no picture in hand.
    double imageHeightForWidth(double width) const;
    // The given width; the picture and the text at width - 40, with 20 points between and 20 below.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvPopUpCustomView"; }

    const std::string& text() const { return text_; }
    const std::optional<Image>& image() const { return image_; }
    Label& textLabel() { return *textLabel_; }
    KLVImagesCell& imagesCell() { return *imagesCell_; }

private:
    std::string text_;
    std::optional<Image> image_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<KLVImagesCell> imagesCell_;
};

}  // namespace kelvra

/*
 * Shows an optional picture above a marked-up text in a popup. The constructor fills an images
 * cell and a label once; measuring and layout then both derive the picture height from the inner
 * width through imageHeightForWidth, so the requested size and the placed frames agree. The
 * picture's height follows the width, which is why the cell's style is rebuilt on each layout
 * pass.
 */
#include "app/form/popups/klv_popup_custom_view.h"

#include <cmath>
#include <limits>

#include "app/form/markdown_formatter.h"
#include "app/styles/app_theme.h"
#include "app/styles/images_cell_styles.h"
#include "app/styles/fonts.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"

namespace kelvra {
namespace {

TextAttributes attributes(std::optional<Font> font, double lineSpacing) {
    TextAttributes a;
    a.font = std::move(font);
    a.foregroundColor = Color::blackColor();
    ParagraphStyle paragraph;
    paragraph.lineSpacing = lineSpacing;
    a.paragraphStyle = paragraph;
    return a;
}

}  // namespace

KlvPopUpCustomView::KlvPopUpCustomView(std::optional<Image> image, std::string text)
    : text_(std::move(text)), image_(std::move(image)) {
    const AttributedString attributed = attributedStringFromString(text_);

    auto vm = std::make_shared<KLVImagesViewModel>();
    // Without an image the view model stays empty, and imageHeightForWidth handles that case.
    if (image_) vm->images.push_back(KLVImageRef_Deprecated::initWithImage(*image_));
    imagesCell_ = View::create<KLVImagesCell>();
    imagesCell_->setViewModel(vm);
    imagesCell_->layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    imagesCell_->setClipsToBounds(true);
    addSubview(imagesCell_);

    textLabel_ = View::create<Label>();
    textLabel_->setAttributedText(attributed);
    textLabel_->setNumberOfLines(0);
    addSubview(textLabel_);
}

// Plain text is 16 points with line spacing 1.2, marked text 19 points semibold with spacing 4.
// The marked attributes replace the plain ones outright, so both sets carry their own colour and
// paragraph style.
AttributedString KlvPopUpCustomView::attributedStringFromString(const std::string& text) {
    const KLVMarkdownTextStyle style(attributes(ztmFontOfSize(16), 1.2), attributes(ztmSemiboldFontOfSize(19), 4));
    return KLVMarkdownFormatter().attributedStringForString(text, style);
}

// Scales the first picture's height to the width, rounded up: 600 x 400 at width 300 gives 200.
// With no picture the NaN becomes a tiny positive height, so sums and frames built on it stay
// finite.
double KlvPopUpCustomView::imageHeightForWidth(double width) const {
    std::optional<Image> first;
    if (auto vm = imagesCell_->viewModel(); vm && !vm->images.empty() && vm->images.front()) {
        first = vm->images.front()->image();
    }
    // No picture scales like a zero size: 0 x (width / 0) is not a number.
    const Size size = first ? first->size() : Size(0, 0);
    const float height = std::ceil(static_cast<float>(size.height * (width / size.width)));
    if (std::isnan(height)) return std::numeric_limits<float>::epsilon();
    return height;
}

// The width is taken as given and only the height is computed. With the picture at the top, the
// two vertical insets are the gap between picture and text and the margin below the text.
Size KlvPopUpCustomView::sizeThatFits(Size size) const {
    const double inner = size.width - 2 * kInset;
    const Size text = textLabel_->sizeThatFits(Size(inner, std::numeric_limits<double>::infinity()));
    return Size(size.width, text.height + imageHeightForWidth(inner) + 2 * kInset);
}

void KlvPopUpCustomView::layoutSubviews() {
    View::layoutSubviews();
    const double inner = bounds().size.width - 2 * kInset;
    const double imageHeight = imageHeightForWidth(inner);

    auto style = KLVImagesCellStyle::spotInfoStyle();
    style->itemHeight = imageHeight;
    style->imageContentMode = 1;  // aspect fit
    style->animationEnabled = false;
    style->needAutoScrolling = true;
    style->itemCornerRadius = KLVAppTheme::defaultTheme()->contentCornerRadius();
    imagesCell_->setStyle(style);

    imagesCell_->setFrame(Rect(kInset, imagesCell_->frame().origin.y, inner, imageHeight));
    // The picture's frame must be set first, because the label's top is read from its maxY. The
    // label gets its inner width here, before sizeToFit adjusts it to the text.
    textLabel_->setFrame(Rect(kInset, imagesCell_->frame().maxY() + kInset, inner, textLabel_->frame().size.height));
    textLabel_->sizeToFit();
}

}  // namespace kelvra

/*
 * Shows an arrow picture with a formatted caption on top and computes the size and the turn that
 * place it on a rose. The constructor makes the subviews, and setUp fetches the picture once, from
 * a derived constructor or at the first sizing or layout. Changes to the caption request a layout,
 * which measures the text again.
 */
#include "app/charts/wind_rose_arrow.h"

#include "app/styles/fonts.h"

namespace kelvra {

namespace {

// A font that cannot be loaded leaves the default of the text attributes in place.
KLVMarkdownTextStyle captionStyle() {
    TextAttributes regular;
    if (auto font = ztmFontOfSize(10)) regular.font = *font;
    regular.foregroundColor = Color::blackColor().withAlpha(0.8);
    TextAttributes bold;
    if (auto font = ztmMediumFontOfSize(12)) bold.font = *font;
    bold.foregroundColor = Color::blackColor();
    return KLVMarkdownTextStyle(regular, bold);
}

}  // namespace

YQWindRoseArrow::YQWindRoseArrow() : mdStyle_(captionStyle()) {
    arrowImageView_ = View::create<ImageView>();
    arrowImageView_->setContentMode(ContentMode::ScaleAspectFit);
    arrowImageView_->setAlpha(0.9);
    valueLabel_ = View::create<Label>();
    valueLabel_->setTextColor(Color::blackColor());
    addSubview(arrowImageView_);
    addSubview(valueLabel_);
}

// The picture comes from the kind, which is known only once the derived part exists.
void YQWindRoseArrow::setUp() {
    // The picture is asked for once, even if there is none. A class derived from the wind or wave
    // arrow would still get its parent's picture, because the parent's constructor has already run
    // this.
    if (setUp_) return;
    setUp_ = true;
    arrowImageView_->setImage(arrowImage());
}

std::optional<Image> YQWindRoseArrow::arrowImage() const { return Image::named("map_windArrow"); }
std::optional<Image> YQWindRoseWindArrow::arrowImage() const { return Image::named("map_windArrow"); }
std::optional<Image> YQWindRoseWaveArrow::arrowImage() const { return Image::named("map_waveArrow"); }

void YQWindRoseArrow::setValue(const std::optional<std::string>& value) {
    valueLabel_->setAttributedText(mdFormatter_.attributedStringForString(value, mdStyle_));
    setNeedsLayout();
}

void YQWindRoseArrow::setDrawFromStern(bool drawFromStern) {
    drawFromStern_ = drawFromStern;
    // The transform is set outright, not added to the present one, so repeated calls do not add
    // up.
    valueLabel_->setTransform(drawFromStern ? AffineTransform::identity() : AffineTransform::rotation(std::numbers::pi));
    setNeedsLayout();
}

Size YQWindRoseArrow::sizeThatFits(Size size) const {
    if (!setUp_) const_cast<YQWindRoseArrow*>(this)->setUp();
    const auto& image = arrowImageView_->image();
    if (!image || (image->pixelWidth() <= 0 && image->pixelHeight() <= 0) || image->pixelWidth() <= 0) return size;
    // A proposed width of 110 with a picture of 220 by 40 pixels gives 115 by 20; the proposed
    // height plays no part.
    return Size(size.width + centerOffset,
                size.width * static_cast<double>(image->pixelHeight()) / static_cast<double>(image->pixelWidth()));
}

void YQWindRoseArrow::layoutSubviews() {
    View::layoutSubviews();
    setUp();
    const Rect b = bounds();
    arrowImageView_->setFrame(b);
    const Size text = valueLabel_->sizeThatFits(Size(kUnlimitedTextExtent, kUnlimitedTextExtent));
    // The label is placed by its centre so that its half turn keeps it in place.
    valueLabel_->setBounds(Rect(0, 0, text.width, text.height));
    // At a width of 110 the caption starts at 16, so a text 30 wide has its centre at 31.
    valueLabel_->setCenter(Point(b.size.width / 110 * 16 + text.width / 2, b.size.height / 2));
}

// Measured from the view's centre, the right edge lies at half the width: it is moved to the
// origin, turned there and moved back. The result depends on the present width and has to be
// fetched again after a resize.
AffineTransform YQWindRoseArrow::rotationAboutPivot(double radians) const {
    const double half = bounds().size.width / 2;
    return AffineTransform::translation(-half, 0)
        .concatenating(AffineTransform::rotation(radians))
        .concatenating(AffineTransform::translation(half, 0));
}

}  // namespace kelvra

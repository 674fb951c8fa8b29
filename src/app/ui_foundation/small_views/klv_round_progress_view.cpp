/*
 * Draws the dimming and the arc itself and leaves the icon and the byte text to two subviews. Each
 * new progress value is clamped, turned into text and followed by a request for both layout and
 * drawing. Layout measures the label first, because its height shifts the centre that the icon and
 * the arc share, and stores that centre for drawing. The text uses the file size and upload flag
 * of that moment, so set them before the progress they belong to.
 */
#include "app/ui_foundation/small_views/klv_round_progress_view.h"

#include <cmath>
#include <numbers>

#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/numeric.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"

namespace kelvra {

KLVRoundProgressView::KLVRoundProgressView() : KLVRoundProgressView(Rect(0, 0, 50, 50)) {}

KLVRoundProgressView::KLVRoundProgressView(const Rect& frame) : View(frame) {
    // Set before configureView(), which copies the tint into the label's text colour.
    setTintColor(Color::whiteColor());
    configureView();
}

void KLVRoundProgressView::configureView() {
    center_ = bounds().center();
    setBackgroundColor(std::nullopt);
    setOpaque(false);
    layer().setCornerRadius(4);
    setClipsToBounds(true);
    progressRadius_ = 14;
    progressWidth_ = 3;
    if (!imageView_) {
        imageView_ = std::make_shared<ImageView>(image_);
        imageView_->setHidden(true);
        addSubview(imageView_);
    }
    // setImage() uses imageView_ without a check, so the image view has to exist by now.
    setImage(Image::namedOrPlaceholder("download"));
    imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    if (!progressSizeLbl_) {
        progressSizeLbl_ = View::create<Label>();
        progressSizeLbl_->setTextColor(tintColor());
        progressSizeLbl_->setFont(Font::systemFont(10));
        progressSizeLbl_->setLineBreakMode(LineBreakMode::TruncatingTail);
        progressSizeLbl_->setHidden(true);
        addSubview(progressSizeLbl_);
    }
}

void KLVRoundProgressView::setImage(std::optional<Image> image) {
    image_ = std::move(image);
    imageView_->setImage(image_);
    imageView_->setHidden(!image_);
    imageView_->sizeToFit();
    setNeedsLayout();
}

void KLVRoundProgressView::setProgressRadius(double radius) {
    progressRadius_ = radius;
    setNeedsDisplay();
}

void KLVRoundProgressView::setProgressWidth(double width) {
    progressWidth_ = width;
    setNeedsDisplay();
}

void KLVRoundProgressView::setFileSize(std::optional<double> bytes) {
    fileSize_ = bytes;
    if (fileSize_) progressSizeLbl_->setHidden(false);
}

void KLVRoundProgressView::setUploading(bool uploading) {
    uploading_ = uploading;
    imageView_->setTransform(uploading ? AffineTransform::rotation(std::numbers::pi) : AffineTransform());
}

void KLVRoundProgressView::setProgress(std::optional<double> progress) {
    if (progress) {
        if (*progress > 1) progress = 1.0;
        if (*progress < 0) progress = 0.0;
    }
    progress_ = progress;

    // Stays empty, and so clears the label, while the file size or the progress is missing.
    std::string text;
    if (fileSize_ && progress_) {
        const auto total = saturatingCast<std::int64_t>(*fileSize_);
        if (total != 0) {
            // A progress of 0.5 on 3,000,000 bytes gives 1,500,000 done, so the label reads "1.5
            // MB / 3 MB" in a locale with a decimal point.
            const auto done = saturatingCast<std::int64_t>(std::trunc(*progress_ * *fileSize_));
            text = stringWithFormat("%@ / %@", {formatter_.stringFromByteCount(done), formatter_.stringFromByteCount(total)});
        } else {
            text = localizedString(uploading_ ? "chat_image_uploading" : "chat_image_loading");
        }
    }
    progressSizeLbl_->setText(text);
    setNeedsLayout();
    setNeedsDisplay();
}

void KLVRoundProgressView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    // The distance from the arc's centre down to the label's top: 14 + 3 + 4 = 21 with the default
    // radius and width. In a view 200 high the label is offered 100 - 21 = 79 of height.
    const double ring = progressRadius_ + progressWidth_ + 4;
    const Size label = progressSizeLbl_->sizeThatFits(Size(width - 16, height / 2 - ring));
    // Half the label's height moves the centre up to make room below. With a height of 200 and a
    // label of 12 the centre is at 94 and the label starts at 94 + 21 = 115; the icon is centred
    // on 94 as well.
    center_ = Point(width / 2, (height - label.height) / 2);
    const Size icon = imageView_->bounds().size;
    imageView_->setFrame(Rect((width - icon.width) / 2, (height - icon.height - label.height) / 2, icon.width, icon.height));
    progressSizeLbl_->setFrame(Rect((width - label.width) / 2, center_.y + ring, label.width, label.height));
    // The arc is drawn around center_, so a new centre needs a new drawing.
    setNeedsDisplay();
}

void KLVRoundProgressView::drawRect(const Rect& rect) {
    GraphicsContext& context = *currentGraphicsContext();
    context.setFillColor(Color(0, 0, 0, 0.7));
    context.fillRect(rect);
    // Twelve o'clock, as y grows downwards. A progress of 0.25 sweeps a quarter circle from there;
    // none or 0 leaves just the dimmed rectangle.
    const double start = 3 * std::numbers::pi / 2;
    const double sweep = progress_.value_or(0) * 2 * std::numbers::pi;
    if (sweep <= 0) return;
    context.setStrokeColor(tintColor());
    context.setLineWidth(progressWidth_);
    context.strokePath(Path::arc(center_, progressRadius_, start, start + sweep, true));
}

}  // namespace kelvra

#pragma once
// A view that shows an image, placed by its content mode (scale to fill by default), clipped to
// its bounds. Its fitting size is the image's size. With the template rendering mode the image's
// shape is drawn in the view's tint colour (what the phone does for a template image).

#include <optional>

#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace kelvra {

// How an image view draws its image: as it is, or as a template (its alpha filled with the tint).
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

class ImageView : public View {
public:
    ImageView();
    explicit ImageView(std::optional<Image> image);

    const std::optional<Image>& image() const { return image_; }
    void setImage(std::optional<Image> image);
    const std::optional<Image>& highlightedImage() const { return highlightedImage_; }
    void setHighlightedImage(std::optional<Image> image);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);

    ImageRenderingMode renderingMode() const { return renderingMode_; }
    void setRenderingMode(ImageRenderingMode mode);
    void tintColorDidChange() override;

    Size sizeThatFits(Size size) const override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "ImageView"; }

    // Where an image of `imageSize` goes in `bounds` under `mode`.
    static Rect imageRect(Size imageSize, const Rect& bounds, ContentMode mode);

private:
    std::optional<Image> image_;
    std::optional<Image> highlightedImage_;
    bool highlighted_ = false;
    ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
};

}  // namespace kelvra

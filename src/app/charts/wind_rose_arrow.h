#pragma once
// The arrows of a wind rose's selected moment: an arrow picture filling the view with a short
// caption (light markup, bold between double asterisks) on it. The view turns about the middle of
// its right edge, which the rose puts on its centre.

#include <memory>
#include <optional>
#include <string>

#include "app/form/markdown_formatter.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class YQWindRoseArrow : public View {
public:
    YQWindRoseArrow();

    // The kind's picture by name ("map_windArrow").
    virtual std::optional<Image> arrowImage() const;

    const std::shared_ptr<ImageView>& arrowImageView() const { return arrowImageView_; }
    const std::shared_ptr<Label>& valueLabel() const { return valueLabel_; }

    // Setting formats the markup with mdStyle; reading gives the label's plain text.
    std::string value() const { return valueLabel_->text(); }
    void setValue(const std::optional<std::string>& value);
    // NO turns the caption by half a turn (it reads upright once the arrow points left of the
    // rose), YES leaves it.
    bool drawFromStern() const { return drawFromStern_; }
    void setDrawFromStern(bool drawFromStern);
    double centerOffset = 5.0;
    const KLVMarkdownTextStyle& mdStyle() const { return mdStyle_; }

    // The proposed width plus centerOffset by the picture's proportion of the proposed width; the
    // proposal itself without a picture.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    // The transform that turns the view by `radians` about the middle of its right edge.
    AffineTransform rotationAboutPivot(double radians) const;

protected:
    void setUp();

private:
    std::shared_ptr<ImageView> arrowImageView_;
    std::shared_ptr<Label> valueLabel_;
    bool drawFromStern_ = false;
    KLVMarkdownFormatter mdFormatter_;
    KLVMarkdownTextStyle mdStyle_;
    bool setUp_ = false;
};

class YQWindRoseWindArrow : public YQWindRoseArrow {
public:
    YQWindRoseWindArrow() { setUp(); }
    std::optional<Image> arrowImage() const override;
};

class YQWindRoseWaveArrow : public YQWindRoseArrow {
public:
    YQWindRoseWaveArrow() { setUp(); }
    std::optional<Image> arrowImage() const override;
};

}  // namespace kelvra

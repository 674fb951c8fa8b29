#pragma once
// Small views of navigation bars: the title view of the base screens (an optional image and a
// label centred as one group, or at the left when the title is left-aligned, with an optional red dot on the image), the two-line title and the
// red news marker.

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

#include <memory>
#include <string>

namespace kelvra {

// The circular red marker (10 x 10, colour 0xFF3214).
class KLVRedDotView : public View {
public:
    KLVRedDotView();
    void layoutSubviews() override;
    // One pulse: grows to 1.5 times its size in 0.2 s and shrinks back in 0.2 s, easing in and out
    // both ways. A new pulse replaces one in flight, starting from the size shown.
    void animatePulse();
    static constexpr double kPulseScale = 1.5;
    static constexpr double kPulseDuration = 0.2;
    std::string debugName() const override { return "KLVRedDotView"; }

private:
    unsigned pulseCount_ = 0;
};

class KLVNavBarTitleView : public View {
public:
    KLVNavBarTitleView();

    Label& label() { return *label_; }
    ImageView& imageView() { return *imageView_; }
    KLVRedDotView& redDotView() { return *redDotView_; }

    double imageToLabelGap() const { return imageToLabelGap_; }
    void setImageToLabelGap(double gap) { imageToLabelGap_ = gap; setNeedsLayout(); }
    Size imageMaxSize() const { return imageMaxSize_; }
    void setImageMaxSize(Size size) { imageMaxSize_ = size; setNeedsLayout(); }
    bool showRedDotOnImage() const { return showRedDotOnImage_; }
    void setShowRedDotOnImage(bool show);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVNavBarTitleView"; }

    // A title whose text is left-aligned (the paragraph style of an attributed title, else the
    // label's alignment) takes the whole width it is offered and starts the image and the label at
    // its left edge, one line or several; any other title is centred as one group.
    bool isLeftAligned() const;

private:
    // In a bar whose items leave less room on one side of the centre than on the other (a station's
    // three buttons against one back arrow), a centred title narrows itself to the room it has on
    // both sides, so the bar keeps it centred and it wraps, rather than pressing against the items.
    void keepCentredBetweenTheBarItems();
    double effectiveGap() const;
    Size imageSizeFor(Size size) const;

    std::shared_ptr<Label> label_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<KLVRedDotView> redDotView_;
    double imageToLabelGap_ = 0;
    Size imageMaxSize_{0, 0};
    bool showRedDotOnImage_ = false;
};

}  // namespace kelvra

namespace kelvra {

// A two-line title: a main line (16 pt) and a small second line (10 pt), both white and centred.
// The first line is centred in the height with the spacing; the second hangs below it.
class YQTitleView : public View {
public:
    YQTitleView();
    Label& firstLineLabel() { return *firstLineLabel_; }
    Label& secondLineLabel() { return *secondLineLabel_; }
    std::string firstLineText() const { return firstLineLabel_->text(); }
    void setFirstLineText(const std::string& text);
    std::string secondLineText() const { return secondLineLabel_->text(); }
    void setSecondLineText(const std::string& text);
    EdgeInsets insets() const { return insets_; }
    void setInsets(const EdgeInsets& insets) { insets_ = insets; setNeedsLayout(); }
    double interlineSpacing() const { return interlineSpacing_; }
    void setInterlineSpacing(double spacing) { interlineSpacing_ = spacing; setNeedsLayout(); }

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "YQTitleView"; }

private:
    std::shared_ptr<Label> firstLineLabel_;
    std::shared_ptr<Label> secondLineLabel_;
    EdgeInsets insets_;
    double interlineSpacing_ = 0;
};

}  // namespace kelvra

#pragma once
// A row of segments (titles or images), one of which is selected (or none: kNoSegment). A tap on an
// enabled segment selects it and sends ValueChanged (a momentary control shows no lasting
// selection). Segments share the width equally unless given widths of their own, or, with
// apportionsSegmentWidthsByContent, in proportion to their content. The phone's look: a light grey
// plate with the selected segment on a white card, 32 points high.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/control.h"

namespace kelvra {

class SegmentedControl : public Control {
public:
    static constexpr int kNoSegment = -1;

    SegmentedControl() = default;
    explicit SegmentedControl(const std::vector<std::string>& titles);

    int numberOfSegments() const { return static_cast<int>(segments_.size()); }
    void insertSegmentWithTitle(const std::string& title, int index);
    void insertSegmentWithImage(const Image& image, int index);
    void removeSegment(int index);
    void removeAllSegments();
    void setTitle(std::optional<std::string> title, int segment);
    std::optional<std::string> titleForSegment(int segment) const;
    void setImage(std::optional<Image> image, int segment);
    std::optional<Image> imageForSegment(int segment) const;
    void setEnabledForSegment(bool enabled, int segment);
    bool isEnabledForSegment(int segment) const;
    // 0: automatic.
    void setWidth(double width, int segment);
    double widthForSegment(int segment) const;
    bool apportionsSegmentWidthsByContent() const { return apportions_; }
    void setApportionsSegmentWidthsByContent(bool apportions);

    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    bool isMomentary() const { return momentary_; }
    void setMomentary(bool momentary) { momentary_ = momentary; }

    void setSelectedSegmentTintColor(std::optional<Color> color);
    // Title attributes for a state (ControlState::Normal or Selected).
    void setTitleTextAttributes(const TextAttributes& attributes, unsigned state);
    TextAttributes titleTextAttributes(unsigned state) const;

    // A picture for a state (ControlState::Normal or Selected), drawn stretched: the normal one over
    // the whole control instead of the grey plate, the selected one behind the selected segment
    // instead of the white card (without one, a control with a normal picture marks the selection by
    // its title only). Nothing: the default look.
    void setBackgroundImage(std::optional<Image> image, unsigned state);
    std::optional<Image> backgroundImage(unsigned state) const;
    // The picture between two segments in the given states, centred on their border and as high as
    // the control. Without one the default hairline shows, unless a normal background picture is set.
    void setDividerImage(std::optional<Image> image, unsigned leftState, unsigned rightState);
    std::optional<Image> dividerImage(unsigned leftState, unsigned rightState) const;

    // Each segment's rectangle in bounds coordinates.
    std::vector<Rect> segmentRects() const;
    int segmentAtPoint(Point point) const;

    Size sizeThatFits(Size size) const override;
    void endTracking(const Touch* touch, const Event* event) override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "SegmentedControl"; }

private:
    struct Segment {
        std::optional<std::string> title;
        std::optional<Image> image;
        bool enabled = true;
        double width = 0;
    };
    Size contentSize(const Segment& segment) const;
    AttributedString titleText(const Segment& segment, bool selected) const;

    std::vector<Segment> segments_;
    int selected_ = kNoSegment;
    bool momentary_ = false;
    bool apportions_ = false;
    std::optional<Color> selectedTint_;
    std::map<unsigned, TextAttributes> titleAttributes_;
    std::map<unsigned, Image> backgroundImages_;
    std::map<std::pair<unsigned, unsigned>, Image> dividerImages_;
};

}  // namespace kelvra

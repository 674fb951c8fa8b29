#pragma once
// The application's general-purpose button: drawn as a pill when rounded, carrying one marker at
// its top-right corner (a "new" image, a pulsing red dot, a static red dot or a count badge) and
// taking touches in an area larger than its bounds (hit slop). Markers live in the button's
// superview, placed by a badge coordinator, so a clipping button does not cut them off.
// KLVHitSlopView is a plain view with the same enlarged touch area.

#include <memory>
#include <optional>
#include <string>

#include "app/ui_foundation/badge.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"

namespace kelvra {

// Hit slops are kept as the negated absolute values of what callers give: callers pass positive
// amounts to enlarge the touch area on each side.
EdgeInsets klvNormalizedHitSlop(const EdgeInsets& slop);
// Whether `point` lies in `bounds` inset by a (normalized, so negative) hit slop.
bool klvPointInsideHitSlop(const Rect& bounds, const EdgeInsets& slop, Point point);

class KLVHitSlopView : public View {
public:
    using View::View;
    EdgeInsets hitSlop() const { return hitSlop_; }
    void setHitSlop(const EdgeInsets& slop);
    bool pointInside(Point point, const Event* event) const override;
    std::string debugName() const override { return "KLVHitSlopView"; }

private:
    EdgeInsets hitSlop_;
};

class KLVNewButton : public Button, public KLVBadgeContentSizing {
public:
    // The pulsing red dot marker.
    class RedDotView : public View {
    public:
        using View::View;
        // One soft pulse: grows and fades a little, then returns.
        void animatePulse();
        std::string debugName() const override { return "KLVRedDotView"; }
    };

    static constexpr std::uint32_t kRedDotHex = 0xFF3214;

    explicit KLVNewButton(Type type = Type::Custom);
    explicit KLVNewButton(const Rect& frame);

    bool rounded() const { return rounded_; }
    void setRounded(bool rounded);
    bool isNew() const { return isNew_; }
    void setIsNew(bool isNew);
    bool isRedDot() const { return isRedDot_; }
    void setIsRedDot(bool isRedDot);
    bool isRedDotImageView() const { return isRedDotImageView_; }
    void setIsRedDotImageView(bool isRedDotImageView);
    const std::optional<std::string>& badge() const { return badge_; }
    void setBadge(std::optional<std::string> badge);
    // 1: the "new" marker; 3: the pulsing red dot; anything else switches both off.
    void setBadgeType(long type);
    bool useContentSizeForAlignmentProBadge() const { return useContentSizeForAlignment_; }
    void setUseContentSizeForAlignmentProBadge(bool use);
    Size customBadgeOffset() const { return customBadgeOffset_; }
    void setCustomBadgeOffset(Size offset);

    EdgeInsets hitSlop() const { return hitSlop_; }
    void setHitSlop(const EdgeInsets& slop);

    const std::shared_ptr<ImageView>& nwImageView() const { return nwImageView_; }
    const std::shared_ptr<RedDotView>& redDotView() const { return redDotView_; }
    const std::shared_ptr<ImageView>& redDotImageView() const { return redDotImageView_; }
    const std::shared_ptr<YQBadge>& badgeLabelView() const { return badgeLabelView_; }
    const std::shared_ptr<View>& currentBadgeView() const { return currentBadgeView_; }
    void setCurrentBadgeView(const std::shared_ptr<View>& view);
    const std::shared_ptr<KLVBadgeCoordinator>& badgeCoordinator() const { return badgeCoordinator_; }
    void layoutBadge();

    Rect contentBoundForBadge() const override;

    void layoutSubviews() override;
    void didMoveToSuperview() override;
    bool pointInside(Point point, const Event* event) const override;
    View* hitTest(Point point, const Event* event) override;
    std::string debugName() const override { return "KLVNewButton"; }

    // Sets the frame and places the marker again.
    void setButtonFrame(const Rect& frame);

private:
    void addMarkerToSuperview(const std::shared_ptr<View>& marker);

    bool rounded_ = false;
    bool isNew_ = false;
    bool isRedDot_ = false;
    bool isRedDotImageView_ = false;
    std::optional<std::string> badge_;
    bool useContentSizeForAlignment_ = true;
    EdgeInsets hitSlop_;
    Size customBadgeOffset_;
    std::shared_ptr<ImageView> nwImageView_;
    std::shared_ptr<RedDotView> redDotView_;
    std::shared_ptr<ImageView> redDotImageView_;
    std::shared_ptr<YQBadge> badgeLabelView_;
    std::shared_ptr<View> currentBadgeView_;
    std::shared_ptr<KLVBadgeCoordinator> badgeCoordinator_;
};

}  // namespace kelvra

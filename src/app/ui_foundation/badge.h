#pragma once
// Badges: the small rounded label on the top-right corner of a button or menu item, and the
// coordinator that keeps a badge on the corner of the view it marks, in that view's superview (so
// a rounded, clipping view does not cut it off).

#include <memory>
#include <string>

#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

// A view that names the part of itself whose corner a badge marks (own coordinates).
class KLVBadgeContentSizing {
public:
    virtual ~KLVBadgeContentSizing() = default;
    virtual Rect contentBoundForBadge() const = 0;
};

class YQBadge : public View {
public:
    YQBadge();

    Label& label() { return *label_; }
    const Label& label() const { return *label_; }
    double padding() const { return padding_; }
    void setPadding(double padding);
    void setTitle(std::string_view title);
    void setTitleColor(const Color& color);
    void setFont(const Font& font);

    // A pill (corner radius half the height), a circle when square.
    void layoutSubviews() override;
    // The label's size plus the padding on every side; at least as wide as high.
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "YQBadge"; }

private:
    std::shared_ptr<Label> label_;
    double padding_ = 4;
};

class KLVBadgeCoordinator {
public:
    std::shared_ptr<View> badgeView() const { return badgeView_.lock(); }
    // A different badge removes the current one from the screen, then lays the new one out.
    void setBadgeView(const std::shared_ptr<View>& view);
    std::shared_ptr<View> attachedView() const { return attachedView_.lock(); }
    void setAttachedView(const std::shared_ptr<View>& view);
    Point offset() const { return offset_; }
    void setOffset(Point offset);

    // Centres the badge on the top-right corner of the attached view's content (its
    // contentBoundForBadge, else its bounds), in the attached view's superview, moved by the
    // offset; removes it from the screen when the attached view is gone or hidden.
    void layout();

private:
    std::weak_ptr<View> badgeView_;
    std::weak_ptr<View> attachedView_;
    Point offset_;
};

}  // namespace kelvra

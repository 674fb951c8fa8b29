#pragma once
// What a business profile is: a header picture, a one-line title and a description, shown as the
// content of the "what is a business profile" popup. No actions of its own. Laid out as a flexible
// box; the header sits centred in the space above the title. Main thread only.

#include <memory>
#include <string>

#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

class KLVBusinessInfoView : public View {
public:
    static constexpr double kHeaderMaxHeight = 100;

    explicit KLVBusinessInfoView(const Rect& frame = Rect());

    const std::shared_ptr<ImageView>& headerImageView() const { return headerImageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& descriptionLabel() const { return descriptionLabel_; }

    // (the given width, the height of the box for that size).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVBusinessInfoView"; }

private:
    void p_setupViews();
    void p_setupLayout();

    std::shared_ptr<ImageView> headerImageView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> descriptionLabel_;
};

}  // namespace kelvra

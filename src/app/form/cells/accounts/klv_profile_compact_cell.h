#pragma once
// The compact profile row: a round avatar with the user's name and a details line beside it or,
// while the user can still log in, a log-in row with an arrow in place of the two lines. The
// avatar loads through a fallback chain (the URL, then the style's placeholder); a new view model
// or style cancels the chain of the previous content first. Selecting the row calls the view
// model's `onSelect` (the list does that). Laid out as a flexible box. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/styles/profile_compact_cell_style.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVImageRefI;

struct KLVProfileCompactViewModel : KLVBaseViewModel, KLVSelectableViewModelInterface {
    std::string fullname;
    std::optional<std::string> details;
    // Shows the log-in row instead of the two lines.
    bool canLogin = false;
    std::optional<std::string> imageURL;
    std::shared_ptr<KLVProfileCompactCellStyle> style;
};

class KLVProfileCompactCell : public KLVFormCell<KLVProfileCompactViewModel, KLVProfileCompactCellStyle> {
public:
    // The text of the log-in row.
    static constexpr const char* kLoginTextKey = "menu_profile_login_button";
    static constexpr double kAvatarSide = 60;

    KLVProfileCompactCell();
    ~KLVProfileCompactCell() override;

    const std::shared_ptr<ImageView>& avatarImageView() const { return avatarImageView_; }
    const std::shared_ptr<View>& labelsContainer() const { return labelsContainer_; }
    const std::shared_ptr<Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<View>& loginContainer() const { return loginContainer_; }
    const std::shared_ptr<Label>& loginLabel() const { return loginLabel_; }
    const std::shared_ptr<ImageView>& loginArrowView() const { return loginArrowView_; }
    const std::shared_ptr<View>& line() const { return line_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<KLVImageRefI>& avatarImageRef() const { return avatarImageRef_; }
    const Rect& cachedBgViewFrame() const { return cachedBgViewFrame_; }

    // (the given width, the height of the content's box for that size).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVProfileCompactCell"; }

protected:
    void reload() override;

private:
    void p_setupViews();
    void p_setupLayout();

    std::shared_ptr<View> shadowView_;
    std::shared_ptr<ImageView> avatarImageView_;
    std::shared_ptr<View> labelsContainer_;
    std::shared_ptr<Label> nameLabel_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<View> loginContainer_;
    std::shared_ptr<Label> loginLabel_;
    std::shared_ptr<ImageView> loginArrowView_;
    std::shared_ptr<View> line_;
    std::shared_ptr<KLVImageRefI> avatarImageRef_;
    Rect cachedBgViewFrame_;
};

}  // namespace kelvra

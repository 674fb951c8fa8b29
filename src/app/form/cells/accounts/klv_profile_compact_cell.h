#pragma once
// The compact profile row: the user's avatar (downloaded from `imageURL`, a placeholder until
// then), the name, an optional details line, and a log-in hint when the row offers log-in.
// Selecting the row calls the view model's `onSelect` (the list does that). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/styles/profile_compact_cell_style.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

struct KLVProfileCompactViewModel : KLVBaseViewModel, KLVSelectableViewModelInterface {
    std::string fullname;
    std::optional<std::string> details;
    bool canLogin = false;
    std::optional<std::string> imageURL;
    std::shared_ptr<KLVProfileCompactCellStyle> style;
};

class KLVProfileCompactCell : public KLVFormCell<KLVProfileCompactViewModel, KLVProfileCompactCellStyle> {
public:
    // The hint under the name of a row that offers log-in.
    static constexpr const char* kLoginTextKey = "menu_profile_login";

    KLVProfileCompactCell();
    ~KLVProfileCompactCell() override;

    const std::shared_ptr<ImageView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVProfileCompactCell"; }

protected:
    void reload() override;

private:
    std::shared_ptr<ImageView> avatarView_;
    std::shared_ptr<Label> nameLabel_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<View> lineView_;
};

}  // namespace kelvra

#pragma once
// The round avatar of a message author: the author's initials in white on a colour derived from
// the name, covered by the author's picture once it has loaded. Main thread only.

#include <memory>
#include <string>

#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class ChatAvatarView : public View {
public:
    ChatAvatarView();
    ~ChatAvatarView() override;

    const std::shared_ptr<KLVImageRefI>& avatarRef() const { return avatarRef_; }
    // Cancels the previous reference's loading, hides the picture and, with a reference, loads it:
    // the picture shows once it arrives; on error the initials stay.
    void setAvatarRef(std::shared_ptr<KLVImageRefI> avatarRef);
    const std::string& nickname() const { return nickname_; }
    // Cancels the picture's loading; the label shows the initials and the background takes the
    // name's colour (colorByString).
    void setNickname(const std::string& nickname);

    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& nickLabel() const { return nickLabel_; }

    // The first user-perceived character of each blank-separated word, upper-cased, at most four;
    // empty parts from repeated, leading or trailing blanks are skipped. Cached per nickname in a
    // cache shared by all avatar views.
    static std::string shortNickByNickname(const std::string& nickname);

    // A circle for a square view; the label and the picture fill the bounds.
    void layoutSubviews() override;
    std::string debugName() const override { return "ChatAvatarView"; }

private:
    std::shared_ptr<KLVImageRefI> avatarRef_;
    std::string nickname_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> nickLabel_;
    // Lets a late picture know whether the request it belongs to is still the current one.
    std::shared_ptr<unsigned> loadGeneration_ = std::make_shared<unsigned>(0);
};

}  // namespace kelvra

#pragma once
// The chips row of the colour profile screen: an add chip followed by one chip per profile (its
// icon over its name) in a horizontal strip, and, below the strip at the right edge, the delete
// and rename buttons while a user-made profile is selected.
//
// A chip tap logs "profile_click_custom" for a user-made profile, else "profile_click_" + the
// name in lower case with blanks as "_", and then calls the tap block. Colours come from the
// current colour theme. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/klv_color_profile_manager.h"
#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view_cell.h"

namespace kelvra {

class KLVImageRefI;
class KLVImageRefUrl;

// A profile's built-in icon: the picture named after its icon address, else the generic profile
// picture. Shown where the icon from the address is missing, so the icon's place is never empty.
std::optional<Image> KLVColorProfileBuiltInIcon(const std::optional<std::string>& iconURL);
// The profile's icon from its address, falling back to its built-in icon when that fails.
std::shared_ptr<KLVImageRefI> KLVColorProfileIconRef(const std::optional<std::string>& iconURL);

// One profile: its icon (its built-in icon until the one at its URL arrives, drawn as a template)
// over its name.
class KLVColorProfileView : public View {
public:
    using Profile = KLVColorProfileManager::Profile;
    using TapBlock = std::function<void(const Profile& profile)>;

    static constexpr double kWidth = 90;
    static constexpr double kImageHeight = 50;

    KLVColorProfileView(Profile profile, TapBlock tapBlock);
    ~KLVColorProfileView() override;

    const Profile& profile() const { return profile_; }
    // Whether the chip stands for `profile` with the icon address it has now.
    bool shows(const Profile& profile) const;
    bool isSelected() const { return selected_; }
    // The accent colour and the semibold face when selected.
    void setSelected(bool selected);
    ImageView& imageView() { return *imageView_; }
    Label& label() { return *label_; }
    void didTap();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVColorProfileView"; }

protected:
    // The add chip: no profile, an image of its own.
    explicit KLVColorProfileView(TapBlock tapBlock);

private:
    Profile profile_;
    std::optional<std::string> iconURL_;  // the address the icon was asked from
    TapBlock tapBlock_;
    bool selected_ = false;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<KLVImageRefUrl> webImage_;
};

// The add chip: "icon_plus" and no text; laid out and sized like a profile chip.
class KLVColorProfilePlusView : public KLVColorProfileView {
public:
    explicit KLVColorProfilePlusView(std::function<void()> tapBlock);
    std::string debugName() const override { return "KLVColorProfilePlusView"; }
};

class KLVColorProfileSelectView : public View {
public:
    using Profile = KLVColorProfileManager::Profile;
    using ProfileBlock = std::function<void(const Profile& profile)>;
    using EventLogger = std::function<void(const std::string& event)>;

    static constexpr double kButtonSize = 25;
    static constexpr double kGap = 10;

    KLVColorProfileSelectView(ProfileBlock tapBlock, ProfileBlock deleteBlock, ProfileBlock renameBlock,
                              std::function<void()> plusBlock);

    const std::vector<Profile>& profiles() const { return profiles_; }
    void setProfiles(std::vector<Profile> profiles);
    const Profile& selectedProfile() const { return selectedProfile_; }
    // The chip of this very profile is shown selected.
    void setSelectedProfile(Profile profile);

    // The add chip first, then one chip per profile.
    const std::vector<std::shared_ptr<KLVColorProfileView>>& profileViews() const { return profileViews_; }
    ScrollView& scrollView() { return *scrollView_; }
    Button& deleteButton() { return *deleteButton_; }
    Button& renameButton() { return *renameButton_; }
    double maxHeight() const { return maxHeight_; }

    void didTapDeleteButton();
    void didTapRenameButton();
    // Where chip events go; by default the shared event logger.
    void setEventLogger(EventLogger logger) { eventLogger_ = std::move(logger); }
    // "profile_click_custom" for a user-made profile, else "profile_click_" + its lower-case name
    // with blanks as "_".
    static std::string eventNameForProfile(const KLVForecastTableProfile& profile);

    void layoutSubviewsWithWidth(double width);
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVColorProfileSelectView"; }

private:
    ProfileBlock tapBlock_;
    ProfileBlock deleteBlock_;
    ProfileBlock renameBlock_;
    std::function<void()> plusBlock_;
    EventLogger eventLogger_;
    std::vector<Profile> profiles_;
    Profile selectedProfile_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<Button> deleteButton_;
    std::shared_ptr<Button> renameButton_;
    std::vector<std::shared_ptr<KLVColorProfileView>> profileViews_;
    double maxHeight_ = 0;
};

// What the chips row asks of the colour profile screen.
class ProfileProtocol {
public:
    virtual ~ProfileProtocol() = default;
    virtual void didTapOnProfile(const KLVColorProfileManager::Profile& profile) = 0;
    virtual void didTapOnPlusButton() = 0;
    virtual void renameProfile() = 0;
    virtual void deleteProfile() = 0;
};

class ProfileTableViewCell : public TableViewCell {
public:
    using Profile = KLVColorProfileManager::Profile;

    explicit ProfileTableViewCell(std::string reuseIdentifier = "colorProfilesCell");

    void setDelegate(std::weak_ptr<ProfileProtocol> delegate) { delegate_ = std::move(delegate); }
    KLVColorProfileSelectView& profilesSelectView() { return *selectView_; }
    const std::vector<Profile>& profiles() const { return selectView_->profiles(); }
    void setProfiles(std::vector<Profile> profiles) { selectView_->setProfiles(std::move(profiles)); }
    const Profile& selectedProfile() const { return selectView_->selectedProfile(); }
    void setSelectedProfile(Profile profile) { selectView_->setSelectedProfile(std::move(profile)); }
    // The select view's height for the width.
    double cellHeightForWidth(double width) const;

    void layoutSubviews() override;
    std::string debugName() const override { return "ProfileTableViewCell"; }

private:
    std::weak_ptr<ProfileProtocol> delegate_;
    std::shared_ptr<KLVColorProfileSelectView> selectView_;
};

}  // namespace kelvra

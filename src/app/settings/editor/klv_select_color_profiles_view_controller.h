#pragma once
// The colour profile screen: the profile chips, the forecast table rows editor, the colour bar and
// the speed colour list of the active profile (with an A/B flag, a banner row under the chips
// that opens the speed colour editor). It edits the manager's profile objects in place; a new
// user-made copy and the removal of a deleted profile exist only in its list until Done hands the
// list to the completion block. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/cells/kelvra_bar_cells.h"
#include "app/settings/cells/klv_color_profile_select_view.h"
#include "app/settings/editor/klv_color_list_cells.h"
#include "app/settings/editor/klv_new_color_view_controller.h"
#include "app/settings/editor/klv_preferences_cells.h"
#include "app/settings/klv_color_profile_manager.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/ui/table_view.h"

namespace kelvra {

class AlertController;

class KLVSelectColorProfilesViewController : public KLVBaseViewController {
public:
    using Profile = KLVColorProfileManager::Profile;
    using Profiles = std::vector<Profile>;
    using Completion = std::function<void(const Profiles& profiles)>;

    // What the screen logs and asks; the defaults go to the application's loggers and A/B service.
    struct Environment {
        std::function<void(const std::string& event)> logEvent;
        std::function<void(const std::string& event)> logEventOnBothLoggers;
        std::function<void(const std::string& name, const std::string& value)> setIdentityOnBothLoggers;
        std::function<bool()> abColorProfileOnTop;
        KLVColorProfileManager* manager = nullptr;
    };

    explicit KLVSelectColorProfilesViewController(Completion completion);
    KLVSelectColorProfilesViewController(Completion completion, Environment environment);
    ~KLVSelectColorProfilesViewController() override;

    // Makes the screen, puts it into a new navigation controller (full screen) and presents that
    // animated from `presenter`.
    static std::shared_ptr<KLVSelectColorProfilesViewController> showModalFromViewController(
        ViewController& presenter, Completion completion);

    const Profiles& profiles() const { return profiles_; }
    void setProfiles(Profiles profiles) { profiles_ = std::move(profiles); }
    const Profile& activeProfile() const { return activeProfile_; }
    bool abColorProfileOnTopEnabled() const { return abColorProfileOnTopEnabled_; }
    // Scrolls to the speed colours once their row has been built.
    void scrollToColorsEditing();
    bool scrollToColorsInLayout() const { return scrollToColorsInLayout_; }
    // Done: hands the list to the completion block (once) and closes the screen.
    void didDoneButtonPressed();

    // --- From the chips row.
    void didTapOnProfile(const Profile& profile);
    void didTapOnPlusButton();
    void renameProfile();
    void deleteProfile();
    // --- From the rows editor.
    void selectionPreferenceOfType(const KLVForecastTableRow& row, const Profile& profile);
    void reorderedWithNewPrefference(const std::vector<KLVForecastTableRow>& rows);
    // --- From the speed colour list.
    void tappedAtItem(const KLVColorItem& item);
    void addNewItem();
    void removedColorAtIndex(std::int64_t index);
    // --- From the speed colour editor.
    void didSelectColor(const Color& color, float speedMS, const KLVColorItem& originalItem);
    void dismissNewColorVC();

    void renameCurrentProfile(const std::string& name);
    // A 0 m/s step in the colour of the first step at the front, a 40 m/s step in the colour of
    // the last at the end, where missing.
    static void checkAndAddInitialValues(KLVColorItemList& items);

    // The row of each content in the current layout (-1: not shown).
    long rowsEditorRow() const { return abColorProfileOnTopEnabled_ ? 2 : 1; }
    long colorBarRow() const { return abColorProfileOnTopEnabled_ ? 3 : 2; }
    long speedColoursRow() const { return abColorProfileOnTopEnabled_ ? 4 : 3; }
    long bannerRow() const { return abColorProfileOnTopEnabled_ ? 1 : -1; }

    TableView* mainTableView() const { return mainTableView_.get(); }
    ProfileTableViewCell& colorProfilesCell() { return *colorProfilesCell_; }
    const std::shared_ptr<NewColorViewController>& newcolorItemVC() const { return newcolorItemVC_; }
    // The rename dialogue last shown.
    const std::shared_ptr<AlertController>& renameAlert() const { return renameAlert_; }
    // Rows reloaded since the last whole reload (tests watch the chip reloads).
    const std::vector<long>& lastReloadedRows() const { return lastReloadedRows_; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    std::string debugName() const override { return "KLVSelectColorProfilesViewController"; }

private:
    class Table;
    class Relay;
    friend class Table;

    void selectDefaultProfile();
    void setActiveProfile(const Profile& profile);
    void checkAndCreateNewProfileBasedOn(const Profile& profile);
    // Replaces a predefined active profile by a user-made copy.
    void copyActiveProfileIfPredefined();
    std::string nameForNewProfile() const;
    void reloadTable();
    void reloadRows(const std::vector<long>& rows, TableViewRowAnimation animation);
    void pushEditor(std::shared_ptr<NewColorViewController> editor);

    Completion completionBlock_;
    Environment environment_;
    KLVColorProfileManager* colorProfileManager_ = nullptr;
    Profiles profiles_;
    Profile activeProfile_;
    bool abColorProfileOnTopEnabled_ = false;
    bool scrollToColorsInLayout_ = false;
    std::shared_ptr<Table> table_;
    std::shared_ptr<Relay> relay_;
    std::shared_ptr<TableView> mainTableView_;
    std::shared_ptr<ProfileTableViewCell> colorProfilesCell_;
    std::shared_ptr<KelvrabarTableViewCell> kelvrabarCell_;
    std::shared_ptr<KLVKelvrabarBannerTableViewCell> kelvrabarBannerCell_;
    std::shared_ptr<NewColorViewController> newcolorItemVC_;
    std::shared_ptr<AlertController> renameAlert_;
    std::vector<long> lastReloadedRows_;
};

}  // namespace kelvra

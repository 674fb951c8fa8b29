/*
 * Runs the screen on which colour profiles are chosen, copied, renamed, deleted and edited. The
 * screen holds the profile list and the active profile; Table builds the rows from them, and Relay
 * carries events from the cells and the colour editor back to the screen. Loading takes the list
 * from the manager and then picks the active profile, in that order. Edits of rows and colours
 * first replace a predefined profile by a copy, so they must read activeProfile_ again after that
 * step. The finished list goes to the completion block when Done is pressed.
 */
#include "app/settings/editor/klv_select_color_profiles_view_controller.h"

#include <algorithm>
#include <utility>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/image.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

// The delegate ends of the rows and of the speed colour editor, handed on to the screen.
class KLVSelectColorProfilesViewController::Relay final : public ProfileProtocol,
                                                          public ProfilePreferencesProtocol,
                                                          public ProfileColorsProtocol,
                                                          public NewColorPrototol {
public:
    // Holds the screen by reference, so cells and editors that keep the relay do not keep the
    // screen alive. It must not be called once the screen is destroyed.
    explicit Relay(KLVSelectColorProfilesViewController& screen) : screen_(screen) {}
    void didTapOnProfile(const Profile& profile) override { screen_.didTapOnProfile(profile); }
    void didTapOnPlusButton() override { screen_.didTapOnPlusButton(); }
    void renameProfile() override { screen_.renameProfile(); }
    void deleteProfile() override { screen_.deleteProfile(); }
    void selectionPreferenceOfType(const KLVForecastTableRow& row, const KLVProfileRef& profile) override {
        screen_.selectionPreferenceOfType(row, profile);
    }
    void reorderedWithNewPrefference(const std::vector<KLVForecastTableRow>& rows) override {
        screen_.reorderedWithNewPrefference(rows);
    }
    void tappedAtItem(const KLVColorItem& item) override { screen_.tappedAtItem(item); }
    void addNewItem() override { screen_.addNewItem(); }
    void removedColorAtIndex(std::int64_t index) override { screen_.removedColorAtIndex(index); }
    void didSelectColor(const Color& color, float speedMS, const KLVColorItem& originalItem) override {
        screen_.didSelectColor(color, speedMS, originalItem);
    }
    void dismissNewColorVC() override { screen_.dismissNewColorVC(); }

private:
    KLVSelectColorProfilesViewController& screen_;
};

class KLVSelectColorProfilesViewController::Table final : public TableViewDataSource, public TableViewDelegate {
public:
    explicit Table(KLVSelectColorProfilesViewController& screen) : screen_(screen) {}

    // The count has to agree with bannerRow() and the other row lookups, and with the fixed row
    // numbers in didTapOnProfile.
    long numberOfRowsInSection(TableView&, long) override { return screen_.abColorProfileOnTopEnabled_ ? 5 : 4; }

    std::optional<double> heightForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        const long row = indexPath.item;
        const auto& active = screen_.activeProfile_;
        if (row == 0) {
            // The height depends on the chips the row will show.
            screen_.colorProfilesCell_->setProfiles(screen_.profiles_);
            // The cell is filled here as well as in cellForRowAtIndexPath, because the height may
            // be asked for before the cell is.
            screen_.colorProfilesCell_->setSelectedProfile(active);
            return screen_.colorProfilesCell_->cellHeightForWidth(tableView.bounds().size.width);
        }
        if (row == screen_.bannerRow()) return 74;
        // The editor does not scroll, so this row must be as tall as all its lines: 9 table rows
        // give 396. Without an active profile the height is 0.
        if (row == screen_.rowsEditorRow()) return PrefferencesTableViewCell::heightForProfile(active);
        if (row == screen_.colorBarRow()) return 120;
        if (row == screen_.speedColoursRow())
            return active ? ColorTableViewCell::heightForColorItems(active->colorItems().size()) : 24;
        return 0;
    }

    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        auto& s = screen_;
        const long row = indexPath.item;
        // An empty list stands in when no profile is active, so the colour rows can be filled
        // without further tests.
        const KLVColorItemList items = s.activeProfile_ ? s.activeProfile_->colorItems() : KLVColorItemList();
        // The chips, banner and colour bar cells exist once per screen and are returned directly.
        // They therefore skip the background and selection style set at the end of this method.
        if (row == 0) {
            s.colorProfilesCell_->setProfiles(s.profiles_);
            s.colorProfilesCell_->setSelectedProfile(s.activeProfile_);
            return s.colorProfilesCell_;
        }
        if (row == s.bannerRow()) {
            s.kelvrabarBannerCell_->setColorItems(items);
            return s.kelvrabarBannerCell_;
        }
        if (row == s.colorBarRow()) {
            s.kelvrabarCell_->setColorItems(items);
            return s.kelvrabarCell_;
        }
        std::shared_ptr<TableViewCell> cell;
        if (row == s.rowsEditorRow()) {
            auto editor = std::dynamic_pointer_cast<PrefferencesTableViewCell>(
                tableView.dequeueReusableCell(PrefferencesTableViewCell::kReuseIdentifier));
            if (!editor) editor = std::make_shared<PrefferencesTableViewCell>();
            editor->setDelegate(s.relay_);
            editor->configureWithProfile(s.activeProfile_);
            cell = editor;
        } else {
            // Any row not matched above ends up here, so a newly added kind of row needs its own
            // branch before this one.
            auto colours = std::dynamic_pointer_cast<ColorTableViewCell>(
                tableView.dequeueReusableCell(ColorTableViewCell::kReuseIdentifier));
            if (!colours) colours = std::make_shared<ColorTableViewCell>();
            colours->setDelegate(s.relay_);
            colours->configureWithColorItems(items);
            cell = colours;
            if (s.scrollToColorsInLayout_) {
                // Cleared before the scroll is scheduled, so one request gives one scroll however
                // often this row is built again.
                s.scrollToColorsInLayout_ = false;
                std::weak_ptr<TableView> weakTable = s.mainTableView_;
                // The sizes are read when the block runs, not now, while the table is still asking
                // for its cells. Content 900 high in a 600 high table scrolls to 300; content 400
                // high gives max(0, -200) = 0 and stays at the top. The weak pointer lets the
                // table go away during the delay.
                dispatchAfter(0.2, MainQueue::shared(), [weakTable] {
                    auto table = weakTable.lock();
                    if (!table) return;
                    const double bottom = std::max(0.0, table->contentSize().height - table->bounds().size.height);
                    table->setContentOffset(Point(table->contentOffset().x, bottom), true);
                });
            }
        }
        // The iOS 13 interface-style overrides of these rows have no counterpart here.
        cell->setBackgroundColor(Color::clearColor());
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        return cell;
    }

    // Row 1 acts as a button when the flag is on: the tap is logged and the editor for a new
    // colour opens. Returning no index path refuses the selection, for this row and for the
    // others.
    std::optional<IndexPath> willSelectRowAtIndexPath(TableView&, const IndexPath& indexPath) override {
        if (screen_.abColorProfileOnTopEnabled_ && indexPath.item == 1) {
            screen_.environment_.logEventOnBothLoggers("ab_color_profile_on_top");
            screen_.addNewItem();
        }
        return std::nullopt;
    }

    void didSelectRowAtIndexPath(TableView& tableView, const IndexPath& indexPath) override {
        tableView.deselectRowAtIndexPath(indexPath, false);
    }

private:
    KLVSelectColorProfilesViewController& screen_;
};

// table_ and relay_ receive *this while the screen is still being constructed. That works because
// their constructors merely store the reference and call nothing on it.
KLVSelectColorProfilesViewController::KLVSelectColorProfilesViewController(Completion completion,
                                                                           Environment environment)
    : completionBlock_(std::move(completion)),
      environment_(std::move(environment)),
      table_(std::make_shared<Table>(*this)),
      relay_(std::make_shared<Relay>(*this)) {
    // Hooks the caller left empty get a default here, so the rest of the class can call them
    // without testing. The manager is different: it may stay null and is resolved in viewDidLoad.
    if (!environment_.logEvent)
        environment_.logEvent = [](const std::string& event) { KLVEventLogger::logger()->logEvent(event); };
    if (!environment_.logEventOnBothLoggers)
        environment_.logEventOnBothLoggers = [](const std::string& event) { KLVLogEventOnBothLoggers(event); };
    if (!environment_.setIdentityOnBothLoggers) environment_.setIdentityOnBothLoggers = KLVSetIdentityOnBothLoggers;
    if (!environment_.abColorProfileOnTop)
        environment_.abColorProfileOnTop = [] { return KLVABTestingService::sharedInstance().abColorProfileOnTop(); };
}

KLVSelectColorProfilesViewController::KLVSelectColorProfilesViewController(Completion completion)
    : KLVSelectColorProfilesViewController(std::move(completion), Environment()) {}

KLVSelectColorProfilesViewController::~KLVSelectColorProfilesViewController() = default;

std::shared_ptr<KLVSelectColorProfilesViewController> KLVSelectColorProfilesViewController::showModalFromViewController(
    ViewController& presenter, Completion completion) {
    // Has to be owned by a shared pointer, because the Done button and the rename alert reach the
    // screen through weak_from_this().
    auto screen = std::make_shared<KLVSelectColorProfilesViewController>(std::move(completion));
    // The navigation controller is needed for more than the bar: pushEditor shows nothing without
    // one.
    auto navigation = YQNavigationController::create(screen);
    navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    presenter.presentViewController(navigation, true);
    return screen;
}

// Only leaves a request; the scroll is started when the speed colours row is next built. Before
// the view is loaded the flag simply waits, and viewIfLoaded avoids loading the view early.
void KLVSelectColorProfilesViewController::scrollToColorsEditing() {
    scrollToColorsInLayout_ = true;
    if (auto* loaded = viewIfLoaded()) loaded->setNeedsLayout();
}

void KLVSelectColorProfilesViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    colorProfileManager_ = environment_.manager ? environment_.manager : &KLVColorProfileManager::sharedManager();
    const auto theme = KLVAppTheme::colorTheme();
    const Color tint = theme && theme->mainTintColor ? *theme->mainTintColor : Color::whiteColor();
    setTitle(localizedString("title_activity_color_picker"));
    setTitleColor(tint);
    environment_.logEvent("spot_settings");

    if (auto* navigation = navigationController()) {
        auto& bar = navigation->navigationBar();
        bar.setTranslucent(true);
        bar.setBackgroundImage(Image::withColor(Color::clearColor()));
        bar.setShadowImage(Image::withColor(Color::clearColor()));
    }
    // The screen owns the navigation item and through it this button, so a strong capture in the
    // handler would form a cycle and keep the screen alive.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    auto done = BarButtonItem::withTitle(localizedString("title_done"), BarButtonItem::Style::Plain, [weakSelf](BarButtonItem&) {
        if (auto self = std::static_pointer_cast<KLVSelectColorProfilesViewController>(weakSelf.lock()))
            self->didDoneButtonPressed();
    });
    done->setTintColor(tint);
    navigationItem().setLeftBarButtonItem(done);

    // Read once and kept, so the number and position of the rows stay the same while the screen is
    // open. It must be known before the table first asks for its rows.
    abColorProfileOnTopEnabled_ = environment_.abColorProfileOnTop();
    environment_.setIdentityOnBothLoggers("ab_color_profile_on_top", abColorProfileOnTopEnabled_ ? "1" : "0");

    mainTableView_ = std::make_shared<TableView>();
    mainTableView_->setDataSource(table_);
    mainTableView_->setDelegate(table_);
    mainTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    mainTableView_->setBackgroundColor(Color::clearColor());
    // Selection is needed only for the tap on row 1, which has an effect only with the flag on.
    mainTableView_->setAllowsSelection(abColorProfileOnTopEnabled_);
    // Table uses these three cells without a null test, so they must exist before the table is put
    // on screen and laid out.
    colorProfilesCell_ = std::make_shared<ProfileTableViewCell>();
    colorProfilesCell_->setDelegate(relay_);
    kelvrabarCell_ = std::make_shared<KelvrabarTableViewCell>();
    kelvrabarBannerCell_ = std::make_shared<KLVKelvrabarBannerTableViewCell>();
    view()->addSubview(mainTableView_);

    if (theme && theme->type == KLVColorThemeType::Main) {
        view()->setBackgroundColor(Color(35 / 255.0, 53 / 255.0, 71 / 255.0, 1));
    } else if (theme && theme->mainBgColor) {
        // A theme that is not Main and has no background colour leaves the view's background
        // untouched.
        view()->setBackgroundColor(*theme->mainBgColor);
    }

    // The list must be filled first, since choosing the active profile also clears the default
    // mark on the profiles in it.
    profiles_ = colorProfileManager_->colorProfiles();
    selectDefaultProfile();
}

void KLVSelectColorProfilesViewController::viewWillLayoutSubviews() {
    KLVBaseViewController::viewWillLayoutSubviews();
    if (!mainTableView_) return;
    double top = 0;
    if (auto* navigation = navigationController()) top = navigation->navigationBar().frame().maxY();
    const Rect bounds = view()->bounds();
    // Read before setFrame changes it; afterwards both widths would be equal and the reload below
    // would not happen.
    const double previousWidth = mainTableView_->bounds().size.width;
    // The table starts under the navigation bar: a bar ending at 88 in a view 812 high leaves 724.
    // The maximum keeps the height from going negative when the view is shorter than the bar.
    mainTableView_->setFrame(Rect(0, top, bounds.size.width, std::max(0.0, bounds.size.height - top)));
    mainTableView_->setContentInset(EdgeInsets());
    // The chips row's height follows the width.
    if (previousWidth != bounds.size.width) mainTableView_->reloadData();
}

InterfaceOrientationMask KLVSelectColorProfilesViewController::supportedInterfaceOrientations() const {
    return InterfaceOrientationMask::All;
}

// --- The active profile --------------------------------------------------------------------------

void KLVSelectColorProfilesViewController::selectDefaultProfile() {
    // The compare profile wins over the automatically selected one, and the manager's current
    // profile is the fallback when neither applies.
    auto& manager = *colorProfileManager_;
    if (manager.isCompareProfileSelected()) {
        setActiveProfile(manager.compareProfile());
    } else if (auto automatic = manager.autoSelectedProfile()) {
        setActiveProfile(automatic);
    } else {
        setActiveProfile(manager.currentColorProfile());
    }
}

// Marks the new profile as default after clearing the marks in the list. In the reverse order a
// profile from the list would lose its own mark. Null is accepted and leaves no profile active and
// none in the list marked.
void KLVSelectColorProfilesViewController::setActiveProfile(const Profile& profile) {
    activeProfile_ = profile;
    for (auto& each : profiles_) each->isDefaultProfile = false;
    if (profile) profile->isDefaultProfile = true;
}

std::string KLVSelectColorProfilesViewController::nameForNewProfile() const {
    // Counts the profiles of type 2 and adds one: with two of them in the list the next name is
    // built from 3.
    const auto userMade = std::count_if(profiles_.begin(), profiles_.end(), [](const Profile& p) { return p->type == 2; });
    return KLVForecastTableProfile::userGeneratedProfileNameWithIDX(static_cast<std::int32_t>(1 + userMade));
}

void KLVSelectColorProfilesViewController::checkAndCreateNewProfileBasedOn(const Profile& profile) {
    if (!profile) return;
    // The name is worked out before the copy joins the list, so the copy does not count itself.
    auto copy = profile->copyForCustomProfileWithName(nameForNewProfile());
    setActiveProfile(copy);
    profiles_.push_back(copy);
}

// Call this before changing the active profile, so that a profile of type 1 keeps its contents. It
// may replace activeProfile_, so pointers or references taken from it earlier belong to the old
// profile.
void KLVSelectColorProfilesViewController::copyActiveProfileIfPredefined() {
    if (activeProfile_ && activeProfile_->type == 1) checkAndCreateNewProfileBasedOn(activeProfile_);
}

void KLVSelectColorProfilesViewController::reloadTable() {
    // An empty record stands for a full reload; reloadRows fills it for partial ones.
    lastReloadedRows_.clear();
    if (mainTableView_) mainTableView_->reloadData();
}

void KLVSelectColorProfilesViewController::reloadRows(const std::vector<long>& rows, TableViewRowAnimation animation) {
    // Appends rather than replaces, so a caller making several calls has to clear the record
    // first. Rows are noted even when there is no table yet.
    lastReloadedRows_.insert(lastReloadedRows_.end(), rows.begin(), rows.end());
    if (!mainTableView_) return;
    std::vector<IndexPath> paths;
    for (long row : rows) paths.push_back(IndexPath{0, row});
    mainTableView_->reloadRowsAtIndexPaths(paths, animation);
}

// --- Chips ---------------------------------------------------------------------------------------

void KLVSelectColorProfilesViewController::didTapOnProfile(const Profile& profile) {
    setActiveProfile(profile);
    // Row 0 is not reloaded below; its chip selection is updated directly on the cell.
    if (colorProfilesCell_) colorProfilesCell_->setSelectedProfile(profile);
    lastReloadedRows_.clear();
    // Together with the separate reload of row 2 this covers all rows but the first: 1 to 4 with
    // the flag on, 1 to 3 with it off. Row 2 is kept apart because it is refreshed without
    // animation.
    if (abColorProfileOnTopEnabled_) {
        reloadRows({1, 3, 4}, TableViewRowAnimation::Automatic);
    } else {
        reloadRows({1, 3}, TableViewRowAnimation::Automatic);
    }
    reloadRows({2}, TableViewRowAnimation::None);
}

void KLVSelectColorProfilesViewController::didTapOnPlusButton() {
    // Copies the active profile whatever its type, unlike copyActiveProfileIfPredefined. With no
    // active profile just the reload remains.
    checkAndCreateNewProfileBasedOn(activeProfile_);
    reloadTable();
}

void KLVSelectColorProfilesViewController::renameCurrentProfile(const std::string& name) {
    if (activeProfile_) activeProfile_->name = name;
    reloadTable();
}

void KLVSelectColorProfilesViewController::renameProfile() {
    auto alert = AlertController::create(text::capitalized(localizedString("rename")), localizedString("rename_profile"),
                                         AlertController::Style::Alert);
    alert->addTextFieldWithConfigurationHandler();
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    // The alert owns the action and the action owns the handler, so holding the alert strongly in
    // the handler would keep it alive for good.
    std::weak_ptr<AlertController> weakAlert = alert;
    alert->addAction(AlertAction::create(text::uppercase(localizedString("ok")), AlertAction::Style::Default,
                                         [weakSelf, weakAlert](AlertAction&) {
                                             auto self = std::static_pointer_cast<KLVSelectColorProfilesViewController>(
                                                 weakSelf.lock());
                                             auto shown = weakAlert.lock();
                                             if (!self || !shown || shown->textFields().empty()) return;
                                             const std::string text = shown->textFields().front()->text();
                                             // An empty text leaves the old name in place; other
                                             // input is taken as typed, without trimming.
                                             if (!text.empty()) self->renameCurrentProfile(text);
                                         }));
    alert->addAction(AlertAction::create(localizedString("title_cancel"), AlertAction::Style::Cancel));
    renameAlert_ = alert;
    presentViewController(alert, true);
}

// The profile before the deleted one becomes active. With A B C and B active, index 1 is erased
// and index 0, A, follows; deleting A itself falls through to the new first entry, B. Deleting the
// last remaining profile leaves none active. If the active profile is not in the list, nothing is
// erased and the first entry is chosen.
void KLVSelectColorProfilesViewController::deleteProfile() {
    const auto found = std::find(profiles_.begin(), profiles_.end(), activeProfile_);
    Profile next;
    if (found != profiles_.end()) {
        // Taken before erase, which invalidates the iterator.
        const auto index = found - profiles_.begin();
        profiles_.erase(found);
        if (index > 0) next = profiles_[static_cast<std::size_t>(index - 1)];
    }
    if (!next && !profiles_.empty()) next = profiles_.front();
    setActiveProfile(next);
    reloadTable();
}

// --- Rows editor ---------------------------------------------------------------------------------

void KLVSelectColorProfilesViewController::reorderedWithNewPrefference(const std::vector<KLVForecastTableRow>& rows) {
    // Must run before the assignment, otherwise the new order would be written into the predefined
    // profile.
    copyActiveProfileIfPredefined();
    if (activeProfile_) activeProfile_->tableRows = rows;
}

void KLVSelectColorProfilesViewController::selectionPreferenceOfType(const KLVForecastTableRow& row, const Profile&) {
    // The profile argument is ignored: the change goes to the active profile, which after this
    // line may be a fresh copy.
    copyActiveProfileIfPredefined();
    if (!activeProfile_) return;
    std::vector<KLVForecastTableRow> enabled, disabled;
    std::optional<KLVForecastTableRow> tapped;
    // Splits the rows into enabled and disabled, keeping their order, and takes out the tapped
    // one. Rows equal to it are all removed but only the first is kept, so duplicates shrink to
    // one.
    for (const auto& each : activeProfile_->tableRows) {
        if (each == row) {
            if (!tapped) tapped = each;
            continue;
        }
        (each.isEnabled() ? enabled : disabled).push_back(each);
    }
    // When no row of the profile matches, the row passed in is switched and added instead.
    const KLVForecastTableRow switched = (tapped ? *tapped : row).copyWithIsEnabled(!(tapped ? *tapped : row).isEnabled());
    // The switched row lands on the border between the two groups. With A B enabled and C D
    // disabled, tapping D gives A B D, then C; tapping A gives B, then A C D.
    if (switched.isEnabled()) enabled.push_back(switched);
    else disabled.insert(disabled.begin(), switched);
    enabled.insert(enabled.end(), disabled.begin(), disabled.end());
    activeProfile_->tableRows = std::move(enabled);

    // If the editor row is on screen it is rebuilt in place, which spares the other rows a reload.
    // Otherwise there is no cell to update and the whole table is reloaded.
    auto shown = mainTableView_ ? std::dynamic_pointer_cast<PrefferencesTableViewCell>(
                                      mainTableView_->cellForRowAtIndexPath(IndexPath{0, rowsEditorRow()}))
                                : nullptr;
    if (shown) {
        // This rebuilds the lines, and row refers to the value stored in the tapped line, so row
        // must not be read from here on.
        shown->configureWithProfile(activeProfile_);
    } else {
        reloadTable();
    }
}

// --- Speed colours -------------------------------------------------------------------------------

void KLVSelectColorProfilesViewController::pushEditor(std::shared_ptr<NewColorViewController> editor) {
    // Kept as a member as well as pushed. Without a navigation controller the editor is held but
    // not shown.
    newcolorItemVC_ = std::move(editor);
    newcolorItemVC_->setDelegate(relay_);
    if (auto* navigation = navigationController()) navigation->pushViewController(newcolorItemVC_, true);
}

void KLVSelectColorProfilesViewController::tappedAtItem(const KLVColorItem& item) {
    auto editor = std::make_shared<NewColorViewController>();
    if (activeProfile_ && item) {
        const auto& items = activeProfile_->colorItems();
        // KLVColorItem is a pointer, so the search is for the same object, not for one with equal
        // speed and colour. An item that is not in the active profile opens the editor
        // unconfigured.
        if (std::find(items.begin(), items.end(), item) != items.end()) editor->configureWithItem(item);
    }
    pushEditor(std::move(editor));
}

void KLVSelectColorProfilesViewController::addNewItem() {
    auto editor = std::make_shared<NewColorViewController>();
    editor->configureForNewItem();
    pushEditor(std::move(editor));
}

// Keeps entries at both ends of the scale, 0 and 40, by repeating the nearest colour. A single
// item at 10 becomes 0, 10, 40, all in its colour. The front and back are taken as the lowest and
// highest speeds, so the list must be in ascending order. An empty list stays empty, as there is
// no colour to repeat.
void KLVSelectColorProfilesViewController::checkAndAddInitialValues(KLVColorItemList& items) {
    if (items.empty()) return;
    const auto at = [&](double speed) {
        // The comparison is exact, so an item at 39.9 does not count as the one at 40.
        return std::any_of(items.begin(), items.end(), [speed](const KLVColorItem& i) { return i->speedMS() == speed; });
    };
    if (!at(0)) items.insert(items.begin(), KLVWindTablePreferencesColorItem::initWithSpeedMS(0, items.front()->color()));
    if (!at(40)) items.push_back(KLVWindTablePreferencesColorItem::initWithSpeedMS(40, items.back()->color()));
}

void KLVSelectColorProfilesViewController::removedColorAtIndex(std::int64_t index) {
    copyActiveProfileIfPredefined();
    if (!activeProfile_) return;
    // Works on a separate list and stores it once the ends are restored. Removing the item at 0
    // therefore brings back an item at 0 in the colour of its neighbour.
    KLVColorItemList items = activeProfile_->colorItems();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return;
    items.erase(items.begin() + static_cast<long>(index));
    checkAndAddInitialValues(items);
    activeProfile_->setColorItems(std::move(items));
    activeProfile_->finalizeColorItems();
    reloadTable();
}

void KLVSelectColorProfilesViewController::didSelectColor(const Color& color, float speedMS,
                                                          const KLVColorItem& originalItem) {
    copyActiveProfileIfPredefined();
    if (!activeProfile_) return;
    // Widening float to double loses nothing, so 40 arrives as exactly 40 and matches the exact
    // comparison in checkAndAddInitialValues.
    activeProfile_->addColorItem(KLVWindTablePreferencesColorItem::initWithSpeedMS(static_cast<double>(speedMS), color),
                                 originalItem);
    reloadTable();
}

void KLVSelectColorProfilesViewController::dismissNewColorVC() {
    // Names this screen as the target instead of popping one level, so whatever lies above it is
    // closed. newcolorItemVC_ is not cleared here.
    if (auto* navigation = navigationController()) navigation->popToViewController(this, true);
}

void KLVSelectColorProfilesViewController::didDoneButtonPressed() {
    // The block is taken out of the member before it is called, so a second press, or a call back
    // into this method from the block, finds nothing to run. It receives the list before the
    // dismissal starts.
    if (auto completion = std::exchange(completionBlock_, nullptr)) completion(profiles_);
    if (auto* navigation = navigationController()) {
        // The navigation controller is what showModalFromViewController presented, so the
        // dismissal goes through it when there is one.
        navigation->dismissViewControllerAnimated(true);
    } else {
        dismissViewControllerAnimated(true);
    }
}

}  // namespace kelvra

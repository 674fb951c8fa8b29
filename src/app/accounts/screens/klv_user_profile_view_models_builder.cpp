/*
 * Turns a user into the ordered rows of the profile screen, for editing or for public viewing. The
 * base builder stores the user and the mode, also in the common builder it owns, puts the avatar
 * first and then asks the regular or business subclass for the remaining rows. Those subclasses
 * mix their own rows with ones from the common builder, so that shared state must be set before
 * their methods run. A row without data is returned as null and dropped when the list is
 * assembled. Identifiers set here tell the rows apart afterwards, and the two profile kinds reuse
 * some of them for matching rows.
 */
#include "app/accounts/screens/klv_user_profile_view_models_builder.h"

#include <algorithm>
#include <array>
#include <set>

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_manager.h"
#include "app/accounts/screens/klv_activities_cell.h"
#include "app/core/yq_session.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/styles/app_theme.h"
#include "app/styles/attributes_cell_styles.h"
#include "app/styles/button_style.h"
#include "app/styles/checkbox_cell_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/images.h"
#include "app/styles/images_cell_styles.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/map_pins_cell_style.h"
#include "app/styles/small_cell_styles.h"
#include "app/styles/text_cell_styles.h"
#include "app/styles/throbber_cell_style.h"
#include "app/ui_foundation/popups/image_ref_deprecated.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

namespace ID = KLVUserProfileRowID;

std::string upperTitle(std::string_view key) { return text::uppercase(localizedString(key)); }

KLVViewModelArray frozen(KLVViewModelList list) { return KLVMakeViewModelArray(std::move(list)); }

// A template because some sources are vectors of a derived row type, such as the checkbox rows;
// inserting by range converts each pointer to the base row pointer.
template <typename List>
void appendAll(KLVViewModelList& list, const List& rows) {
    list.insert(list.end(), rows.begin(), rows.end());
}

// Null is the builders' way to say "no row", so optional rows go through here, while rows that are
// always made are pushed directly.
void appendIf(KLVViewModelList& list, const KLVBaseViewModelPtr& row) {
    if (row) list.push_back(row);
}

// Makes both the picker of the edit forms and the plain list of the public profile. `selected` is
// stored as given and not checked against `activities`; the public callers pass an empty set,
// since what they list is already the user's choice.
std::shared_ptr<KLVActivitiesViewModel> activitiesRow(KLVActivityList activities, std::set<std::int64_t> selected,
                                                      bool editable) {
    auto vm = KLVActivitiesViewModel::create();
    vm->activities = std::move(activities);
    vm->selectedActivityIDs = std::move(selected);
    vm->isEditable = editable;
    vm->style = editable ? KLVActivitiesCellStyle::compactEditableStyle() : KLVActivitiesCellStyle::compactStyle();
    return vm;
}

// Converts the pointers to the list's element type; the activities themselves are shared with the
// source list, not copied.
template <typename Item>
KLVActivityList asActivities(const std::vector<std::shared_ptr<Item>>& items) {
    return KLVActivityList(items.begin(), items.end());
}

// A missing `text` stays missing in the row, which is different from an empty string. The style
// pointer is stored as it is, so rows given the same pointer share one style and a later change to
// it reaches them all.
std::shared_ptr<KLVTextInputViewModel> textInput(const char* identifier, std::optional<std::string> placeholder,
                                                 std::optional<std::string> text,
                                                 std::shared_ptr<KLVTextInputCellStyle> style) {
    auto vm = std::make_shared<KLVTextInputViewModel>();
    vm->setIdentifier(identifier);
    vm->placeholderText = std::move(placeholder);
    vm->textFieldText = std::move(text);
    vm->style = std::move(style);
    return vm;
}

// Social networks by contact type (1 Facebook, 2 Twitter, 3 Instagram).
struct KLVSocialRow {
    // Brand names, used as they are and not looked up as localized strings.
    const char* placeholder;
    const char* icon;
    // Identifies the text field on the edit form.
    const char* inputID;
    // Identifies the icon on the public profile.
    const char* linkID;
};
// The position is the contact type minus one, so reordering the entries would attach addresses to
// the wrong network. The order is also that of the inputs on the edit form.
constexpr std::array<KLVSocialRow, 3> kSocialRows{{
    {"Facebook", "menu_fb_icon", ID::kContactsFacebookInput, ID::kContactsFacebookLink},
    {"Twitter", "menu_twitter_icon", ID::kContactsTwitterInput, ID::kContactsTwitterLink},
    {"Instagram", "menu_instagram_icon", ID::kContactsInstagramInput, ID::kContactsInstagramLink},
}};

// Type 1 gives index 0 and type 3 gives index 2; 0 and 4 give null. The lower bound is tested
// first because the type is unsigned and 0 - 1 would wrap to a huge index. Callers also rely on a
// non-null result as proof that `type - 1` is a valid index.
const KLVSocialRow* socialRowForType(std::uint64_t type) {
    return type >= 1 && type <= kSocialRows.size() ? &kSocialRows[type - 1] : nullptr;
}

// A map row with one pin at the business's coordinate, framed at zoom level 10 at the most.
std::shared_ptr<KLVMapPinsViewModel> businessMapRow(const KLVBusinessCoordinate& coordinate, bool allowScroll) {
    auto pin = std::make_shared<KLVMapPinViewModel>();
    pin->coordinate = {coordinate.latitude, coordinate.longitude};
    auto vm = std::make_shared<KLVMapPinsViewModel>();
    vm->pins = {pin};
    vm->maxAutoZoom = 10;
    // The edit form passes false and the public profile true.
    vm->allowScroll = allowScroll;
    vm->openDetailsOnTap = false;
    return vm;
}

}  // namespace

// Common rows.

KLVUserSportList KLVUserProfileCommonViewModelsBuilder::availableSports() const {
    // A provider, when set, replaces the session lookup completely, even if it returns an empty
    // list.
    if (availableSportsProvider) return availableSportsProvider();
    const auto session = YQSession::session();
    const auto auth = session ? session->authManager() : nullptr;
    const auto profiles = auth ? auth->profileManager() : nullptr;
    // Any missing link from the session down to the loaded list ends in an empty list, so callers
    // need no null checks and simply show no sports.
    if (!profiles || !profiles->availabelActivities()) return {};
    return *profiles->availabelActivities();
}

// Walks the available sports rather than `ids`, so the result has the order of the available list,
// a repeated id adds nothing and an unknown id disappears. With 3, 5 and 7 available, the ids {7,
// 3, 9} give 3, 7.
KLVUserSportList KLVUserProfileCommonViewModelsBuilder::knownSports(const std::vector<std::int64_t>& ids) const {
    KLVUserSportList kept;
    for (const auto& sport : availableSports()) {
        if (sport && std::find(ids.begin(), ids.end(), sport->activityID()) != ids.end()) kept.push_back(sport);
    }
    return kept;
}

std::shared_ptr<KLVImagesViewModel> KLVUserProfileCommonViewModelsBuilder::profileImageViewModel() const {
    auto vm = std::make_shared<KLVImagesViewModel>();
    vm->setIdentifier(ID::kProfileImage);
    // An empty address counts as no avatar, so the placeholder becomes the image itself instead of
    // an empty URL being loaded.
    const bool hasAvatar = user && user->avatarURL && !user->avatarURL->empty();
    vm->images = {hasAvatar ? KLVImageRef_Deprecated::initWithURL(*user->avatarURL)
                            : KLVImageRef_Deprecated::initWithImage(imageNamed("avatar_placeholder"))};
    vm->placeholder = imageNamed("avatar_placeholder");
    vm->style = KLVImagesCellStyle::userProfileStyle();
    const Size screen = Screen::mainScreen().bounds().size;
    // Taking the smaller side gives the same number whether or not the screen bounds turn with the
    // device.
    const double shortSide = std::min(screen.width, screen.height);
    const auto orientation = Application::shared().statusBarOrientation();
    const bool landscape =
        orientation == InterfaceOrientation::LandscapeLeft || orientation == InterfaceOrientation::LandscapeRight;
    // On a 375 by 667 screen the picture is 375 high in portrait and 0.7 * 375 = 262.5 in
    // landscape, which leaves room for rows below it. The row and its style must carry the same
    // height, so the row copies it from the style.
    vm->style->itemHeight = landscape ? 0.7 * shortSide : shortSide;
    vm->itemHeight = vm->style->itemHeight;
    return vm;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVUserProfileCommonViewModelsBuilder::emailViewModelForEmail(
    const std::optional<std::string>& email) const {
    // Null drops the row, so a profile without an e-mail doesn't show the visibility note on its
    // own.
    if (!email || email->empty()) return nullptr;
    auto vm = std::make_shared<KLVDetailedLabelViewModel>();
    vm->setIdentifier(ID::kEmail);
    vm->title = *email;
    vm->details = localizedString("email_visibility_desc");
    vm->style = KLVDetailedLabelCellStyle::emailStyle();
    return vm;
}

// Returns a list although it holds a single row; callers append it as a range. Without a user the
// box is unchecked.
std::vector<std::shared_ptr<KLVCheckboxViewModel>> KLVUserProfileCommonViewModelsBuilder::checkboxViewModels() const {
    auto vm = std::make_shared<KLVCheckboxViewModel>();
    vm->setIdentifier(ID::kShowFavoritesCheckbox);
    vm->title = upperTitle("show_my_favorites");
    vm->checked = user && user->showFavorites;
    vm->contentBGCornerType = 15;
    vm->style = KLVCheckboxCellStyle::userProfileStyle();
    const auto app = KLVAppTheme::defaultTheme();
    const double T = app->contentTopPadding(), B = app->contentBottomPadding();
    // The theme's padding is added to the style object itself, so userProfileStyle() has to return
    // a new object per call; with a shared one the insets would grow at every rebuild.
    vm->style->bgContentInsets.top += T;
    vm->style->bgContentInsets.bottom += B;
    vm->style->contentInsets.top += T;
    vm->style->contentInsets.bottom += B;
    // The forced height grows by the same amount as the insets, so the content keeps its room: a
    // height of 50 with paddings of 4 and 6 becomes 60, of which the insets take back 10.
    vm->style->forcedCellHeight += T + B;
    return {vm};
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVUserProfileCommonViewModelsBuilder::facebookConnectButtonViewModel()
    const {
    // Hidden only for a user known to be linked; with no user the button is still offered.
    if (user && user->linkedToFB) return nullptr;
    auto vm = std::make_shared<KLVDetailedLabelViewModel>();
    vm->setIdentifier(ID::kFacebookConnectButton);
    vm->title = upperTitle("connect_with_fb_btn");
    vm->image = imageNamed("fb-icon");
    vm->style = KLVDetailedLabelCellStyle::facebookConnectButtonStyle();
    return vm;
}

std::shared_ptr<KLVLineViewModel> KLVUserProfileCommonViewModelsBuilder::separatorViewModel() const {
    auto vm = std::make_shared<KLVLineViewModel>();
    vm->style = KLVLineCellStyle::defaultStyle();
    vm->style->contentInsets = {0, 0, 6, 0};
    return vm;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVUserProfileCommonViewModelsBuilder::titleLabelWithText(
    const std::string& text) const {
    auto vm = std::make_shared<KLVDetailedLabelViewModel>();
    vm->title = text;
    // Depends on the mode set by viewModelsForUser(), so a title made before that call may get the
    // style of the wrong mode.
    vm->style = isPublic ? KLVDetailedLabelCellStyle::publicProfileTitleStyle()
                         : KLVDetailedLabelCellStyle::profileTitleStyle();
    return vm;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVUserProfileCommonViewModelsBuilder::previewButtonViewModel() const {
    auto vm = std::make_shared<KLVDetailedLabelViewModel>();
    vm->setIdentifier(ID::kPreviewButton);
    vm->title = upperTitle("profile_preview");
    vm->style = KLVDetailedLabelCellStyle::profilePreviewButtonStyle();
    return vm;
}

std::shared_ptr<KLVButtonViewModel> KLVUserProfileCommonViewModelsBuilder::logoutButtonViewModel() const {
    auto vm = std::make_shared<KLVButtonViewModel>();
    vm->setIdentifier(ID::kLogOutButton);
    vm->title = upperTitle("profile_logout_btn");
    vm->style = KLVButtonCellStyle::logoutStyle();
    return vm;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVUserProfileCommonViewModelsBuilder::messageViewModelWithText(
    const std::string& message) const {
    auto vm = std::make_shared<KLVDetailedLabelViewModel>();
    // The message goes into the details text, not the title, and the row has no identifier.
    vm->details = text::uppercase(message);
    vm->style = KLVDetailedLabelCellStyle::messageStyle();
    return vm;
}

KLVViewModelList KLVUserProfileCommonViewModelsBuilder::throbberViewModel() const {
    auto vm = std::make_shared<KLVThrobberViewModel>();
    vm->style = KLVThrobberCellStyle::spotInfoStyle();
    return {vm};
}

// The shared frame.

KLVUserProfileViewModelsBuilderBase::KLVUserProfileViewModelsBuilderBase()
    : cmnBuilder(std::make_shared<KLVUserProfileCommonViewModelsBuilder>()) {}

// Rebuilds the whole list from scratch at each call. `newUser` may be null: the row methods then
// fall back to placeholders, empty selections or no row.
KLVViewModelArray KLVUserProfileViewModelsBuilderBase::viewModelsForUser(const std::shared_ptr<KLVUser>& newUser,
                                                                         bool isPublic) {
    user = newUser;
    // The common builder keeps its own copy of the user pointer and the mode. Both must be set
    // before the first row is made, or the avatar and the titles would still describe the previous
    // user.
    cmnBuilder->user = newUser;
    cmnBuilder->isPublic = isPublic;
    KLVViewModelList list{cmnBuilder->profileImageViewModel()};
    // The subclass supplies what follows the avatar; its part may be empty, which leaves a list
    // with the picture alone.
    appendAll(list, isPublic ? p_viewModelsForPublic() : p_viewModelsForEditable());
    return frozen(std::move(list));
}

KLVBaseViewModelPtr KLVUserProfileViewModelsBuilderBase::messageViewModelWithText(const std::string& text) {
    return cmnBuilder->messageViewModelWithText(text);
}

// Reads neither the user nor the mode, so it can be called before the first viewModelsForUser().
KLVViewModelArray KLVUserProfileViewModelsBuilderBase::throbberViewModel() {
    return frozen(cmnBuilder->throbberViewModel());
}

// Regular profile.

KLVViewModelList KLVUserProfileRegularViewModelsBuilder::p_viewModelsForEditable() const {
    // The list order is the order on screen. The e-mail and Facebook rows may be null and go
    // through appendIf(); the others always exist.
    KLVViewModelList list{p_nameInputViewModel()};
    appendIf(list, cmnBuilder->emailViewModelForEmail(user ? user->email : std::nullopt));
    appendAll(list, cmnBuilder->checkboxViewModels());
    appendIf(list, cmnBuilder->facebookConnectButtonViewModel());
    list.push_back(p_makeBusinessButtonViewModel());
    list.push_back(cmnBuilder->separatorViewModel());
    appendAll(list, p_editableActivitiesViewModels());
    list.push_back(cmnBuilder->separatorViewModel());
    list.push_back(KLVGapViewModel::defaultVerticalElementsGap());
    list.push_back(cmnBuilder->previewButtonViewModel());
    list.push_back(cmnBuilder->logoutButtonViewModel());
    return list;
}

KLVViewModelList KLVUserProfileRegularViewModelsBuilder::p_viewModelsForPublic() const {
    KLVViewModelList list;
    // Without known sports the public part is empty and the profile shows just the avatar.
    appendIf(list, p_activitiesViewModels());
    return list;
}

std::shared_ptr<KLVTextInputViewModel> KLVUserProfileRegularViewModelsBuilder::p_nameInputViewModel() const {
    return textInput(ID::kNameInput, localizedString("your_nickname"),
                     user ? std::optional<std::string>(user->chatName()) : std::nullopt,
                     KLVTextInputCellStyle::nameEditStyle());
}

std::shared_ptr<KLVButtonPairViewModel> KLVUserProfileRegularViewModelsBuilder::p_makeBusinessButtonViewModel() const {
    auto make = std::make_shared<KLVButtonViewModel>();
    // The button that ends the business status uses this same identifier, so the identifier alone
    // does not tell the direction of the change; the current kind of profile does.
    make->setIdentifier(ID::kBusinessStatusChangeButton);
    make->title = upperTitle("make_business_profile");
    make->style = KLVButtonCellStyle::businessStyle();
    auto info = std::make_shared<KLVButtonViewModel>();
    info->setIdentifier(ID::kBusinessInfoButton);
    info->title = "?";
    info->style = KLVButtonCellStyle::businessInfoStyle();
    // Both buttons share one row but keep separate identifiers, so the "?" can be told from the
    // button that changes the status.
    return KLVButtonPairViewModel::buttonPairForButtons({make, info});
}

// Offers the whole available list and marks the user's sports in it. Ids that are not available
// stay in the selected set although no item shows them, unlike on the public profile, where
// knownSports() drops them.
KLVViewModelList KLVUserProfileRegularViewModelsBuilder::p_editableActivitiesViewModels() const {
    auto picker = activitiesRow(asActivities(cmnBuilder->availableSports()),
                                user ? std::set<std::int64_t>(user->activities().begin(), user->activities().end())
                                     : std::set<std::int64_t>{},
                                true);
    picker->setIdentifier(ID::kActivities);
    return {cmnBuilder->titleLabelWithText(localizedString("select_your_sport")), picker};
}

std::shared_ptr<KLVActivitiesViewModel> KLVUserProfileRegularViewModelsBuilder::p_activitiesViewModels() const {
    if (!user) return nullptr;
    const auto kept = cmnBuilder->knownSports(user->activities());
    // An empty result gives no row at all, for instance when the sports have not been loaded yet.
    if (kept.empty()) return nullptr;
    return activitiesRow(asActivities(kept), {}, false);
}

// Business profile.

const KLVBusinessInfo& KLVUserProfileBusinessViewModelsBuilder::business() const {
    // A shared empty record stands in for a missing user or missing business data, so the methods
    // below read fields without null checks. The returned reference otherwise points into the
    // user's own record and must not outlive it.
    static const KLVBusinessInfo empty;
    return user && user->businessInfo ? *user->businessInfo : empty;
}

bool KLVUserProfileBusinessViewModelsBuilder::hasLocation() const {
    // Both parts must be non-zero: (59.3, 18.1) is a location, (0, 0) is none. The edit map and
    // the public map both decide by this test.
    return business().coordinate.latitude != 0 && business().coordinate.longitude != 0;
}

KLVViewModelList KLVUserProfileBusinessViewModelsBuilder::p_viewModelsForEditable() const {
    // Unlike the regular form, the name is followed by a description, and the sections for
    // business types, sports and contacts replace the single sport picker. The rows shared with
    // the regular form come from the common builder.
    KLVViewModelList list{p_nameInputViewModel(), p_descriptionInputViewModel()};
    appendIf(list, cmnBuilder->emailViewModelForEmail(user ? user->email : std::nullopt));
    appendAll(list, cmnBuilder->checkboxViewModels());
    appendIf(list, cmnBuilder->facebookConnectButtonViewModel());
    list.push_back(KLVGapViewModel::defaultVerticalElementsGap());
    list.push_back(cmnBuilder->separatorViewModel());
    appendAll(list, p_editableActivitiesViewModel());
    list.push_back(cmnBuilder->separatorViewModel());
    appendAll(list, p_editableContactsViewModels());
    list.push_back(cmnBuilder->separatorViewModel());
    list.push_back(KLVGapViewModel::defaultVerticalElementsGap());
    list.push_back(p_removeBusinessButtonViewModel());
    list.push_back(cmnBuilder->previewButtonViewModel());
    list.push_back(cmnBuilder->logoutButtonViewModel());
    return list;
}

KLVViewModelList KLVUserProfileBusinessViewModelsBuilder::p_viewModelsForPublic() const {
    // The activities come as a list, since they bring their own titles; the four rows after them
    // are each null when their data is missing, so an incomplete business profile leaves no blank
    // rows.
    KLVViewModelList list = p_activitiesViewModels();
    appendIf(list, p_contactsViewModels());
    appendIf(list, p_descriptionViewModel());
    appendIf(list, p_addressViewModel());
    appendIf(list, p_mapViewModel());
    return list;
}

std::shared_ptr<KLVTextInputViewModel> KLVUserProfileBusinessViewModelsBuilder::p_nameInputViewModel() const {
    // Shows the business name, not the user's nickname, but under the same identifier as the
    // regular name field. Code that handles this input has to know which kind of profile it is
    // editing.
    return textInput(ID::kNameInput, localizedString("flea_add_special_offer_business_name_hint"), business().name,
                     KLVTextInputCellStyle::nameEditStyle());
}

std::shared_ptr<KLVTextViewViewModel> KLVUserProfileBusinessViewModelsBuilder::p_descriptionInputViewModel() const {
    auto vm = std::make_shared<KLVTextViewViewModel>();
    vm->setIdentifier(ID::kBusinessDescriptionInput);
    vm->placeholder = localizedString("flea_add_offer_hint_description");
    vm->text = business().details;
    vm->style = KLVTextViewCellStyle::descriptionEditStyle();
    return vm;
}

std::shared_ptr<KLVDetailedLabelViewModel> KLVUserProfileBusinessViewModelsBuilder::p_descriptionViewModel() const {
    // The edit form shows an empty field here, whereas the public profile leaves the row out.
    if (!business().details || business().details->empty()) return nullptr;
    auto vm = std::make_shared<KLVDetailedLabelViewModel>();
    vm->details = business().details;
    vm->style = KLVDetailedLabelCellStyle::descriptionStyle();
    return vm;
}

// Two pickers, each under its own title: the supplies come from a fixed call on their class, the
// sports from the session or the provider. Separate identifiers keep the two selections apart,
// since both rows are of the same type.
KLVViewModelList KLVUserProfileBusinessViewModelsBuilder::p_editableActivitiesViewModel() const {
    const auto& b = business();
    auto supplies = activitiesRow(asActivities(KLVBusinessSupply::allSupplies()),
                                  std::set<std::int64_t>(b.supplyIDs.begin(), b.supplyIDs.end()), true);
    supplies->setIdentifier(ID::kBusinessSupplies);
    auto sports = activitiesRow(asActivities(cmnBuilder->availableSports()),
                                std::set<std::int64_t>(b.sportIDs.begin(), b.sportIDs.end()), true);
    sports->setIdentifier(ID::kBusinessSports);
    return {cmnBuilder->titleLabelWithText(localizedString("business_type_description")), supplies,
            cmnBuilder->separatorViewModel(), cmnBuilder->titleLabelWithText(localizedString("services_for")),
            sports};
}

KLVViewModelList KLVUserProfileBusinessViewModelsBuilder::p_activitiesViewModels() const {
    const auto& b = business();
    KLVViewModelList list;
    if (!b.supplyIDs.empty()) {
        KLVActivityList kept;
        // Filters the complete supply list by the stored ids, so the items follow the order of
        // that list and not the order in which the ids were saved.
        for (const auto& supply : KLVBusinessSupply::allSupplies()) {
            if (std::find(b.supplyIDs.begin(), b.supplyIDs.end(), supply->activityID()) != b.supplyIDs.end()) {
                kept.push_back(supply);
            }
        }
        list.push_back(cmnBuilder->titleLabelWithText(localizedString("business_type_description")));
        auto picker = activitiesRow(std::move(kept), {}, false);
        // Same identifier as the picker on the edit form; `isEditable` is what differs.
        picker->setIdentifier(ID::kBusinessSupplies);
        list.push_back(picker);
    }
    if (!b.sportIDs.empty()) {
        const auto kept = cmnBuilder->knownSports(b.sportIDs);
        // The title is added only once a sport is found. Stored ids alone are not enough, because
        // the available sports may be empty, and a title with nothing under it would remain.
        if (!kept.empty()) {
            list.push_back(cmnBuilder->titleLabelWithText(localizedString("services_for")));
            auto picker = activitiesRow(asActivities(kept), {}, false);
            picker->setIdentifier(ID::kBusinessSports);
            list.push_back(picker);
        }
    }
    return list;
}

KLVViewModelList KLVUserProfileBusinessViewModelsBuilder::p_editableContactsViewModels() const {
    const auto& b = business();
    KLVViewModelList list{cmnBuilder->titleLabelWithText(localizedString("flea_add_offer_button_contacts"))};
    auto phoneStyle = KLVTextInputCellStyle::contactsUserProfileStyle();
    // Written into the style, so the phone field must not share its style object with the social
    // fields, which would otherwise get the phone keypad too. That is why the style is requested
    // again for them below.
    phoneStyle->keyboardType = KeyboardType::PhonePad;
    auto phone = textInput(ID::kContactsPhoneInput, localizedString("flea_add_special_offer_phone_hint"), b.phone,
                           phoneStyle);
    phone->iconImage = imageNamed("phone_icon");
    list.push_back(phone);

    // A later entry of a type replaces an earlier one, an empty address included.
    std::array<std::optional<std::string>, kSocialRows.size()> texts;
    for (const auto& contact : b.socials) {
        // A Twitter entry, type 2, writes texts[1]; unknown types are skipped, which also keeps
        // the index in range. A missing address is stored as an empty string, so it too overwrites
        // an earlier entry: "a" followed by a missing one ends as "".
        if (contact && socialRowForType(contact->type)) texts[contact->type - 1] = contact->url.value_or("");
    }
    const auto socialStyle = KLVTextInputCellStyle::contactsUserProfileStyle();
    // One input per known network, filled or not, so that an address can be added. A network
    // without an entry passes no text and shows its name as the placeholder.
    for (std::size_t i = 0; i < kSocialRows.size(); ++i) {
        auto input = textInput(kSocialRows[i].inputID, kSocialRows[i].placeholder, texts[i], socialStyle);
        input->iconImage = imageNamed(kSocialRows[i].icon);
        list.push_back(input);
    }
    // The map closes the contacts section, and it is where the location is chosen or changed.
    list.push_back(p_editableMapViewModel());
    return list;
}

std::shared_ptr<KLVAttributesCollectionViewModel> KLVUserProfileBusinessViewModelsBuilder::p_contactsViewModels()
    const {
    const auto& b = business();
    std::vector<std::shared_ptr<KLVAttributeItemViewModel>> items;
    // The phone comes first and is shown as text; the networks after it are icons without a title.
    if (b.phone && !b.phone->empty()) {
        auto item = std::make_shared<KLVAttributeItemViewModel>();
        item->identifier = ID::kContactsPhoneLink;
        item->title = *b.phone;
        item->style = KLVAttributeItemStylePresets::contactsPhoneStyle();
        items.push_back(item);
    }
    std::shared_ptr<const KLVAttributeItemStyle> socialStyle;
    // Entries are not merged by type as on the edit form: each one with a known type and a
    // non-empty address adds an item, in stored order.
    for (const auto& contact : b.socials) {
        const KLVSocialRow* row = contact ? socialRowForType(contact->type) : nullptr;
        if (!row || !contact->url || contact->url->empty()) continue;
        // Created at the first item that needs it and then shared by the rest, so a business
        // without social addresses never requests it.
        if (!socialStyle) socialStyle = KLVAttributeItemStylePresets::contactsSocialStyle();
        auto item = std::make_shared<KLVAttributeItemViewModel>();
        item->identifier = row->linkID;
        item->titleImage = imageNamed(row->icon);
        item->style = socialStyle;
        items.push_back(item);
    }
    // Null rather than an empty collection, so the row is dropped and the column count below is at
    // least 1.
    if (items.empty()) return nullptr;
    auto vm = std::make_shared<KLVAttributesCollectionViewModel>();
    vm->setIdentifier(ID::kContacts);
    // As many columns as items puts them on one line: a phone and two networks give 3. The count
    // must be taken before the next line moves the items away.
    vm->numberOfColumns = static_cast<long>(items.size());
    vm->itemViewModels = std::move(items);
    vm->unlockColumnWidth = true;
    vm->style = KLVAttributesCollectionCellStyle::userContactsStyle();
    return vm;
}

std::shared_ptr<KLVMapPinsViewModel> KLVUserProfileBusinessViewModelsBuilder::p_editableMapViewModel() const {
    const auto& b = business();
    auto vm = businessMapRow(b.coordinate, false);
    vm->setIdentifier(ID::kMapEdit);
    // The row exists with or without a location, because it is also the way to set one. With a
    // location it shows the address, which may be empty; without one it shows the prompt to
    // choose, in a style of its own.
    if (hasLocation()) {
        vm->infoText = b.address.value_or("");
        vm->style = KLVMapPinsCellStyle::editableBusinessStyle();
    } else {
        vm->infoText = localizedString("special_choose_location");
        vm->style = KLVMapPinsCellStyle::editableBusinessNoCoordinateStyle();
    }
    return vm;
}

std::shared_ptr<KLVMapPinsViewModel> KLVUserProfileBusinessViewModelsBuilder::p_mapViewModel() const {
    // Viewers can't set a location, so here the map is left out instead of showing a prompt.
    if (!hasLocation()) return nullptr;
    auto vm = businessMapRow(business().coordinate, true);
    vm->style = KLVMapPinsCellStyle::publicBusinessStyle();
    return vm;
}

std::shared_ptr<KLVLinkViewModel> KLVUserProfileBusinessViewModelsBuilder::p_addressViewModel() const {
    const auto& b = business();
    // The row depends on the address text alone, not on hasLocation(); the coordinate is handed to
    // the link as stored.
    if (!b.address || b.address->empty()) return nullptr;
    auto vm = KLVLinkViewModel::navigateLink(b.coordinate.latitude, b.coordinate.longitude, *b.address, "address");
    vm->setIdentifier(ID::kBusinessAddressLink);
    vm->iconImage = imageNamed("map_tag_filled");
    vm->style = KLVLinkCellStyle::businessAddressStyle();
    return vm;
}

std::shared_ptr<KLVButtonViewModel> KLVUserProfileBusinessViewModelsBuilder::p_removeBusinessButtonViewModel() const {
    auto vm = std::make_shared<KLVButtonViewModel>();
    // The counterpart of the regular profile's button with the same identifier; here a tap refers
    // to giving up the business status.
    vm->setIdentifier(ID::kBusinessStatusChangeButton);
    vm->title = upperTitle("remove_business_profile");
    vm->style = KLVButtonCellStyle::logoutStyle();
    return vm;
}

}  // namespace kelvra

/*
 * Builds profile rows with the regular and the business builder from one user held in memory, then
 * checks which rows come out, in what order and with what contents. The second argument of
 * viewModelsForUser picks the list: false gives the editable rows, true the public ones. Lists are
 * reduced to plain names by rowNames, so a whole screen compares as a vector of strings, while
 * rowWithID fetches a single typed row for a closer look. The fixture supplies the user, three
 * available sports and a fixed screen size. Tests change the user or its business info in place
 * and must build the list again to see the effect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/accounts/screens/klv_activities_cell.h"
#include "app/accounts/screens/klv_user_profile_view_models_builder.h"
#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/styles/button_style.h"
#include "app/styles/map_pins_cell_style.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"

namespace kelvra {
namespace {

namespace ID = KLVUserProfileRowID;

// A row as the tests name it: its identifier when it is one of the profile's, else its kind.
std::string rowName(const KLVBaseViewModelPtr& vm) {
    // rfind with position 0 can match only at the start, so this is a prefix test. It comes before
    // the casts, so a row with a profile identifier is named by it: the editable map is
    // ID::kMapEdit, while the public map falls through to "map".
    if (vm->identifier().rfind("KLVUserProfile", 0) == 0) return vm->identifier();
    if (std::dynamic_pointer_cast<KLVGapViewModel>(vm)) return "gap";
    if (std::dynamic_pointer_cast<KLVLineViewModel>(vm)) return "line";
    if (std::dynamic_pointer_cast<KLVActivitiesViewModel>(vm)) return "activities";
    if (std::dynamic_pointer_cast<KLVMapPinsViewModel>(vm)) return "map";
    // A label's title is part of its name, so a wrong or swapped section heading fails the order
    // checks too.
    if (auto label = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(vm)) {
        return label->title ? "title:" + *label->title : "label";
    }
    return "other";
}

// The list is dereferenced without a check: a builder must return a list, even if it holds few
// rows.
std::vector<std::string> rowNames(const KLVViewModelArray& list) {
    std::vector<std::string> names;
    for (const auto& vm : *list) names.push_back(rowName(vm));
    return names;
}

template <typename T>
std::shared_ptr<T> rowWithID(const KLVViewModelArray& list, const std::string& identifier) {
    // Takes the first row with the identifier. Null means either that no row has it or that the
    // row is of another type than T, so an ASSERT_TRUE on the result covers both.
    for (const auto& vm : *list) {
        if (vm->identifier() == identifier) return std::dynamic_pointer_cast<T>(vm);
    }
    return nullptr;
}

// Searches the names made by rowName, so it can also find rows that go by their kind, such as
// "map".
bool hasRow(const KLVViewModelArray& list, const std::string& name) {
    const auto names = rowNames(list);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Gives the same text as rowName does for a titled label. Going through localizedString keeps the
// expectations independent of the language in use.
std::string title(const char* key) { return "title:" + localizedString(key); }

// Holds both builders over the same user. The sports are declared before the builders and so are
// destroyed after them, which keeps the providers' captured pointer usable for the builders' whole
// life.
class UserProfileBuilders : public ::testing::Test {
protected:
    void SetUp() override {
        // The image heights expected further down, 375 and 262.5 (0.7 x 375), belong to this
        // screen size.
        Screen::mainScreen().setBounds(Size(375, 812));
        user = std::make_shared<KLVUser>();
        user->email = "kite@example.com";
        user->setChatName("Kiter");
        user->businessInfo = std::make_shared<KLVBusinessInfo>();
        // The provider reads the member when the builder calls it, so a test could change the
        // sports after SetUp.
        regular.cmnBuilder->availableSportsProvider = [this] { return sports; };
        business.cmnBuilder->availableSportsProvider = [this] { return sports; };
    }
    void TearDown() override {
        // The screen and the application are shared by the whole process; without the reset a size
        // or orientation set here would carry over into later tests.
        Screen::mainScreen().reset();
        Application::shared().setStatusBarOrientation(std::nullopt);
    }

    // Returns a reference into the user's own record, so an edit shows in the next list built. It
    // relies on SetUp having created the business info.
    KLVBusinessInfo& info() { return *user->businessInfo; }

    // This order, 1, 2, 3, is the one public sports are expected in, whatever order the user's own
    // IDs have.
    KLVUserSportList sports{KLVUserSport::initWithID(1, "Kite", std::nullopt),
                            KLVUserSport::initWithID(2, "Wind", std::nullopt),
                            KLVUserSport::initWithID(3, "Surf", std::nullopt)};
    std::shared_ptr<KLVUser> user;
    KLVUserProfileRegularViewModelsBuilder regular;
    KLVUserProfileBusinessViewModelsBuilder business;
};

// The complete list is written out once, and the cases then take rows away from it, which proves
// that the remaining rows keep their places.
TEST_F(UserProfileBuilders, RegularEditableListKeepsItsOrderAndDropsAbsentRows) {
    // Thirteen rows for a user with an e-mail who is not linked to Facebook. The two business
    // buttons share one row, whose identifier is both button IDs joined by a comma.
    const std::vector<std::string> full{ID::kProfileImage,
                                        ID::kNameInput,
                                        ID::kEmail,
                                        ID::kShowFavoritesCheckbox,
                                        ID::kFacebookConnectButton,
                                        std::string(ID::kBusinessStatusChangeButton) + "," + ID::kBusinessInfoButton,
                                        "line",
                                        title("select_your_sport"),
                                        ID::kActivities,
                                        "line",
                                        "gap",
                                        ID::kPreviewButton,
                                        ID::kLogOutButton};
    EXPECT_EQ(rowNames(regular.viewModelsForUser(user, false)), full);

    const struct {
        std::optional<std::string> email;
        bool linked;
        std::vector<std::string> missing;
    } cases[] = {
        {"", false, {ID::kEmail}},
        {std::nullopt, true, {ID::kEmail, ID::kFacebookConnectButton}},
    };
    // Both fields are set in each round, so no case depends on the one before. In the second case
    // the missing e-mail and the linked account take away two rows, leaving 11 of 13.
    for (const auto& c : cases) {
        user->email = c.email;
        user->linkedToFB = c.linked;
        auto expected = full;
        // The names in `missing` must occur in the full list: erasing at the end iterator is
        // undefined behaviour.
        for (const auto& gone : c.missing) expected.erase(std::find(expected.begin(), expected.end(), gone));
        EXPECT_EQ(rowNames(regular.viewModelsForUser(user, false)), expected) << c.linked;
    }
    EXPECT_FALSE(hasRow(regular.viewModelsForUser(user, false), ID::kShowReportsCheckbox));
}

// The two buttons sit side by side, so the insets that face each other are halved and the outer
// ones stay as they are in the plain styles.
TEST_F(UserProfileBuilders, MakeBusinessPairHalvesOnlyItsOwnInnerInsets) {
    const auto list = regular.viewModelsForUser(user, false);
    const auto pair = rowWithID<KLVButtonPairViewModel>(
        list, std::string(ID::kBusinessStatusChangeButton) + "," + ID::kBusinessInfoButton);
    ASSERT_TRUE(pair);
    ASSERT_EQ(pair->buttons.size(), 2u);
    EXPECT_EQ(pair->buttons[1]->title, "?");
    // The styles are fetched after the list was built. Had the builder halved a shared style
    // object, a right inset of 20 would read 10 here, the expectation would become 5, and the
    // check would fail.
    const auto make = KLVButtonCellStyle::businessStyle();
    const auto info = KLVButtonCellStyle::businessInfoStyle();
    EXPECT_DOUBLE_EQ(pair->buttons[0]->style->contentInsets.right, make->contentInsets.right / 2);
    EXPECT_DOUBLE_EQ(pair->buttons[0]->style->contentInsets.left, make->contentInsets.left);
    EXPECT_DOUBLE_EQ(pair->buttons[1]->style->contentInsets.left, info->contentInsets.left / 2);
    EXPECT_DOUBLE_EQ(pair->buttons[1]->style->contentInsets.right, info->contentInsets.right);
}

TEST_F(UserProfileBuilders, ProfileImageFollowsOrientationAndAvatar) {
    const struct {
        InterfaceOrientation orientation;
        double height;
    } cases[] = {{InterfaceOrientation::Portrait, 375},
                 {InterfaceOrientation::LandscapeLeft, 262.5},
                 {InterfaceOrientation::LandscapeRight, 262.5}};
    // The list is built anew for each orientation, because the height is settled while the rows
    // are made.
    for (const auto& c : cases) {
        Application::shared().setStatusBarOrientation(c.orientation);
        const auto image = rowWithID<KLVImagesViewModel>(regular.viewModelsForUser(user, true), ID::kProfileImage);
        ASSERT_TRUE(image);
        EXPECT_DOUBLE_EQ(image->itemHeight, c.height);
        // The height is held twice, in the row and in its style, and the two must agree.
        EXPECT_DOUBLE_EQ(image->style->itemHeight, c.height);
        ASSERT_EQ(image->images.size(), 1u);
        EXPECT_TRUE(image->images[0]->image());  // no avatar: the built-in placeholder
    }
    user->avatarURL = "https://example.com/a.png";
    // With an avatar set, the single image carries its address for loading.
    const auto image = rowWithID<KLVImagesViewModel>(regular.viewModelsForUser(user, true), ID::kProfileImage);
    EXPECT_EQ(image->images[0]->imageUrl(), "https://example.com/a.png");
}

TEST_F(UserProfileBuilders, RegularPublicListShowsKnownSportsInAvailableOrder) {
    // Neither 9 nor 8 is among the available sports, so the picker row is left out altogether and
    // the profile image is the one row left.
    user->activities() = {9, 8};
    EXPECT_EQ(regular.viewModelsForUser(user, true)->size(), 1u);

    // The unknown 9 is dropped and the rest follow the available order: {3, 9, 1} becomes 1, 3.
    user->activities() = {3, 9, 1};
    const auto list = regular.viewModelsForUser(user, true);
    ASSERT_EQ(list->size(), 2u);
    // Fetched by position, since the size check above leaves the image at 0 and the picker at 1.
    const auto picker = std::dynamic_pointer_cast<KLVActivitiesViewModel>(list->at(1));
    ASSERT_TRUE(picker);
    EXPECT_FALSE(picker->isEditable);
    ASSERT_EQ(picker->activities.size(), 2u);
    EXPECT_EQ(picker->activities[0]->activityID(), 1);
    EXPECT_EQ(picker->activities[1]->activityID(), 3);
}

// Compares the whole editable business list. The account is linked to Facebook here, and the
// expected rows include no connect button.
TEST_F(UserProfileBuilders, BusinessEditableListOrder) {
    user->linkedToFB = true;
    const std::vector<std::string> expected{
        ID::kProfileImage, ID::kNameInput, ID::kBusinessDescriptionInput, ID::kEmail, ID::kShowFavoritesCheckbox,
        "gap", "line", title("business_type_description"), ID::kBusinessSupplies, "line", title("services_for"),
        ID::kBusinessSports, "line", title("flea_add_offer_button_contacts"), ID::kContactsPhoneInput,
        ID::kContactsFacebookInput, ID::kContactsTwitterInput, ID::kContactsInstagramInput, ID::kMapEdit, "line",
        "gap", ID::kBusinessStatusChangeButton, ID::kPreviewButton, ID::kLogOutButton};
    const auto list = business.viewModelsForUser(user, false);
    EXPECT_EQ(rowNames(list), expected);
    const auto supplies = rowWithID<KLVActivitiesViewModel>(list, ID::kBusinessSupplies);
    // The user has chosen no supplies, yet the editable row offers all ten kinds, IDs 1 to 10, to
    // choose from.
    ASSERT_EQ(supplies->activities.size(), 10u);
    EXPECT_EQ(supplies->activities.front()->activityID(), 1);
    EXPECT_EQ(supplies->activities.back()->activityID(), 10);
    EXPECT_TRUE(supplies->isEditable);
}

// Walks one business through three states: no location, a location alone, then a location with an
// address. Each state is looked at in the editable and the public list as far as it matters there.
TEST_F(UserProfileBuilders, BusinessLocationRows) {
    // No location: an editable map at 0, 0 asking for one; nothing public.
    auto list = business.viewModelsForUser(user, false);
    auto map = rowWithID<KLVMapPinsViewModel>(list, ID::kMapEdit);
    ASSERT_TRUE(map && map->pins.size() == 1);
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(map->pins[0]->coordinate, (map::Coordinate{0, 0}));
    EXPECT_EQ(map->infoText, localizedString("special_choose_location"));
    EXPECT_DOUBLE_EQ(map->maxAutoZoom, 10);
    EXPECT_FALSE(map->allowScroll);
    EXPECT_TRUE(map->style->topRightButtonImage);
    // Compared with a freshly made style, so the test follows the style's colour rather than
    // fixing one.
    EXPECT_EQ(map->style->topRightButtonImageColor, KLVMapPinsCellStyle::editableBusinessNoCoordinateStyle()->topRightButtonImageColor);
    EXPECT_FALSE(hasRow(business.viewModelsForUser(user, true), "map"));

    // A location without an address: no info text, no link.
    info().coordinate = {43.1, 5.25};
    // The coordinate has been set since the last list, so the editable row must be fetched from a
    // new one.
    map = rowWithID<KLVMapPinsViewModel>(business.viewModelsForUser(user, false), ID::kMapEdit);
    EXPECT_EQ(map->infoText, "");
    list = business.viewModelsForUser(user, true);
    EXPECT_FALSE(rowWithID<KLVLinkViewModel>(list, ID::kBusinessAddressLink));
    // The map needs just a coordinate, and it closes the public list.
    EXPECT_EQ(rowNames(list).back(), "map");

    info().address = "Quai 1";
    // The address adds the link row. The address is its title, and the coordinate goes into its
    // URL with six decimals, so 43.1 is written as 43.100000.
    list = business.viewModelsForUser(user, true);
    const auto link = rowWithID<KLVLinkViewModel>(list, ID::kBusinessAddressLink);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->url, "navigation://43.100000,5.250000");
    EXPECT_EQ(link->title, "Quai 1");
    EXPECT_TRUE(link->iconImage);
    // The map is still the last row, so the link stands somewhere before it.
    const auto publicMap = std::dynamic_pointer_cast<KLVMapPinsViewModel>(list->back());
    ASSERT_TRUE(publicMap);
    // The public map differs from the editable one in two ways: it scrolls, and it has no button
    // in its corner.
    EXPECT_TRUE(publicMap->allowScroll);
    EXPECT_FALSE(publicMap->style->topRightButtonImage);
}

TEST_F(UserProfileBuilders, BusinessContacts) {
    // Nothing to contact: no public row, but every editable input.
    EXPECT_FALSE(hasRow(business.viewModelsForUser(user, true), ID::kContacts));

    info().phone = "+33 1 23";
    // Type 1 appears twice on purpose: the editable list has a single Facebook input, whereas the
    // public row can show a link per entry.
    info().socials = {KLVContactRef::initWithType(1, "https://fb.com/a"), KLVContactRef::initWithType(3, "https://ig.com/x"),
                      KLVContactRef::initWithType(1, "https://fb.com/b"), KLVContactRef::initWithType(3, "")};
    const auto editable = business.viewModelsForUser(user, false);
    const struct {
        const char* id;
        std::optional<std::string> text;
        KeyboardType keyboard;
    } inputs[] = {{ID::kContactsPhoneInput, "+33 1 23", KeyboardType::PhonePad},
                  {ID::kContactsFacebookInput, "https://fb.com/b", KeyboardType::Default},
                  {ID::kContactsTwitterInput, std::nullopt, KeyboardType::Default},
                  {ID::kContactsInstagramInput, "", KeyboardType::Default}};
    for (const auto& c : inputs) {
        const auto input = rowWithID<KLVTextInputViewModel>(editable, c.id);
        ASSERT_TRUE(input) << c.id;
        EXPECT_EQ(input->textFieldText, c.text) << c.id;
        EXPECT_EQ(input->style->keyboardType, c.keyboard) << c.id;
    }

    const auto contacts = rowWithID<KLVAttributesCollectionViewModel>(business.viewModelsForUser(user, true), ID::kContacts);
    ASSERT_TRUE(contacts);
    std::vector<std::string> items;
    for (const auto& item : contacts->itemViewModels) items.push_back(item->identifier);
    // The phone comes first, then the social links in stored order, not grouped by type: a
    // Facebook link stands on both sides of the Instagram one.
    EXPECT_EQ(items, (std::vector<std::string>{ID::kContactsPhoneLink, ID::kContactsFacebookLink,
                                               ID::kContactsInstagramLink, ID::kContactsFacebookLink}));
    EXPECT_EQ(contacts->numberOfColumns, 4);
    EXPECT_TRUE(contacts->unlockColumnWidth);
    // Items 1 and 3 are the two Facebook links, so they must look the same.
    EXPECT_EQ(contacts->itemViewModels[1]->style, contacts->itemViewModels[3]->style);
}

// Supplies and sports treat unknown IDs differently. Supply 77 still brings the title and a row
// with no tiles, while sport 55 brings neither title nor row.
TEST_F(UserProfileBuilders, BusinessPublicKindsAndSports) {
    const struct {
        std::vector<std::int64_t> supplies;
        std::vector<std::int64_t> sports;
        std::vector<std::string> rows;
        std::size_t keptSupplies;
    } cases[] = {
        {{}, {}, {ID::kProfileImage}, 0},
        {{77}, {55}, {ID::kProfileImage, title("business_type_description"), ID::kBusinessSupplies}, 0},
        {{4, 2},
         {2},
         {ID::kProfileImage, title("business_type_description"), ID::kBusinessSupplies, title("services_for"),
          ID::kBusinessSports},
         2},
    };
    for (const auto& c : cases) {
        info().supplyIDs = c.supplies;
        info().sportIDs = c.sports;
        const auto list = business.viewModelsForUser(user, true);
        EXPECT_EQ(rowNames(list), c.rows);
        // The first case has no supplies row, so the contents are looked at only where there is
        // one.
        if (const auto supplies = rowWithID<KLVActivitiesViewModel>(list, ID::kBusinessSupplies)) {
            ASSERT_EQ(supplies->activities.size(), c.keptSupplies);
            // Guards the index below. The IDs were stored as {4, 2}, and the row must begin with
            // 2.
            if (c.keptSupplies == 2) {
                EXPECT_EQ(supplies->activities[0]->activityID(), 2);
            }
        }
    }
}

}  // namespace
}  // namespace kelvra

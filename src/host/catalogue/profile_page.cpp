// The profile rows: the editable and public lists of a regular and of a business fixture user,
// the "what is a business profile" popup, and the side menu's profile row in both states.

#include "app/accounts/klv_user.h"
#include "app/accounts/klv_user_sport.h"
#include "app/accounts/screens/klv_business_info_view.h"
#include "app/accounts/screens/klv_user_profile_view_models_builder.h"
#include "app/form/cells/accounts/klv_profile_compact_cell.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/styles/popup_style.h"
#include "app/ui_foundation/popups/popup_screen.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "host/catalogue/profile_fixtures.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

namespace {

// The IDs tie this list to the fixture user below: its business sportIDs 2 and 16 are Kitesurfing
// and Wingfoiling here. An ID changed on one side has to be changed on the other.
KLVUserSportList profileCatalogueSports() {
    return {KLVUserSport::initWithID(2, "Kitesurfing", std::nullopt), KLVUserSport::initWithID(1, "Windsurfing", std::nullopt),
            KLVUserSport::initWithID(4, "Surfing", std::nullopt), KLVUserSport::initWithID(16, "Wingfoiling", std::nullopt)};
}

// One profile list, as the profile screen shows it.
class ProfileCatalogueViewController : public KLVBaseFormViewController {
public:
    // The two flags are independent and give four lists. isBusiness picks both the builder and the
    // fixture user, so the two always agree; isPublic only goes to the builder.
    ProfileCatalogueViewController(bool isBusiness, bool isPublic) : isBusiness_(isBusiness), isPublic_(isPublic) {}
    void viewDidLoad() override {
        KLVBaseFormViewController::viewDidLoad();
        // Both builders are used through their common protocol. Each branch keeps the concrete
        // type just long enough to reach cmnBuilder, which the protocol pointer is not used for.
        std::shared_ptr<KLVUserProfileViewModelsBuilderProtocol> builder;
        if (isBusiness_) {
            auto business = std::make_shared<KLVUserProfileBusinessViewModelsBuilder>();
            // Set before viewModelsForUser runs, so that the builder has the fixed list of sports
            // when it makes the rows.
            business->cmnBuilder->availableSportsProvider = profileCatalogueSports;
            builder = business;
        } else {
            auto regular = std::make_shared<KLVUserProfileRegularViewModelsBuilder>();
            regular->cmnBuilder->availableSportsProvider = profileCatalogueSports;
            builder = regular;
        }
        // A new user record is made for every list, so an edit in one does not show up in another.
        setViewModels(builder->viewModelsForUser(profileCatalogueUser(isBusiness_), isPublic_));
    }
    std::string debugName() const override { return "ProfileCatalogueViewController"; }

private:
    const bool isBusiness_;
    const bool isPublic_;
};

void pushProfileList(ViewController& page, bool isBusiness, bool isPublic) {
    if (auto* nav = page.navigationController()) {
        nav->pushViewController(std::make_shared<ProfileCatalogueViewController>(isBusiness, isPublic), false);
    }
}

// The side menu's profile row: a signed-in user above, a guest who can log in below.
std::shared_ptr<View> profileMenuRows(Size size) {
    auto root = View::create(Rect(0, 0, size.width, size.height));
    root->setBackgroundColor(Color::fromHex(0x0E2A3A));
    // The first row starts at 80, and each next one 40 below the end of the last. With a row 90
    // high the second starts at 210.
    double y = 80;
    for (bool canLogin : {false, true}) {
        auto vm = std::make_shared<KLVProfileCompactViewModel>();
        vm->fullname = canLogin ? localizedString("menu_profile_default_fullname") : "Max Rider";
        // The optional is spelled out because the two arms of the conditional need a common type;
        // nullopt beside a bare string literal would not compile.
        vm->details = canLogin ? std::nullopt : std::optional<std::string>("Blue Lagoon Kite School");
        vm->canLogin = canLogin;
        vm->style = KLVProfileCompactCellStyle::menuStyle();
        auto cell = View::create<KLVProfileCompactCell>();
        cell->setViewModel(vm);
        // Measured after the view model is set, since the height depends on its texts. The 10000
        // is just a height too large to limit the result.
        const Size fit = cell->sizeThatFits(Size(size.width, 10000));
        cell->setFrame(Rect(0, y, size.width, fit.height));
        root->addSubview(cell);
        y += fit.height + 40;
    }
    return root;
}

}  // namespace

std::shared_ptr<KLVUser> profileCatalogueUser(bool isBusiness) {
    auto user = std::make_shared<KLVUser>();
    user->userID = isBusiness ? "b1" : "u1";
    user->isRegistered = true;
    user->setChatName("Max Rider");
    user->email = "max@example.com";
    user->showFavorites = true;
    user->activities() = {2, 4};
    user->isBusiness = isBusiness;
    // Created for the regular user too, with its fields left at their defaults, so code that reads
    // businessInfo finds an object in both cases.
    user->businessInfo = std::make_shared<KLVBusinessInfo>();
    if (isBusiness) {
        auto& b = *user->businessInfo;
        b.name = "Blue Lagoon Kite School";
        b.details = "Lessons for every level on the flat water of the lagoon, gear rental and a beach bar.";
        b.supplyIDs = {4, 10};
        b.sportIDs = {2, 16};
        b.phone = "+33 4 91 00 00 00";
        b.socials = {KLVContactRef::initWithType(1, "https://facebook.com/bluelagoon"),
                     KLVContactRef::initWithType(3, "https://instagram.com/bluelagoon")};
        b.coordinate = {43.1, 5.25};
        b.address = "Plage du Lagon, 83400 Hyères";
    }
    return user;
}

// Supplies the scenes of the full profile screen, which profilePage() adds after its own.
std::vector<Scene> profileScreenScenes();

Page profilePage() {
    Page page;
    page.name = "profile";
    page.title = "Profile";
    page.description = "a regular user's editable profile; scenes: its public list, a business profile editable and "
                       "public, the business information popup, the side menu's profile row, and the profile screen "
                       "(own regular, own business, public business)";
    // Regular and editable. That fourth combination is the page itself, so the scenes below list
    // only the other three.
    page.make = [] { return std::make_shared<ProfileCatalogueViewController>(false, false); };
    page.scenes = {
        {"regular-public", "the regular user's profile as other users see it",
         [](ViewController& p) { pushProfileList(p, false, true); }},
        {"business-editable", "a business profile as its owner edits it",
         [](ViewController& p) { pushProfileList(p, true, false); }},
        {"business-public", "the business profile as other users see it",
         [](ViewController& p) { pushProfileList(p, true, true); }},
        {"business-info", "the popup that the \"?\" beside the make-business button opens",
         [](ViewController& p) {
             PopUpViewController::showPopupWithTitle(localizedString("title_what_is_business_profile"),
                                                     View::create<KLVBusinessInfoView>(), p.shared_from_this(), false,
                                                     PopUpViewControllerStyle::darkBlueStyle(), nullptr);
         }},
        {"menu-row", "the side menu's profile row, signed in and as a guest who can log in",
         [](ViewController& p) {
             // The rows are built from the size the page controller passes in, so they fill its
             // width. Without a navigation controller the scene leaves the page as it is.
             if (auto* nav = p.navigationController()) {
                 nav->pushViewController(
                     std::make_shared<ViewPageController>([](Size size) { return profileMenuRows(size); }), false);
             }
         }},
    };
    // Has to follow the assignment above, which replaces the whole list. The loop keeps the
    // returned vector alive until it ends, so its scenes can be moved out instead of copied.
    for (auto& scene : profileScreenScenes()) page.scenes.push_back(std::move(scene));
    return page;
}

}  // namespace kelvra::catalogue

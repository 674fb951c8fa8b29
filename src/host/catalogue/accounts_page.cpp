// The account screens: the log-in screen in its three modes, each presented over the page as the
// profile router presents it, and the activities picker row.

#include "app/accounts/klv_authentication_manager.h"
#include "app/accounts/klv_profile_router.h"
#include "app/accounts/screens/klv_activities_cell.h"
#include "app/accounts/screens/klv_authentication_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/run_loop.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

namespace {

// The static local is made on the first call and kept for the rest of the run, so the scenes share
// one router and, through it, one authentication manager. The router gets an empty weak pointer
// where a navigation controller could go, because the stack is made later, per scene.
std::shared_ptr<KLVProfileRouter> catalogueProfileRouter() {
    static const auto router =
        std::make_shared<KLVProfileRouter>(std::make_shared<KLVAuthenticationManager>(), std::weak_ptr<NavigationController>());
    return router;
}

// Presents the sign-up stack over the page and pushes the screens up to `mode`, without animation.
void presentAuthentication(ViewController& page, KLVAuthenticationConfiguration mode) {
    auto router = catalogueProfileRouter();
    auto screen = KLVAuthenticationViewController::initWithConfiguration(KLVAuthenticationConfigurationSignUp,
                                                                         router->authenticationManager(), router);
    // The sign-up screen is the root of the stack in all three modes, so going back from log-in or
    // the reminder ends at registration.
    auto stack = std::make_shared<NavigationController>(screen);
    stack->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    page.presentViewController(stack, false);
    // The loop counts on the configuration values running sign-up, sign-in, remind-password in
    // steps of one. For sign-up the first test already fails and nothing is pushed; for
    // remind-password two screens are pushed, which leaves three on the stack.
    for (KLVAuthenticationConfiguration next = KLVAuthenticationConfigurationSignIn; next <= mode; ++next) {
        stack->pushViewController(
            KLVAuthenticationViewController::initWithConfiguration(next, router->authenticationManager(), router), false);
    }
    // The wait ends as soon as the top screen has loaded its view, or when the limit of 2 runs
    // out. The result is not looked at, so the scene carries on in both cases.
    RunLoop::runUntil([&] { return stack->topViewController()->isViewLoaded(); }, 2);
}

// A sport with its built-in icon, as the tutorial shows them.
class CatalogueSport final : public KLVActivityCellModelProtocol {
public:
    CatalogueSport(std::int64_t id, std::string title) : id_(id), title_(std::move(title)) {}
    std::int64_t activityID() const override { return id_; }
    std::string title() const override { return title_; }
    // The icon name is built from the id, not from the place in the list: Surfing, with id 4, asks
    // for "sport_4".
    KLVActivityIcon icon() const override { return {"sport_" + std::to_string(id_), std::nullopt}; }

private:
    std::int64_t id_;
    std::string title_;
};

// The six sports, kitesurfing and surfing selected, in the tutorial's style.
std::shared_ptr<View> activitiesRow(Size size) {
    auto root = View::create(Rect(0, 0, size.width, size.height));
    root->setBackgroundColor(Color::fromHex(0x0E2A3A));
    auto model = KLVActivitiesViewModel::create();
    model->isEditable = true;
    for (const auto& [id, title] : std::vector<std::pair<int, const char*>>{
             {2, "Kitesurfing"}, {1, "Windsurfing"}, {4, "Surfing"}, {16, "Wingfoiling"}, {6, "SUP"}, {18, "Paragliding"}}) {
        model->activities.push_back(std::make_shared<CatalogueSport>(id, title));
    }
    // These are activity ids, so 2 and 4 pick the first and third entries above.
    model->selectedActivityIDs = {2, 4};
    model->style = KLVActivitiesCellStyle::tutorialStyle();
    auto cell = View::create<KLVActivitiesCell>();
    cell->setViewModel(model);
    // The model and style are set before measuring, so the height fits these six sports. The 10000
    // is simply more height than the row needs, and the frame then takes only the fitted height.
    const Size fit = cell->sizeThatFits(Size(size.width, 10000));
    cell->setFrame(Rect(0, 100, size.width, fit.height));
    root->addSubview(cell);
    return root;
}

}  // namespace

Page accountsPage() {
    Page page;
    page.name = "accounts";
    page.title = "Accounts";
    page.description = "the activities picker; scenes: the log-in screen in its three modes";
    page.make = [] { return std::make_shared<ViewPageController>([](Size size) { return activitiesRow(size); }); };
    page.scenes = {
        {"sign-up", "the registration screen as the side menu opens it",
         [](ViewController& p) { presentAuthentication(p, KLVAuthenticationConfigurationSignUp); }},
        {"sign-in", "the log-in screen, pushed from registration",
         [](ViewController& p) { presentAuthentication(p, KLVAuthenticationConfigurationSignIn); }},
        {"remind", "the password reminder, pushed from log-in",
         [](ViewController& p) { presentAuthentication(p, KLVAuthenticationConfigurationRemindPassword); }},
    };
    return page;
}

}  // namespace kelvra::catalogue

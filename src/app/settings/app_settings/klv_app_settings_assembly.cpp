/*
 * Builds the settings list and carries out what the user taps in it. Once the view has loaded, and
 * again after a theme change, it asks the presenter for the list; the presenter takes fresh rows
 * from the builder, gives the view the spacer's position and then the rows, and binds the actions
 * by row identifier. Row taps go to the router, which opens the next screen or the mail composer,
 * while the theme switch goes through the interactor to the app theme. Rows are made anew rather
 * than restyled, so texts, styles and the switch state are read again on each pass.
 */
#include "app/settings/app_settings/klv_app_settings_assembly.h"

#include "app/analytics/klv_both_loggers.h"
#include "app/categories/foundation_helpers.h"
#include "app/core/yq_session.h"
#include "app/data/klv_services_config.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/offline/klv_offline_settings_assembly.h"
#include "app/settings/legal/klv_legal_assembly.h"
#include "app/settings/units/klv_units_settings_assembly.h"
#include "app/styles/app_theme.h"
#include "app/styles/checkbox_cell_style.h"
#include "app/styles/color_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {

// RectCorner bits: the two top corners, the two bottom corners.
constexpr unsigned kSettingsTopCorners = 3;
constexpr unsigned kSettingsBottomCorners = 12;
constexpr double kSettingsSectionPadding = 10;
constexpr std::int64_t kSettingsRateUsLaunches = 9;

// The identifier is the key the presenter binds actions by, so it has to differ from that of the
// other rows. Rows that push a screen (units, offline, legal) ask for the arrow; feedback and
// rating do not.
std::shared_ptr<KLVDetailedLabelViewModel> settingsRow(const char* identifier, const char* image, const char* titleKey,
                                                       bool withArrow) {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier(identifier);
    row->image = imageNamed(image);
    row->title = localizedString(titleKey);
    row->style = withArrow ? KLVDetailedLabelCellStyle::settingsButtonWithArrowStyle()
                           : KLVDetailedLabelCellStyle::settingsButtonStyle();
    return row;
}

// Makes a new object per call, because a section of three rows needs two separators and each is a
// list entry of its own.
KLVBaseViewModelPtr p_separatorVm() {
    auto line = std::make_shared<KLVLineViewModel>();
    line->style = KLVLineCellStyle::defaultBgContentEmptyStyle();
    return line;
}

// Reads the theme at the time of the call, so after a switch it gives the new theme's style. The
// cast is unchecked: the theme's number has to be a StatusBarStyle value.
StatusBarStyle settingsStatusBarStyle() {
    return static_cast<StatusBarStyle>(KLVAppTheme::colorTheme()->statusBarStyle);
}

}  // namespace

// ---- Builder

KLVAppSettingsViewModelBuilder::KLVAppSettingsViewModelBuilder(std::shared_ptr<YQSession> session)
    : session_(session ? std::move(session) : YQSession::session()) {}

// Turns rows A, B, C into A, line, B, line, C: n rows give 2n - 1 entries, and no rows give an
// empty section. Middle rows keep the corner type they came with.
std::vector<KLVBaseViewModelPtr> KLVAppSettingsViewModelBuilder::p_buildSectionWithViewModels(
    const std::vector<std::shared_ptr<KLVDetailedLabelViewModel>>& rows) {
    std::vector<KLVBaseViewModelPtr> section;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (i == 0) {
            row->contentBGCornerType = kSettingsTopCorners;
            // The padding is added in place to the row's own style, so the rows passed in must not
            // share a style object and must not go through here twice, or the padding adds up.
            row->style->contentInsets.top += kSettingsSectionPadding;
            row->style->bgContentInsets.top += kSettingsSectionPadding;
        }
        if (i + 1 == rows.size()) {
            row->contentBGCornerType = kSettingsBottomCorners;
            row->style->contentInsets.bottom += kSettingsSectionPadding;
            row->style->bgContentInsets.bottom += kSettingsSectionPadding;
            section.push_back(row);
            break;
        }
        section.push_back(row);
        section.push_back(p_separatorVm());
    }
    return section;
}

std::string KLVAppSettingsViewModelBuilder::appVersionText() {
    const Bundle& bundle = Bundle::main();
    return stringWithFormat("%@: %@ (%@)",
                            {localizedString("app_settings_app_version"), bundle.shortVersion(), bundle.build()});
}

// The order here is the order on screen. Up to nine launches the list has 9 entries (3 for the
// main section, 3 for feedback, then switch, spacer and version); with the rating row the feedback
// section grows to 5 and the list to 11.
KLVViewModelArray KLVAppSettingsViewModelBuilder::viewModels() {
    std::vector<KLVBaseViewModelPtr> rows;
    auto append = [&rows](std::vector<KLVBaseViewModelPtr> section) {
        rows.insert(rows.end(), section.begin(), section.end());
    };
    // Main section.
    append(p_buildSectionWithViewModels(
        {settingsRow(KLVAppSettingsUnitsViewModelID, "app_settings_units_icon", "app_settings_units", true),
         settingsRow(KLVAppSettingsOfflineModeViewModelID, "sbscr_feature_offline_map", "search_btn_offline", true)}));
    // Feedback section.
    std::vector<std::shared_ptr<KLVDetailedLabelViewModel>> feedback{
        settingsRow(KLVAppSettingsFeedbackViewModelID, "app_settings_feedback_icon", "menu_feedback", false)};
    if (session_->numberOfLaunches() > kSettingsRateUsLaunches) {
        feedback.push_back(settingsRow(KLVAppSettingsRateUsViewModelID, "like_icon", "menu_rateus", false));
    }
    feedback.push_back(
        settingsRow(KLVAppSettingsLegalInfoViewModelID, "menu_legal_info", "label_legal_information", true));
    append(p_buildSectionWithViewModels(feedback));

    // The light theme switch.
    auto theme = std::make_shared<KLVCheckboxViewModel>();
    theme->setIdentifier(KLVAppSettingsColorThemeViewModelID);
    theme->image = imageNamed("light_theme_icon");
    theme->title = localizedString("light_theme_title");
    // Taken from the theme in force, not from an earlier tap, so a rebuilt list shows the switch
    // as the theme really stands.
    theme->checked = KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light;
    theme->style = KLVCheckboxCellStyle::colorTheme();
    rows.push_back(theme);

    // The spacer that pushes the version line to the bottom.
    auto freeSpace = std::make_shared<KLVLineViewModel>();
    // The row keeps its own identifier in front of the marker, which is why the presenter looks
    // for the marker as a substring and not for an equal string.
    freeSpace->setIdentifier(stringWithFormat("%@-%@", {freeSpace->identifier(), KLVAppSettingsFreeSpaceViewModelID}));
    rows.push_back(freeSpace);

    // Has to come after the spacer, since the spacer's height is what moves it down.
    auto version = std::make_shared<KLVDetailedLabelViewModel>();
    version->title = appVersionText();
    version->style = KLVDetailedLabelCellStyle::appVersionStyle();
    rows.push_back(version);
    return KLVMakeViewModelArray(std::move(rows));
}

// ---- View

KLVAppSettingsViewController::KLVAppSettingsViewController() { p_subscribeToNotifications(); }

// The observer's handler captures a bare this, so the registration must end before the controller
// does.
KLVAppSettingsViewController::~KLVAppSettingsViewController() { NotificationCenter::defaultCenter().removeObserver(this); }

void KLVAppSettingsViewController::p_subscribeToNotifications() {
    // The controller is not yet owned by a shared pointer here: it removes itself when it goes.
    NotificationCenter::defaultCenter().addObserver(this, kKLVAppColorThemeDidChangeNotification, [this](const Notification&) {
        // Taken when the notification arrives, as a weak pointer made in the constructor would be
        // empty. The controller may be gone by the time the main queue runs the block, and the
        // block then does nothing.
        std::weak_ptr<ViewController> weak = weak_from_this();
        MainQueue::shared().async([weak] {
            if (auto self = std::dynamic_pointer_cast<KLVAppSettingsViewController>(weak.lock())) {
                self->p_applicationDidUpdateColorTheme();
            }
        });
    });
}

void KLVAppSettingsViewController::p_applicationDidUpdateColorTheme() {
    // A view not loaded yet needs no rebuild: viewDidLoad will ask for the list under the theme
    // then in force.
    if (!isViewLoaded()) return;
    // A cross-dissolve: the rebuilt list fades in over the whole view.
    auto root = view();
    root->setAlpha(0);
    Application::shared().setStatusBarStyle(settingsStatusBarStyle());
    // Runs while the view is fully transparent, so the swap of the rows is not seen; the animation
    // below then brings the new list in.
    if (output) output->didTriggerViewReadyEvent();
    std::weak_ptr<View> weakRoot = root;
    ViewAnimation::animate(kThemeTransitionDuration, [weakRoot] {
        if (auto v = weakRoot.lock()) v->setAlpha(1);
    });
}

void KLVAppSettingsViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setTitle(localizedString("menu_settings"));
    auto layout = std::make_shared<KLVFullscreenCollectionViewLayout>();
    // shared_from_this needs a shared owner, so the controller must be created through a shared
    // pointer before its view loads. The cast is there because the pointer comes back typed as a
    // base class, which is not the layout's delegate type.
    layout->setLayoutDelegate(std::dynamic_pointer_cast<KLVFullscreenCollectionViewLayoutDelegate>(shared_from_this()));
    collectionView()->setCollectionViewLayout(layout);
    // The layout is in place before the first rows arrive. The output has to be set before the
    // view loads, or this request for the list is skipped.
    if (output) output->didTriggerViewReadyEvent();
}

void KLVAppSettingsViewController::viewDidLayoutSubviews() {
    KLVBaseFormViewController::viewDidLayoutSubviews();
    // The spacer's height follows the visible height.
    if (collectionView()) collectionView()->reloadData();
}

void KLVAppSettingsViewController::viewWillDisappear(bool animated) {
    KLVBaseFormViewController::viewWillDisappear(animated);
    Application::shared().setStatusBarStyle(settingsStatusBarStyle());
}

bool KLVAppSettingsViewController::isFreeSpaceForIndexPath(CollectionView&, CollectionViewLayout&,
                                                           const IndexPath& indexPath) {
    // The set holds positions in the flat row list, yet it is compared with the section: each row
    // is taken to be a section of its own whose single item is 0.
    return indexPath.item == 0 && freeSpaceIndexes_.count(indexPath.section) > 0;
}

// ---- Interactor

void KLVAppSettingsInteractor::setLightThemeTurnedOn(bool on) { KLVAppTheme::setLightColorThemeEnabled(on); }

// ---- Router

void KLVAppSettingsRouter::p_push(const std::shared_ptr<ViewController>& screen) {
    // Without a live handler inside a navigation controller the screen is dropped silently.
    auto handler = transitionHandler.lock();
    if (handler && handler->navigationController()) handler->navigationController()->pushViewController(screen, true);
}

void KLVAppSettingsRouter::presentUnitsSettingsScreen() {
    p_push(KLVUnitsSettingsAssembly::viewSettings());
    // Logged after the push call, whether or not a navigation controller was there to take the
    // screen.
    KLVLogEventOnBothLoggers("app_settings_open_units_settings");
}

void KLVAppSettingsRouter::presentOfflineSettingsScreen() {
    p_push(KLVOfflineSettingsAssembly().viewOfflineSettingsFromSpot(std::nullopt));
}

void KLVAppSettingsRouter::presentLegalInfoScreen() { p_push(KLVLegalAssembly::viewLegal()); }

void KLVAppSettingsRouter::presentRateUs() { KLVRateUsRouter::presentRateUsShared(); }

std::string KLVAppSettingsRouter::feedbackBody() {
    const Bundle& bundle = Bundle::main();
    // The user line comes from the shared session, even if the screen was opened with another one.
    // With no user ID the line ends after "UserId: ".
    const std::string info =
        stringWithFormat("_________\nOS: iOS %@\nApp: %@ (%@)\nUserId: %@",
                         {DeviceProfile::current().systemVersion, bundle.shortVersion(), bundle.build(),
                          YQSession::session()->userID().value_or(std::string())});
    return stringWithFormat("%@\r\n%@", {localizedString("feedback_body"), info});
}

void KLVAppSettingsRouter::presentFeedback() {
    // Leaves before anything is created, so a composer from an earlier call stays in composer_.
    if (!MailComposeController::canSendMail()) return;
    // Kept in a member so that the composer outlives this call; the next call replaces it.
    composer_ = std::make_shared<MailComposeController>();
    composer_->setToRecipients({KLVServicesConfig::value("feedbackEmail")});
    composer_->setSubject(stringWithFormat(localizedString("feedback_subject")));
    composer_->setMessageBody(feedbackBody(), false);
    // The delegate link is weak, so the composer held by this router does not hold the router in
    // turn.
    composer_->setMailComposeDelegate(weak_from_this());
    if (auto handler = transitionHandler.lock()) composer_->presentFrom(*handler);
}

void KLVAppSettingsRouter::mailComposeControllerDidFinish(MailComposeController&, MailComposeResult) {
    // The desktop composer is the user's mail program: nothing of ours stays on screen to dismiss.
}

// ---- Presenter

std::set<long> KLVAppSettingsPresenter::p_searchFreeSpaceIndexesInViewModels(const KLVViewModelArray& viewModels) {
    // The list pointer must not be null. For the builder's list the result is {7} without the
    // rating row and {9} with it.
    std::set<long> indexes;
    for (std::size_t i = 0; i < viewModels->size(); ++i) {
        if ((*viewModels)[i]->identifier().find(KLVAppSettingsFreeSpaceViewModelID) != std::string::npos) {
            indexes.insert(static_cast<long>(i));
        }
    }
    return indexes;
}

void KLVAppSettingsPresenter::didTriggerViewReadyEvent() {
    // A new builder per pass; the presenter keeps its own session pointer, so later passes read
    // the same session.
    vmBuilder = std::make_shared<KLVAppSettingsViewModelBuilder>(session);
    auto rows = vmBuilder->viewModels();
    auto shown = view.lock();
    if (!shown) return;
    // Goes before the rows, so that a layout pass set off by the new list already finds the
    // matching spacer position.
    shown->setFreeSpaceIndexes(p_searchFreeSpaceIndexesInViewModels(rows));
    shown->form().setViewModels(rows);
    // Handing a list over clears the bound actions: bind after it.
    p_injectCallbacksForViewModels();
}

void KLVAppSettingsPresenter::p_injectCallbacksForViewModels() {
    auto shown = view.lock();
    if (!shown) return;
    std::weak_ptr<KLVAppSettingsPresenter> weak = weak_from_this();
    using Route = void (KLVAppSettingsRouterInput::*)();
    // Pairs a row with a router method through member pointers, so a new row needs one more line
    // here. The rating entry is bound even when the list has no such row.
    const std::pair<const char*, Route> routes[] = {
        {KLVAppSettingsUnitsViewModelID, &KLVAppSettingsRouterInput::presentUnitsSettingsScreen},
        {KLVAppSettingsOfflineModeViewModelID, &KLVAppSettingsRouterInput::presentOfflineSettingsScreen},
        {KLVAppSettingsFeedbackViewModelID, &KLVAppSettingsRouterInput::presentFeedback},
        {KLVAppSettingsRateUsViewModelID, &KLVAppSettingsRouterInput::presentRateUs},
        {KLVAppSettingsLegalInfoViewModelID, &KLVAppSettingsRouterInput::presentLegalInfoScreen},
    };
    for (const auto& [id, route] : routes) {
        // Both the row and its arrow lead to the same route.
        for (const std::string& action : {KLVFormActionEnum::select(), KLVDetailedLabelActions::pressOnArrrow()}) {
            // The presenter is held weakly, so a bound action does not prolong its life. The
            // structured binding is copied into a capture of its own, since C++17 does not let a
            // lambda capture it directly.
            shown->form().on(action, id, [weak, route = route](const KLVFormActionOptionsPtr&) {
                auto self = weak.lock();
                if (self && self->router) (self->router.get()->*route)();
            });
        }
    }
    shown->form().on(KLVFormActionEnum::checkboxChangedValue(), KLVAppSettingsColorThemeViewModelID,
                     [weak](const KLVFormActionOptionsPtr& action) {
                         auto self = weak.lock();
                         if (self && action) self->p_didPressOnLightThemeCheckboxVm(action->viewModel());
                     });
}

void KLVAppSettingsPresenter::p_didPressOnLightThemeCheckboxVm(const KLVBaseViewModelPtr& viewModel) {
    auto checkbox = std::dynamic_pointer_cast<KLVCheckboxViewModel>(viewModel);
    if (!checkbox) return;
    // The model still holds the old value when the action arrives and is flipped here. From the
    // default theme: false becomes true, "light_theme_on" is logged and the light theme is turned
    // on.
    checkbox->checked = !checkbox->checked;
    p_didSetLightThemeTurnedOn(checkbox->checked);
}

void KLVAppSettingsPresenter::p_didSetLightThemeTurnedOn(bool on) {
    KLVLogEventOnBothLoggers(on ? "light_theme_on" : "light_theme_off");
    KLVSetIdentityOnBothLoggers("color_theme", on ? "light" : "default");
    // Comes last, so the event and the identity are recorded before the theme changes and the list
    // is rebuilt.
    if (interactor) interactor->setLightThemeTurnedOn(on);
}

// ---- Assembly

std::shared_ptr<KLVAppSettingsViewController> KLVAppSettingsAssembly::viewAppSettings(std::shared_ptr<YQSession> session) {
    auto view = std::make_shared<KLVAppSettingsViewController>();
    auto interactor = std::make_shared<KLVAppSettingsInteractor>();
    auto router = std::make_shared<KLVAppSettingsRouter>();
    auto presenter = std::make_shared<KLVAppSettingsPresenter>();
    // The view owns the presenter, which owns the interactor and the router; the links back
    // (transitionHandler, view, the interactor's output) are weak. Holding the returned view
    // therefore keeps the module alive, and a strong link back would form a cycle that is not
    // freed.
    router->transitionHandler = view;
    presenter->view = std::static_pointer_cast<KLVAppSettingsViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    presenter->session = std::move(session);
    interactor->output = presenter;
    view->output = presenter;
    return view;
}

}  // namespace kelvra

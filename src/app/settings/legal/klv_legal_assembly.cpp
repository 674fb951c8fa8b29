/*
 * Builds the legal information screen and runs it from loading to a tap on a document. Once
 * loaded, the view tells the presenter, which has the builder make the rows, binds the taps and
 * hands the list back to the view. A tap returns to the presenter, which chooses the router call
 * by the row's identifier, and the router pushes a web page. The view owns the presenter, which
 * owns the router and the interactor; the links back are weak, so the parts form no ownership
 * cycle.
 */
#include "app/settings/legal/klv_legal_assembly.h"

#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/settings/gdpr/klv_gdpr_assembly.h"
#include "app/styles/app_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/small_cell_styles.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {

// RectCorner bits: the two top corners, the two bottom corners.
constexpr unsigned kLegalTopCorners = 3;
constexpr unsigned kLegalBottomCorners = 12;

// The identifier does more than name the row: the presenter compares it with its two document
// tags, both to bind the tap and to choose the page, so a new document needs a tag known there
// too.
std::shared_ptr<KLVDetailedLabelViewModel> legalDocumentRow(const char* identifier, const char* titleKey,
                                                            EdgeInsets bgInsets, EdgeInsets insets, unsigned corners) {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier(identifier);
    row->title = text::uppercase(localizedString(titleKey));
    row->style = KLVDetailedLabelCellStyle::gdprDetailsStyle();
    row->style->bgContentInsets = bgInsets;
    row->style->contentInsets = insets;
    row->contentBGCornerType = corners;
    return row;
}

// A page can only be pushed on a navigation stack, so nothing happens once the screen is gone or
// while it sits outside a navigation controller.
void pushLegalPage(const std::weak_ptr<ViewController>& transitionHandler, std::shared_ptr<ViewController> page) {
    auto handler = transitionHandler.lock();
    if (handler && handler->navigationController()) handler->navigationController()->pushViewController(page, true);
}

}  // namespace

// ---- Builder

KLVViewModelArray KLVLegalViewModelBuilder::viewModels() const {
    auto logo = std::make_shared<KLVLogoViewModel>();
    logo->setIdentifier(KLVGDPRLogoTag);
    logo->logo = imageNamed("legal_logo", KLVAppTheme::colorTheme()->mainTintColor);
    logo->style = KLVLogoCellStyle::defaultStyle();

    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(KLVGDPRHeaderTag);
    header->details = localizedString("update_license_text");
    header->style = KLVDetailedLabelCellStyle::gdprHeaderStyle();

    // The insets run top, left, bottom, right. The first background ends with 0 at the bottom and
    // the second starts with 1 at the top, so the insets leave a thin line of 1 between the halves
    // of the card. At the sides the content insets exceed the background ones by 20 (43 - 23);
    // change both together to keep that margin.
    auto privacy = legalDocumentRow(KLVGDPRPrivacyPolicyTag, "label_privacy_policy", {4, 23, 0, 23}, {23, 43, 19, 43},
                                    kLegalTopCorners);
    auto terms = legalDocumentRow(KLVGDPRTermsOfUseTag, "label_terms_of_use", {1, 23, 12, 23}, {20, 43, 32, 43},
                                  kLegalBottomCorners);
    return KLVMakeViewModelArray({logo, header, privacy, terms});
}

// ---- View

void KLVLegalViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setTitle(text::uppercase(localizedString("label_legal_information")));
    // Sent last because the presenter answers within this call by setting the rows, which needs
    // the base class to have finished loading.
    if (output) output->didTriggerViewReadyEvent();
}

void KLVLegalViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    setNavBarType(0);
}

// The passed bounds are not used: the card is computed from the root view's own bounds, the lower
// edge of the navigation bar and the bottom safe area. Without a navigation controller the top
// stays 0.
Rect KLVLegalViewController::collectionViewFrameForBounds(const Rect& /*bounds*/) {
    auto root = view();
    double top = 0;
    if (auto* nav = navigationController()) top = nav->navigationBar().frame().maxY();
    return KLVGDPRCardFrame(root->bounds(), top, root->safeAreaInsets().bottom, DeviceProfile::current().isPad());
}

InterfaceOrientationMask KLVLegalViewController::supportedInterfaceOrientations() const {
    return KLVGDPRSupportedOrientations();
}

InterfaceOrientation KLVLegalViewController::preferredInterfaceOrientationForPresentation() const {
    const InterfaceOrientation base = KLVBaseFormViewController::preferredInterfaceOrientationForPresentation();
    // Only a landscape answer on a phone is changed: LandscapeLeft becomes Portrait there but
    // stays LandscapeLeft on a tablet, and every other answer of the base class passes through.
    const bool landscape = base == InterfaceOrientation::LandscapeLeft || base == InterfaceOrientation::LandscapeRight;
    return landscape && DeviceProfile::current().isPhone() ? InterfaceOrientation::Portrait : base;
}

// ---- Router

void KLVLegalRouter::presentPrivacyPolicy() {
    pushLegalPage(transitionHandler, WebViewViewController::privacyPolicyViewController());
}

void KLVLegalRouter::presentTermsOfUse() {
    pushLegalPage(transitionHandler, WebViewViewController::termsOfUseViewController());
}

// ---- Presenter

void KLVLegalPresenter::didTriggerViewReadyEvent() { p_reloadData(); }

void KLVLegalPresenter::p_reloadData() {
    auto rows = KLVLegalViewModelBuilder().viewModels();
    // The actions are stored in the row objects themselves, so they are bound before the view
    // receives the list and no row is shown without its action.
    p_injectCallbacksInViewModels(rows);
    if (auto shown = view.lock()) shown->setViewModels(rows);
}

void KLVLegalPresenter::p_injectCallbacksInViewModels(const KLVViewModelArray& viewModels) {
    // The rows can outlive the presenter, for example when someone else still holds the list. With
    // a weak pointer a late tap then does nothing, and the rows do not keep the presenter alive.
    std::weak_ptr<KLVLegalPresenter> weak = weak_from_this();
    for (const auto& row : *viewModels) {
        const std::string& id = row->identifier();
        // The logo and the text row stop here and get no action from the presenter.
        if (id != KLVGDPRPrivacyPolicyTag && id != KLVGDPRTermsOfUseTag) continue;
        if (auto selectable = std::dynamic_pointer_cast<KLVDetailedLabelViewModel>(row)) {
            selectable->setOnSelect([weak](const KLVBaseViewModelPtr& vm) {
                if (auto self = weak.lock()) self->p_didPressOnDetails(vm);
            });
        }
    }
}

void KLVLegalPresenter::p_didPressOnDetails(const KLVBaseViewModelPtr& viewModel) {
    // A row with any other identifier matches neither branch below and opens nothing.
    if (!viewModel || !router) return;
    if (viewModel->identifier() == KLVGDPRPrivacyPolicyTag) {
        router->presentPrivacyPolicy();
    } else if (viewModel->identifier() == KLVGDPRTermsOfUseTag) {
        router->presentTermsOfUse();
    }
}

// ---- Assembly

std::shared_ptr<KLVLegalViewController> KLVLegalAssembly::viewLegal() {
    auto view = std::make_shared<KLVLegalViewController>();
    auto interactor = std::make_shared<KLVLegalInteractor>();
    auto router = std::make_shared<KLVLegalRouter>();
    auto presenter = std::make_shared<KLVLegalPresenter>();
    router->transitionHandler = view;
    presenter->view = std::static_pointer_cast<KLVLegalViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    // This is the only strong reference to the presenter that remains after the return. Without it
    // the presenter would be destroyed here, together with the router and the interactor it owns.
    view->output = presenter;
    return view;
}

}  // namespace kelvra

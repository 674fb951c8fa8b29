/*
 * Connects a view, presenter, interactor and router into one consent card, and stretches the logo
 * over the height the other rows leave free. Once loaded, the view signals the presenter, which
 * builds the rows, attaches its callbacks and hands them back; a change of the tick takes the same
 * path, so rows are rebuilt from the presenter's flag, not patched. An accepted press runs through
 * the interactor to the consent service, then through the view to the caller. The view owns the
 * presenter, which owns interactor and router, while the links back are weak.
 */
#include "app/settings/gdpr/klv_gdpr_assembly.h"

#include <algorithm>

#include "app/analytics/klv_log.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/styles/app_theme.h"
#include "app/styles/button_style.h"
#include "app/styles/checkbox_cell_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/small_cell_styles.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/ui/animation.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/list_adapter.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {
constexpr double kGDPRCardSideMargin = 7;
constexpr double kGDPRCardBottomGap = 11;
// Upper limits, not fixed sizes: a tablet window 320 wide still gets a card of 320 - 14 = 306.
constexpr double kGDPRTabletCardWidth = 450;
constexpr double kGDPRTabletCardHeight = 600;
}  // namespace

// Phone example: 390 x 844, top edge 91, safe inset 34. The bottom margin is 45, the band 844 - 91
// - 45 = 708, so the card is 376 x 708 at (7, 91). Tablet example: 1024 x 768, top edge 70, inset
// 20. The band is 667, the card is capped to 450 x 600 and sits at (287, 103.5). Widths and
// heights stop at 0 in a view too small for the margins. The origin of the bounds is not added.
Rect KLVGDPRCardFrame(const Rect& bounds, double topEdge, double bottomSafeInset, bool tablet) {
    const double bottomMargin = bottomSafeInset + kGDPRCardBottomGap;
    const double band = std::max(0.0, bounds.size.height - topEdge - bottomMargin);
    double width = std::max(0.0, bounds.size.width - 2 * kGDPRCardSideMargin);
    double height = band;
    if (tablet) {
        width = std::min(width, kGDPRTabletCardWidth);
        height = std::min(height, kGDPRTabletCardHeight);
    }
    return Rect((bounds.size.width - width) / 2, topEdge + (band - height) / 2, width, height);
}

InterfaceOrientationMask KLVGDPRSupportedOrientations() {
    return DeviceProfile::current().isPad()
               ? InterfaceOrientationMask::All
               : static_cast<InterfaceOrientationMask>(static_cast<unsigned>(InterfaceOrientationMask::Portrait) |
                                                       static_cast<unsigned>(InterfaceOrientationMask::PortraitUpsideDown));
}

// ---- Builder

KLVViewModelArray KLVGDPRViewModelsBuilder::viewModelsWithAccepted(bool accepted) const {
    // The logo has to stay first: p_modifyViewModelsLogoHeight looks for it at the front, and
    // p_calculatedLogoHeight skips section 0 on its account.
    auto logo = std::make_shared<KLVLogoViewModel>();
    logo->setIdentifier(KLVGDPRLogoTag);
    logo->logo = imageNamed("gdpr_shield", KLVAppTheme::colorTheme()->mainTintColor);
    logo->style = KLVLogoCellStyle::defaultStyle();

    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(KLVGDPRHeaderTag);
    header->details = localizedString("update_license_text");
    header->style = KLVDetailedLabelCellStyle::gdprHeaderStyle();

    auto checkmark = std::make_shared<KLVCheckmarkViewModel>();
    checkmark->setIdentifier(KLVGDPRCheckmarkTag);
    checkmark->title = text::uppercase(localizedString("label_privacy_policy_and_terms_of_use"));
    checkmark->showArrow = true;
    checkmark->checked = accepted;
    checkmark->style = KLVCheckmarkCellStyle::gdprStyle();

    auto accept = std::make_shared<KLVButtonViewModel>();
    accept->setIdentifier(KLVGDPRAcceptButtonTag);
    accept->title = text::uppercase(localizedString("update_license_accept"));
    // Fixed when the row is built, so a new tick reaches the button through a rebuild of the rows.
    accept->disabled = !accepted;
    accept->style = KLVButtonCellStyle::gdprStyle();
    return KLVMakeViewModelArray({logo, header, checkmark, accept});
}

// ---- View

KLVGDPRViewController::~KLVGDPRViewController() { KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "KLVGDPRViewController dealloc"); }

// The order matters. The form manager needs the collection view, and the ready event makes the
// presenter call setViewModels before it returns; without a form manager that call drops the rows
// and the card stays empty.
void KLVGDPRViewController::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    p_setupCollectionView();
    p_setupDDM();
    setTitle(text::uppercase(localizedString("update_license_title")));
    if (output) output->didTriggerViewReadyEvent();
}

void KLVGDPRViewController::viewWillAppear(bool animated) {
    KLVBaseViewController::viewWillAppear(animated);
    setNavBarType(0);
}

void KLVGDPRViewController::p_setupCollectionView() {
    auto root = view();
    // The full bounds are a provisional frame; p_layoutCard sets the real one on each layout pass.
    collectionView_ = View::create<CollectionView>(root->bounds(), std::make_shared<CollectionViewFlowLayout>());
    collectionView_->setBackgroundColor(Color::withWhite(1, 0.07));
    collectionView_->layer().setCornerRadius(3);
    // The card's frame already leaves out the navigation bar and the bottom safe area, so
    // automatic insets would count them twice.
    collectionView_->setContentInsetAdjustmentBehavior(ContentInsetAdjustmentBehavior::Never);
    root->addSubview(collectionView_);
}

void KLVGDPRViewController::p_setupDDM() {
    ddm_ = KLVFormDDM::defaultDDMWithCollectionView(collectionView_, weak_from_this());
}

void KLVGDPRViewController::viewDidLayoutSubviews() {
    KLVBaseViewController::viewDidLayoutSubviews();
    p_layoutCard();
    // Cells are reloaded just when a size differs from the one last used, not on each layout pass.
    // If the bar grows from 44 to 96 on a phone, the view keeps its size but the card loses 52
    // points, which the second comparison catches.
    if (view()->bounds().size != cachedViewSize_ || collectionView_->frame().size != cachedCardSize_) p_layoutCells();
}

void KLVGDPRViewController::p_layoutCard() {
    auto root = view();
    double top = 0;
    if (auto* nav = navigationController()) top = nav->navigationBar().frame().maxY();
    collectionView_->setFrame(
        KLVGDPRCardFrame(root->bounds(), top, root->safeAreaInsets().bottom, DeviceProfile::current().isPad()));
}

// The card is placed first because the logo height is derived from its frame. The height and both
// sizes are stored together, so setViewModels can tell whether the height still holds. The rows
// are changed in place, hence the reload at the end.
void KLVGDPRViewController::p_layoutCells() {
    p_layoutCard();
    cachedLogoHeight_ = p_calculatedLogoHeight();
    cachedViewSize_ = view()->bounds().size;
    cachedCardSize_ = collectionView_->frame().size;
    p_modifyViewModelsLogoHeight(ddm_->viewModels());
    ddm_->reloadDataWithoutAnimation();
}

// In a card 600 high with other rows of 180, 60 and 80, the logo gets 280. If those rows need 640
// the result is 0, which also keeps setViewModels off its short path. Rows without a size add
// nothing.
double KLVGDPRViewController::p_calculatedLogoHeight() {
    double others = 0;
    auto& adapter = *ddm_->listAdapter();
    const long sections = adapter.numberOfSections(*collectionView_);
    // Section 0 holds the logo, whose own height must not enter the sum it is computed from.
    for (long section = 1; section < sections; ++section) {
        const long items = adapter.numberOfItemsInSection(*collectionView_, section);
        for (long item = 0; item < items; ++item) {
            if (auto size = adapter.sizeForItemAtIndexPath(*collectionView_, collectionView_->collectionViewLayout(),
                                                           IndexPath::forItem(item, section))) {
                others += size->height;
            }
        }
    }
    return std::max(0.0, collectionView_->frame().size.height - others);
}

void KLVGDPRViewController::p_modifyViewModelsLogoHeight(const KLVViewModelArray& viewModels) {
    if (!viewModels || viewModels->empty()) return;
    auto logo = std::dynamic_pointer_cast<KLVLogoViewModel>(viewModels->front());
    if (logo && logo->style) logo->style->customHeight = cachedLogoHeight_;
}

void KLVGDPRViewController::setViewModels(const KLVViewModelArray& viewModels) {
    if (!ddm_) return;
    // Short path for a changed tick: the sizes are as they were when the height was computed, and
    // the builder's rows differ just in their tick and disabled state, so the height is reused and
    // the card does not fade.
    if (cachedLogoHeight_ > 0 && view()->bounds().size == cachedViewSize_ &&
        collectionView_->frame().size == cachedCardSize_) {
        p_modifyViewModelsLogoHeight(viewModels);
        ddm_->setViewModels(viewModels);
        return;
    }
    // Hidden while the rows are laid out with a logo height that is not yet computed. Measuring
    // needs the rows inside the form manager, so it waits for the completion, and the card then
    // fades in.
    collectionView_->setAlpha(0);
    std::weak_ptr<KLVGDPRViewController> weak = std::static_pointer_cast<KLVGDPRViewController>(shared_from_this());
    ddm_->setViewModels(viewModels, [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        self->p_layoutCells();
        ViewAnimation::animate(0.1, 0, AnimationOptions(), [weak] {
            if (auto me = weak.lock()) me->collectionView_->setAlpha(1);
        });
    });
}

void KLVGDPRViewController::callCallback() {
    if (gdprAcceptedCallback) gdprAcceptedCallback();
}

// ---- Interactor

void KLVGDPRInteractor::acceptGDPR() {
    // With KLVGDPRService this also starts the report to the backend.
    if (gdprService) gdprService->setGdprAccepted(true);
}

// ---- Router

void KLVGDPRRouter::presentGDPRDetails() {
    auto handler = transitionHandler.lock();
    // The page is pushed, so without a navigation controller the arrow does nothing.
    if (!handler || !handler->navigationController()) return;
    auto page = std::make_shared<WebViewViewController>(
        WebViewViewController::makerPageURL(36, WebViewViewController::p_isRU()),
        text::uppercase(localizedString("label_privacy_policy")));
    handler->navigationController()->pushViewController(page, true);
}

// ---- Presenter

void KLVGDPRPresenter::didTriggerViewReadyEvent() { p_reloadData(); }

void KLVGDPRPresenter::p_reloadData() {
    if (!builder) builder = std::make_shared<KLVGDPRViewModelsBuilder>();
    auto rows = builder->viewModelsWithAccepted(gdprAccepted);
    // Callbacks go in before the view gets the rows, so no row is shown without its handler.
    p_injectCallbacksInViewModels(rows);
    if (auto shown = view.lock()) shown->setViewModels(rows);
}

// The array must not be null. The captures are weak, so a row that outlives the presenter calls
// nothing. Logo and header match neither cast and stay without callbacks.
void KLVGDPRPresenter::p_injectCallbacksInViewModels(const KLVViewModelArray& viewModels) {
    std::weak_ptr<KLVGDPRPresenter> weak = weak_from_this();
    for (const auto& row : *viewModels) {
        if (auto checkmark = std::dynamic_pointer_cast<KLVCheckmarkViewModel>(row)) {
            checkmark->onDidChangeValue = [weak](const std::shared_ptr<KLVCheckmarkViewModel>& vm) {
                if (auto self = weak.lock()) self->p_didChangeCheckmarkValue(vm);
            };
            checkmark->onArrowButtonDidPress = [weak](const std::shared_ptr<KLVCheckmarkViewModel>& vm) {
                if (auto self = weak.lock()) self->p_didPressOnDetailsForCheckmark(vm);
            };
        } else if (auto button = std::dynamic_pointer_cast<KLVButtonViewModel>(row)) {
            button->didPressCallback = [weak](const std::shared_ptr<KLVButtonViewModel>& vm,
                                              const std::shared_ptr<KLVButtonCell>&) {
                if (auto self = weak.lock()) self->p_didPressOnAcceptButton(vm);
            };
        }
    }
}

// A tick sets the flag to true, and the rebuilt button is enabled; an untick reverses both.
// Nothing is stored here.
void KLVGDPRPresenter::p_didChangeCheckmarkValue(const std::shared_ptr<KLVCheckmarkViewModel>& viewModel) {
    if (viewModel && viewModel->identifier() == KLVGDPRCheckmarkTag) gdprAccepted = viewModel->checked;
    p_reloadData();
}

void KLVGDPRPresenter::p_didPressOnDetailsForCheckmark(const std::shared_ptr<KLVCheckmarkViewModel>&) {
    router->presentGDPRDetails();
}

void KLVGDPRPresenter::p_didPressOnAcceptButton(const std::shared_ptr<KLVButtonViewModel>& viewModel) {
    // A disabled button takes no press; guard against a stale one all the same.
    if (!gdprAccepted || (viewModel && viewModel->disabled)) return;
    // Stored before the callback runs, so a caller that asks the shared service there already
    // reads true.
    interactor->acceptGDPR();
    if (auto shown = view.lock()) shown->callCallback();
}

// ---- Assembly

std::shared_ptr<KLVGDPRViewController> KLVGDPRAssembly::viewGDPR(std::shared_ptr<KLVGDPRServiceInterface> service) {
    auto view = std::make_shared<KLVGDPRViewController>();
    auto interactor = std::make_shared<KLVGDPRInteractor>();
    auto router = std::make_shared<KLVGDPRRouter>();
    auto presenter = std::make_shared<KLVGDPRPresenter>();
    // Weak, as the view owns the router through the presenter; a strong link would be a cycle that
    // keeps the screen alive.
    router->transitionHandler = view;
    presenter->view = std::static_pointer_cast<KLVGDPRViewInput>(view);
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->output = presenter;
    interactor->gdprService = service ? std::move(service) : KLVGDPRService::sharedInstance();
    // The one strong link that keeps the presenter, and through it interactor and router, alive
    // after this function returns.
    view->output = presenter;
    return view;
}

}  // namespace kelvra

/*
 * Builds the welcome page as a short form over a full-screen picture. On load the view controller
 * puts the picture behind the list and then tells the presenter, which makes the rows through the
 * builder and registers the handler of the continue button. A press logs its event, marks the page
 * as having sent it and asks the tutorial for the next step. The mark is cleared when the page is
 * about to appear again.
 */
#include "app/onboarding/tutorial/welcome/klv_welcome_onboarding_module.h"

#include "app/analytics/klv_event_logger_new.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/onboarding/tutorial/klv_tutorial_module_wiring.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/button_style.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/preset_theme.h"
#include "app/styles/style_values.h"
#include "platform/foundation/text.h"
#include "platform/ui/image_view.h"

namespace kelvra {

// ---- Builder

std::vector<KLVBaseViewModelPtr> KLVWelcomeOnboardingViewModelBuilder::viewModels() const {
    // The space has to stay first: `isFreeSpaceForIndexPath` finds it by position, and the height
    // it takes pushes the header and the button to the bottom.
    return {p_space(), p_headerViewModel(), p_nextButton()};
}

KLVBaseViewModelPtr KLVWelcomeOnboardingViewModelBuilder::p_space() const {
    auto space = std::make_shared<KLVLineViewModel>();
    space->setIdentifier(KLVWelcomeOnboardingSpaceID);
    space->style = KLVLineCellStyle::defaultEmptyStyle();
    return space;
}

KLVBaseViewModelPtr KLVWelcomeOnboardingViewModelBuilder::p_headerViewModel() const {
    auto style = KLVDetailedLabelCellStyle::tutorialHeaderStyle();
    style->verticalGap = 20;
    // Scales the inset of the shared header look instead of replacing it, so an inset of 8 becomes
    // 24 and later changes to that look carry over.
    style->contentInsets.bottom *= 3;
    auto header = KLVTutorialHeader(KLVWelcomeOnboardingHeaderID, "welcome_onboarding_title", "welcome_onboarding_text",
                                    std::move(style));
    // The title is there once the header has been made from its key, so the uppercasing comes
    // after; a header without a title is left alone.
    if (header->title) header->title = text::uppercase(*header->title);
    return header;
}

KLVBaseViewModelPtr KLVWelcomeOnboardingViewModelBuilder::p_nextButton() const {
    return KLVTutorialButton(KLVWelcomeOnboardingNextButtonID, "welcome_onboarding_next_button", welcomeButtonStyle());
}

// Makes a new style object on each call, so a caller may alter the result without changing another
// button.
std::shared_ptr<KLVButtonCellStyle> KLVWelcomeOnboardingViewModelBuilder::welcomeButtonStyle() {
    const KLVPresetTheme t;
    auto s = std::make_shared<KLVButtonCellStyle>();
    s->buttonHeight = 59;
    // The fill comes from one-colour images, one for each state; `backgroundColor` stays clear
    // behind them.
    s->backgroundImage = imageWithColor(Color::fromHex(0x00FEB5));
    s->pressedBackgroundImage = imageWithColor(Color::fromHex(0x2B8A72));
    const ParagraphStyle paragraph = paragraphStyle(3, TextAlignment::Center);
    s->titleAttributes = textAttributes(ztmMediumFontOfSize(19), colorRefWithHex(0x1C3341), paragraph);
    s->pressedTitleAttributes = s->titleAttributes;
    s->titleAlignment = KLVButtonTitleAlignment::Center;
    s->iconTintColor = makeColor(Color::whiteColor());
    s->backgroundColor = makeColor(Color::clearColor());
    s->cornerRadius = t.r;
    s->contentInsets = {t.T, t.L, 22, t.R};
    s->buttonContentInsets = {0, t.L, 0, t.R};
    return s;
}

// ---- View

std::shared_ptr<KLVTutorialStepInput> KlvWelcomeOnboardingViewController::tutorialStepInput() const {
    // The output interface is unrelated to KLVTutorialStepInput, but the presenter implements
    // both. The result is null while `output` is not set.
    return std::dynamic_pointer_cast<KLVTutorialStepInput>(output);
}

bool KlvWelcomeOnboardingViewController::isFreeSpaceForIndexPath(CollectionView&, CollectionViewLayout&,
                                                                 const IndexPath& indexPath) {
    return indexPath.section == 0 && indexPath.item == 0;
}

void KlvWelcomeOnboardingViewController::p_setupBackground() {
    // The picture serves as the background here, so the inherited gradient is hidden.
    if (bgGradientLayer()) bgGradientLayer()->setHidden(true);
}

void KlvWelcomeOnboardingViewController::p_didLoad() {
    p_setupBackgroundImageView();
    if (output) output->didTriggerViewReadyEvent();
}

void KlvWelcomeOnboardingViewController::p_setupBackgroundImageView() {
    bgImageView_ = std::make_shared<ImageView>(imageNamed("welcome_onboarding"));
    bgImageView_->setContentMode(View::ContentMode::ScaleAspectFill);
    // Goes below the list's container, as it would cover the rows if added on top. Its frame
    // follows in `viewDidLayoutSubviews`.
    view()->insertSubviewBelow(bgImageView_, collectionViewContainerView().get());
}

void KlvWelcomeOnboardingViewController::viewWillAppear(bool animated) {
    // Shown again (say after a swipe back): the close button counts again.
    eventHasBeenSent_ = false;
    KLVTutorialStepViewController::viewWillAppear(animated);
}

void KlvWelcomeOnboardingViewController::viewDidLayoutSubviews() {
    KLVTutorialStepViewController::viewDidLayoutSubviews();
    if (!bgImageView_) return;
    bgImageView_->setFrame(view()->bounds());
    // Aspect fill overflows the frame: a 100 by 100 picture in a 50 by 200 frame is drawn 200 by
    // 200, and clipping cuts 75 from the left and the right.
    bgImageView_->setClipsToBounds(true);
}

// ---- Presenter

void KlvWelcomeOnboardingPresenter::didTriggerViewReadyEvent() {
    auto shown = view.lock();
    if (!shown) return;
    viewModelBuilder = std::make_shared<KLVWelcomeOnboardingViewModelBuilder>();
    shown->setViewModels(KLVMakeViewModelArray(viewModelBuilder->viewModels()));
    // The view controller keeps this handler and also owns the presenter, so a strong capture
    // would form a cycle and neither would be freed.
    std::weak_ptr<KlvWelcomeOnboardingPresenter> weak = weak_from_this();
    shown->on(KLVFormActionEnum::buttonDidPress(), KLVWelcomeOnboardingNextButtonID, [weak](const KLVFormActionOptionsPtr&) {
        auto self = weak.lock();
        if (!self) return;
        KLVEventLoggerNew::logger()->logEvent("welcome_continue");
        // Marked before the move, so that leaving through the continue button is not also logged
        // as a close.
        if (auto page = self->view.lock()) page->setEventHasBeenSent(true);
        KLVTutorialStepGoNext(*self);
    });
}

// ---- Assembly

std::shared_ptr<KlvWelcomeOnboardingViewController> KlvWelcomeOnboardingAssembly::viewWelcomeOnboarding() {
    // The returned controller keeps the module alive: it owns the presenter, which owns the
    // interactor and the router, while the references back are weak.
    return KLVWirePageModule<KlvWelcomeOnboardingViewController, KlvWelcomeOnboardingViewInput,
                             KlvWelcomeOnboardingInteractor, KlvWelcomeOnboardingRouter, KlvWelcomeOnboardingPresenter>();
}

}  // namespace kelvra

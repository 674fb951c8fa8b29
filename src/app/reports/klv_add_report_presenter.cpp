/*
 * Runs the add-report form between the screen, the interactor that keeps the working report, and
 * the routers. Rows are built from that report plus the picked photo's thumbnail and date, and
 * p_mutateReport copies what the user entered back into the report. A rebuild that must keep the
 * input therefore reads the form first and reloads after. Sending goes from p_didPressOnSend
 * through the interactor's upload to didUploadWeatherReport, which opens the report screen, or to
 * didFailUploadingWithError. The router at the end pushes that screen and closes the module.
 */
#include <utility>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_form_components.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/form/klv_form_action.h"
#include "app/reports/klv_add_report_module.h"
#include "app/reports/klv_view_report_assembly.h"
#include "app/styles/images.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "platform/foundation/date_format.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/locale.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {
namespace {

// Limit for the picture shown in the form; the report itself gets the full picture.
constexpr double kAddReportThumbnailSide = 300;

}  // namespace

// Metadata that is absent, lacks a key or holds a value of another type gives no date instead of
// an exception, as each level is checked before it is read.
std::optional<Date> KLVAddReportPresenter::dateFromImageMetadata(const std::optional<nlohmann::json>& metadata) {
    if (!metadata || !metadata->is_object()) return std::nullopt;
    const auto tiff = metadata->find("{TIFF}");
    if (tiff == metadata->end() || !tiff->is_object()) return std::nullopt;
    const auto dateTime = tiff->find("DateTime");
    if (dateTime == tiff->end() || !dateTime->is_string()) return std::nullopt;
    // Calendar year ("yyyy"), not the week-based one, in the device's zone.
    static const DateFormatter formatter("yyyy:MM:dd HH:mm:ss", Locale("en_US_POSIX"), TimeZone::system());
    return formatter.date(dateTime->get<std::string>());
}

// The spot is kept here as well because the map can be centred only later, once the view reports
// ready.
void KLVAddReportPresenter::configureWithGFSData(const GFSDataStoragePtr& gfsData, const KLVSpotViewModel& spot) {
    spot_ = spot;
    if (interactor) interactor->configureWithGFSData(gfsData, spot);
}

// Until this runs there is no builder or mutator, so p_reloadData and p_mutateReport return at
// once. A forecast that arrives earlier is not lost: the first reload here reads the interactor's
// current report.
void KLVAddReportPresenter::didTriggerViewReadyEvent() {
    builder_ = std::make_shared<KLVAddReportViewModelsBuilder>(session);
    mutator_ = std::make_shared<KLVAddReportMutator>(session);
    auto screen = view.lock();
    if (screen && spot_) screen->setCenterCoordinate(spot_->coordinate());
    p_reloadData();
}

void KLVAddReportPresenter::didUpdateColorTheme() {
    // The switch can be announced before the form was ever built; then there is nothing to read or
    // rebuild.
    if (!builder_) return;
    p_mutateReport();
    p_reloadData();
}

void KLVAddReportPresenter::didChangeUnits() {
    if (!builder_) return;
    // Must come before the reload: it still reads the slider in formWindUnit_, which p_reloadData
    // then overwrites with the new unit. In the other order a slider left at 20 knots could be
    // taken for 20 m/s.
    p_mutateReport();
    p_reloadData();
}

void KLVAddReportPresenter::p_reloadData() {
    auto screen = view.lock();
    if (!screen || !builder_ || !interactor) return;
    const auto report = interactor->report();
    // Noted with each build of the rows, so that the next p_mutateReport knows which unit the
    // slider's figure is in.
    formWindUnit_ = (session ? session : YQSession::session())->windSpeedUnit();
    screen->form().setViewModels(builder_->buildViewModelsForReport(*report, thumnail_, imageDate_));
    p_configureCallbacks();
}

// Runs after each replacement of the rows. The handlers hold the presenter weakly, so they do not
// prolong its life and do nothing once it is gone.
void KLVAddReportPresenter::p_configureCallbacks() {
    auto screen = view.lock();
    if (!screen) return;
    auto& form = screen->form();
    std::weak_ptr<KLVAddReportPresenter> weak = weak_from_this();
    form.on(KLVFormActionEnum::sliderChangedValue(), KLVAddReportViewModelWindSliderID, [weak](const auto&) {
        // Nothing in the presenter sets this back, so one move of the slider counts for the rest
        // of its life. The interactor can ask for it through windSliderValueDidChanged.
        if (auto self = weak.lock()) self->windSliderValueDidChanged_ = true;
    });
    form.on(KLVFormActionEnum::buttonDidPress(), KLVAddReportViewModelSendButtonID, [weak](const auto&) {
        if (auto self = weak.lock()) self->p_didPressOnSend();
    });
    form.on(KLVFormActionEnum::buttonDidPress(), KLVAddReportViewModelAddPhotoButtonID, [weak](const auto&) {
        if (auto self = weak.lock()) self->p_didPressOnPhotoButton();
    });
    form.on(KLVFormActionEnum::photoPreviewActionDidPress(), KLVAddReportViewModelAddPhotoViewID, [weak](const auto&) {
        if (auto self = weak.lock()) self->p_didPressOnDeleteButton();
    });
}

void KLVAddReportPresenter::p_mutateReport() {
    auto screen = view.lock();
    if (!screen || !mutator_ || !interactor) return;
    const auto rows = screen->form().viewModels();
    // Without rows there is no input to copy, and the report stays as it is.
    if (!rows || rows->empty()) return;
    // The slider's figure is read in the unit it was shown in, which a change of units has left behind.
    interactor->setReport(mutator_->mutateReport(*interactor->report(), rows, formWindUnit_));
}

// The form is read first, so the copy that receives the image already holds the latest input. An
// empty image removes the photo from the report.
void KLVAddReportPresenter::p_mutateReportWithImage(const std::optional<Image>& image) {
    p_mutateReport();
    if (!interactor) return;
    auto report = interactor->report()->mutableCopy();
    report->image = image;
    interactor->setReport(std::move(report));
}

// Does not go through p_mutateReport, which would copy the old form's wind figures over the report
// just prefilled from the forecast. The single text row is carried over by hand instead.
void KLVAddReportPresenter::didUpdateModuleData() {
    std::weak_ptr<KLVAddReportPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        if (!self || !self->interactor) return;
        // A forecast that arrives while the user composes keeps the picked photo and the text
        // written so far; wind, gust and kite size follow the forecast.
        auto screen = self->view.lock();
        const auto rows = screen ? screen->form().viewModels() : nullptr;
        if (rows && !rows->empty()) {
            auto report = self->interactor->report()->mutableCopy();
            for (const auto& row : *rows) {
                if (row && row->identifier() == KLVAddReportViewModelTextID) {
                    if (auto text = std::dynamic_pointer_cast<KLVTextViewViewModel>(row)) report->reportDesc = text->text;
                }
            }
            // The thumbnail and the full picture are set and cleared together, so the presence of
            // one stands for both.
            if (self->thumnail_) report->image = self->pickedImage_;
            self->interactor->setReport(std::move(report));
        }
        self->p_reloadData();
    });
}

void KLVAddReportPresenter::p_didPressOnSend() {
    if (auto screen = view.lock()) screen->hideKeyboard();
    // The upload takes the interactor's report, so the form has to be copied into it before the
    // upload starts.
    p_mutateReport();
    // Shown before the upload starts, so that even an immediate answer finds it there to hide.
    if (popupRouter) popupRouter->showGlobalThrobber();
    if (interactor) interactor->startUploadingWeatherReport();
}

void KLVAddReportPresenter::didUploadWeatherReport() {
    KLVLogEventOnBothLoggers(KLVAnalyticEventsReports::reportSent());
    if (popupRouter) popupRouter->hideGlobalThrobber();
    p_goToShareScreen();
}

// The form and the report are left untouched, so the user can press send again with the same
// input.
void KLVAddReportPresenter::didFailUploadingWithError(const Error& error) {
    if (popupRouter) {
        popupRouter->hideGlobalThrobber();
        popupRouter->showErrorAlertWithDetails(KLVFormUserTextForError(error));
    }
}

void KLVAddReportPresenter::p_didPressOnPhotoButton() {
    if (!imagePickerRouter) return;
    std::weak_ptr<KLVAddReportPresenter> weak = weak_from_this();
    imagePickerRouter->presentPhotoSelectorWithDeleteAction(
        false, std::string(KLVImagePickerRouter::kOriginalImageKey),
        [weak](const std::optional<Image>& image, const std::optional<nlohmann::json>& metadata) {
            auto self = weak.lock();
            // A selector that ends without an image changes nothing; a photo picked before stays.
            if (!self || !image) return;
            // Stored before p_didPickImage, whose reload hands the date to the builder.
            if (auto date = dateFromImageMetadata(metadata)) self->imageDate_ = date;
            self->p_didPickImage(*image);
        });
}

void KLVAddReportPresenter::p_didPickImage(const Image& image) {
    std::weak_ptr<KLVAddReportPresenter> weak = weak_from_this();
    // Scaling a full-size photo could stall the screen, so it is done on a background queue. The
    // presenter's fields are touched only after the return to the main thread.
    globalQueue(QualityOfService::Background).async([weak, image] {
        Image thumbnail = cropWithMaxDimension(image, kAddReportThumbnailSide);
        KLVRunOnMainThread([weak, image, thumbnail = std::move(thumbnail)] {
            auto self = weak.lock();
            if (!self) return;
            self->thumnail_ = thumbnail;
            self->pickedImage_ = image;
            // Reads the form while it still shows the user's input; the reload after it replaces
            // the rows.
            self->p_mutateReportWithImage(image);
            self->p_reloadData();
        });
    });
}

void KLVAddReportPresenter::p_didPressOnDeleteButton() {
    p_mutateReportWithImage(std::nullopt);
    // Cleared before the reload, which would otherwise build the photo row again from the old
    // thumbnail.
    thumnail_.reset();
    pickedImage_.reset();
    p_reloadData();
}

// Takes the interactor's report as it stands after the upload. The first closure saves the shared
// picture, the second closes the whole module once sharing is complete.
void KLVAddReportPresenter::p_goToShareScreen() {
    if (!router || !interactor) return;
    std::weak_ptr<KLVAddReportPresenter> weak = weak_from_this();
    router->presentViewReportWithReport(
        interactor->report(),
        [weak](const Image& image) {
            if (auto self = weak.lock()) self->p_didShare(image);
        },
        [weak] {
            if (auto self = weak.lock(); self && self->router) self->router->dismiss();
        });
}

void KLVAddReportPresenter::p_didShare(const std::optional<Image>& image) {
    if (image && interactor) interactor->saveToCameraRollWeatherReport(image);
}

// --- Router

void KLVAddReportRouter::presentViewReportWithReport(const KLVWeatherReportPtr& report,
                                                     std::function<void(const Image&)> buttonHandler,
                                                     std::function<void()> shareComplete) {
    auto handler = transitionHandler.lock();
    if (!handler) return;
    auto screen = KLVViewReportAssembly().viewViewReport();
    screen->setForcedCloseButton(true);
    // The report and the handlers are set before the push, so the screen has its content when it
    // comes up.
    if (auto input = screen->moduleInput()) {
        input->configureForReport(report);
        input->setSharingEnabled(true);
        input->setOnShare(std::move(buttonHandler));
        input->setOnShareDidComplete([complete = std::move(shareComplete)](const Image&) {
            if (complete) complete();
        });
    }
    if (auto* navigation = handler->navigationController()) navigation->pushViewController(screen, true);
}

// Called on the form's screen, the one the router knows, not on the report screen pushed over it.
void KLVAddReportRouter::dismiss() {
    if (auto handler = transitionHandler.lock()) handler->dismissViewControllerAnimated(true);
}

}  // namespace kelvra

/*
 * Hands the user over to the system's review prompt, image picker or mail composer. The review
 * path chooses between the native prompt and the store page by one stored date, read before the
 * choice and rewritten after a native request. The picker path is asynchronous: the request stores
 * a block and a key, the sheet's actions open the picker, and the picker's delegate call delivers
 * the image through that block. The picker and mail routers keep the controller they show as a
 * member and hold the presenter weakly, so a presenter that is gone means nothing is shown.
 */
#include "app/ui_foundation/screens/klv_routers.h"

#include "app/data/klv_services_config.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/application.h"

namespace kelvra {

// ---- Rate us

KLVRateUsRouter& KLVRateUsRouter::sharedInstance() {
    // Built on the first call and kept until the program ends.
    static KLVRateUsRouter router;
    return router;
}

bool KLVRateUsRouter::canInappRateUsViewController() {
    // The date lives in the user defaults, so the limit survives a restart. A stored date later
    // than now gives a negative interval, which counts as within the period.
    const auto last = UserDefaults::standard().date(kLastReviewDateKey);
    if (!last) return true;
    return Date::now().timeIntervalSince(*last) >= kNativeReviewPeriod;
}

void KLVRateUsRouter::presentRateUs() {
    if (canInappRateUsViewController()) {
        p_presentRateUsNative();
        // The date is stored after each request, whether or not the user left a review, because
        // the request returns no result. The store page path below leaves the date alone, so it
        // does not extend the period.
        p_setRateUsNativeUsed();
    } else {
        p_presentRateUsAppstore();
    }
}

void KLVRateUsRouter::p_presentRateUsNative() { StoreReviewController::requestReview(); }

void KLVRateUsRouter::p_setRateUsNativeUsed() {
    // Written through at once (the store's synchronise).
    (void)UserDefaults::standard().setDate(kLastReviewDateKey, Date::now());
}

std::string KLVRateUsRouter::appStoreReviewURL() {
    return "itms-apps://" + KLVServicesConfig::value("appStoreHost") + "/app/id" +
           KLVServicesConfig::value("appStoreID") + "?action=write-review";
}

void KLVRateUsRouter::p_presentRateUsAppstore() {
    const std::string url = appStoreReviewURL();
    if (Application::canOpenURL(url)) Application::shared().openExternalURL(url);
}

// ---- Image picker

void KLVImagePickerRouter::presentPhotoSelectorWithDeleteAction(bool deleteAction,
                                                                const std::optional<std::string>& infoKey,
                                                                SelectImageBlock completionBlock) {
    // One block is held at a time: a new request replaces a pending block without calling it. The
    // block also stays pending if the user cancels the sheet.
    selectImageBlock_ = std::move(completionBlock);
    // Without a key the original image is delivered. The key is kept until the picker finishes, as
    // it decides both whether editing is offered and which image is returned.
    infoKey_ = infoKey.value_or(kOriginalImageKey);

    const bool pad = DeviceProfile::current().isPad();
    auto alert = AlertController::create(std::nullopt, std::nullopt,
                                         pad ? AlertController::Style::Alert : AlertController::Style::ActionSheet);
    // The sheet may outlive this router, so its actions hold it weakly and do nothing once it is
    // gone.
    std::weak_ptr<KLVImagePickerRouter> weak = weak_from_this();
    if (ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera)) {
        alert->addAction(AlertAction::create(localizedString("title_from_camera"), AlertAction::Style::Default,
                                             [weak](AlertAction&) {
                                                 if (auto self = weak.lock()) self->p_presentCamera();
                                             }));
    }
    alert->addAction(AlertAction::create(localizedString("title_from_gallery"), AlertAction::Style::Default,
                                         [weak](AlertAction&) {
                                             if (auto self = weak.lock()) self->p_presentPhotoLibrary();
                                         }));
    if (deleteAction) {
        alert->addAction(AlertAction::create(text::capitalized(localizedString("delete_title")), AlertAction::Style::Destructive,
                                             [weak](AlertAction&) {
                                                 auto self = weak.lock();
                                                 if (!self) return;
                                                 // Deletion goes to the output and leaves the pending
                                                 // block uncalled.
                                                 if (auto out = self->output.lock()) out->didPressOnDeleteButton();
                                             }));
    }
    alert->addAction(AlertAction::create(localizedString("cancel"), AlertAction::Style::Cancel));
    if (auto presenter = viewController.lock()) presenter->presentViewController(alert, true);
}

void KLVImagePickerRouter::p_presentPickerWithSource(ImagePickerController::SourceType source) {
    picker_ = std::make_shared<ImagePickerController>();
    picker_->setSourceType(source);
    // The delegate is a weak reference taken from the shared pointer that owns this router, so the
    // router must be held by one for the result to arrive.
    picker_->setDelegate(weak_from_this());
    // Editing is offered for any key but the original one, while the delivery below returns the
    // edited image for the edited key alone.
    picker_->setAllowsEditing(infoKey_ != kOriginalImageKey);
    if (auto presenter = viewController.lock()) picker_->presentFrom(*presenter);
}

void KLVImagePickerRouter::imagePickerDidFinishPicking(ImagePickerController& picker, const ImagePickerInfo& info) {
    // Either image may be absent, and the block then receives an empty optional, so it has to
    // handle that case.
    const std::optional<Image> image = infoKey_ == kEditedImageKey ? info.editedImage : info.originalImage;
    if (selectImageBlock_) {
        // The block is moved out and the member cleared before the call, since a moved-from
        // std::function has no specified state; hasPendingBlock() is thus false while the block
        // runs.
        auto block = std::move(selectImageBlock_);
        selectImageBlock_ = nullptr;
        block(image, info.mediaMetadata);
    }
    selectImageBlock_ = nullptr;
    picker.dismiss();
}

// ---- Mail

void KLVEmailRouter::presentEmailTo(const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
                                    const std::optional<std::string>& message) {
    std::vector<std::string> recipients;
    if (recipient) recipients.push_back(*recipient);
    // Without a usable mail program the method ends here, and composer() still returns the
    // composer of an earlier call, or null.
    if (!MailComposeController::canSendMail()) return;
    composer_ = std::make_shared<MailComposeController>();
    composer_->setToRecipients(std::move(recipients));
    // A missing subject or body becomes an empty string, and a missing recipient an empty list.
    composer_->setSubject(subject.value_or(""));
    composer_->setMessageBody(message.value_or(""), false);
    composer_->setMailComposeDelegate(weak_from_this());
    if (auto presenter = viewController.lock()) composer_->presentFrom(*presenter);
}

void KLVEmailRouter::presentFoeBecomeSponsorSpot() {
    presentEmailTo(KLVServicesConfig::value("businessContactEmail"), localizedString("become_spot_sponsor_message_subject"),
                   localizedString("become_spot_sponsor_message_text"));
}

void KLVEmailRouter::mailComposeControllerDidFinish(MailComposeController& /*controller*/, MailComposeResult /*result*/) {
    // The desktop composer is the user's mail program: nothing of ours stays on screen.
}

}  // namespace kelvra

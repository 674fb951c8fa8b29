#pragma once
// Three small routers that hand the user over to a system facility:
// - KLVRateUsRouter: the in-app review prompt at most once in 10,512,000 s (a third of a year),
//   else the store's write-review page (a link the system opener refuses on the desktop, so
//   within the period a request does nothing).
// - KLVImagePickerRouter: a sheet (an alert on a tablet) offering camera, gallery and deletion,
//   then the image picker; the picked image goes back through the pending block.
// - KLVEmailRouter: the mail composer with a recipient, subject and plain-text body.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/date.h"
#include "platform/graphics/image.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/system_facilities.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

class KLVRateUsRouter {
public:
    static constexpr const char* kLastReviewDateKey = "KLVRateUsLastReviewDateKey";
    static constexpr double kNativeReviewPeriod = 10'512'000;

    static KLVRateUsRouter& sharedInstance();
    // True when no request date is stored, or at least the period has passed since it.
    static bool canInappRateUsViewController();
    static void presentRateUsShared() { sharedInstance().presentRateUs(); }

    void presentRateUs();
    // "itms-apps://<store host>/app/id<store id>?action=write-review".
    static std::string appStoreReviewURL();

private:
    KLVRateUsRouter() = default;
    void p_presentRateUsNative();
    void p_setRateUsNativeUsed();
    void p_presentRateUsAppstore();
};

class KLVImagePickerRouterOutput {
public:
    virtual ~KLVImagePickerRouterOutput() = default;
    virtual void didPressOnDeleteButton() = 0;
};

class KLVImagePickerRouterInput {
public:
    virtual ~KLVImagePickerRouterInput() = default;
    using SelectImageBlock = std::function<void(const std::optional<Image>& image, const std::optional<nlohmann::json>& metadata)>;
    virtual void presentPhotoSelectorWithDeleteAction(bool deleteAction, const std::optional<std::string>& infoKey,
                                                      SelectImageBlock completionBlock) = 0;
};

class KLVImagePickerRouter : public KLVImagePickerRouterInput,
                             public ImagePickerDelegate,
                             public std::enable_shared_from_this<KLVImagePickerRouter> {
public:
    static constexpr const char* kOriginalImageKey = "UIImagePickerControllerOriginalImage";
    static constexpr const char* kEditedImageKey = "UIImagePickerControllerEditedImage";

    std::weak_ptr<ViewController> viewController;
    std::weak_ptr<KLVImagePickerRouterOutput> output;

    void presentPhotoSelectorWithDeleteAction(bool deleteAction, const std::optional<std::string>& infoKey,
                                              SelectImageBlock completionBlock) override;
    void imagePickerDidFinishPicking(ImagePickerController& picker, const ImagePickerInfo& info) override;

    const std::string& imagePickerControllerInfoKey() const { return infoKey_; }
    bool hasPendingBlock() const { return static_cast<bool>(selectImageBlock_); }
    // The picker on screen (or last shown).
    const std::shared_ptr<ImagePickerController>& picker() const { return picker_; }

private:
    void p_presentCamera() { p_presentPickerWithSource(ImagePickerController::SourceType::Camera); }
    void p_presentPhotoLibrary() { p_presentPickerWithSource(ImagePickerController::SourceType::PhotoLibrary); }
    void p_presentPickerWithSource(ImagePickerController::SourceType source);

    SelectImageBlock selectImageBlock_;
    std::string infoKey_ = kOriginalImageKey;
    std::shared_ptr<ImagePickerController> picker_;
};

class KLVEmailRouterInput {
public:
    virtual ~KLVEmailRouterInput() = default;
    virtual void presentEmailTo(const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
                                const std::optional<std::string>& message) = 0;
    virtual void presentFoeBecomeSponsorSpot() = 0;
};

class KLVEmailRouter : public KLVEmailRouterInput,
                       public MailComposeDelegate,
                       public std::enable_shared_from_this<KLVEmailRouter> {
public:
    std::weak_ptr<ViewController> viewController;

    void presentEmailTo(const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
                        const std::optional<std::string>& message) override;
    // To the business contact address (services configuration "businessContactEmail").
    void presentFoeBecomeSponsorSpot() override;
    void mailComposeControllerDidFinish(MailComposeController& controller, MailComposeResult result) override;

    // The composer last made.
    const std::shared_ptr<MailComposeController>& composer() const { return composer_; }

private:
    std::shared_ptr<MailComposeController> composer_;
};

}  // namespace kelvra

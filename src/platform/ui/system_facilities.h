#pragma once
// Desktop stand-ins for the phone's system facilities that screens hand the user over to:
//
// - MailComposeController: the mail composer. On the desktop the message becomes a "mailto:" URL
//   (recipients, subject and plain-text body percent-encoded) handed to the system opener, which
//   starts the user's mail program; the delegate then hears that the composer finished.
// - StoreReviewController: the in-app review prompt. There is no store here: the prompt is an
//   alert of our own whose answer is recorded (`answers()`); it always shows.
// - ImagePickerController: the image picker. The host installs a chooser (a file dialog on the
//   desktop; tests install a double); without one the picker cancels at once. No camera is
//   available unless a test says otherwise.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/graphics/image.h"
#include "platform/ui/alert_controller.h"

namespace kelvra {

class ViewController;
class MailComposeController;
class ImagePickerController;

enum class MailComposeResult { Cancelled = 0, Saved = 1, Sent = 2, Failed = 3 };

class MailComposeDelegate {
public:
    virtual ~MailComposeDelegate() = default;
    virtual void mailComposeControllerDidFinish(MailComposeController& controller, MailComposeResult result) = 0;
};

class MailComposeController : public std::enable_shared_from_this<MailComposeController> {
public:
    // Whether a composer can be made (the system opener takes "mailto:" URLs).
    static bool canSendMail() { return true; }
    // "mailto:" + the recipients joined by commas, then "?subject=…&body=…" for the parts given;
    // every value percent-encoded (RFC 3986 unreserved characters stay, "@" stays in addresses).
    static std::string mailtoURL(const std::vector<std::string>& recipients, const std::string& subject,
                                 const std::string& body);

    const std::vector<std::string>& toRecipients() const { return recipients_; }
    void setToRecipients(std::vector<std::string> recipients) { recipients_ = std::move(recipients); }
    const std::string& subject() const { return subject_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string& messageBody() const { return body_; }
    bool isBodyHTML() const { return bodyIsHTML_; }
    void setMessageBody(std::string body, bool isHTML) { body_ = std::move(body); bodyIsHTML_ = isHTML; }
    std::shared_ptr<MailComposeDelegate> mailComposeDelegate() const { return delegate_.lock(); }
    void setMailComposeDelegate(std::weak_ptr<MailComposeDelegate> delegate) { delegate_ = std::move(delegate); }

    // Hands the message to the system opener; the delegate hears Sent when the opener took it,
    // Failed otherwise.
    void presentFrom(ViewController& presenter);
    std::string url() const { return mailtoURL(recipients_, subject_, body_); }

private:
    std::vector<std::string> recipients_;
    std::string subject_;
    std::string body_;
    bool bodyIsHTML_ = false;
    std::weak_ptr<MailComposeDelegate> delegate_;
};

class StoreReviewController {
public:
    // The prompt's texts.
    static constexpr const char* kTitle = "Enjoying KelvraPRO?";
    static constexpr const char* kMessage = "Tell us what you think: your rating helps us a lot.";
    static constexpr const char* kRateTitle = "Rate";
    static constexpr const char* kLaterTitle = "Not Now";

    // Shows the prompt over the key window's top screen (nothing without a window).
    static void requestReview();
    // Replaces what requestReview does (tests); none restores the prompt.
    static void setRequestHandler(std::function<void()> handler);
    // The answers given so far (true: "Rate"), oldest first.
    static const std::vector<bool>& answers();
    static void resetAnswers();
};

struct ImagePickerInfo {
    std::optional<Image> originalImage;
    std::optional<Image> editedImage;
    // Present only for camera pictures.
    std::optional<nlohmann::json> mediaMetadata;
};

class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void imagePickerDidFinishPicking(ImagePickerController& picker, const ImagePickerInfo& info) = 0;
    virtual void imagePickerDidCancel(ImagePickerController& /*picker*/) {}
};

class ImagePickerController : public std::enable_shared_from_this<ImagePickerController> {
public:
    enum class SourceType { PhotoLibrary = 0, Camera = 1 };
    // The host's chooser: gets the source and whether editing is allowed, answers with the picked
    // image or nothing (cancelled). It may answer later, on the main thread.
    using Chooser = std::function<void(SourceType source, bool allowsEditing,
                                       std::function<void(std::optional<Image>)> done)>;
    static void setChooser(Chooser chooser);
    static bool isSourceTypeAvailable(SourceType source);
    // Tests: whether the device has a camera (none by default).
    static void setCameraAvailable(bool available);

    SourceType sourceType() const { return sourceType_; }
    void setSourceType(SourceType source) { sourceType_ = source; }
    bool allowsEditing() const { return allowsEditing_; }
    void setAllowsEditing(bool allows) { allowsEditing_ = allows; }
    std::shared_ptr<ImagePickerDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ImagePickerDelegate> delegate) { delegate_ = std::move(delegate); }

    // Runs the chooser; the delegate hears the picked image (as the original, and as the edited
    // one when editing is allowed) or the cancel.
    void presentFrom(ViewController& presenter);
    bool isPresented() const { return presented_; }
    void dismiss() { presented_ = false; }

private:
    SourceType sourceType_ = SourceType::PhotoLibrary;
    bool allowsEditing_ = false;
    bool presented_ = false;
    std::weak_ptr<ImagePickerDelegate> delegate_;
};

// The share sheet. On the desktop an image can be saved and a text (a link) copied: the sheet
// offers "Save Image" for the first image item (a new PNG in the "KelvraPRO" folder of the user's
// pictures folder, $XDG_PICTURES_DIR else ~/Pictures; a new name each time, never overwriting),
// with a short notice over the presenting screen saying whether it was saved,
// "Copy Link" for the text items (one per line to the general pasteboard) and "Cancel".
// `completionWithItemsHandler` hears the activity type and whether an action ran (completed); a
// cancelled sheet reports no type and false. `sourceView` and `sourceRect` anchor it on a tablet.
//
// Headless (tests, screenshots) a recorder stands for the user: `presentFrom` hands it the sheet
// instead of showing it, and runs the action whose title it answers (none: cancel).
class ActivityViewController : public AlertController {
public:
    static constexpr const char* kSaveImageTitle = "Save Image";
    static constexpr const char* kCopyLinkTitle = "Copy Link";
    static constexpr const char* kCancelTitle = "Cancel";
    static constexpr const char* kSavedNotice = "Image saved to Pictures";
    static constexpr const char* kNotSavedNotice = "The image could not be saved";
    static constexpr const char* kActivityTypeSaveToCameraRoll = "com.kelvra.activity.saveImage";
    static constexpr const char* kActivityTypeCopyToPasteboard = "com.kelvra.activity.copyLink";

    using CompletionHandler = std::function<void(const std::string& activityType, bool completed)>;
    using Recorder = std::function<std::optional<std::string>(const ActivityViewController& sheet)>;

    explicit ActivityViewController(std::vector<Image> activityItems);
    ActivityViewController(std::vector<Image> images, std::vector<std::string> texts);

    const std::vector<Image>& activityItems() const { return items_; }
    const std::vector<std::string>& textItems() const { return texts_; }
    std::vector<std::string> excludedActivityTypes;
    std::weak_ptr<View> sourceView;
    Rect sourceRect;
    CompletionHandler completionWithItemsHandler;

    // Shows the sheet over `presenter`, or lets the recorder choose when one is installed.
    void presentFrom(ViewController& presenter, bool animated);

    // Where the last save went (empty until one succeeded).
    static std::string lastSavedPath();
    // Writes the picture as a new PNG into the save folder, as "Save Image" does; its path, or
    // empty when it could not be written.
    static std::string saveToPictures(const Image& image);
    // Where saved images go; empty restores the "KelvraPRO" folder of the pictures folder.
    static void setSaveFolder(std::string folder);
    static std::string saveFolder();
    // Replaces the recorder; an empty function shows sheets again.
    static void setRecorder(Recorder recorder);

private:
    void finish(const std::string& activityType, bool completed);

    std::vector<Image> items_;
    std::vector<std::string> texts_;
    bool finished_ = false;
    // The screen the sheet was presented from; the link's copy notice shows over it.
    std::weak_ptr<ViewController> presenter_;
};

}  // namespace kelvra

/*
 * Connects system services to the desktop: mail through a mailto URL, a rating prompt, an image
 * picker, a save-or-copy sheet and an alert for refused URLs. Apart from mail and that alert, each
 * has a process-wide slot through which the host can plug in a handler or setting, kept in a
 * function-local static. Results come back through delegates, a completion handler or a recorded
 * list of answers. Callbacks that may arrive late hold their controller weakly and do nothing once
 * it is gone.
 */
#include "platform/ui/system_facilities.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/date.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"

#include "platform/foundation/percent_encoding.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/share_sheet.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

// Being a local static, the slot is built on first use, so a setter may run during static
// initialisation. The slots below work the same way.
std::function<void()>& reviewHandler() {
    static std::function<void()> handler;
    return handler;
}

std::vector<bool>& reviewAnswers() {
    static std::vector<bool> answers;
    return answers;
}

ImagePickerController::Chooser& chooserSlot() {
    static ImagePickerController::Chooser chooser;
    return chooser;
}

bool& cameraAvailable() {
    static bool available = false;
    return available;
}

// Follows the chain of presented screens to its end, so a new alert goes on top of what is
// showing. Null without a key window or root screen.
std::shared_ptr<ViewController> topScreen() {
    auto window = Application::shared().keyWindow();
    if (!window) return nullptr;
    auto top = window->rootViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
}

}  // namespace

std::string MailComposeController::mailtoURL(const std::vector<std::string>& recipients, const std::string& subject,
                                             const std::string& body) {
    std::string url = "mailto:";
    for (std::size_t i = 0; i < recipients.size(); ++i) {
        if (i > 0) url += ",";
        url += percentEncoded(recipients[i], true);
    }
    // The first field present takes '?' and a later one '&', so a body without a subject still
    // starts the query correctly: "mailto:?body=Yo".
    char separator = '?';
    if (!subject.empty()) {
        url += separator;
        url += "subject=" + percentEncoded(subject, false);
        separator = '&';
    }
    if (!body.empty()) {
        url += separator;
        url += "body=" + percentEncoded(body, false);
    }
    return url;
}

// The presenter is not used, as the message is written in whichever program opens the URL. Sent
// therefore means that the URL was opened, not that a message left.
void MailComposeController::presentFrom(ViewController& /*presenter*/) {
    std::weak_ptr<MailComposeController> weak = weak_from_this();
    Application::shared().openExternalURL(url(), [weak](bool success) {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->mailComposeDelegate()) {
            delegate->mailComposeControllerDidFinish(*self, success ? MailComposeResult::Sent : MailComposeResult::Failed);
        }
    });
}

void StoreReviewController::setRequestHandler(std::function<void()> handler) { reviewHandler() = std::move(handler); }

const std::vector<bool>& StoreReviewController::answers() { return reviewAnswers(); }

void StoreReviewController::resetAnswers() { reviewAnswers().clear(); }

// An installed handler replaces the alert entirely, and answers() gains nothing from this method
// then. Otherwise the buttons append to it, true for rating and false for later. With no screen to
// present on, nothing is asked or recorded.
void StoreReviewController::requestReview() {
    if (reviewHandler()) {
        reviewHandler()();
        return;
    }
    auto presenter = topScreen();
    if (!presenter) return;
    auto alert = AlertController::create(std::string(kTitle), std::string(kMessage), AlertController::Style::Alert);
    alert->addAction(AlertAction::create(kLaterTitle, AlertAction::Style::Cancel,
                                         [](AlertAction&) { reviewAnswers().push_back(false); }));
    alert->addAction(AlertAction::create(kRateTitle, AlertAction::Style::Default,
                                         [](AlertAction&) { reviewAnswers().push_back(true); }));
    presenter->presentViewController(alert, true);
}

void ImagePickerController::setChooser(Chooser chooser) { chooserSlot() = std::move(chooser); }

// The photo library is always offered; other sources depend on the camera flag, which starts out
// false.
bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
    return source == SourceType::PhotoLibrary || cameraAvailable();
}

void ImagePickerController::setCameraAvailable(bool available) { cameraAvailable() = available; }

void ImagePickerController::presentFrom(ViewController& /*presenter*/) {
    presented_ = true;
    std::weak_ptr<ImagePickerController> weak = weak_from_this();
    // Single exit for the picker: an empty image is a cancel and clears presented_, while a picked
    // image leaves it set and goes to the delegate.
    auto done = [weak](std::optional<Image> image) {
        auto self = weak.lock();
        if (!self) return;
        auto delegate = self->delegate();
        if (!image) {
            self->presented_ = false;
            if (delegate) delegate->imagePickerDidCancel(*self);
            return;
        }
        ImagePickerInfo info;
        info.originalImage = image;
        // There is no editing step here, so the edited image equals the original.
        if (self->allowsEditing_) info.editedImage = image;
        if (self->sourceType_ == SourceType::Camera) info.mediaMetadata = nlohmann::json::object();
        if (delegate) delegate->imagePickerDidFinishPicking(*self, info);
    };
    // Without a chooser the request ends as a cancel, and the delegate hears of it before
    // presentFrom returns.
    if (!chooserSlot()) {
        done(std::nullopt);
        return;
    }
    chooserSlot()(sourceType_, allowsEditing_, std::move(done));
}

namespace {

std::string& savedPathSlot() {
    static std::string path;
    return path;
}

std::string& saveFolderSlot() {
    static std::string folder;
    return folder;
}

ActivityViewController::Recorder& recorderSlot() {
    static ActivityViewController::Recorder recorder;
    return recorder;
}

// Accepts absolute paths only: a relative or unset XDG_PICTURES_DIR falls through to HOME, and if
// that fails too the result is empty, which makes the save fail.
std::filesystem::path picturesFolder() {
    if (const char* dir = std::getenv("XDG_PICTURES_DIR"); dir && dir[0] == '/') return dir;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::filesystem::path(home) / "Pictures";
    return {};
}

// Writes the PNG under a name not taken yet ("KelvraPRO-<seconds>.png", then "-2", "-3", ...);
// the file is created exclusively, so a name taken meanwhile is skipped too. Empty on failure.
std::string saveImageExclusively(const Image& image, const std::filesystem::path& folder) {
    if (folder.empty()) return {};
    std::error_code ec;
    // The error code overload does not throw; if the folder could not be made, fopen below fails
    // and ends the save.
    std::filesystem::create_directories(folder, ec);
    const std::string stem = "KelvraPRO-" + std::to_string(static_cast<long long>(Date::now().seconds));
    const auto bytes = image.pngData();
    // Checked before opening, so an image that cannot be encoded leaves no empty file behind.
    if (bytes.empty()) return {};
    for (int n = 1; n < 10000; ++n) {
        const auto path = folder / (stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".png");
        // The "x" makes fopen fail on an existing name, so testing and creating are one step and
        // no existing file is overwritten.
        std::FILE* file = std::fopen(path.c_str(), "wbx");
        if (!file) {
            // Tells a taken name, which moves on to the next number, from a real failure such as a
            // missing folder, where further names would not help.
            if (std::filesystem::exists(path, ec)) continue;
            return {};
        }
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Closing flushes buffered data, so a full disk may show up only here. It is a separate
        // statement so that the file is closed even after a short write.
        const bool closed = std::fclose(file) == 0;
        if (written && closed) return path.string();
        // Removes the partial file, so that a failed save does not leave a broken picture.
        std::filesystem::remove(path, ec);
        return {};
    }
    return {};
}

}  // namespace

ActivityViewController::ActivityViewController(std::vector<Image> activityItems)
    : ActivityViewController(std::move(activityItems), {}) {}

ActivityViewController::ActivityViewController(std::vector<Image> images, std::vector<std::string> texts)
    : AlertController(std::nullopt, std::nullopt, Style::ActionSheet), items_(std::move(images)), texts_(std::move(texts)) {
    // The actions hold the sheet weakly: the sheet owns them.
    if (!items_.empty()) {
        // Saves just the first image, however many were passed in. If the presenter is gone or its
        // view is not loaded, the save still happens and only the notice is dropped.
        addAction(AlertAction::create(kSaveImageTitle, AlertAction::Style::Default, [this](AlertAction&) {
            const bool saved = !saveToPictures(items_.front()).empty();
            const auto presenter = presenter_.lock();
            if (presenter && presenter->isViewLoaded())
                ShareSheet::showNotice(*presenter->view(), saved ? kSavedNotice : kNotSavedNotice, true);
            finish(kActivityTypeSaveToCameraRoll, saved);
        }));
    }
    if (!texts_.empty()) {
        addAction(AlertAction::create(kCopyLinkTitle, AlertAction::Style::Default, [this](AlertAction&) {
            const auto presenter = presenter_.lock();
            if (presenter && presenter->isViewLoaded()) {
                ShareSheet(texts_).presentOver(*presenter->view(), true);
            } else {
                // With no view for a notice, the texts still reach the share handler and its
                // returned notice is ignored.
                ShareSheet::shareItems(texts_);
            }
            // Reported as completed whatever the handler returned.
            finish(kActivityTypeCopyToPasteboard, true);
        }));
    }
    addAction(AlertAction::create(kCancelTitle, AlertAction::Style::Cancel,
                                  [this](AlertAction&) { finish(std::string(), false); }));
}

void ActivityViewController::finish(const std::string& activityType, bool completed) {
    if (finished_) return;
    // Set before the callback runs, so a callback that leads back here cannot be told twice. The
    // first outcome wins.
    finished_ = true;
    if (completionWithItemsHandler) completionWithItemsHandler(activityType, completed);
}

// Stores the presenter first, because the actions look it up when they run. With a recorder set,
// no sheet appears: the recorder returns an action's title and that action runs directly. No
// choice, an unknown title or a Cancel action all end as not completed, with an empty activity
// type.
void ActivityViewController::presentFrom(ViewController& presenter, bool animated) {
    presenter_ = presenter.weak_from_this();
    const auto& recorder = recorderSlot();
    if (!recorder) {
        presenter.presentViewController(std::static_pointer_cast<ViewController>(shared_from_this()), animated);
        return;
    }
    const std::optional<std::string> choice = recorder(*this);
    for (const auto& action : actions()) {
        if (choice && action->title() == *choice && action->style() != AlertAction::Style::Cancel) {
            action->perform();
            return;
        }
    }
    finish(std::string(), false);
}

std::string ActivityViewController::lastSavedPath() { return savedPathSlot(); }

// A failed save returns an empty string and leaves lastSavedPath at the previous success.
std::string ActivityViewController::saveToPictures(const Image& image) {
    const std::string path = saveImageExclusively(image, saveFolder());
    if (!path.empty()) savedPathSlot() = path;
    return path;
}

void ActivityViewController::setSaveFolder(std::string folder) { saveFolderSlot() = std::move(folder); }

// A folder set by the host is used as it stands; otherwise a subfolder of the pictures folder is
// used. Empty when neither is known.
std::string ActivityViewController::saveFolder() {
    if (!saveFolderSlot().empty()) return saveFolderSlot();
    const auto pictures = picturesFolder();
    return pictures.empty() ? std::string() : (pictures / "KelvraPRO").string();
}

void ActivityViewController::setRecorder(Recorder recorder) { recorderSlot() = std::move(recorder); }

void presentURLRefusalAlert(const std::string& url) {
    auto window = Application::shared().keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    if (!top) return;
    while (auto presented = top->presentedViewController()) {
        // Unlike topScreen, stops below a screen that is already being dismissed, so the alert is
        // not presented from one that is on its way out.
        if (presented->isBeingDismissed()) break;
        top = presented;
    }
    auto alert = AlertController::create(localizedString("url_open_refused_title"),
                                         stringWithFormat(localizedString("url_open_refused_message"), {url}));
    alert->addAction(AlertAction::create(localizedString("ok"), AlertAction::Style::Cancel));
    top->presentViewController(alert, true, {});
}

}  // namespace kelvra

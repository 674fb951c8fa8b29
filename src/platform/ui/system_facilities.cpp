#include "platform/ui/system_facilities.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/foundation/date.h"

#include "platform/foundation/percent_decoding.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/application.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace kelvra {

namespace {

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

bool ImagePickerController::isSourceTypeAvailable(SourceType source) {
    return source == SourceType::PhotoLibrary || cameraAvailable();
}

void ImagePickerController::setCameraAvailable(bool available) { cameraAvailable() = available; }

void ImagePickerController::presentFrom(ViewController& /*presenter*/) {
    presented_ = true;
    std::weak_ptr<ImagePickerController> weak = weak_from_this();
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
        if (self->allowsEditing_) info.editedImage = image;
        if (self->sourceType_ == SourceType::Camera) info.mediaMetadata = nlohmann::json::object();
        if (delegate) delegate->imagePickerDidFinishPicking(*self, info);
    };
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

std::filesystem::path picturesFolder() {
    if (const char* dir = std::getenv("XDG_PICTURES_DIR"); dir && dir[0] == '/') return dir;
    if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::filesystem::path(home) / "Pictures";
    return {};
}

}  // namespace

ActivityViewController::ActivityViewController(std::vector<Image> activityItems)
    : AlertController(std::nullopt, std::nullopt, Style::ActionSheet), items_(std::move(activityItems)) {
    if (!items_.empty()) {
        const Image image = items_.front();
        addAction(AlertAction::create(kSaveImageTitle, AlertAction::Style::Default, [image](AlertAction&) {
            const auto folder = picturesFolder();
            if (folder.empty()) return;
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            const auto path = folder / ("KelvraPRO-" + std::to_string(static_cast<long long>(Date::now().seconds)) + ".png");
            const auto bytes = image.pngData();
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (out) savedPathSlot() = path.string();
        }));
    }
    addAction(AlertAction::create(kCancelTitle, AlertAction::Style::Cancel));
}

std::string ActivityViewController::lastSavedPath() { return savedPathSlot(); }

}  // namespace kelvra

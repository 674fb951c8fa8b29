/*
 * Answers image picker requests with a file dialog and turns the picked file into an Image. The
 * installed callback calls `done` once on each path: with the picture, or with nullopt for a
 * cancel, an unreadable file or another source.
 */
#include "host/desktop_image_chooser.h"

#include <QDir>
#include <QFileDialog>
#include <QString>

#include "platform/foundation/dispatch.h"
#include "platform/graphics/image.h"
#include "platform/ui/system_facilities.h"

namespace kelvra::host {

void installDesktopImageChooser() {
    ImagePickerController::setChooser([](ImagePickerController::SourceType source, bool /*allowsEditing*/,
                                         std::function<void(std::optional<Image>)> done) {
        if (source != ImagePickerController::SourceType::PhotoLibrary) {
            // Answered at once, inside the caller, while a dialog's answer comes later from the
            // main queue.
            done(std::nullopt);
            return;
        }
        // The dialog runs its own event loop: opened from the main queue, not inside the caller.
        MainQueue::shared().async([done = std::move(done)] {
            const QString path = QFileDialog::getOpenFileName(
                nullptr, QStringLiteral("Choose a photo"), QDir::homePath(),
                QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.bmp *.gif)"));
            if (path.isEmpty()) {
                done(std::nullopt);
                return;
            }
            auto image = Image::fromFile(path.toStdString());
            if (!image) {
                done(std::nullopt);
                return;
            }
            done(std::move(image).value());
        });
    });
}

// An empty function takes the chooser away; a dialog already queued holds its own `done` and still
// answers.
void removeDesktopImageChooser() { ImagePickerController::setChooser({}); }

}  // namespace kelvra::host

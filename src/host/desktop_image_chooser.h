#pragma once
// The image picker's chooser on the desktop: a file dialog for a picture (PNG, JPEG, WebP, BMP,
// GIF). The camera is not offered. Installed for interactive windows only: without a chooser the
// picker cancels at once.

namespace kelvra::host {

void installDesktopImageChooser();
void removeDesktopImageChooser();

}  // namespace kelvra::host

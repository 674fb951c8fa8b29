#pragma once
// The drawing engine's start and its process-wide settings.

#include <string>
#include <string_view>

namespace kelvra::graphics {

// Makes the engine ready: when the process has no GUI application yet, creates a headless one
// (offscreen platform); then registers the application's fonts. The desktop host creates its own
// application first and calls this afterwards. Idempotent; call it on the main thread. Fonts,
// images and contexts call it themselves on first use.
void ensureInitialized();

// Points XDG_RUNTIME_DIR at a private folder when the environment has none (the host calls it
// before it creates its application).
void prepareRuntimeDirectory();

// The path of the font file of the font mapping ("fonts/fonts.json") that holds `family`; empty
// when the mapping names none.
std::string fontFileOfFamily(std::string_view family);

// The folder of built-in resources ("images/", "fonts/"): the folder given to
// setResourceDirectory, else the main bundle's resources directory.
std::string resourceDirectory();
void setResourceDirectory(std::string path);

// Pixels per point of the screen; 2 unless set. Image contexts made with scale 0 and named images
// use it.
double screenScale();
void setScreenScale(double scale);

}  // namespace kelvra::graphics

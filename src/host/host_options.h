#pragma once
// Command-line options of the desktop host.

#include <optional>
#include <string>
#include <vector>

namespace kelvra::host {

struct HostOptions {
    std::optional<std::string> screenshotPath;  // render one frame to this PNG, then quit
    std::optional<std::string> screensDir;      // where a headless run writes what it shows (none: nowhere)
    int widthPoints = 375;
    int heightPoints = 812;
    double scale = 2.0;
    bool headless = false;  // no window: render what is shown to PNG and quit (offscreen without a display)
    bool display = false;   // a display is there (a picture may then show native views)
    bool showHelp = false;
    std::optional<std::string> dumpStyles;  // --dump-styles WxH: print the style catalogue, then quit
    bool catalogue = false;                 // --catalogue [PAGE]: the developer catalogue
    std::string cataloguePage;              // "PAGE" or "PAGE:SCENE"; empty: list the pages
    std::optional<std::string> url;          // a URL to open ("kelvraapp://..."), handed to a running instance
    std::optional<std::string> pushFile;     // --push FILE.json: a push payload for the running instance
    std::optional<std::string> activity;     // --activity JSON|FILE: a user activity for the running instance
    bool exitAfterFirstFrame = false;        // --exit-after-first-frame: draw the window once, then quit (benchmarks)
    bool singleInstance = true;              // --no-single-instance: neither listen nor hand over
    // --screenshot, --headless, --screens-dir or --exit-after-first-frame: this start renders on its
    // own and hands nothing to a running instance.
    bool renderRequested = false;
    std::string error;      // set when the arguments could not be read
};

// Reads argv (without the program name). Unknown options set `error`.
HostOptions parseHostOptions(const std::vector<std::string>& args, bool haveDisplay);

const char* hostUsage();

// "WIDTHxHEIGHT" in points, each 100 to 4000.
bool parseSize(const std::string& text, int& width, int& height);

}  // namespace kelvra::host

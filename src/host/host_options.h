#pragma once
// Command-line options of the desktop host.

#include <optional>
#include <string>
#include <vector>

namespace kelvra::host {

struct HostOptions {
    std::optional<std::string> screenshotPath;  // render one frame to this PNG, then quit
    std::string screensDir = "screens";         // where a headless run writes what it shows
    int widthPoints = 375;
    int heightPoints = 812;
    double scale = 2.0;
    bool headless = false;  // no display: render offscreen
    bool showHelp = false;
    std::optional<std::string> dumpStyles;  // --dump-styles WxH: print the style catalogue, then quit
    bool catalogue = false;                 // --catalogue [PAGE]: the developer catalogue
    std::string cataloguePage;              // "PAGE" or "PAGE:SCENE"; empty: list the pages
    std::string error;      // set when the arguments could not be read
};

// Reads argv (without the program name). Unknown options set `error`.
HostOptions parseHostOptions(const std::vector<std::string>& args, bool haveDisplay);

const char* hostUsage();

// "WIDTHxHEIGHT" in points, each 100 to 4000.
bool parseSize(const std::string& text, int& width, int& height);

}  // namespace kelvra::host

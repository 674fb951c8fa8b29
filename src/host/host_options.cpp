#include "host/host_options.h"

#include <charconv>

namespace kelvra::host {

bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    const char* begin = text.data();
    auto r1 = std::from_chars(begin, begin + x, w);
    auto r2 = std::from_chars(begin + x + 1, begin + text.size(), h);
    if (r1.ec != std::errc() || r1.ptr != begin + x || r2.ec != std::errc() ||
        r2.ptr != begin + text.size() || w < 100 || h < 100 || w > 4000 || h > 4000) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

HostOptions parseHostOptions(const std::vector<std::string>& args, bool haveDisplay) {
    HostOptions options;
    options.headless = !haveDisplay;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                options.error = arg + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (arg == "--screenshot") {
            if (!value(v)) break;
            options.screenshotPath = v;
            options.headless = true;
        } else if (arg == "--screens-dir") {
            if (!value(v)) break;
            options.screensDir = v;
        } else if (arg == "--size") {
            if (!value(v)) break;
            if (!parseSize(v, options.widthPoints, options.heightPoints)) {
                options.error = "--size takes WIDTHxHEIGHT in points, e.g. 375x812";
                break;
            }
        } else if (arg == "--dump-styles") {
            if (!value(v)) break;
            int width = 0, height = 0;
            if (!parseSize(v, width, height)) {
                options.error = "--dump-styles takes WIDTHxHEIGHT in points, e.g. 768x1024";
                break;
            }
            options.dumpStyles = v;
        } else if (arg == "--catalogue") {
            options.catalogue = true;
            // The page is optional: the next argument unless it is another option.
            if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) options.cataloguePage = args[++i];
        } else if (arg == "--scale") {
            if (!value(v)) break;
            if (v == "1") {
                options.scale = 1;
            } else if (v == "2") {
                options.scale = 2;
            } else if (v == "3") {
                options.scale = 3;
            } else {
                options.error = "--scale takes 1, 2 or 3";
                break;
            }
        } else if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--help" || arg == "-h") {
            options.showHelp = true;
        } else {
            options.error = "unknown option " + arg;
            break;
        }
    }
    return options;
}

const char* hostUsage() {
    return "usage: kelvrapro [--screenshot FILE.png] [--headless] [--screens-dir DIR] [--size WxH] [--scale S]\n"
           "                 [--catalogue [PAGE[:SCENE]]] [--dump-styles WxH]\n"
           "  --screenshot FILE  render the window once to FILE (PNG) and quit\n"
           "  --headless         run without a window; write what is shown to --screens-dir\n"
           "  --size WxH         window size in points (default 375x812)\n"
           "  --scale S          pixels per point: 1, 2 (default) or 3\n"
           "  --catalogue        list the developer catalogue's pages and quit\n"
           "  --catalogue PAGE   show a catalogue page (headless: render it to PNG); PAGE:SCENE applies a scene\n"
           "  --dump-styles WxH  print the style catalogue for a screen of that size and quit\n";
}

}  // namespace kelvra::host

/*
 * Turns the command line into a HostOptions value in one pass from left to right. An option that
 * has a value moves the index past it. The first argument that cannot be read stores a text in
 * `error` and ends the pass, so the caller must look at `error` before it uses the rest. Files are
 * only named here, not opened.
 */
#include "host/host_options.h"

#include <charconv>

namespace kelvra::host {

// Both outputs are written only on success, so a caller's defaults survive a bad text. "375x812"
// has its `x` at index 3: the width is read from characters 0 to 2, the height from 4 to 6.
bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    const char* begin = text.data();
    auto r1 = std::from_chars(begin, begin + x, w);
    auto r2 = std::from_chars(begin + x + 1, begin + text.size(), h);
    // from_chars stops at the first character that does not fit, so the end pointers matter as
    // much as the error codes: "375x812x2" stops at the second `x` and is refused. It would take a
    // minus sign, which the lower limit of 100 rules out.
    if (r1.ec != std::errc() || r1.ptr != begin + x || r2.ec != std::errc() ||
        r2.ptr != begin + text.size() || w < 100 || h < 100 || w > 4000 || h > 4000) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

namespace {
// An argument that names a URL: a scheme of letters, digits, "+", "-" or ".", then ":".
bool looksLikeURL(const std::string& arg) {
    const auto colon = arg.find(':');
    if (colon == std::string::npos || colon == 0) return false;
    for (std::size_t i = 0; i < colon; ++i) {
        const char c = arg[i];
        // Digits and signs count only after the first character, so neither "--push" nor "3d:x"
        // passes for a URL.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    return true;
}
}  // namespace

HostOptions parseHostOptions(const std::vector<std::string>& args, bool haveDisplay) {
    HostOptions options;
    // Without a display the run starts headless, and no option sets this back to false.
    options.headless = !haveDisplay;
    options.display = haveDisplay;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the argument after the option and moves `i` on to it, so that the loop does not
        // read it again as an option; `arg` still names the option. At the end of the list it sets
        // `error` and returns false, and the break at the call then ends the loop.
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
            options.renderRequested = true;
            // An optional URL to open before the window is written.
            if (i + 1 < args.size() && looksLikeURL(args[i + 1])) options.url = args[++i];
        } else if (arg == "--push") {
            if (!value(v)) break;
            options.pushFile = v;
        } else if (arg == "--activity") {
            if (!value(v)) break;
            options.activity = v;
        } else if (arg == "--screens-dir") {
            if (!value(v)) break;
            options.screensDir = v;
            options.renderRequested = true;
        } else if (arg == "--size") {
            if (!value(v)) break;
            if (!parseSize(v, options.widthPoints, options.heightPoints)) {
                options.error = "--size takes WIDTHxHEIGHT in points, e.g. 375x812";
                break;
            }
        } else if (arg == "--dump-styles") {
            if (!value(v)) break;
            // These two only serve the check: the text itself is kept, and the window size stays
            // as it is.
            int width = 0, height = 0;
            if (!parseSize(v, width, height)) {
                options.error = "--dump-styles takes WIDTHxHEIGHT in points, e.g. 768x1024";
                break;
            }
            options.dumpStyles = v;
        } else if (arg == "--catalogue") {
            // rfind from position 0 can match only at the start, so below it tests for a leading
            // "--": "--catalogue --headless" leaves the page empty.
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
        } else if (arg == "--exit-after-first-frame") {
            options.exitAfterFirstFrame = true;
            options.headless = true;
            options.renderRequested = true;
        } else if (arg == "--no-single-instance") {
            options.singleInstance = false;
        } else if (arg == "--headless") {
            options.headless = true;
            options.renderRequested = true;
        } else if (arg == "--help" || arg == "-h") {
            options.showHelp = true;
        } else if (arg.rfind("--", 0) != 0 && looksLikeURL(arg) && !options.url) {
            // Reached only while no URL is set; a second bare URL falls through to the unknown
            // option error.
            options.url = arg;
        } else {
            options.error = "unknown option " + arg;
            break;
        }
    }
    return options;
}

// A string literal, so the caller frees nothing. The defaults it names (375x812, scale 2) repeat
// those in HostOptions and have to change with them.
const char* hostUsage() {
    return "usage: kelvrapro [URL] [--screenshot FILE.png [URL]] [--headless] [--screens-dir DIR] [--size WxH]\n"
           "                 [--scale S] [--push FILE.json] [--activity JSON|FILE.json]\n"
           "                 [--catalogue [PAGE[:SCENE]]] [--dump-styles WxH]\n"
           "  URL                open a link (\"kelvraapp://open?action=openSpot&spotID=42\") in the running\n"
           "                     instance (with or without a display), or start one that opens it\n"
           "  --screenshot FILE [URL]  start, open URL, wait until idle (at most 20 s), write the window\n"
           "                     to FILE (PNG) and quit\n"
           "  --push FILE.json   deliver a push payload to the running instance (or start one)\n"
           "  --activity JSON    continue a user activity ({\"activityType\": ..., \"userInfo\": {...}}, inline\n"
           "                     or a file) in the running instance (or start one)\n"
           "  --no-single-instance  do not hand requests to, or listen for, another instance\n"
           "  --headless         run without a window; write what is shown to --screens-dir\n"
           "  --screens-dir DIR  where a run without a window writes its PNGs; without it (or --screenshot)\n"
           "                     such a run writes nothing and ends\n"
           "  --size WxH         window size in points (default 375x812)\n"
           "  --scale S          pixels per point: 1, 2 (default) or 3\n"
           "  --catalogue        list the developer catalogue's pages and quit\n"
           "  --catalogue PAGE   show a catalogue page (headless: render it to PNG); PAGE:SCENE applies a scene\n"
           "  --dump-styles WxH  print the style catalogue for a screen of that size and quit\n";
}

}  // namespace kelvra::host

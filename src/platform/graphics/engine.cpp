#include "platform/graphics/engine.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

#include <nlohmann/json.hpp>

#include "platform/foundation/bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "platform/graphics/font.h"

namespace kelvra::graphics {
namespace {

std::mutex& settingsMutex() {
    static std::mutex m;
    return m;
}

std::string& configuredResourceDirectory() {
    static std::string dir;
    return dir;
}

std::atomic<double> gScreenScale{2.0};

// The font files are loaded by path so that drawing does not depend on what fontconfig prefers;
// then each face name of the mapping is registered.
void registerFonts() {
    const std::string path = resourceDirectory() + "/fonts/fonts.json";
    std::ifstream in(path);
    nlohmann::json mapping;
    if (in) mapping = nlohmann::json::parse(in, nullptr, false);
    if (!mapping.is_object()) {
        std::fprintf(stderr, "graphics: no font mapping at %s; using Inter for every face\n", path.c_str());
        mapping = nlohmann::json::object();
    }
    if (auto files = mapping.find("files"); files != mapping.end() && files->is_array()) {
        for (const auto& file : *files) {
            if (!file.is_string()) continue;
            const std::string name = file.get<std::string>();
            if (QFontDatabase::addApplicationFont(QString::fromStdString(name)) < 0) {
                std::fprintf(stderr, "graphics: could not load the font file %s\n", name.c_str());
            }
        }
    }
    if (auto faces = mapping.find("faces"); faces != mapping.end() && faces->is_object()) {
        for (const auto& [name, face] : faces->items()) {
            if (!face.is_object()) continue;
            Font::registerName(name, face.value("family", std::string("Inter")), face.value("weight", 400));
        }
    }
}

}  // namespace

void prepareRuntimeDirectory() {
    // Qt wants a private runtime directory; headless machines often have none.
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir && *dir) return;
    const std::string path = "/tmp/runtime-" + std::to_string(::getuid());
    ::mkdir(path.c_str(), 0700);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 077) == 0) {
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 0);
    }
}

namespace {
// The environment is written before main, while the process has one thread: a variable set later
// (when the engine first draws, with worker threads reading the environment) races their getenv.
const bool runtimeDirectoryPrepared = [] {
    prepareRuntimeDirectory();
    return true;
}();
}  // namespace

void ensureInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!QCoreApplication::instance()) {
            static int argc = 3;
            static char arg0[] = "kelvra";
            static char arg1[] = "-platform";
            static char arg2[] = "offscreen";
            static char* argv[] = {arg0, arg1, arg2, nullptr};
            // Kept for the life of the process.
            new QGuiApplication(argc, argv);
        } else if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            std::fprintf(stderr, "graphics: the application object cannot draw text (no GUI application)\n");
        }
        registerFonts();
    });
}

std::string resourceDirectory() {
    {
        std::lock_guard lock(settingsMutex());
        if (!configuredResourceDirectory().empty()) return configuredResourceDirectory();
    }
    return Bundle::main().resourcesDirectory().string();
}

void setResourceDirectory(std::string path) {
    std::lock_guard lock(settingsMutex());
    configuredResourceDirectory() = std::move(path);
}

double screenScale() {
    return gScreenScale.load();
}

void setScreenScale(double scale) {
    if (scale > 0) gScreenScale.store(scale);
}

}  // namespace kelvra::graphics

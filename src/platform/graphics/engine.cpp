#include "platform/graphics/engine.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

#include <fontconfig/fontconfig.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/bundle.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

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

// The font file of each family of the mapping, by family name.
std::map<std::string, std::string, std::less<>>& fontFiles() {
    static std::map<std::string, std::string, std::less<>> files;
    return files;
}

// The family of the font file at `path` when the system's font configuration lists that very file
// (the toolkit's font database is built from that list), else nothing.
std::optional<std::string> systemFontFamily(const std::string& path) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return std::nullopt;
    FcPatternAddString(pattern, FC_FILE, reinterpret_cast<const FcChar8*>(path.c_str()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fonts = objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    std::optional<std::string> family;
    FcChar8* name = nullptr;
    if (fonts && fonts->nfont > 0 && FcPatternGetString(fonts->fonts[0], FC_FAMILY, 0, &name) == FcResultMatch && name) {
        family = reinterpret_cast<const char*>(name);
    }
    if (fonts) FcFontSetDestroy(fonts);
    if (objects) FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return family;
}

// Makes each font file of the mapping known to the toolkit by its path, so that drawing does not
// depend on what fontconfig prefers; then registers each face name of the mapping. A file the
// system's fonts already hold is in the toolkit's database as it stands: loading it once more
// (parsing every table of the file) would add a second entry for the same file.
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
            if (auto family = systemFontFamily(name)) {
                fontFiles().emplace(*family, name);
                continue;
            }
            const int id = QFontDatabase::addApplicationFont(QString::fromStdString(name));
            if (id < 0) {
                std::fprintf(stderr, "graphics: could not load the font file %s\n", name.c_str());
                continue;
            }
            for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
                fontFiles().emplace(family.toStdString(), name);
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

std::string fontFileOfFamily(std::string_view family) {
    ensureInitialized();
    const auto it = fontFiles().find(family);
    return it == fontFiles().end() ? std::string() : it->second;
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

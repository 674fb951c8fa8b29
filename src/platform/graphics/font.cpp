/*
 * Resolves face names to fonts and measures them through Qt. A process-wide registry maps each
 * name to a family and weight; engine start-up fills it from the font mapping, so lookups run
 * ensureInitialized first. Metrics are measured on a QFont built anew per call, at 16 pixels a
 * point, then divided back to points.
 */
#include "platform/graphics/font.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <ostream>
#include <shared_mutex>

#include "platform/graphics/engine.h"

namespace kelvra {
namespace graphics_detail {

// Text is laid out in units of 1/16 point: Qt sizes fonts in whole pixels, and a font of pixel
// size 16 × points keeps sizes like 10.5 or a shrunken 13 × 0.68 points (to 1/16 point), whatever
// the screen's resolution.
extern const double kTextUnitsPerPoint = 16;

QFont qfont(const Font& font) {
    QFont f(QString::fromStdString(font.family()));
    f.setWeight(static_cast<QFont::Weight>(font.weight()));
    // Rounds to the nearest 1/16 point: 13 × 0.68 = 8.84 points gives 141.44, so 141 pixels, or
    // 8.8125 points. Qt rejects pixel sizes below 1, hence the floor.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(font.pointSize() * kTextUnitsPerPoint))));
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(true);
    return f;
}

}  // namespace graphics_detail

namespace {

struct Face {
    std::string family;
    int weight;
};

std::shared_mutex& registryMutex() {
    static std::shared_mutex m;
    return m;
}

std::map<std::string, Face, std::less<>>& registry() {
    static std::map<std::string, Face, std::less<>> faces;
    return faces;
}

constexpr const char* kSystemFamily = "Inter";

// Metrics of the font in points.
struct Metrics {
    double ascent, descent, leading, capHeight, xHeight;
};

Metrics metrics(const Font& font) {
    const QFontMetricsF m(graphics_detail::qfont(font));
    const double k = graphics_detail::kTextUnitsPerPoint;
    return {m.ascent() / k, m.descent() / k, m.leading() / k, m.capHeight() / k, m.xHeight() / k};
}

}  // namespace

std::optional<Font> Font::named(std::string_view name, double pointSize) {
    // Must come before the lock: first use registers the faces, and registerName takes this same
    // mutex exclusively.
    graphics::ensureInitialized();
    std::shared_lock lock(registryMutex());
    const auto it = registry().find(name);
    if (it == registry().end()) return std::nullopt;
    return Font(std::string(name), it->second.family, it->second.weight, pointSize);
}

Font Font::systemFont(double pointSize, int weight) {
    graphics::ensureInitialized();
    // This name is not put in the registry, yet operator== compares it.
    return Font(".SystemFont-" + std::to_string(weight), kSystemFamily, weight, pointSize);
}

// Must not call ensureInitialized: start-up calls this from inside its call_once, which would
// deadlock. A repeated name replaces the earlier face; fonts already made keep their own copies.
void Font::registerName(std::string name, std::string family, int weight) {
    std::unique_lock lock(registryMutex());
    registry()[std::move(name)] = Face{std::move(family), weight};
}

bool Font::isRegistered(std::string_view name) {
    graphics::ensureInitialized();
    std::shared_lock lock(registryMutex());
    return registry().find(name) != registry().end();
}

Font Font::withSize(double pointSize) const {
    Font f = *this;
    f.pointSize_ = pointSize;
    return f;
}

double Font::ascender() const { return metrics(*this).ascent; }
// Qt reports descent as a positive distance below the baseline.
double Font::descender() const { return -metrics(*this).descent; }
double Font::leading() const { return std::max(0.0, metrics(*this).leading); }
double Font::capHeight() const { return metrics(*this).capHeight; }
double Font::xHeight() const { return metrics(*this).xHeight; }
// Measures once; negative leading counts as zero, so 12 + 3 with leading -1 gives 15.
double Font::lineHeight() const {
    const Metrics m = metrics(*this);
    return m.ascent + m.descent + std::max(0.0, m.leading);
}

std::ostream& operator<<(std::ostream& os, const Font& font) {
    return os << font.name() << " " << font.pointSize() << "pt";
}

}  // namespace kelvra

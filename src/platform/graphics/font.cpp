#include "platform/graphics/font.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <algorithm>
#include <map>
#include <mutex>
#include <ostream>
#include <shared_mutex>

#include "platform/graphics/engine.h"

namespace kelvra {
namespace graphics_detail {

// Text is measured and laid out against a device of 72 dots per inch, so that a font's point
// size is its size in user-space units whatever the screen.
QImage& measureDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(2835);
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return device;
}

QFont qfont(const Font& font) {
    QFont f(QString::fromStdString(font.family()));
    f.setWeight(static_cast<QFont::Weight>(font.weight()));
    f.setPointSizeF(font.pointSize() > 0 ? font.pointSize() : 0.01);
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

QFontMetricsF metrics(const Font& font) {
    return QFontMetricsF(graphics_detail::qfont(font), &graphics_detail::measureDevice());
}

}  // namespace

std::optional<Font> Font::named(std::string_view name, double pointSize) {
    graphics::ensureInitialized();
    std::shared_lock lock(registryMutex());
    const auto it = registry().find(name);
    if (it == registry().end()) return std::nullopt;
    return Font(std::string(name), it->second.family, it->second.weight, pointSize);
}

Font Font::systemFont(double pointSize, int weight) {
    graphics::ensureInitialized();
    return Font(".SystemFont-" + std::to_string(weight), kSystemFamily, weight, pointSize);
}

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

double Font::ascender() const { return metrics(*this).ascent(); }
double Font::descender() const { return -metrics(*this).descent(); }
double Font::leading() const { return std::max(0.0, metrics(*this).leading()); }
double Font::capHeight() const { return metrics(*this).capHeight(); }
double Font::xHeight() const { return metrics(*this).xHeight(); }
double Font::lineHeight() const {
    const QFontMetricsF m = metrics(*this);
    return m.ascent() + m.descent() + std::max(0.0, m.leading());
}

std::ostream& operator<<(std::ostream& os, const Font& font) {
    return os << font.name() << " " << font.pointSize() << "pt";
}

}  // namespace kelvra

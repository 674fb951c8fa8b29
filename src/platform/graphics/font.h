#pragma once
// A font: a registered face name at a point size.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kelvra {

namespace FontWeight {
constexpr int Regular = 400;
constexpr int Medium = 500;
constexpr int Semibold = 600;
constexpr int Bold = 700;
}  // namespace FontWeight

class Font {
public:
    // The font registered under `name` ("GraphikLCG-Medium", "PTSans-Narrow", ...) at a size in
    // points; nothing for a name that is not registered.
    static std::optional<Font> named(std::string_view name, double pointSize);
    // The system font (Inter) at a size and weight.
    static Font systemFont(double pointSize, int weight = FontWeight::Regular);
    static Font boldSystemFont(double pointSize) { return systemFont(pointSize, FontWeight::Bold); }
    // Registers `name` as a face of `family` at `weight` (the family must be installed or loaded).
    static void registerName(std::string name, std::string family, int weight);
    static bool isRegistered(std::string_view name);

    const std::string& name() const { return name_; }
    const std::string& family() const { return family_; }
    int weight() const { return weight_; }
    double pointSize() const { return pointSize_; }
    Font withSize(double pointSize) const;

    // Metrics in points; the descender is negative, as on the phone.
    double ascender() const;
    double descender() const;
    double leading() const;
    double capHeight() const;
    double xHeight() const;
    // ascender - descender + leading
    double lineHeight() const;

    friend bool operator==(const Font& a, const Font& b) {
        return a.name_ == b.name_ && a.pointSize_ == b.pointSize_ && a.family_ == b.family_ && a.weight_ == b.weight_;
    }

private:
    Font(std::string name, std::string family, int weight, double pointSize)
        : name_(std::move(name)), family_(std::move(family)), weight_(weight), pointSize_(pointSize) {}

    std::string name_;
    std::string family_;
    int weight_ = FontWeight::Regular;
    double pointSize_ = 17;
};

// "GraphikLCG-Medium 14pt"
std::ostream& operator<<(std::ostream& os, const Font& font);

}  // namespace kelvra

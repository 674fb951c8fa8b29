/*
 * Finds unreadable text and icons by comparing pixels of one view tree rendered in three states. A
 * walk down the tree gathers the labels with visible text and, on request, the image views, whose
 * pictures are sorted into icons and other pictures. Two guard objects then swap the texts and
 * icon images for clear and marker versions and put the originals back when their scope ends, so
 * the untouched render has to be taken before they exist. The marker render tells which pixels
 * belong to a text or icon, and the contrast is then worked out from the other two at the same
 * coordinates.
 */
#include "text_contrast.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <typeinfo>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/image.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace kelvra::testing {
namespace {

// The two markers are opposite in each channel, so the hue tests in labelMarked and iconMarked can
// tell them apart. Changing either colour means changing those tests too.
constexpr Color kMarker(1, 0, 1, 1);      // labels' texts
constexpr Color kIconMarker(0, 1, 0, 1);  // icons

// Undoes the sRGB curve for a channel from 0 to 1, since luminance has to be summed over linear
// light: 0.5 becomes about 0.214.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha is ignored.
double luminance(const Color& c) {
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

// The bytes are compared as unsigned, so those of non-ASCII UTF-8 characters count as visible. A
// text of only ASCII spaces and control characters does not.
bool showsText(const Label& label) {
    const std::string text = label.text();
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c > ' '; });
}

// The largest difference in one channel, not a sum: (1, 0.5, 1) against white is 0.5. Alpha is
// ignored.
double channelDistance(const Color& a, const Color& b) {
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

// What an image holds: nothing to see, an opaque picture (a fill or a photo), a shape over
// transparency in one ink (four fifths of its opaque pixels of one colour) or in many colours.
enum class Held { Nothing, Opaque, OneInk, ManyColours };

Held classify(const Image& image) {
    if (image.isNull() || image.isPlaceholder()) return Held::Nothing;
    // A stretchable image is a background (a bubble, a button's face), never an icon.
    if (image.isResizable()) return Held::Opaque;
    const std::vector<std::uint8_t> rgba = image.rgbaPixels();
    const std::size_t count = rgba.size() / 4;
    std::size_t clear = 0;
    // Colours are counted by the top four bits of each channel, packed as 0xRGB, so that near
    // shades share a bin: pure red (255, 0, 0) falls into bin 0xF00.
    std::map<int, std::size_t> bins;
    std::vector<std::size_t> opaque;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = &rgba[i * 4];
        if (p[3] < 128) {
            ++clear;
            continue;
        }
        opaque.push_back(i);
        ++bins[(p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4)];
    }
    if (opaque.empty()) return Held::Nothing;
    // Fewer than one clear pixel in twenty makes a filled picture: for 100 by 100 pixels, fewer
    // than 500.
    if (clear < count / 20) return Held::Opaque;
    const int top = std::max_element(bins.begin(), bins.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                    })->first;
    // Turns four bits back into the middle of their range: 15 gives 248 and 0 gives 8. The mask
    // drops the higher channels that the shifts below leave in place.
    const auto centre = [](int bin) { return (bin & 15) * 16 + 8; };
    const int r = centre(top >> 8), g = centre(top >> 4), b = centre(top);
    std::size_t inked = 0;
    for (std::size_t i : opaque) {
        const std::uint8_t* p = &rgba[i * 4];
        // The tolerance of 40 reaches past the bin's own 16 values, so an ink whose shades
        // straddle a bin border is still counted as one.
        if (std::abs(p[0] - r) <= 40 && std::abs(p[1] - g) <= 40 && std::abs(p[2] - b) <= 40) ++inked;
    }
    return inked * 5 >= opaque.size() * 4 ? Held::OneInk : Held::ManyColours;
}

struct Collected {
    std::vector<std::shared_ptr<Label>> labels;
    std::vector<std::shared_ptr<ImageView>> icons;
    int pictures = 0;
};

// Walks depth first and adds to `out`. `seen` remembers the class of each image by the address of
// its pixel data, so an image shown in many views is classified once per check.
void collect(const std::shared_ptr<View>& view, const ContrastCheck& check, std::map<const void*, Held>& seen,
             Collected& out) {
    // Returning here drops the whole subtree, as a hidden or transparent parent hides its children
    // as well.
    if (view->isHidden() || view->alpha() <= 0.01) return;
    if (auto label = std::dynamic_pointer_cast<Label>(view); label && showsText(*label)) out.labels.push_back(label);
    if (auto imageView = std::dynamic_pointer_cast<ImageView>(view); check.icons && imageView) {
        // The highlighted image counts only when the view is highlighted and has one; otherwise
        // the normal image is what shows.
        const auto& image = imageView->isHighlighted() && imageView->highlightedImage() ? imageView->highlightedImage()
                                                                                        : imageView->image();
        if (image && !image->isNull()) {
            // A template draws its shape in the tint whatever its colours.
            const bool asTemplate = imageView->renderingMode() == ImageRenderingMode::AlwaysTemplate;
            auto known = seen.find(image->data());
            if (known == seen.end()) known = seen.emplace(image->data(), classify(*image)).first;
            const Held held = known->second;
            // An opaque template is still no icon: drawn in the tint it would be a plain block
            // without a shape.
            bool icon = held == Held::OneInk || (asTemplate && held == Held::ManyColours);
            // Asked only of views that would otherwise be icons. A photo then falls through to the
            // picture count below.
            if (icon && check.isPhoto && check.isPhoto(*imageView)) icon = false;
            if (icon) {
                out.icons.push_back(imageView);
            } else if (held != Held::Nothing) {
                ++out.pictures;
            }
        }
    }
    for (const auto& sub : view->subviews()) collect(sub, check, seen, out);
}

// The labels' texts in one colour, attributed texts too, until restored.
class LabelTexts {
public:
    explicit LabelTexts(std::vector<std::shared_ptr<Label>> labels) : labels_(std::move(labels)) {
        for (const auto& l : labels_) saved_.push_back({l->attributedText(), l->textColor()});
    }
    ~LabelTexts() { restore(); }
    void paint(const Color& color) {
        // `saved_` runs parallel to `labels_`, so the index pairs each label with its own
        // original.
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            labels_[i]->setTextColor(color);
            // This is a copy of the saved text, so painting twice starts from the original each
            // time and restore still has the first colours.
            if (auto attributed = saved_[i].attributed) {
                // Every run in the colour; fonts, images and layout stay.
                TextAttributes colour;
                colour.foregroundColor = color;
                attributed->addAttributes(colour, TextRange{0, attributed->length()});
                labels_[i]->setAttributedText(std::move(attributed));
            }
        }
    }
    void restore() {
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            labels_[i]->setTextColor(saved_[i].color);
            if (saved_[i].attributed) labels_[i]->setAttributedText(saved_[i].attributed);
        }
    }

private:
    struct Saved {
        std::optional<AttributedString> attributed;
        Color color;
    };
    std::vector<std::shared_ptr<Label>> labels_;
    std::vector<Saved> saved_;
};

// The icons' images replaced by images of the same size (so that nothing moves): clear, or the
// shape in one colour; restored at the end.
class IconImages {
public:
    explicit IconImages(std::vector<std::shared_ptr<ImageView>> views) : views_(std::move(views)) {
        for (const auto& v : views_) saved_.push_back({v->image(), v->highlightedImage(), v->renderingMode()});
    }
    ~IconImages() { restore(); }
    void clear() {
        // An alpha of 0 keeps the image and its size, where removing the image could change the
        // layout.
        apply([](const Image& image) { return image.withAlpha(0); });
    }
    void paint(const Color& color) {
        apply([&color](const Image& image) { return image.tinted(color); });
    }
    void restore() {
        for (std::size_t i = 0; i < views_.size(); ++i) {
            views_[i]->setImage(saved_[i].image);
            views_[i]->setHighlightedImage(saved_[i].highlighted);
            views_[i]->setRenderingMode(saved_[i].mode);
        }
    }

private:
    template <typename F>
    void apply(F&& make) {
        // Both images are made from the saved originals, never from what the view holds now.
        // Painting after clear() therefore still finds the shape to tint.
        const auto made = [&make](const std::optional<Image>& image) -> std::optional<Image> {
            if (!image || image->isNull()) return image;
            return make(*image);
        };
        for (std::size_t i = 0; i < views_.size(); ++i) {
            // Without this a template view would draw the marker image in its own tint, and the
            // marker colour would be lost.
            views_[i]->setRenderingMode(ImageRenderingMode::AlwaysOriginal);
            views_[i]->setImage(made(saved_[i].image));
            views_[i]->setHighlightedImage(made(saved_[i].highlighted));
        }
    }
    struct Saved {
        std::optional<Image> image;
        std::optional<Image> highlighted;
        ImageRenderingMode mode;
    };
    std::vector<std::shared_ptr<ImageView>> views_;
    std::vector<Saved> saved_;
};

// Rows from the top, four bytes a pixel: in an image 100 wide, (3, 2) starts at byte (2 * 100 + 3)
// * 4 = 812. at() checks no bounds, so callers clamp first, and it returns the colour as opaque.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    Color at(int x, int y) const {
        const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
        return Color(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, 1);
    }
};

Pixels render(View& root, double scale) {
    // Texts and images may have been swapped since the last render, so they are laid out before
    // they are drawn.
    root.layoutIfNeeded();
    const Image image = renderViewToImage(root, scale);
    return {image.pixelWidth(), image.pixelHeight(), image.rgbaPixels()};
}

// Where a marker shows: far from the ground, in the marker's own hue (magenta for texts, green for
// icons), so that a text over an icon's frame does not count for the icon, nor the other way.
bool labelMarked(const Color& marked, const Color& under) {
    // A half-covered magenta edge on white, (1, 0.5, 1), just counts with a distance of 0.5 and a
    // hue of 0.5. Fainter edges do not.
    return channelDistance(marked, under) >= 0.5 && (marked.red + marked.blue) / 2 - marked.green > 0.25;
}
bool iconMarked(const Color& marked, const Color& under) {
    return channelDistance(marked, under) >= 0.5 && marked.green - (marked.red + marked.blue) / 2 > 0.25;
}

// A marker pixel at full strength: nothing translucent over it (a modal's dimming layer) and not
// faded (an inactive control), which a reader is not meant to read.
bool fullStrength(const Color& marked, const Color& marker) { return channelDistance(marked, marker) < 0.15; }

// The right and bottom edges are exclusive.
struct PixelBox {
    int x0, y0, x1, y1;
};
PixelBox pixelBox(const Rect& r, double scale, int width, int height, double grow = 0) {
    return {std::max(0, static_cast<int>(std::floor((r.minX() - grow) * scale))),
            std::max(0, static_cast<int>(std::floor((r.minY() - grow) * scale))),
            std::min(width, static_cast<int>(std::ceil((r.maxX() + grow) * scale))),
            std::min(height, static_cast<int>(std::ceil((r.maxY() + grow) * scale)))};
}

// The colour of median luminance among `colours` (none when empty).
std::optional<Color> medianColour(std::vector<Color>& colours) {
    if (colours.empty()) return std::nullopt;
    // With an even count this is the upper of the two middle ones, index 2 of 4. The result is a
    // colour that was really drawn, not an average, and the caller's list is left reordered.
    const auto middle = colours.begin() + static_cast<std::ptrdiff_t>(colours.size() / 2);
    std::nth_element(colours.begin(), middle, colours.end(),
                     [](const Color& a, const Color& b) { return luminance(a) < luminance(b); });
    return *middle;
}

std::string demangled(const char* name) {
    int status = 0;
    // The demangler allocates with malloc, hence std::free as the deleter. If it fails, the raw
    // name is used.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    std::string text = status == 0 && out ? out.get() : name;
    if (text.rfind("kelvra::", 0) == 0) text = text.substr(8);
    return text;
}

}  // namespace

double contrastRatio(const Color& a, const Color& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // The 0.05 keeps the divisor above zero. Black on white gives 1.05 / 0.05 = 21, equal colours
    // give 1, and the order of the arguments does not matter.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::string viewPath(const View& view) {
    std::string path = demangled(typeid(view).name());
    const View* holder = view.superview();
    for (int i = 0; i < 2 && holder; ++i, holder = holder->superview()) path += " < " + demangled(typeid(*holder).name());
    return path;
}

TextContrastReport checkTextContrast(View& root, double minimumRatio, double scale) {
    return checkContrast(root, ContrastCheck{.minimumRatio = minimumRatio, .scale = scale});
}

TextContrastReport checkContrast(View& root, const ContrastCheck& check) {
    const double scale = check.scale;
    root.layoutIfNeeded();
    Collected found;
    std::map<const void*, Held> seen;
    // Starts below the root, so the root itself is never checked, even when it is a label.
    for (const auto& sub : root.subviews()) collect(sub, check, seen, found);

    const Pixels drawn = render(root, scale);
    Pixels ground;
    Pixels marked;
    {
        // The guards live only in this block. Its end restores icons and texts, also when a render
        // throws.
        LabelTexts texts(found.labels);
        IconImages icons(found.icons);
        texts.paint(Color(0, 0, 0, 0));
        icons.clear();
        ground = render(root, scale);
        texts.paint(kMarker);
        icons.paint(kIconMarker);
        marked = render(root, scale);
    }
    root.layoutIfNeeded();  // the tree laid out for its own texts and images again

    TextContrastReport report;
    report.pictures = found.pictures;
    // When these sizes differ, pixels at the same coordinates no longer match, so the report goes
    // back with only its picture count filled in.
    if (drawn.width != ground.width || drawn.height != ground.height || marked.width != ground.width) return report;
    for (const auto& label : found.labels) {
        const Rect r = label->convertRectToView(label->bounds(), &root);
        const PixelBox box = pixelBox(r, scale, ground.width, ground.height);
        int glyphPixels = 0;
        int fullPixels = 0;
        // Starts at ratio 0, below the lowest possible contrast of 1, so the first glyph pixel
        // replaces it.
        FaintText best{label->text(), r, 0, {}, {}};
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const Color under = ground.at(x, y);
                if (!labelMarked(marked.at(x, y), under)) continue;
                ++glyphPixels;
                if (fullStrength(marked.at(x, y), kMarker)) ++fullPixels;
                const Color text = drawn.at(x, y);
                const double ratio = contrastRatio(text, under);
                // The best pixel speaks for the label, because smoothed glyph edges blend into the
                // ground and would make any text look faint.
                if (ratio > best.ratio) best = {best.text, r, ratio, text, under};
            }
        }
        // A few stray pixels are no readable text, so at least four must show the marker at nearly
        // full strength.
        if (glyphPixels < 4 || fullPixels < 4) {
            ++report.hidden;
            continue;
        }
        ++report.checked;
        if (best.ratio < check.minimumRatio) report.faint.push_back(best);
    }
    // An icon: the ink is the median of its shape's drawn pixels, the surroundings the median of
    // what is drawn around the shape (its frame and a margin of 3 points, the shape and its edge
    // left out), so that an icon over another (a tick on a filled box) meets what it stands on.
    for (const auto& icon : found.icons) {
        const Rect r = icon->convertRectToView(icon->bounds(), &root);
        const PixelBox box = pixelBox(r, scale, ground.width, ground.height, 3);
        std::vector<Color> ink;
        std::vector<Color> around;
        int fullPixels = 0;
        for (int y = box.y0; y < box.y1; ++y) {
            for (int x = box.x0; x < box.x1; ++x) {
                const Color under = ground.at(x, y);
                const Color mark = marked.at(x, y);
                // Pixels that changed too little for ink but too much for surroundings go into
                // neither list. Those are the shape's soft edges, and also any label text beside
                // the icon.
                if (iconMarked(mark, under)) {
                    ink.push_back(drawn.at(x, y));
                    if (fullStrength(mark, kIconMarker)) ++fullPixels;
                } else if (channelDistance(mark, under) < 0.02) {
                    around.push_back(drawn.at(x, y));
                }
            }
        }
        if (ink.size() < 4 || fullPixels < 4 || around.empty()) {
            ++report.iconsHidden;
            continue;
        }
        ++report.iconsChecked;
        // Both lists are known to hold something here, so each median has a value.
        const Color inkColour = *medianColour(ink);
        const Color aroundColour = *medianColour(around);
        // One ratio between the two medians, not a median of ratios per pixel.
        const double ratio = contrastRatio(inkColour, aroundColour);
        if (ratio < check.minimumRatio) report.faint.push_back({"icon " + viewPath(*icon), r, ratio, inkColour, aroundColour, true});
    }
    return report;
}

std::string TextContrastReport::describe(const std::string& name) const {
    const auto hex = [](const Color& c) {
        // Seven characters and the closing zero.
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", static_cast<int>(std::lround(c.red * 255)),
                      static_cast<int>(std::lround(c.green * 255)), static_cast<int>(std::lround(c.blue * 255)));
        return std::string(buffer);
    };
    std::string out = name + ": " + std::to_string(checked) + " labels checked, " + std::to_string(hidden) +
                      " not showing";
    // Left out when no image view was counted, as in a check of labels alone.
    if (iconsChecked + iconsHidden + pictures > 0) {
        out += ", " + std::to_string(iconsChecked) + " icons checked, " + std::to_string(iconsHidden) + " not showing, " +
               std::to_string(pictures) + " pictures";
    }
    out += ", " + std::to_string(faint.size()) + " too faint\n";
    for (const auto& f : faint) {
        char line[160];
        std::snprintf(line, sizeof line, "  at (%.0f, %.0f %.0fx%.0f) contrast %.2f, %s on %s: ", f.frame.minX(),
                      f.frame.minY(), f.frame.width(), f.frame.height(), f.ratio, hex(f.drawn).c_str(),
                      hex(f.ground).c_str());
        // The text is joined outside the fixed buffer, so a long one cannot cut off the numbers.
        // Labels are quoted and shortened to 60 bytes, while icon paths stay whole.
        out += line + (f.icon ? f.text : "\"" + f.text.substr(0, 60) + "\"") + "\n";
    }
    return out;
}

}  // namespace kelvra::testing

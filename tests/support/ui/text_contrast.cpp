#include "text_contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "platform/graphics/attributed_string.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace kelvra::testing {
namespace {

constexpr Color kMarker(1, 0, 1, 1);

double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const Color& c) {
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

bool showsText(const Label& label) {
    const std::string text = label.text();
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c > ' '; });
}

void collectLabels(const std::shared_ptr<View>& view, std::vector<std::shared_ptr<Label>>& out) {
    if (view->isHidden() || view->alpha() <= 0.01) return;
    if (auto label = std::dynamic_pointer_cast<Label>(view); label && showsText(*label)) out.push_back(label);
    for (const auto& sub : view->subviews()) collectLabels(sub, out);
}

// The labels' texts in one colour, attributed texts too, until restored.
class LabelTexts {
public:
    explicit LabelTexts(std::vector<std::shared_ptr<Label>> labels) : labels_(std::move(labels)) {
        for (const auto& l : labels_) saved_.push_back({l->attributedText(), l->textColor()});
    }
    ~LabelTexts() { restore(); }
    void paint(const Color& color) {
        for (std::size_t i = 0; i < labels_.size(); ++i) {
            labels_[i]->setTextColor(color);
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
    root.layoutIfNeeded();
    const Image image = renderViewToImage(root, scale);
    return {image.pixelWidth(), image.pixelHeight(), image.rgbaPixels()};
}

double channelDistance(const Color& a, const Color& b) {
    return std::max({std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

}  // namespace

double contrastRatio(const Color& a, const Color& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TextContrastReport checkTextContrast(View& root, double minimumRatio, double scale) {
    root.layoutIfNeeded();
    std::vector<std::shared_ptr<Label>> labels;
    for (const auto& sub : root.subviews()) collectLabels(sub, labels);

    const Pixels drawn = render(root, scale);
    Pixels ground;
    Pixels marked;
    {
        LabelTexts texts(labels);
        texts.paint(Color(0, 0, 0, 0));
        ground = render(root, scale);
        texts.paint(kMarker);
        marked = render(root, scale);
    }
    root.layoutIfNeeded();  // the tree laid out for its own texts again

    TextContrastReport report;
    if (drawn.width != ground.width || drawn.height != ground.height || marked.width != ground.width) return report;
    for (const auto& label : labels) {
        const Rect r = label->convertRectToView(label->bounds(), &root);
        const int x0 = std::max(0, static_cast<int>(std::floor(r.minX() * scale)));
        const int y0 = std::max(0, static_cast<int>(std::floor(r.minY() * scale)));
        const int x1 = std::min(ground.width, static_cast<int>(std::ceil(r.maxX() * scale)));
        const int y1 = std::min(ground.height, static_cast<int>(std::ceil(r.maxY() * scale)));
        int glyphPixels = 0;
        FaintText best{label->text(), r, 0, {}, {}};
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const Color under = ground.at(x, y);
                if (channelDistance(marked.at(x, y), under) < 0.5) continue;
                ++glyphPixels;
                const Color text = drawn.at(x, y);
                const double ratio = contrastRatio(text, under);
                if (ratio > best.ratio) best = {best.text, r, ratio, text, under};
            }
        }
        if (glyphPixels < 4) {
            ++report.hidden;
            continue;
        }
        ++report.checked;
        if (best.ratio < minimumRatio) report.faint.push_back(best);
    }
    return report;
}

std::string TextContrastReport::describe(const std::string& name) const {
    const auto hex = [](const Color& c) {
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", static_cast<int>(std::lround(c.red * 255)),
                      static_cast<int>(std::lround(c.green * 255)), static_cast<int>(std::lround(c.blue * 255)));
        return std::string(buffer);
    };
    std::string out = name + ": " + std::to_string(checked) + " labels checked, " + std::to_string(hidden) +
                      " not showing, " + std::to_string(faint.size()) + " too faint\n";
    for (const auto& f : faint) {
        char line[160];
        std::snprintf(line, sizeof line, "  at (%.0f, %.0f %.0fx%.0f) contrast %.2f, %s on %s: ", f.frame.minX(),
                      f.frame.minY(), f.frame.width(), f.frame.height(), f.ratio, hex(f.drawn).c_str(),
                      hex(f.ground).c_str());
        out += line + ("\"" + f.text.substr(0, 60) + "\"\n");
    }
    return out;
}

}  // namespace kelvra::testing

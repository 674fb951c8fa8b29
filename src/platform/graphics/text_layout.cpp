// Text layout on Qt's line breaker, with line heights, alignment, truncation and shrinking done
// here so that measuring and drawing share one layout.

#include "platform/graphics/text_layout.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <list>
#include <memory>
#include <ostream>
#include <unordered_map>

#include "platform/graphics/engine.h"

namespace kelvra {
namespace graphics_detail {

// Qt's text layout works in units of its own, this many to a point. Lengths in points are
// multiplied by it on their way into fonts and line widths, and metrics, advances and cursor
// offsets read back from Qt are divided by it. Mixing the two gives text of the wrong size or in
// the wrong place.
extern const double kTextUnitsPerPoint;
QFont qfont(const Font& font);
const QImage& uprightPixels(const Image& image);
QImage shadowOf(const QImage& content, double sigma, const QColor& color);
QColor qcolor(const Color& color);

namespace {

constexpr char16_t kObjectReplacement = 0xFFFC;
constexpr char16_t kNoBreakSpace = 0x00A0;
// Width used where text must not wrap. It is large but finite, because makeLayout hands it to
// setLineWidth as it is, without scaling it to layout units.
constexpr double kNoWrapWidth = 1e7;

// The attachment's bounds win as soon as either side is positive; the image's own size counts only
// when neither is. Layout, line extents and drawing all ask here, so the gap left in the line
// matches the image painted into it.
Size attachmentSize(const TextAttachment& a) {
    if (a.bounds.size.width > 0 || a.bounds.size.height > 0) return a.bounds.size;
    return a.image.size();
}

QFont runFont(const TextAttributes& a) {
    QFont f = qfont(a.effectiveFont());
    // Kerning is an extra advance in points, so it is scaled to layout units. A kern of zero
    // leaves the font's spacing untouched, just like an absent one.
    if (a.kern && *a.kern != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, *a.kern * kTextUnitsPerPoint);
    return f;
}

// One paragraph without its break character. Character indices inside `layout` count from the
// start of `text` here, not from the start of the whole string. The unique_ptr makes the struct
// move-only, so it has to be moved into the vector.
struct Paragraph {
    AttributedString text;
    ParagraphStyle style;
    std::unique_ptr<QTextLayout> layout;
};

// Places one line. It refers to its paragraph and Qt line by index rather than by pointer, since
// the paragraph vector grows during layout and truncation redirects the last line to another
// paragraph.
struct LineBox {
    int paragraph = 0;
    int qtLine = 0;
    double top = 0;
    double height = 0;
    double baseline = 0;  // from the top of the text
    double x = 0;         // alignment offset
    double width = 0;     // natural width
};

}  // namespace

// The finished layout that measuring, painting and caret lookup share. Only `lines` is visible
// text: a paragraph can be present here with no line pointing at it, when the line or height limit
// was hit before its first line.
struct LaidOutText {
    std::vector<Paragraph> paragraphs;
    std::vector<LineBox> lines;
    TextMetrics metrics;
};

namespace {

// Qt's layout of one paragraph (its text without the break), wrapped at `width` or not at all.
std::unique_ptr<QTextLayout> makeLayout(const AttributedString& text, const ParagraphStyle& style, double width,
                                        bool wrap) {
    // The string keeps the same UTF-16 units as the attributed text, so run ranges and Qt's cursor
    // positions can be used interchangeably. Any substitution below must therefore keep the
    // length.
    QString qs = QString::fromUtf16(text.utf16().data(), static_cast<qsizetype>(text.length()));
    QList<QTextLayout::FormatRange> formats;
    // An empty paragraph has no attributes to read, so a system font of size 12 fills in. That
    // does not decide the line's height, which layoutAtScale takes from extentOf and its fallback
    // attributes.
    QFont baseFont = text.empty() ? qfont(Font::systemFont(12)) : runFont(text.attributesAt(0));
    text.enumerateRuns([&](TextRange range, const TextAttributes& a) {
        QTextLayout::FormatRange fr;
        fr.start = static_cast<int>(range.location);
        fr.length = static_cast<int>(range.length);
        QFont f = runFont(a);
        if (a.attachment) {
            // The inline image takes the place of a no-break space widened to the image's width.
            for (std::size_t i = range.location; i < range.end(); ++i) {
                if (qs[static_cast<qsizetype>(i)] == QChar(kObjectReplacement)) qs[static_cast<qsizetype>(i)] = QChar(kNoBreakSpace);
            }
            // Letter spacing is added to the character's own advance, so the space's advance is
            // subtracted first. In layout units, an image 240 wide over a space 40 wide gets a
            // spacing of 200, and the character then advances by 240. Any kern comes on top.
            const double space = QFontMetricsF(f).horizontalAdvance(QChar(kNoBreakSpace));
            f.setLetterSpacing(QFont::AbsoluteSpacing,
                               (attachmentSize(*a.attachment).width + a.kern.value_or(0)) * kTextUnitsPerPoint - space);
        }
        fr.format.setFont(f, QTextCharFormat::FontPropertiesAll);
        formats.append(fr);
    });
    auto layout = std::make_unique<QTextLayout>(qs, baseFont);
    QTextOption option;
    option.setUseDesignMetrics(true);
    // `style` is read only when wrapping. Unless the mode is CharWrapping, lines break between
    // words, but a word too long for the width is broken inside rather than left sticking out.
    option.setWrapMode(!wrap ? QTextOption::NoWrap
                       : style.lineBreakMode == LineBreakMode::CharWrapping ? QTextOption::WrapAnywhere
                                                                            : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Only justification is left to Qt, which has to stretch the spaces itself. Centre and right
    // alignment become an offset in LineBox::x, so here they count as left.
    option.setAlignment(wrap && style.alignment == TextAlignment::Justified ? Qt::AlignJustify : Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setFormats(formats);
    layout->beginLayout();
    while (true) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) break;
        // The width must be set before the next createLine, because it decides where this line
        // ends and so where the next one starts.
        line.setLineWidth(wrap ? width * kTextUnitsPerPoint : kNoWrapWidth);
        // All lines sit at the origin, on top of each other. Vertical placement comes from
        // LineBox, and forEachPiece moves each line to its baseline, so Qt's own line positions
        // must not be used for drawing.
        line.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

// Distances from the baseline in points, with ascent upwards and descent downwards. They start at
// 0 and grow only through max, so none of them can become negative.
struct LineExtent {
    double ascent = 0;
    double descent = 0;
    double leading = 0;
};

// Widens the extent to hold a font raised by `baselineOffset`. A font with ascent 10 and descent 3
// raised by 4 needs 14 above the baseline and -1 below it, so it leaves the descent as it was.
void addFont(LineExtent& e, const Font& font, double baselineOffset) {
    const QFontMetricsF m(qfont(font));
    const double k = kTextUnitsPerPoint;
    e.ascent = std::max(e.ascent, m.ascent() / k + baselineOffset);
    e.descent = std::max(e.descent, m.descent() / k - baselineOffset);
    e.leading = std::max(e.leading, m.leading() / k);
}

// Ascent, descent and leading of the text in [from, to) of a paragraph.
LineExtent extentOf(const AttributedString& text, std::size_t from, std::size_t to, const TextAttributes& fallback) {
    LineExtent e;
    bool any = false;
    text.enumerateRuns([&](TextRange range, const TextAttributes& a) {
        // Both ranges are half-open, so a run that ends exactly at `from` or begins exactly at
        // `to` does not touch the line and must not affect its height.
        if (range.end() <= from || range.location >= to) return;
        any = true;
        const double offset = a.baselineOffset.value_or(0);
        if (a.attachment) {
            const Size s = attachmentSize(*a.attachment);
            // An image stands on its bounds' origin, measured upwards from the baseline. With
            // origin y -2 and height 10 it takes 8 above the baseline and 2 below, which is where
            // forEachPiece places it.
            e.ascent = std::max(e.ascent, a.attachment->bounds.origin.y + s.height + offset);
            e.descent = std::max(e.descent, -a.attachment->bounds.origin.y - offset);
        } else {
            addFont(e, a.effectiveFont(), offset);
        }
    });
    // An empty range overlaps no run, as in a blank paragraph. The fallback attributes give such a
    // line a real height instead of 0.
    if (!any) addFont(e, fallback.effectiveFont(), fallback.baselineOffset.value_or(0));
    return e;
}

// The order matters: the multiple is applied first, then the minimum, then the maximum, so the
// maximum wins if the two conflict. An extent of 12 with multiple 1.5 gives 18, a minimum of 20
// raises it to 20, and a maximum of 16 brings it down to 16. Values of 0 or less switch a setting
// off.
double lineHeightFor(const LineExtent& e, const ParagraphStyle& s) {
    double h = e.ascent + e.descent + e.leading;
    if (s.lineHeightMultiple > 0) h *= s.lineHeightMultiple;
    if (s.minimumLineHeight > 0) h = std::max(h, s.minimumLineHeight);
    if (s.maximumLineHeight > 0) h = std::min(h, s.maximumLineHeight);
    return h;
}

// Width in points of the text set without wrapping. The default paragraph style does no harm,
// since makeLayout ignores the style when it does not wrap.
double singleLineWidth(const AttributedString& text) {
    if (text.empty()) return 0;
    auto layout = makeLayout(text, ParagraphStyle(), kNoWrapWidth, false);
    return layout->lineCount() > 0 ? layout->lineAt(0).naturalTextWidth() / kTextUnitsPerPoint : 0;
}

bool isWhite(char16_t c) {
    return c == u' ' || c == u'\t' || c == kNoBreakSpace || c == 0x2028;
}

// The text cut so that it and a trailing "…" fit the width.
AttributedString truncatedTail(const AttributedString& rest, double width) {
    // Builds the result for keeping `n` characters. White space before the cut is dropped, so
    // keeping 6 of "Hello big" gives "Hello…" and not "Hello …". The ellipsis takes the attributes
    // of the last character counted in `n`, or of the first one when `n` is 0.
    auto candidate = [&](std::size_t n) {
        std::size_t end = n;
        while (end > 0 && isWhite(rest.utf16()[end - 1])) --end;
        AttributedString s = rest.substring({0, end});
        const TextAttributes& a = rest.attributesAt(n > 0 ? n - 1 : 0);
        TextAttributes ellipsis = a;
        // Without this, an ellipsis that follows an inline image would inherit the attachment and
        // be measured and drawn as an image.
        ellipsis.attachment.reset();
        s.append(AttributedString("\u2026", ellipsis));
        return s;
    };
    // Binary search for the largest count that fits. With 10 characters of which 6 fit, it tries 5
    // (fits), 8 (too wide), 6 (fits) and 7 (too wide), and ends at 6. If not even the ellipsis
    // fits, `lo` stays 0 and the ellipsis is returned alone.
    std::size_t lo = 0, hi = rest.length();
    while (lo < hi) {
        // Rounding up guarantees progress: with lo 3 and hi 4, rounding down would try 3 again,
        // and `lo = mid` would loop forever.
        std::size_t mid = (lo + hi + 1) / 2;
        if (singleLineWidth(candidate(mid)) <= width + 1e-6) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    // Never split a surrogate pair.
    if (lo > 0 && lo < rest.length() && (rest.utf16()[lo - 1] & 0xFC00) == 0xD800) --lo;
    return candidate(lo);
}

struct ParagraphSpan {
    std::size_t start;
    std::size_t length;
    std::size_t breakIndex;  // index of the break character, or the text length
};

// Gives one span more than there are breaks, so empty text yields one empty span and a final break
// yields an empty last paragraph. "\r\n" counts as a single break: "a\r\nb" gives spans starting
// at 0 and 3, with the first break at index 1.
std::vector<ParagraphSpan> splitParagraphs(const std::u16string& s) {
    std::vector<ParagraphSpan> spans;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'\n' || c == u'\r' || c == 0x2029) {
            spans.push_back({start, i - start, i});
            if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    spans.push_back({start, s.size() - start, s.size()});
    return spans;
}

// Lays the text out once at its present font sizes: split into paragraphs, let Qt break each into
// lines, stack the lines until a limit is reached, cut the last line if asked, then align.
// Alignment has to come last, because it needs the final widths, including that of the cut line.
std::shared_ptr<LaidOutText> layoutAtScale(const AttributedString& text, Size maxSize, const TextLayoutOptions& options) {
    auto out = std::make_shared<LaidOutText>();
    // A width that is zero, negative, infinite or not a number means no wrapping, and such a
    // height means no height limit.
    const bool wrap = maxSize.width > 0 && std::isfinite(maxSize.width);
    const double width = wrap ? maxSize.width : kNoWrapWidth;
    const bool limitHeight = maxSize.height > 0 && std::isfinite(maxSize.height);
    const int maxLines = options.numberOfLines > 0 ? options.numberOfLines : std::numeric_limits<int>::max();

    const auto spans = splitParagraphs(text.utf16());
    double y = 0;
    bool stopped = false;
    for (std::size_t pi = 0; pi < spans.size() && !stopped; ++pi) {
        const ParagraphSpan& span = spans[pi];
        const TextAttributes& styleSource =
            text.attributesAt(span.length > 0 ? span.start : std::min(span.breakIndex, text.length() ? text.length() - 1 : 0));
        Paragraph p;
        p.text = text.substring({span.start, span.length});
        p.style = styleSource.paragraphStyle.value_or(ParagraphStyle());
        p.layout = makeLayout(p.text, p.style, width, wrap);
        const int index = static_cast<int>(out->paragraphs.size());
        const int count = p.layout->lineCount();
        for (int li = 0; li < count; ++li) {
            const QTextLine ql = p.layout->lineAt(li);
            const std::size_t from = static_cast<std::size_t>(ql.textStart());
            const std::size_t to = from + static_cast<std::size_t>(ql.textLength());
            const LineExtent e = extentOf(p.text, from, to, styleSource);
            const double h = lineHeightFor(e, p.style);
            // The limits apply only once a line is in place, so the first line is kept even if it
            // is taller than maxSize. It also gets no spacing above it.
            if (!out->lines.empty()) {
                const bool tooMany = static_cast<int>(out->lines.size()) >= maxLines;
                // `p` is added to `paragraphs` only after this loop, so back() is still the
                // previous paragraph here. The gap between two paragraphs therefore follows the
                // style of the upper one.
                const double spacing = li == 0 ? out->paragraphs.back().style.lineSpacing + out->paragraphs.back().style.paragraphSpacing
                                               : p.style.lineSpacing;
                const bool tooHigh = limitHeight && y + spacing + h > maxSize.height + 1e-6;
                if (tooMany || tooHigh) {
                    stopped = true;
                    break;
                }
                y += spacing;
            }
            LineBox box;
            box.paragraph = index;
            box.qtLine = li;
            box.top = y;
            box.height = h;
            // The baseline is measured up from the bottom of the line, so height added or removed
            // by the style shows above the text. With ascent 10, descent 3 and leading 1, a line
            // height of 20 puts the baseline 16 below the line's top instead of 10.
            box.baseline = y + h - e.descent - e.leading;
            box.width = ql.naturalTextWidth() / kTextUnitsPerPoint;
            out->lines.push_back(box);
            y += h;
        }
        out->paragraphs.push_back(std::move(p));
    }

    TextMetrics& m = out->metrics;
    m.truncated = stopped;
    if (stopped && !out->lines.empty()) {
        // The last visible line takes the rest of its paragraph, cut with "…" when truncating.
        LineBox& last = out->lines.back();
        // This reference points into the vector that the cut paragraph is pushed onto, so
        // everything needed from it must be read before that push_back.
        const Paragraph& para = out->paragraphs[static_cast<std::size_t>(last.paragraph)];
        const LineBreakMode mode = options.lineBreakMode.value_or(para.style.lineBreakMode);
        if (mode == LineBreakMode::TruncatingTail || mode == LineBreakMode::TruncatingHead ||
            mode == LineBreakMode::TruncatingMiddle) {
            const QTextLine ql = para.layout->lineAt(last.qtLine);
            const std::size_t start = static_cast<std::size_t>(ql.textStart());
            // Takes the text from the line's start to the paragraph's end, not just what Qt put on
            // the line, so the cut can fall inside a word that had wrapped. If only later
            // paragraphs were dropped, this is the line itself, and it still gets its ellipsis.
            const AttributedString rest = para.text.substring({start, para.text.length() - start});
            Paragraph cut;
            cut.text = truncatedTail(rest, wrap ? width : kNoWrapWidth);
            cut.style = para.style;
            // The text already fits, so it is laid out without wrapping; wrapping it again could
            // push the ellipsis onto a second line that no LineBox shows.
            cut.layout = makeLayout(cut.text, cut.style, kNoWrapWidth, false);
            // The index is taken before the push, when the size is still the slot the cut
            // paragraph will get. The line keeps its top, height and baseline; only its source and
            // width change.
            last.paragraph = static_cast<int>(out->paragraphs.size());
            last.qtLine = 0;
            last.width = cut.layout->lineCount() > 0 ? cut.layout->lineAt(0).naturalTextWidth() / kTextUnitsPerPoint : 0;
            out->paragraphs.push_back(std::move(cut));
        }
    }

    double widest = 0;
    for (const LineBox& l : out->lines) widest = std::max(widest, l.width);
    // Without a wrapping width, lines are aligned against the widest one. If that is 100 wide, a
    // line of 60 gets x 20 when centred and 40 when aligned right. Other alignments keep x at 0.
    const double box = wrap ? width : widest;
    for (LineBox& l : out->lines) {
        const TextAlignment a = out->paragraphs[static_cast<std::size_t>(l.paragraph)].style.alignment;
        if (a == TextAlignment::Center) l.x = (box - l.width) / 2;
        if (a == TextAlignment::Right) l.x = box - l.width;
    }
    // `y` has spacing only between lines, so the height ends at the bottom of the last line.
    m.size = Size(widest, y);
    m.lineCount = static_cast<int>(out->lines.size());
    if (!out->lines.empty()) {
        m.firstBaseline = out->lines.front().baseline;
        m.lastBaseline = out->lines.back().baseline;
    }
    return out;
}

// Shrinks the fonts only when the full-size layout is truncated and the minimum scale lies
// strictly between 0 and 1. If even the smallest scale is truncated, that layout is returned,
// ellipsis included.
std::shared_ptr<LaidOutText> layoutFitting(const AttributedString& text, Size maxSize, const TextLayoutOptions& options) {
    auto full = layoutAtScale(text, maxSize, options);
    const double minScale = options.minimumScaleFactor;
    if (!full->metrics.truncated || !(minScale > 0 && minScale < 1)) return full;
    auto at = [&](double s) {
        auto l = layoutAtScale(text.withFontsScaled(s), maxSize, options);
        l->metrics.scaleFactor = s;
        return l;
    };
    auto smallest = at(minScale);
    if (smallest->metrics.truncated) return smallest;
    // The largest scale at which the text fits, to a hundredth of the range.
    double lo = minScale, hi = 1;
    std::shared_ptr<LaidOutText> best = smallest;
    // `best` is the layout at `lo` and is not truncated, while `hi` is a scale not known to fit.
    // From a minimum of 0.5 the gap halves seven times, down to about 0.004, and each step is a
    // complete layout.
    while (hi - lo > 0.005) {
        const double mid = (lo + hi) / 2;
        auto l = at(mid);
        if (l->metrics.truncated) {
            hi = mid;
        } else {
            lo = mid;
            best = std::move(l);
        }
    }
    return best;
}

// Recently laid-out texts of this thread (Qt's layouts are not shared between threads), found
// by a hash of the text, the box and the options, and confirmed by comparing them.
struct LayoutCache {
    struct Entry {
        std::uint64_t hash;
        AttributedString text;
        Size maxSize;
        TextLayoutOptions options;
        std::shared_ptr<const LaidOutText> layout;
    };
    // Owns the entries. List iterators survive splicing and pushing, which is what lets `index`
    // hold them while entries change places.
    std::list<Entry> entries;  // most recent first
    std::unordered_multimap<std::uint64_t, std::list<Entry>::iterator> index;
    static constexpr std::size_t kCapacity = 1024;

    // Attributes are not hashed, so the same characters in two different fonts share a hash. That
    // is why the index is a multimap and why a match must still pass same().
    static std::uint64_t hashOf(const AttributedString& text, Size maxSize, const TextLayoutOptions& o) {
        std::uint64_t h = 1469598103934665603ull;
        auto add = [&h](const void* data, std::size_t n) {
            const auto* b = static_cast<const unsigned char*>(data);
            for (std::size_t i = 0; i < n; ++i) {
                h ^= b[i];
                h *= 1099511628211ull;
            }
        };
        add(text.utf16().data(), text.length() * sizeof(char16_t));
        add(&maxSize.width, sizeof(double));
        add(&maxSize.height, sizeof(double));
        add(&o.numberOfLines, sizeof(int));
        // An unset mode is hashed as -1, to tell it apart from the modes that are set.
        const int mode = o.lineBreakMode ? static_cast<int>(*o.lineBreakMode) : -1;
        add(&mode, sizeof(int));
        add(&o.minimumScaleFactor, sizeof(double));
        return h;
    }

    static bool same(const Entry& e, const AttributedString& text, Size maxSize, const TextLayoutOptions& o) {
        return e.maxSize == maxSize && e.options.numberOfLines == o.numberOfLines && e.options.lineBreakMode == o.lineBreakMode &&
               e.options.minimumScaleFactor == o.minimumScaleFactor && e.text == text;
    }

    std::shared_ptr<const LaidOutText> find(std::uint64_t hash, const AttributedString& text, Size maxSize, const TextLayoutOptions& o) {
        const auto [from, to] = index.equal_range(hash);
        for (auto it = from; it != to; ++it) {
            if (same(*it->second, text, maxSize, o)) {
                // Moves the entry to the front without copying it, and its iterator in `index`
                // stays valid. This keeps the least recently used entry at the back, where add()
                // evicts.
                entries.splice(entries.begin(), entries, it->second);
                return entries.front().layout;
            }
        }
        return nullptr;
    }

    // Does not look for an equal entry, so find() must have missed first or the text would be
    // stored twice.
    void add(std::uint64_t hash, const AttributedString& text, Size maxSize, const TextLayoutOptions& o,
             std::shared_ptr<const LaidOutText> l) {
        entries.push_front({hash, text, maxSize, o, std::move(l)});
        index.emplace(hash, entries.begin());
        if (entries.size() > kCapacity) {
            const auto last = std::prev(entries.end());
            // The index entry has to go before pop_back, or it would hold a dangling iterator.
            // Several entries may share the hash, so the right one is found by comparing list
            // iterators, not by key.
            const auto [from, to] = index.equal_range(last->hash);
            for (auto it = from; it != to; ++it) {
                if (it->second == last) {
                    index.erase(it);
                    break;
                }
            }
            entries.pop_back();
        }
    }
};

}  // namespace

// The way in for measuring, painting and caret lookup. A miss goes through layoutFitting, which
// may call layoutAtScale several times, and the result is kept for this thread. The layout is
// shared and const, so a caller's pointer stays valid after the cache evicts the entry.
std::shared_ptr<const LaidOutText> layoutText(const AttributedString& text, Size maxSize, const TextLayoutOptions& options) {
    graphics::ensureInitialized();
    thread_local LayoutCache cache;
    const std::uint64_t hash = LayoutCache::hashOf(text, maxSize, options);
    if (auto hit = cache.find(hash, text, maxSize, options)) return hit;
    std::shared_ptr<const LaidOutText> l = layoutFitting(text, maxSize, options);
    cache.add(hash, text, maxSize, options, l);
    return l;
}

// The reference lives only as long as the layout, so the caller must keep its shared pointer.
const TextMetrics& metricsOf(const LaidOutText& t) {
    return t.metrics;
}

namespace {

struct GlyphItem {
    QGlyphRun run;
    QTransform toUser;  // from the run's layout units to user space
    // Not owned. paintText keeps items after the enumeration that made them, so the laid-out text
    // must outlive them.
    const TextAttributes* attributes;
};

// Calls `fn` for each run of glyphs, attachment and decoration of the text placed at `origin`.
template <typename GlyphFn, typename AttachmentFn>
void forEachPiece(const LaidOutText& t, Point origin, GlyphFn glyphFn, AttachmentFn attachmentFn) {
    for (const LineBox& line : t.lines) {
        const Paragraph& p = t.paragraphs[static_cast<std::size_t>(line.paragraph)];
        const QTextLine ql = p.layout->lineAt(line.qtLine);
        const std::size_t from = static_cast<std::size_t>(ql.textStart());
        const std::size_t to = from + static_cast<std::size_t>(ql.textLength());
        const double dx = origin.x + line.x;
        const double baseline = origin.y + line.baseline;
        p.text.enumerateRuns([&](TextRange range, const TextAttributes& a) {
            // Clips the run to this line. A run that wraps is visited once for each line it
            // reaches, with only the part that lies there.
            const std::size_t a0 = std::max(range.location, from), a1 = std::min(range.end(), to);
            if (a0 >= a1) return;
            // A positive offset raises the text, and y grows downwards, hence the sign.
            const double shift = -a.baselineOffset.value_or(0);
            const double k = kTextUnitsPerPoint;
            const double x0 = dx + ql.cursorToX(static_cast<int>(a0)) / k, x1 = dx + ql.cursorToX(static_cast<int>(a1)) / k;
            if (a.attachment) {
                const Size s = attachmentSize(*a.attachment);
                for (std::size_t i = a0; i < a1; ++i) {
                    const double x = dx + ql.cursorToX(static_cast<int>(i)) / k;
                    attachmentFn(*a.attachment, Rect(x, baseline + shift - a.attachment->bounds.origin.y - s.height, s.width, s.height));
                }
                return;
            }
            const QList<QGlyphRun> runs = ql.glyphRuns(static_cast<int>(a0), static_cast<int>(a1 - a0));
            // Runs are placed with the line's baseline at its ascent below 0.
            const QTransform toUser = QTransform::fromTranslate(0, -ql.ascent()) * QTransform::fromScale(1 / k, 1 / k) *
                                      QTransform::fromTranslate(dx, baseline + shift);
            for (const QGlyphRun& run : runs) glyphFn(GlyphItem{run, toUser, &a}, line, x0, x1, baseline + shift);
        });
    }
}

struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void bytes(const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    }
    void value(double v) { bytes(&v, sizeof v); }
    // Integers of other types must be cast at the call, since a plain int converts equally well to
    // either overload and would be ambiguous.
    void value(std::uint64_t v) { bytes(&v, sizeof v); }
};

}  // namespace

void drawShadowed(QPainter& painter, const QRectF& deviceBounds, const Shadow& shadow, double deviceScale,
                  const std::function<void(QPainter&)>& paint, std::uint64_t cacheKey);

void paintText(QPainter& painter, const LaidOutText& t, Point origin, double deviceScale) {
    // Shadows of runs that carry one, under all of the text.
    std::vector<std::pair<Shadow, std::vector<GlyphItem>>> shadowGroups;
    forEachPiece(
        t, origin,
        [&](const GlyphItem& item, const LineBox&, double, double, double) {
            if (!item.attributes->shadow || item.attributes->shadow->color.alpha <= 0) return;
            // Runs with equal shadows are gathered into one group, so they cast one shared shadow
            // instead of several that overlap. Groups keep the order in which their shadows first
            // appear.
            auto it = std::find_if(shadowGroups.begin(), shadowGroups.end(),
                                   [&](const auto& g) { return g.first == *item.attributes->shadow; });
            if (it == shadowGroups.end()) {
                shadowGroups.push_back({*item.attributes->shadow, {}});
                it = shadowGroups.end() - 1;
            }
            it->second.push_back(item);
        },
        [](const TextAttachment&, const Rect&) {});
    for (const auto& [shadow, items] : shadowGroups) {
        QRectF bounds;
        Hasher key;
        for (const GlyphItem& item : items) {
            bounds |= item.toUser.mapRect(item.run.boundingRect());
            const QList<quint32> glyphs = item.run.glyphIndexes();
            const QList<QPointF> positions = item.run.positions();
            key.bytes(glyphs.constData(), static_cast<std::size_t>(glyphs.size()) * sizeof(quint32));
            for (const QPointF& pos : positions) {
                const QPointF at = item.toUser.map(pos);
                // Positions are hashed relative to the origin, so the same text drawn elsewhere
                // gets the same key.
                key.value(at.x() - origin.x);
                key.value(at.y() - origin.y);
            }
            // The font by identity: the engine Qt drew the glyphs with and the face asked for. Its
            // family name is not asked of the raw font: where no font loads, Qt draws with a stand-in
            // engine that has no family, and reading the name of that one crashes.
            const QRawFont font = item.run.rawFont();
            key.value(static_cast<std::uint64_t>(qHash(font)));
            key.value(font.pixelSize());
            key.value(static_cast<std::uint64_t>(font.weight()));
            const Font asked = item.attributes->effectiveFont();
            key.bytes(asked.family().data(), asked.family().size());
        }
        painter.save();
        drawShadowed(painter, painter.transform().mapRect(bounds), shadow, deviceScale,
                     [&, &items = items](QPainter& p) {
                         const QTransform base = p.transform();
                         // The glyphs are painted black whatever their text colour, which is also
                         // why that colour is not part of the key.
                         p.setPen(Qt::black);
                         for (const GlyphItem& item : items) {
                             p.setTransform(item.toUser * base);
                             p.drawGlyphRun(QPointF(0, 0), item.run);
                         }
                         p.setTransform(base);
                     },
                     key.h);
        painter.restore();
    }

    forEachPiece(
        t, origin,
        [&](const GlyphItem& item, const LineBox& line, double x0, double x1, double baseline) {
            const TextAttributes& a = *item.attributes;
            if (a.backgroundColor && a.backgroundColor->alpha > 0) {
                painter.fillRect(QRectF(x0, origin.y + line.top, x1 - x0, line.height), qcolor(*a.backgroundColor));
            }
            const QColor color = qcolor(a.effectiveForegroundColor());
            painter.setPen(color);
            const QTransform base = painter.transform();
            // Maps layout units to user space and then through the painter's own transform. The
            // base is restored straight after, because the decorations below are given in user
            // space.
            painter.setTransform(item.toUser * base);
            painter.drawGlyphRun(QPointF(0, 0), item.run);
            painter.setTransform(base);
            const bool strike = a.strikethroughStyle && *a.strikethroughStyle != UnderlineStyle::None;
            const bool underline = a.underlineStyle && *a.underlineStyle != UnderlineStyle::None;
            if (strike || underline) {
                const QFontMetricsF m(runFont(a));
                const double k = kTextUnitsPerPoint;
                // Never thinner than half a point, so that lines under small text stay visible.
                const double thickness = std::max(m.lineWidth() / k, 0.5);
                if (strike) {
                    const double factor = *a.strikethroughStyle == UnderlineStyle::Thick ? 2 : 1;
                    // The strike position is measured upwards from the baseline and the bar is
                    // centred on it, so a thick one grows both ways. The underline below starts at
                    // its position and grows only downwards.
                    painter.fillRect(QRectF(x0, baseline - m.strikeOutPos() / k - thickness * factor / 2, x1 - x0, thickness * factor),
                                     qcolor(a.strikethroughColor.value_or(a.effectiveForegroundColor())));
                }
                if (underline) {
                    const double factor = *a.underlineStyle == UnderlineStyle::Thick ? 2 : 1;
                    painter.fillRect(QRectF(x0, baseline + m.underlinePos() / k, x1 - x0, thickness * factor),
                                     qcolor(a.underlineColor.value_or(a.effectiveForegroundColor())));
                }
            }
        },
        [&](const TextAttachment& attachment, const Rect& r) {
            if (attachment.image.isNull()) return;
            painter.drawImage(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height), uprightPixels(attachment.image));
        });
}

// Glyph outlines in user space, with each inline image as a plain rectangle. Backgrounds,
// underlines and strikes are not part of the path.
QPainterPath textOutline(const LaidOutText& t, Point origin) {
    QPainterPath path;
    forEachPiece(
        t, origin,
        [&](const GlyphItem& item, const LineBox&, double, double, double) {
            const QRawFont font = item.run.rawFont();
            const QList<quint32> glyphs = item.run.glyphIndexes();
            const QList<QPointF> positions = item.run.positions();
            for (qsizetype i = 0; i < glyphs.size(); ++i) {
                // Each glyph's path is relative to its own origin, so it is first moved to its
                // place in the run, still in layout units, and only then mapped to user space.
                path.addPath(item.toUser.map(font.pathForGlyph(glyphs[i]).translated(positions[i])));
            }
        },
        [&](const TextAttachment&, const Rect& r) { path.addRect(QRectF(r.origin.x, r.origin.y, r.size.width, r.size.height)); });
    return path;
}

}  // namespace graphics_detail

TextMetrics measureText(const AttributedString& text, Size maxSize, const TextLayoutOptions& options) {
    // The metrics are copied out, since the temporary shared pointer ends with this statement.
    return graphics_detail::layoutText(text, maxSize, options)->metrics;
}

Size boundingSizeForWidth(const AttributedString& text, double width) {
    return measureText(text, Size(width, kUnlimitedTextExtent)).size;
}

// Gives a rectangle of zero width, as tall as the line. A position past the end is clamped to the
// text's length, and one that no line claims goes to the end of the last visible line.
Rect caretRectForPosition(const AttributedString& text, Size maxSize, const TextLayoutOptions& options,
                          std::size_t position) {
    using namespace graphics_detail;
    if (text.empty()) return Rect();
    const auto laid = layoutText(text, maxSize, options);
    if (laid->lines.empty()) return Rect();
    position = std::min(position, text.length());
    const auto spans = splitParagraphs(text.utf16());
    for (const LineBox& box : laid->lines) {
        const std::size_t p = static_cast<std::size_t>(box.paragraph);
        if (p >= spans.size()) break;  // a cut last line: positions beyond it stay on the last line
        const ParagraphSpan& span = spans[p];
        // The end is inclusive, so the position just before a break belongs to the line above it.
        // In "ab\ncd", position 2 is the end of the first line and 3 the start of the second.
        if (position < span.start || position > span.start + span.length) continue;
        const QTextLine ql = laid->paragraphs[p].layout->lineAt(box.qtLine);
        const std::size_t local = position - span.start;
        const std::size_t from = static_cast<std::size_t>(ql.textStart());
        const std::size_t to = from + static_cast<std::size_t>(ql.textLength());
        const bool lastOfParagraph = box.qtLine + 1 >= laid->paragraphs[p].layout->lineCount();
        // Where a paragraph wraps, the position at the break belongs to the start of the next
        // line. If a line covers 0 to 6, position 6 passes on to the line starting at 6; only the
        // paragraph's last line accepts its own end.
        if (local < from || (local >= to && !(lastOfParagraph && local == to))) continue;
        const double x = box.x + ql.cursorToX(static_cast<int>(local)) / kTextUnitsPerPoint;
        return Rect(x, box.top, 0, box.height);
    }
    const LineBox& last = laid->lines.back();
    return Rect(last.x + last.width, last.top, 0, last.height);
}

std::size_t positionForPoint(const AttributedString& text, Size maxSize, const TextLayoutOptions& options, Point point) {
    using namespace graphics_detail;
    if (text.empty()) return 0;
    const auto laid = layoutText(text, maxSize, options);
    if (laid->lines.empty()) return 0;
    const auto spans = splitParagraphs(text.utf16());
    const LineBox* hit = &laid->lines.back();
    for (const LineBox& box : laid->lines) {
        // Takes the first line whose bottom lies below the point. A point in the gap between lines
        // thus goes to the lower one: with lines at 0–10 and 14–24, y 12 hits the second. Points
        // above the text hit the first line, points below it the last.
        if (point.y < box.top + box.height) {
            hit = &box;
            break;
        }
    }
    const std::size_t p = static_cast<std::size_t>(hit->paragraph);
    if (p >= spans.size()) return text.length();
    const QTextLine ql = laid->paragraphs[p].layout->lineAt(hit->qtLine);
    // The alignment offset is removed and the distance scaled to layout units before asking Qt,
    // the reverse of the conversion in caretRectForPosition.
    const int local = ql.xToCursor((point.x - hit->x) * kTextUnitsPerPoint, QTextLine::CursorBetweenCharacters);
    return std::min(text.length(), spans[p].start + static_cast<std::size_t>(std::max(local, 0)));
}

std::ostream& operator<<(std::ostream& os, const TextMetrics& m) {
    os << "TextMetrics(size " << m.size << ", " << m.lineCount << " lines, scale " << m.scaleFactor << ", baselines "
       << m.firstBaseline << "/" << m.lastBaseline;
    if (m.truncated) os << ", truncated";
    return os << ")";
}

}  // namespace kelvra

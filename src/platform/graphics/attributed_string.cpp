/*
 * Keeps text as UTF-16 beside a list of runs, each holding a length and its attributes but no
 * position. A run's start is the sum of the lengths before it, so the methods walk the list from
 * the front, and the lengths must add up to the text's size. Range edits cut runs at both ends of
 * the range, change the runs between the cuts, then join equal neighbours again. Equality compares
 * the runs as well as the text, so this joining also lets strings built by different edits compare
 * equal.
 */
#include "platform/graphics/attributed_string.h"

#include <QString>

#include <algorithm>
#include <ostream>

namespace kelvra {

std::u16string utf8ToUtf16(std::string_view utf8) {
    // QString stores UTF-16, so its size is already the number of code units to copy.
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    return std::u16string(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    const QString s = QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
    const QByteArray bytes = s.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void TextAttributes::merge(const TextAttributes& o) {
    // An unset field in `o` leaves this one as it was, so a merge cannot clear an attribute;
    // setAttributes can.
    auto take = [](auto& mine, const auto& theirs) {
        if (theirs) mine = theirs;
    };
    take(font, o.font);
    take(foregroundColor, o.foregroundColor);
    take(backgroundColor, o.backgroundColor);
    take(kern, o.kern);
    take(baselineOffset, o.baselineOffset);
    take(paragraphStyle, o.paragraphStyle);
    take(strikethroughStyle, o.strikethroughStyle);
    take(strikethroughColor, o.strikethroughColor);
    take(underlineStyle, o.underlineStyle);
    take(underlineColor, o.underlineColor);
    take(shadow, o.shadow);
    take(attachment, o.attachment);
}

Font TextAttributes::effectiveFont() const {
    return font ? *font : Font::systemFont(12);
}

Color TextAttributes::effectiveForegroundColor() const {
    return foregroundColor ? *foregroundColor : Color::blackColor();
}

AttributedString::AttributedString(std::string_view utf8, const TextAttributes& attributes)
    : text_(utf8ToUtf16(utf8)) {
    // Empty text gets no run, which keeps zero-length runs out of the list.
    if (!text_.empty()) runs_.push_back({text_.size(), attributes});
}

AttributedString AttributedString::withAttachment(TextAttachment attachment, const TextAttributes& attributes) {
    AttributedString s;
    s.text_.assign(1, char16_t(0xFFFC));
    TextAttributes a = attributes;
    // Replaces an attachment that came in with `attributes`.
    a.attachment = std::move(attachment);
    s.runs_.push_back({1, std::move(a)});
    return s;
}

std::string AttributedString::string() const {
    return utf16ToUtf8(text_);
}

void AttributedString::append(const AttributedString& other) {
    text_ += other.text_;
    runs_.insert(runs_.end(), other.runs_.begin(), other.runs_.end());
    // The last old run and the first new one may carry equal attributes and then become one.
    coalesce();
}

void AttributedString::append(std::string_view utf8, const TextAttributes& attributes) {
    append(AttributedString(utf8, attributes));
}

// Makes a run boundary at `index` (0 < index < length).
void AttributedString::splitAt(std::size_t index) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        const std::size_t end = start + runs_[i].length;
        // A boundary is already there, so nothing is cut; this also covers index 0 and the end of
        // the text.
        if (index == start || index == end) return;
        if (index > start && index < end) {
            // Cutting a run of length 10 that starts at 5 at index 8 leaves 3 units in front and a
            // tail of 7 with the same attributes.
            Run tail{end - index, runs_[i].attributes};
            runs_[i].length = index - start;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(tail));
            return;
        }
        start = end;
    }
}

// Rebuilds the list without zero-length runs and with equal neighbours joined: lengths 3, 2 and 4,
// the first two with equal attributes, become 5 and 4.
void AttributedString::coalesce() {
    std::vector<Run> merged;
    for (Run& r : runs_) {
        if (r.length == 0) continue;
        if (!merged.empty() && merged.back().attributes == r.attributes) {
            merged.back().length += r.length;
        } else {
            merged.push_back(std::move(r));
        }
    }
    runs_ = std::move(merged);
}

void AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
    const std::size_t from = std::min(range.location, text_.size());
    const std::size_t to = std::min(range.location + range.length, text_.size());
    if (from >= to) return;
    // After the two cuts each run lies wholly inside or wholly outside the range, so the loop can
    // test whole runs. The second cut leaves the first in place.
    splitAt(from);
    splitAt(to);
    std::size_t start = 0;
    for (Run& r : runs_) {
        if (start >= from && start + r.length <= to) r.attributes.merge(attributes);
        start += r.length;
    }
    // Merging can make a changed run equal to its neighbour.
    coalesce();
}

void AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
    const std::size_t from = std::min(range.location, text_.size());
    const std::size_t to = std::min(range.location + range.length, text_.size());
    if (from >= to) return;
    splitAt(from);
    splitAt(to);
    std::size_t start = 0;
    for (Run& r : runs_) {
        // Plain assignment, so attributes missing from `attributes` are dropped from the range,
        // unlike in addAttributes.
        if (start >= from && start + r.length <= to) r.attributes = attributes;
        start += r.length;
    }
    coalesce();
}

// The returned reference points into the run list, so it must not be used after the string is
// changed or destroyed.
const TextAttributes& AttributedString::attributesAt(std::size_t index, TextRange* effectiveRange) const {
    // Static, so that the reference returned for an index at or past the end stays valid.
    static const TextAttributes kNone;
    std::size_t start = 0;
    for (const Run& r : runs_) {
        if (index < start + r.length) {
            if (effectiveRange) *effectiveRange = {start, r.length};
            return r.attributes;
        }
        start += r.length;
    }
    if (effectiveRange) *effectiveRange = {text_.size(), 0};
    return kNone;
}

AttributedString AttributedString::substring(TextRange range) const {
    AttributedString out;
    const std::size_t from = std::min(range.location, text_.size());
    const std::size_t to = std::min(range.location + range.length, text_.size());
    if (from >= to) return out;
    out.text_ = text_.substr(from, to - from);
    std::size_t start = 0;
    for (const Run& r : runs_) {
        const std::size_t end = start + r.length;
        // The overlap of the run with the range: a run covering 5 to 15 and a range from 8 to 20
        // give a = 8, b = 15 and a piece of length 7. Runs outside the range give a >= b and are
        // skipped.
        const std::size_t a = std::max(start, from), b = std::min(end, to);
        if (a < b) out.runs_.push_back({b - a, r.attributes});
        start = end;
    }
    return out;
}

void AttributedString::enumerateRuns(const std::function<void(TextRange, const TextAttributes&)>& fn) const {
    std::size_t start = 0;
    for (const Run& r : runs_) {
        fn({start, r.length}, r.attributes);
        start += r.length;
    }
}

AttributedString AttributedString::withFontsScaled(double factor) const {
    AttributedString out = *this;
    // A run without a font gets an explicit one here, since the default would otherwise stay at
    // its own size: with factor 1.5 it becomes the system font at 18 points.
    for (Run& r : out.runs_) r.attributes.font = r.attributes.effectiveFont().withSize(r.attributes.effectiveFont().pointSize() * factor);
    return out;
}

std::ostream& operator<<(std::ostream& os, const TextRange& range) {
    return os << "{" << range.location << ", " << range.length << "}";
}

std::ostream& operator<<(std::ostream& os, const AttributedString& s) {
    os << '"' << s.string() << '"';
    // Only font, foreground colour and attachment image are printed, so runs that differ in other
    // attributes can look alike.
    s.enumerateRuns([&](TextRange range, const TextAttributes& a) {
        os << " " << range;
        if (a.font) os << " " << *a.font;
        if (a.foregroundColor) os << " " << *a.foregroundColor;
        if (a.attachment) os << " " << a.attachment->image;
    });
    return os;
}

}  // namespace kelvra

/*
 * Draws the table's general cells: a number on a colour band, a picture, a kite size and a sail
 * size. Each drawInContext first checks isDataAvailable and hands over to drawNoDataValue when
 * there is nothing to show. Otherwise it paints the background or picture before the text, since
 * later drawing covers earlier drawing. Text and its position come from separate const methods
 * that read the row's fields and frame, so the frame must be set before they are called.
 */
#include "app/table/klv_wind_table_value_rows.h"

#include <cmath>

#include "app/categories/localized_string.h"
#include "app/core/yq_session.h"
#include "app/forecast/color_utils.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "app/table/model/klv_wind_table_row_values.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/styles/images.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {

using namespace table_drawing;

// --- Number value row.

KLVWindTableNumberValueRow::KLVWindTableNumberValueRow() : font(regularFont(12)) {}

std::vector<Color> KLVWindTableNumberValueRow::bandColors() const {
    if (!colorFunctor) return {};
    const double v = value;
    // The outer colours belong to the means with the neighbouring steps, so adjoining cells reach
    // the same colour at their common edge. With prevValue 4, value 6 and nextValue 10 the functor
    // is asked for 5, 6 and 8.
    return colorsForValues({(v + prevValue) / 2, v, (v + nextValue) / 2}, colorFunctor);
}

AttributedString KLVWindTableNumberValueRow::valueText() const {
    // The unit conversion touches only the printed number. The colours are worked out from the raw
    // value, so changing the unit leaves the band as it was. Without a string transformer the text
    // is empty.
    const double shown = valueUnitsTransformer ? valueUnitsTransformer(value) : value;
    const std::string text = valueToStringTransformer ? valueToStringTransformer(shown) : std::string();
    Color color = mainTintColor();
    if (colorFunctor) {
        const auto colors = bandColors();
        color = useLumaForWind ? windTextColorForBackgroundColors(colors) : textColorForBackgroundColors(colors);
    }
    TextAttributes attributes;
    attributes.foregroundColor = color.withAlpha(0.9);
    AttributedString out;
    // Shrinks the text a point at a time until it is narrower than the cell less 4 points. The
    // default 12-point font is tried at 12, 11, 10 and 9; if even the last is too wide, it is used
    // anyway.
    for (int step = 0; step < 4; ++step) {
        attributes.font = font.withSize(font.pointSize() - step);
        out = klv_stringWithString(text, &attributes);
        if (textSize(out).width < frame.size.width - 4) break;
    }
    return out;
}

Point KLVWindTableNumberValueRow::valueTextOrigin(const AttributedString& text) const {
    const Size size = textSize(text);
    // The extra point puts the text slightly below the vertical middle: a 25-point row with
    // 15-point text starts it 6 points below the top.
    return Point(frame.origin.x + (frame.size.width - size.width) / 2,
                 frame.origin.y + (frame.size.height - size.height) / 2 + 1);
}

void KLVWindTableNumberValueRow::drawInContext(GraphicsContext& context) {
    if (!isDataAvailable) {
        drawNoDataValue(context);
        return;
    }
    if (colorFunctor) drawLinearGradientInContext(context, frame, bandColors());
    const AttributedString text = valueText();
    drawText(context, text, valueTextOrigin(text));
    drawLeftSeparator(context, frame);
}

// --- Image row.

void KLVWindTableImageRow::drawInContext(GraphicsContext& context) {
    if (!isDataAvailable) {
        drawNoDataValue(context);
        return;
    }
    if (image) context.drawImage(*image, insetRect(frame, 3));
}

// --- Kite size row.

std::string KLVWindTableKiteSizeRow::legendTitle() const { return YQLocalizedString::stringForKey("hint_kite_size"); }

std::optional<std::string> KLVWindTableKiteSizeRow::kiteSizeByWindSpeedMS(double speed) const {
    return kiteSizeText(speed, YQSession::session()->riderWeight());
}

Image KLVWindTableKiteSizeRow::kiteImageWithSpeed(double speed) const {
    // Loaded once for the process.
    static const Image kite = Image::namedOrPlaceholder("kiteSize");
    const Rect b = bounds();
    const Color color = colorForWindSpeed(static_cast<float>(speed)).withAlpha(1);
    // The kite goes down first as a mask. SourceIn then keeps the fill only where the kite has
    // coverage, so the shape and its soft edges survive while its own colours are replaced. The
    // tint is made opaque beforehand so that it doesn't thin that coverage.
    return renderImage(b.size, 0, false, [&](GraphicsContext& ctx) {
        ctx.drawImage(kite, b);
        ctx.setBlendMode(BlendMode::SourceIn);
        ctx.setFillColor(color);
        ctx.fillRect(b);
    });
}

std::optional<AttributedString> KLVWindTableKiteSizeRow::sizeText() const {
    const auto text = kiteSizeByWindSpeedMS(speedMS);
    if (!text) return std::nullopt;
    TextAttributes attributes;
    attributes.font = numberFont(11);
    attributes.foregroundColor = Color::blackColor();
    attributes.shadow = Shadow{Size(0, 0), 0, Color::blackColor()};
    return AttributedString(*text, attributes);
}

Point KLVWindTableKiteSizeRow::sizeTextOrigin(const AttributedString& text) const {
    const Size size = textSize(text);
    const Rect b = bounds();
    // Taking 8 off the width places the text 4 points left of the middle: bounds 40 wide and text
    // 12 wide give x = 10. Vertically it sits 2 points above the middle.
    return Point((b.size.width - 8 - size.width) / 2, frame.origin.y + (b.size.height - size.height) / 2 - 2);
}

void KLVWindTableKiteSizeRow::drawInContext(GraphicsContext& context) {
    if (!isDataAvailable) {
        drawNoDataValue(context);
        return;
    }
    const auto text = sizeText();
    // No size means no kite either, so the cell stays empty, unlike a cell without data.
    if (!text) return;
    context.save();
    context.drawImage(kiteImageWithSpeed(speedMS), frame);
    drawText(context, *text, sizeTextOrigin(*text));
    context.restore();
}

// --- Sail size row.

KLVWindTableSailSizeRow::KLVWindTableSailSizeRow() {
    // The tint is read once, when the row is built; a row kept across a theme change holds the
    // earlier colour until textAttributes is set again.
    textAttributes.font = numberFont(11);
    textAttributes.foregroundColor = mainTintColor();
}

KLVWindTableSailSizeRow::Layout KLVWindTableSailSizeRow::layout(Size icon) const {
    const Rect I = insetRect(frame, 2);
    const AttributedString text = klv_stringWithString(sailSizeString, &textAttributes);
    TextLayoutOptions oneLine;
    oneLine.numberOfLines = 1;
    const Size t = measureText(text, I.size, oneLine).size;
    // The icon gets the height left under the text and keeps its proportions. In a 40-point row
    // the inset height is 36; text 14 high leaves ih = 18, and a 20 by 30 icon becomes 12 wide. An
    // icon without height gets width 0, which avoids dividing by zero.
    const double ih = I.size.height - t.height - 4;
    const double iw = icon.height > 0 ? ih * icon.width / icon.height : 0;
    const double midX = frame.origin.x + frame.size.width / 2;
    Layout out;
    // Moves the icon left of centre by a fifth of its width, while the text stays centred on the
    // cell.
    out.iconRect = Rect(midX - iw / 2 - iw / 5, frame.origin.y + t.height + 4, iw, ih);
    out.textRect = Rect(midX - t.width / 2, frame.origin.y + 2, t.width, t.height);
    return out;
}

void KLVWindTableSailSizeRow::drawInContext(GraphicsContext& context) {
    if (!isDataAvailable) {
        drawNoDataValue(context);
        return;
    }
    static const Image sail = Image::namedOrPlaceholder("cmn_sail");
    const Image icon = imageWithColor(sail, speedColor);
    const Layout l = layout(icon.size());
    context.save();
    // Tall text can use up the inset height and leave the icon no room; the icon is then left out
    // and the text still drawn.
    if (l.iconRect.size.width > 0 && l.iconRect.size.height > 0) context.drawImage(icon, l.iconRect);
    // Centring is applied to a copy, so drawing doesn't change the row's public textAttributes.
    TextAttributes attributes = textAttributes;
    ParagraphStyle centred = attributes.paragraphStyle.value_or(ParagraphStyle());
    centred.alignment = TextAlignment::Center;
    attributes.paragraphStyle = centred;
    TextLayoutOptions oneLine;
    oneLine.numberOfLines = 1;
    context.drawText(klv_stringWithString(sailSizeString, &attributes), l.textRect, oneLine);
    context.restore();
}

}  // namespace kelvra

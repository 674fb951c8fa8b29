/*
 * Builds the strip of group titles (wind, water, weather) that runs beside the forecast table
 * rows. The builder is fed the rows from top to bottom and merges neighbours of the same kind into
 * one block with their summed height; buildLegendRows closes the last block and returns the list.
 * The view makes one label per block and lays them side by side along its x axis, which
 * applyRotation turns to run upwards. That is why block heights become label widths and the blocks
 * are added in reverse.
 */
#include "app/table/klv_table_text_legend.h"

#include <numbers>

#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/graphics/text_layout.h"

namespace kelvra {

// Row types not listed fall into the none kind, which still forms blocks: they have no title but
// take up their height, keeping the later blocks level with their rows.
KlvTableTextLabelRowType KlvTableTextLabelRowTypeForRowType(std::int64_t rowType) {
    switch (rowType) {
        case 1: case 2: case 3: case 15: case 23: case 24:
            return KlvTableTextLabelRowType::wind;
        case 9: case 10: case 11: case 12: case 14: case 28: case 38: case 39: case 40:
            return KlvTableTextLabelRowType::water;
        case 4: case 5: case 6: case 7: case 8: case 13: case 16: case 17: case 18: case 42: case 43: case 44:
            return KlvTableTextLabelRowType::weather;
        default:
            return KlvTableTextLabelRowType::none;
    }
}

std::string KlvTableTextLabelRowTypeTitle(KlvTableTextLabelRowType kind) {
    const char* key = nullptr;
    switch (kind) {
        case KlvTableTextLabelRowType::water: key = "forecast_text_legend_water"; break;
        case KlvTableTextLabelRowType::wind: key = "forecast_text_legend_wind"; break;
        case KlvTableTextLabelRowType::weather: key = "forecast_text_legend_weather"; break;
        // Returns before the lookup, because this kind has no text key.
        case KlvTableTextLabelRowType::none: return {};
    }
    return text::uppercase(LocalizedStrings::shared()->text(key).value_or(std::string()));
}

// --- Builder ----------------------------------------------------------------------------------------

std::shared_ptr<const KLVColorTheme> KlvTableTextLegendBuilder::theme() const {
    return theme_ ? theme_ : KLVAppTheme::colorTheme();
}

// Rows must arrive in table order, since only neighbours are merged. Wind rows of 20 and 30
// followed by a water row of 25 give a wind block of 50 and a water block of 25; a further wind
// row would start a new block.
void KlvTableTextLegendBuilder::addRow(const KLVForecastTableRow& row, const Rect& frame) {
    const KlvTableTextLabelRowType kind = KlvTableTextLabelRowTypeForRowType(row.type());
    if (!lastLegendRowType_ || *lastLegendRowType_ != kind) {
        // The finished block has to be stored before its kind and height are overwritten.
        closeBlock();
        lastLegendRowType_ = kind;
        lastLegendRowHeight_ = frame.size.height;
    } else {
        lastLegendRowHeight_ += frame.size.height;
    }
}

// Does nothing when no block is open, so the first addRow and repeated calls can use it freely. A
// block with no height is dropped and does not count for the alternating background.
void KlvTableTextLegendBuilder::closeBlock() {
    if (lastLegendRowType_ && lastLegendRowHeight_ > 0) {
        const auto current = theme();
        Color background = colorOf(current->mainBgColor).value_or(Color::clearColor());
        // The number of blocks stored so far decides the shade: the first, third and fifth blocks
        // take the main background, those between them a contrasting one that depends on the theme
        // type.
        if (legendRows_.size() % 2 == 1) {
            background = current->type == KLVColorThemeType::Main ? Color::fromHex(0x1C3341) : Color::fromHex(0xE1E5E8);
        }
        legendRows_.emplace_back(KlvTableTextLabelRowTypeTitle(*lastLegendRowType_), lastLegendRowHeight_, background);
    }
    lastLegendRowType_.reset();
    lastLegendRowHeight_ = 0;
}

// The last block has no following row to close it, so it is closed here. The stored blocks are not
// cleared, so rows added afterwards extend the same list.
std::vector<KlvTableTextLegendLabelRow> KlvTableTextLegendBuilder::buildLegendRows() {
    closeBlock();
    return legendRows_;
}

// --- View -------------------------------------------------------------------------------------------

KlvTableTextLegendView::KlvTableTextLegendView(const Rect& frame) : View(frame) {}

KlvTableTextLegendView::KlvTableTextLegendView(std::vector<KlvTableTextLegendLabelRow> rows)
    : KlvTableTextLegendView(std::move(rows), *KLVAppTheme::colorTheme()) {}

KlvTableTextLegendView::KlvTableTextLegendView(std::vector<KlvTableTextLegendLabelRow> rows,
                                               const KLVColorTheme& theme)
    : View(Rect()), rows_(std::move(rows)) {
    build(theme);
}

void KlvTableTextLegendView::build(const KLVColorTheme& theme) {
    ParagraphStyle paragraph;
    paragraph.alignment = TextAlignment::Center;
    labelAttributes_.font = ztmMediumFontOfSize(13);
    labelAttributes_.foregroundColor = colorOf(theme.mainTintColor).value_or(Color::whiteColor()).withAlpha(0.9);
    labelAttributes_.paragraphStyle = paragraph;
    setBackgroundColor(theme.mainBgColor ? std::optional<Color>(*theme.mainBgColor) : std::nullopt);
    // Reversed because the rotated x axis points upwards: the last block has to come first to end
    // up at the bottom.
    for (auto row = rows_.rbegin(); row != rows_.rend(); ++row) {
        // The block's height is stored as the label's width, where layoutSubviews reads it; the
        // label's own height stays 0 until then.
        auto label = View::create<Label>(Rect(0, 0, row->height, 0));
        label->setBackgroundColor(row->bgColor);
        label->setAttributedText(AttributedString(row->title, labelAttributes_));
        textLabels_.push_back(label);
        addSubview(label);
    }
}

// A quarter turn counter-clockwise, so the titles read from bottom to top.
void KlvTableTextLegendView::applyRotation() { setTransform(AffineTransform::rotation(-std::numbers::pi / 2)); }

void KlvTableTextLegendView::layoutSubviews() {
    View::layoutSubviews();
    double x = 0;
    const double height = bounds().size.height;
    for (const auto& label : textLabels_) {
        const double width = label->frame().size.width;
        label->setFrame(Rect(x, 0, width, height));
        if (label->attributedText() && !label->attributedText()->empty()) {
            // Measured without limits to get the width of the text on a single line.
            const double textWidth = measureText(*label->attributedText(), Size(kUnlimitedTextExtent, kUnlimitedTextExtent)).size.width;
            // A title that does not fit is removed rather than cut off: a text 60 wide in a label
            // 40 wide leaves just the coloured block. Layout keeps each label's width, so the text
            // does not have to be restored later.
            if (textWidth > width) label->setAttributedText(AttributedString(std::string(), labelAttributes_));
        }
        x += width;
    }
}

}  // namespace kelvra

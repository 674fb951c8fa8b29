/*
 * Builds a three-row table once and then only refills and repositions it. A new list of view
 * models goes through `p_reload`, which writes the titles and hands each entry to `p_fillRow`,
 * then asks for a layout; the layout measures the filled texts, places the columns and draws the
 * separators from the resulting label frames. Each of the row arrays uses the same index, so row 0
 * means the same altitude in every column. The text attributes of the style are read during a
 * reload, not in layout, so a style has to be set before the list that should appear in it.
 */
#include "app/widgets/snow/klv_snow_weather_by_altitude_view.h"

#include <algorithm>

#include "app/ui_foundation/attributed_strings.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {
namespace {

// Text too wide for its frame shrinks, down to 0.3 of its font size, so a long translation or
// value stays on its single line.
std::shared_ptr<Label> altitudeTableLabel() {
    auto label = View::create<Label>();
    label->setNumberOfLines(1);
    label->setTextAlignment(TextAlignment::Center);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.3);
    return label;
}

}  // namespace

KlvSnowWeatherByAltitudeView::KlvSnowWeatherByAltitudeView()
    : weatherColumnContainer_(View::create<View>()),
      weatherColumnTitle_(altitudeTableLabel()),
      snowHeightColumnContainer_(View::create<View>()),
      snowHeightColumnTitle_(altitudeTableLabel()) {
    // Altitude labels sit directly in this view, while the weather and snow values sit in their
    // column containers. Their y values still agree, because both containers start at y 0.
    for (auto& label : altitudeLabels_) {
        label = altitudeTableLabel();
        addSubview(label);
    }
    weatherColumnContainer_->addSubview(weatherColumnTitle_);
    for (std::size_t row = 0; row < 3; ++row) {
        conditionImageViews_[row] = View::create<ImageView>();
        conditionImageViews_[row]->setContentMode(View::ContentMode::ScaleAspectFit);
        temperatureLabels_[row] = altitudeTableLabel();
        weatherColumnContainer_->addSubview(conditionImageViews_[row]);
        weatherColumnContainer_->addSubview(temperatureLabels_[row]);
    }
    snowHeightColumnContainer_->addSubview(snowHeightColumnTitle_);
    for (auto& label : snowHeightLabels_) {
        label = altitudeTableLabel();
        snowHeightColumnContainer_->addSubview(label);
    }
    addSubview(weatherColumnContainer_);
    addSubview(snowHeightColumnContainer_);
}

void KlvSnowWeatherByAltitudeView::setViewModels(const std::optional<ViewModels>& viewModels) {
    // Element-wise comparison of the shared pointers: the same objects in the same order.
    if (viewModels == viewModels_) return;
    viewModels_ = viewModels;
    p_reload();
}

void KlvSnowWeatherByAltitudeView::p_reload() {
    const TextAttributesRef titles = style_ ? style_->columnTitleAttributes : nullptr;
    weatherColumnTitle_->setAttributedText(KLVAttributedString(text::uppercase(localizedString("title_weather")), titles));
    snowHeightColumnTitle_->setAttributedText(
        KLVAttributedString(text::uppercase(localizedString("title_fresh_snow")), titles));

    // A single entry goes to row 0 without a look at its type, and the other two rows are emptied
    // so that texts from an earlier three-row list do not remain.
    if (p_isOneRow()) {
        p_fillRow(0, viewModels_->front().get());
        p_fillRow(1, nullptr);
        p_fillRow(2, nullptr);
    } else if (viewModels_) {
        for (const auto& viewModel : *viewModels_) {
            if (!viewModel) continue;
            // The type doubles as the row index, so the range check keeps a value outside 0 to 2
            // from indexing past the arrays. Null entries are skipped, and if two entries share a
            // type the later one wins.
            const auto type = static_cast<std::int64_t>(viewModel->altitudeType);
            if (type >= KlvSnowWeatherByAltitudeTypeTop && type <= KlvSnowWeatherByAltitudeTypeBottom) {
                p_fillRow(static_cast<std::size_t>(type), viewModel.get());
            }
        }
    }
    setNeedsLayout();
}

// A null view model clears the row: each text and the image are set from an empty optional. The
// style may be null too, in which case the texts get no attributes.
void KlvSnowWeatherByAltitudeView::p_fillRow(std::size_t row, const KlvSnowWeatherByAltitudeViewModel* viewModel) {
    const TextAttributesRef altitude = style_ ? style_->altitudeTextAttributes : nullptr;
    const TextAttributesRef values = style_ ? style_->weatherValuetextAttributes : nullptr;
    altitudeLabels_[row]->setAttributedText(
        KLVAttributedString(viewModel ? std::optional<std::string_view>(viewModel->altitude) : std::nullopt, altitude));
    conditionImageViews_[row]->setImage(viewModel ? viewModel->conditionImage : std::nullopt);
    temperatureLabels_[row]->setAttributedText(
        KLVAttributedString(viewModel ? std::optional<std::string_view>(viewModel->temperature) : std::nullopt, values));
    snowHeightLabels_[row]->setAttributedText(KLVAttributedString(
        viewModel ? std::optional<std::string_view>(viewModel->freshSnowHeight) : std::nullopt, values));
}

void KlvSnowWeatherByAltitudeView::layoutSubviews() {
    View::layoutSubviews();
    const Rect b = bounds();
    // The snow title alone sets the width of both columns, with 80 as the least. In a view 375
    // wide with a title 70 wide, the column is 80, the snow column starts at 375 - 20 - 80 = 275
    // and the weather column at 275 - 40 - 80 = 155.
    const Size title = snowHeightColumnTitle_->sizeThatFits(b.size);
    const double column = std::max(title.width, kMinimumColumnWidth);

    snowHeightColumnContainer_->setFrame(Rect(b.width() - 20 - column, 0, column, b.height()));
    snowHeightColumnTitle_->setFrame(Rect(0, 5, column, title.height + 7));
    // Rows begin right under the title frame: a title 14 high gives 5 + 14 + 7 = 26, so the rows
    // start at 26, 60 and 94.
    const double firstRowY = snowHeightColumnTitle_->frame().maxY();
    for (std::size_t row = 0; row < 3; ++row) {
        snowHeightLabels_[row]->setFrame(Rect(0, firstRowY + row * kRowHeight, column, kRowHeight));
    }
    weatherColumnContainer_->setFrame(
        Rect(snowHeightColumnContainer_->frame().minX() - 40 - column, 0, column, b.height()));
    weatherColumnTitle_->setFrame(Rect(0, 5, column, title.height + 7));

    // No list counts as three rows here, as it does for the cell's height.
    const std::size_t rows = p_isOneRow() ? 1 : 3;
    const double padding = style_ && style_->leftPadding ? *style_->leftPadding : 0;
    const double altitudeWidth = b.width() - weatherColumnContainer_->frame().minX();
    double weatherY = firstRowY;
    double altitudeY = firstRowY;
    for (std::size_t row = 0; row < rows; ++row) {
        const double t = temperatureLabels_[row]->sizeThatFits(Size(column, kRowHeight)).width;
        // Centres the icon (27), the gap (4) and the temperature as one group. With a column of 80
        // and a text 30 wide the icon starts at (80 - 27 - 4 - 30) / 2 = 9.5 and the text ends at
        // 70.5, leaving 9.5 on both sides.
        conditionImageViews_[row]->setFrame(Rect((column - 27 - 4 - t) / 2, weatherY, 27, kRowHeight));
        temperatureLabels_[row]->setFrame(
            Rect(conditionImageViews_[row]->frame().maxX() + 4, weatherY, t, kRowHeight));
        weatherY = temperatureLabels_[row]->frame().maxY();

        const double a = altitudeLabels_[row]->sizeThatFits(Size(altitudeWidth, kRowHeight)).width;
        altitudeLabels_[row]->setFrame(Rect(padding, altitudeY, a, kRowHeight));
        altitudeY = altitudeLabels_[row]->frame().maxY();
    }
    // Has to come after the loop, since the lines are placed at the bottom edges of the altitude
    // labels just framed.
    p_redrawSeparators();
}

void KlvSnowWeatherByAltitudeView::p_redrawSeparators() {
    // The old lines go first, even when one row needs none; otherwise each layout would stack
    // another layer on the last.
    if (separatorsLayer_) separatorsLayer_->removeFromSuperview();
    separatorsLayer_ = nullptr;
    if (p_isOneRow()) return;
    const Rect b = bounds();
    Path path;
    // Only the upper two rows have a line beneath them. With rows starting at 26 the lines lie at
    // y 60 and 94.
    for (const auto& label : {altitudeLabels_[0], altitudeLabels_[1]}) {
        const double y = label->frame().maxY();
        path.moveTo(Point(0, y));
        path.lineTo(Point(b.width(), y));
    }
    separatorsLayer_ = View::create<KlvStrokedPathView>(std::move(path), Color::fromHex(kSeparatorHex), 1,
                                                        std::vector<double>{2, 3});
    separatorsLayer_->setFrame(Rect(0, 0, b.width(), b.height()));
    addSubview(separatorsLayer_);
}

}  // namespace kelvra

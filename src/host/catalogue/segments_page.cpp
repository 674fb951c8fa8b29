/*
 * Builds one scrolling page of selector rows from fixed sample data: segment rows in several
 * styles, a date strip grouped by day, and sliders. For each row a view model is filled and passed
 * with a new cell to the page view's place, while the page's y records how far the rows have got.
 * The order of steps matters for that reason: the gradient plate gets its height only after the
 * rows it backs, and the content height is read last. The date strip also has a handler on the
 * page's bus, which writes a tapped item back as the selection.
 */
#include "host/catalogue/segments_page.h"

#include <cstdio>

#include "app/form/cells/segments/klv_grouped_segment_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/form/klv_form_action.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/ui_foundation/gradient_views.h"
#include "host/catalogue/catalogue_kit.h"
#include "host/catalogue/form_rows_page_kit.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {
namespace {

using catalogue::themeColor;

// The row starts with exactly one selected item, named by identifier and not by title: "kn"
// selects the segment titled "knots". Items keep the order of the pairs.
std::shared_ptr<KLVSegmentViewModel> segmentRow(std::vector<std::pair<std::string, std::string>> items,
                                                std::string selected,
                                                std::shared_ptr<KLVSegmentCellStyle> style) {
    auto vm = std::make_shared<KLVSegmentViewModel>();
    for (auto& [id, title] : items) vm->items.push_back(KLVSegmentItemViewModel::itemWithIdentifier(id, title));
    vm->selectedItemIDs = {std::move(selected)};
    vm->style = std::move(style);
    return vm;
}

// Rounds to a whole number and adds no unit: 13.6 becomes "14". The opacity, wind and kite sliders
// share it and carry their units in unitsString. snprintf cuts the text at 15 characters, far more
// than the largest value here, 100, needs.
std::string knots(float v) {
    char text[16];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(v));
    return text;
}

}  // namespace

// The size gives the visible frame only. Rows may run past its height, because the content size
// set at the end follows the rows.
std::shared_ptr<View> segmentsCataloguePage(Size size) {
    // The wind slider paints its track in the wind colours of the colour profile.
    catalogue::useProgramWiring();
    auto root = View::create<catalogue::FormRowsPageView>(Rect(0, 0, size.width, size.height));
    root->setBackgroundColor(themeColor(&KLVColorTheme::mainBgColor, Color::fromHex(0x0E2433)));
    const Color ink = themeColor(&KLVColorTheme::mainTintColor, Color::whiteColor());
    root->ink = ink;

    // Segments.
    root->caption("Forecast models (compact, scrolling)");
    {
        // The insert at offset 2 puts "pro" between "icon" and "ecmwf", and the dummy item goes
        // last. The selection is kept by identifier, so "icon" stays the selected one however the
        // positions shift.
        auto vm = segmentRow({{"gfs", "GFS 13 km"}, {"icon", "ICON 7 km"}, {"ecmwf", "ECMWF 9 km"}, {"wrf", "WRF 3 km"},
                              {"arome", "AROME 1.3 km"}},
                             "icon", KLVSegmentCellStyle::klvSegmentActionStyle());
        // A model item with an icon: the wind glyph in the ink of the titles.
        vm->items.insert(vm->items.begin() + 2, std::make_shared<KLVSegmentItemViewModel>(
                                                    "pro", imageNamed("legend_small_wind", ink), "PRO",
                                                    KLVSegmentItemViewModel::kBadgeNew));
        vm->items.push_back(KLVSegmentItemViewModel::dummy());
        root->place(View::create<KLVSegmentCell>(), vm);
    }
    root->caption("Units (settings, stretched)");
    root->place(View::create<KLVSegmentCell>(),
          segmentRow({{"kn", "knots"}, {"ms", "m/s"}, {"kmh", "km/h"}, {"mph", "mph"}, {"bft", "Beaufort"}}, "kn",
                     KLVSegmentCellStyle::settingsStyle()));
    root->caption("Years (history)");
    root->place(View::create<KLVSegmentCell>(),
          segmentRow({{"2022", "2022"}, {"2023", "2023"}, {"2024", "2024"}, {"2025", "2025"}}, "2024",
                     KLVSegmentCellStyle::klvHistorySegmentStyle()));
    root->caption("Map settings");
    root->place(View::create<KLVSegmentCell>(),
          segmentRow({{"arrows", "Arrows"}, {"particles", "Particles"}}, "particles",
                     KLVSegmentCellStyle::mapSettingsStyle()));

    // The map's date strip.
    root->caption("Dates (map)");
    {
        auto strip = View::create<KLVGroupedSegmentCell>();
        auto vm = std::make_shared<KLVGroupedSegmentViewModel>();
        const char* names[] = {"Thu 12", "Fri 13", "Sat 14", "Sun 15", "Mon 16"};
        // Five days of six hours (6, 9, 12, 15, 18, 21) make 30 items. The hour alone would repeat
        // from day to day, so the identifier joins the day's index to it: d = 1 and h = 12 give
        // "1:12", shown as "12".
        for (int d = 0; d < 5; ++d) {
            auto group = std::make_shared<KLVGroupedSegmentGroup>();
            group->identifier = names[d];
            group->title = names[d];
            // Indexes 2 and 3 are Sat 14 and Sun 15 in names; a change of the sample days has to
            // move them too.
            if (d == 2 || d == 3) group->style = KLVGroupedSegmentCellGroupStyle::weekendMapDatesStyle();
            for (int h = 6; h <= 21; h += 3) {
                group->appendItem(std::make_shared<KLVGroupedSegmentItem>(
                    KLVGroupedSegmentItem{std::to_string(d) + ":" + std::to_string(h), std::to_string(h)}));
            }
            vm->groups.push_back(group);
        }
        vm->detail = "Local time, UTC+01:00";
        vm->style = KLVGroupedSegmentCellStyle::mapDatesStyle();
        // The page's bus keeps the handler, so a strong pointer in it would keep the strip alive
        // for as long as the handler exists. With a weak one, an action that comes after the strip
        // is gone finds null and does nothing.
        std::weak_ptr<KLVGroupedSegmentCell> weakStrip = strip;
        // Registered under this view model's identifier. An action without options, or whose user
        // data is not a string, leaves the selection as it was.
        root->bus->on(KLVGroupedSegmentActionsEnum::didSelectItemWithIdentifierActionType(), vm->identifier(),
                      [weakStrip](const KLVFormActionOptionsPtr& options) {
                          auto cell = weakStrip.lock();
                          const auto* id = options ? options->userDataAs<std::string>() : nullptr;
                          if (cell && id) cell->setSelectedItemIdentifier(*id);
                      });
        root->place(strip, vm);
        // Comes after place, which is given the view model whose groups hold this item. Group 1 is
        // Fri 13, so the strip opens at 12 on that day.
        strip->setSelectedItemIdentifier("1:12");
    }

    // Sliders.
    root->caption("Slider (map settings)");
    {
        // Steps of 5 from 0 to 100 give 21 positions, and the starting 60 is one of them, 12 steps
        // up.
        auto vm = std::make_shared<KLVSliderViewModel>();
        vm->minValue = 0;
        vm->maxValue = 100;
        vm->value = 60;
        vm->step = 5;
        vm->valueToString = [](float v) { return knots(v); };
        vm->unitsString = " % opacity";
        vm->style = KLVSliderCellStyle::mapSettingsStyle();
        root->place(View::create<KLVSliderCell>(), vm);
    }
    root->caption("Sliders (weather report)");
    {
        auto plate = View::create<KLVGradientView>();
        plate->gradient()->setColors({Color::fromHex(0x2D5B78), Color::fromHex(0x0F2535)});
        // Taken after the caption and before the first slider, so the plate begins below the
        // caption. The plate is added ahead of the rows to lie behind them, and its frame has to
        // wait until they have moved root->y.
        const double top = root->y;
        root->addSubview(plate);

        auto wind = std::make_shared<KLVSliderViewModel>();
        wind->minValue = 0;
        wind->maxValue = 25;
        wind->value = 14;
        wind->step = 1;
        wind->valueToString = [](float v) { return knots(v); };
        wind->unitsString = " m/s";
        wind->style = KLVSliderCellStyle::reportsWindSliderStyle();
        root->place(View::create<KLVSliderCell>(), wind);

        auto kite = std::make_shared<KLVSliderViewModel>();
        kite->minValue = 5;
        kite->maxValue = 17;
        kite->value = 9;
        kite->step = 1;
        kite->valueToString = [](float v) { return knots(v); };
        kite->unitsString = " m²";
        kite->style = KLVSliderCellStyle::reportsKiteSizeSliderSize();
        root->place(View::create<KLVSliderCell>(), kite);

        auto reports = std::make_shared<KLVSegmentViewModel>();
        reports->items = {KLVSegmentItemViewModel::itemWithIdentifier("kite", "KITE"),
                          KLVSegmentItemViewModel::itemWithIdentifier("wing", "WING"),
                          KLVSegmentItemViewModel::itemWithIdentifier("windsurf", "WINDSURF"),
                          KLVSegmentItemViewModel::itemWithIdentifier("surf", "SURF")};
        reports->selectedItemIDs = {"kite"};
        reports->style = KLVSegmentCellStyle::reportsSegmentStyle();
        root->place(View::create<KLVSegmentCell>(), reports);
        // The height is what the three rows added to y: from a top of 900 to a y of 1100 the plate
        // would be 200 high.
        plate->setFrame(Rect(0, top, size.width, root->y - top));
    }
    root->setContentSize(Size(size.width, root->y + 34));
    return root;
}

}  // namespace kelvra

/*
 * Connects each form action of the forecast screen, keyed by action type and row identifier, to
 * one operation of the target. The helpers wrap an operation in a block that holds the target
 * weakly, and unpack the user data where the operation takes arguments. Data that cannot be read
 * is treated in two ways: ranges and column indexes drop the call, while the weather station and
 * model choices go through as "nothing chosen".
 */
#include "app/spot/forecast/klv_spot_forecast_action_handlers.h"

#include <functional>

#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/klv_form_action.h"
#include "app/spot/forecast/cells/klv_forecast_options_cell.h"
#include "app/spot/forecast/cells/klv_map_rose_cell.h"
#include "app/spot/forecast/cells/klv_wind_bar_cell.h"
#include "app/spot/forecast/klv_spot_forecast_identifiers.h"
#include "app/table/klv_wind_table_value_rows.h"
#include "app/table/view/klv_forecast_table_cell.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"

namespace kelvra {

namespace {

using Target = KLVSpotForecastActionTarget;
using Ids = KLVSpotForecastIdentifiersEnum;

// A block that calls `body` on the target while it lives.
KLVFormActionBlock weakBlock(const std::weak_ptr<Target>& target,
                             std::function<void(Target&, const KLVFormActionOptionsPtr&)> body) {
    // The locked pointer keeps the target alive until the body returns, even if the operation
    // releases the last other reference to it.
    return [target, body = std::move(body)](const KLVFormActionOptionsPtr& options) {
        if (auto strong = target.lock()) body(*strong, options);
    };
}

// For operations without arguments: the action's options are dropped, so the target has to find
// what it needs in its own state.
KLVFormActionBlock weakCall(const std::weak_ptr<Target>& target, void (Target::*method)()) {
    return weakBlock(target, [method](Target& t, const KLVFormActionOptionsPtr&) { (t.*method)(); });
}

// Accepts the range in its wrapper, which is how the wind bar sends it, or as a bare struct. No
// options or another type gives no range.
std::optional<KLVDoubleRange> rangeOf(const KLVFormActionOptionsPtr& options) {
    if (!options) return std::nullopt;
    if (const auto* value = options->userDataAs<KLVDoubleRangeValue>()) return value->range();
    if (const auto* range = options->userDataAs<KLVDoubleRange>()) return *range;
    return std::nullopt;
}

// Tries the number types one by one, since the user data is asked for by exact type. A double is
// cut toward zero, so 2.9 gives 2.
std::optional<std::int64_t> integerOf(const KLVFormActionOptionsPtr& options) {
    if (!options) return std::nullopt;
    // long and long long are distinct types even where both have 64 bits, so each needs its own
    // test.
    if (const auto* v = options->userDataAs<long>()) return *v;
    if (const auto* v = options->userDataAs<long long>()) return static_cast<std::int64_t>(*v);
    if (const auto* v = options->userDataAs<int>()) return *v;
    if (const auto* v = options->userDataAs<double>()) return static_cast<std::int64_t>(*v);
    return std::nullopt;
}

// Shared by the two rows that can move the selection; reloadTable is fixed when the block is made
// and passed on with each range.
KLVFormActionBlock selectionBlock(const std::weak_ptr<Target>& target, bool reloadTable) {
    return weakBlock(target, [reloadTable](Target& t, const KLVFormActionOptionsPtr& options) {
        if (auto range = rangeOf(options)) t.p_didChangeSelection(range->from, range->to, reloadTable);
    });
}

}  // namespace

// The blocks copy the weak pointer, so the view's bindings do not keep the target alive and the
// caller's pointer need not outlast this call.
void KLVSpotForecastRegisterActionHandlers(KLVBaseFormViewInputActions& view,
                                           const std::weak_ptr<KLVSpotForecastActionTarget>& target) {
    const std::string select = KLVFormActionEnum::select();

    // The table and the wind bar report the same kind of range and differ in the flag: false for
    // the table's own scroll, true when the bar moved the marker.
    view.on(KLVForecastTableActions::scrollActionType(), Ids::forecastTable(),
            KLVFormActionHandler::handlerWithBlock(selectionBlock(target, false)));
    view.on(KLVWindBarActions::scrollActionType(), Ids::kelvraBar(),
            KLVFormActionHandler::handlerWithBlock(selectionBlock(target, true)));
    view.on(KLVForecastTableActions::didSelectActionType(), Ids::forecastTable(),
            KLVFormActionHandler::handlerWithBlock(
                weakBlock(target, [](Target& t, const KLVFormActionOptionsPtr& options) {
                    // An unreadable index selects nothing, rather than falling back to column 0.
                    if (auto index = integerOf(options)) t.p_didSelectColumn(*index);
                })));
    view.on(KLVForecastTableActions::didDeselectActionType(), Ids::forecastTable(),
            KLVFormActionHandler::handlerWithBlock(weakCall(target, &Target::p_didDeselectColumn)));
    view.on(KLVForecastTableActions::didPressOnPeriodButton(), Ids::forecastTable(),
            weakCall(target, &Target::p_didChangeHourSettings));
    view.on(KLVMapRoseActions::selectMeteostationActionType(), Ids::rose(),
            weakBlock(target, [](Target& t, const KLVFormActionOptionsPtr& options) {
                // A tap without a readable id still reaches the target, as an empty optional, so
                // the target must handle that case.
                const auto* id = options ? options->userDataAs<std::string>() : nullptr;
                t.p_didTapOnMeteostation(id ? std::optional<std::string>(*id) : std::nullopt);
            }));
    // The arrows are bound to two fixed operations and not to a step in the page index: previous
    // opens the ten-day history, next opens today's page.
    view.on(KLVWindBarActions::pressOnPrevButtonActionType(), Ids::kelvraBar(),
            weakCall(target, &Target::p_didPressOn10DayHistory));
    view.on(KLVWindBarActions::pressOnNextButtonActionType(), Ids::kelvraBar(),
            weakCall(target, &Target::p_didPressOnTodayPage));
    view.on(KLVMapRoseActions::pressOnChatActionType(), Ids::rose(), weakCall(target, &Target::p_didPressOnChat));
    view.on(KLVMapRoseActions::pressOnMapActionType(), Ids::rose(),
            weakCall(target, &Target::p_didPressOnFullscreenMap));
    view.on(KLVMapRoseActions::pressOnAlertActionType(), Ids::rose(),
            weakCall(target, &Target::p_didPressOnWindAlert));
    // The head widgets reuse the rose row's action types, and the row identifier keeps the
    // bindings apart. The snow widget gets chat and alert, the lite widget chat and map.
    view.on(KLVMapRoseActions::pressOnChatActionType(), Ids::snowWidget(),
            weakCall(target, &Target::p_didPressOnChat));
    view.on(KLVMapRoseActions::pressOnChatActionType(), Ids::liteWidget(),
            weakCall(target, &Target::p_didPressOnChat));
    view.on(KLVMapRoseActions::pressOnMapActionType(), Ids::liteWidget(),
            weakCall(target, &Target::p_didPressOnFullscreenMap));
    view.on(KLVMapRoseActions::pressOnAlertActionType(), Ids::snowWidget(),
            weakCall(target, &Target::p_didPressOnWindAlert));
    // These rows share the plain select action, so the identifier alone decides which operation
    // runs.
    view.on(select, Ids::spotHistory(), weakCall(target, &Target::p_didPressOnHistory));
    view.on(select, Ids::spotInfo(), weakCall(target, &Target::p_didPressOnSpotInfo));
    view.on(select, Ids::spotInfoWebPage(), weakCall(target, &Target::p_didPressOnSpotInfoWeb));
    view.on(select, Ids::spotInfoWebPageEmpty(), weakCall(target, &Target::p_didPressOnSpotInfoWebEmpty));
    view.on(select, Ids::chatButton(), weakCall(target, &Target::p_didPressOnChatButton));
    view.on(select, Ids::kelvraCommunityButton(), weakCall(target, &Target::p_didPressOnCommunity));
    // The new value of the switch is not passed on; the target has to work from its own state.
    view.on(KLVFormActionEnum::checkboxChangedValue(), Ids::windAlertSwitch(),
            weakCall(target, &Target::p_didChangeWindAlertSwitch));
    view.on(select, Ids::routeToButton(), weakCall(target, &Target::p_didPressOnRouteTo));
    view.on(select, Ids::forecastUpdateTime(), weakCall(target, &Target::p_didChangeDetailedUpdatedTime));
    // The button on the loading error banner starts the forecast load again.
    view.on(KLVFormActionEnum::infoBannerButtonDidPress(), Ids::forecastLoadingError(),
            weakCall(target, &Target::p_loadForecast));
    view.on(KLVFormActionEnum::segmentChangedValue(), Ids::modelPicker(),
            weakBlock(target, [](Target& t, const KLVFormActionOptionsPtr& options) {
                // The picker sends the whole set of chosen ids, not the one that changed. Missing
                // data becomes an empty set, and the target is still called.
                const auto* ids = options ? options->userDataAs<std::set<std::string>>() : nullptr;
                t.p_didSelectModel(ids ? *ids : std::set<std::string>{});
            }));
    view.on(KLVForecastOptionsActionsEnum::didPressOnCompare(), Ids::forecastOptions(),
            weakCall(target, &Target::p_didPressOnCompare));
    view.on(KLVForecastOptionsActionsEnum::didPressOnHelpButton(), Ids::forecastOptions(),
            weakCall(target, &Target::p_didPressOnModelsHelpButton));
    // Choosing a profile in the options row opens the settings, while a tap on the selected
    // profile row below has an operation of its own.
    view.on(KLVForecastOptionsActionsEnum::didPressOnSelectProfile(), Ids::forecastOptions(),
            weakCall(target, &Target::p_presentSettings));
    view.on(select, Ids::selectedProfile(), weakCall(target, &Target::p_didPressOnCurrentProfile));
    // Which photo was tapped is not passed on.
    view.on(KLVFormActionEnum::carouselDidPressOnItem(), Ids::spotPhotoGalleryWidgetCarousel(),
            weakCall(target, &Target::p_didPressOnGalleryItem));
    // The gallery header has two actions: a tap on the row opens the spot information, its button
    // goes to the add operation.
    view.on(select, Ids::spotPhotoGalleryWidgetHeader(), weakCall(target, &Target::p_presentSpotInfo));
    view.on(KLVFormActionEnum::reportCompactDidPressOnButton(), Ids::spotPhotoGalleryWidgetHeader(),
            weakCall(target, &Target::p_didPressOnGalleryAddButton));
}

}  // namespace kelvra

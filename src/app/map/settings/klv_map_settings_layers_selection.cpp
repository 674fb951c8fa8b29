/*
 * Builds the checkbox list that decides which markers the map shows and turns each toggle into a
 * session change. One static table drives it: the builder makes the rows from it, and the
 * presenter finds a toggled row's filter in it again by identifier. On load the controller calls
 * the presenter, which builds the rows, hooks its handler to them and passes them back to the
 * view. A toggle then goes from the row to the presenter, on to YQSession, the module delegate and
 * last the loggers, without rebuilding the list.
 */
#include "app/map/settings/klv_map_settings_layers_selection.h"

#include <nlohmann/json.hpp>

#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/attributed_strings.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {

namespace {

// Shared by the table and checkboxChanged, which compares row identifiers with it to tell the
// stations row from the spot rows.
constexpr const char* kLayersMeteostations = "map_settings_layers_meteostations";

// The result points into the static table, so it stays valid and must not be deleted; an unknown
// string gives null.
const KlvMapSettingsLayersSelectionFilter* layersFilterWithRaw(const std::string& raw) {
    for (const auto& filter : klvMapSettingsLayersSelectionFilters()) {
        if (raw == filter.rawValue) return &filter;
    }
    return nullptr;
}

bool layersFilterIsOn(const KlvMapSettingsLayersSelectionFilter& filter, const YQSession& session) {
    // The stations have a session flag of their own and no bits, so the mask test below would give
    // off for them whatever is stored.
    if (filter.identifier == KlvMapSettingsLayersSelectionViewModelIdentifier::meteostations) {
        return session.mapMeteostations();
    }
    // One common bit is enough. With a stored mask of 0x06, snow (0x02) and other (0x24, giving
    // 0x04) are on, while kite (0x08) gives 0 and is off.
    return (filter.bits & session.mapSpotsTypes()) != 0;
}

std::shared_ptr<KLVGapViewModel> layersThinGap(bool lightTheme) {
    auto gap = std::make_shared<KLVGapViewModel>();
    gap->style = std::make_shared<KLVGapCellStyle>();
    gap->style->contentInsets = EdgeInsets(lightTheme ? 1.5 : 1.0, 0, 0, 0);
    return gap;
}

std::shared_ptr<KLVGapViewModel> layersSectionGap() {
    auto gap = std::make_shared<KLVGapViewModel>();
    gap->style = KLVGapCellStyle::defaultVerticalSectionsGapStyle();
    return gap;
}

}  // namespace

const std::vector<KlvMapSettingsLayersSelectionFilter>& klvMapSettingsLayersSelectionFilters() {
    using Id = KlvMapSettingsLayersSelectionViewModelIdentifier;
    // Entries must stand in enum order, because rawValue indexes the table with the enum's number,
    // and the stations must stay last for the gap placed in viewModels. No two masks share a bit,
    // so switching one group leaves the others as they were.
    static const std::vector<KlvMapSettingsLayersSelectionFilter> filters{
        {Id::fishing, "map_settings_layers_fishing", 0x40},
        {Id::snow, "map_settings_layers_snow", 0x02},
        {Id::kite, "map_settings_layers_kite", 0x08},
        {Id::surf, "map_settings_layers_surf", 0x10},
        {Id::marina, "map_settings_layers_marina", 0x80},
        {Id::other, "map_settings_layers_other", 0x24},
        {Id::meteostations, kLayersMeteostations, 0},
    };
    return filters;
}

std::string rawValue(KlvMapSettingsLayersSelectionViewModelIdentifier identifier) {
    return klvMapSettingsLayersSelectionFilters()[static_cast<std::size_t>(identifier)].rawValue;
}

std::optional<KlvMapSettingsLayersSelectionViewModelIdentifier> klvMapSettingsLayersSelectionIdentifier(
    const std::string& raw) {
    const auto* filter = layersFilterWithRaw(raw);
    if (!filter) return std::nullopt;
    return filter->identifier;
}

KLVViewModelArray KlvMapSettingsLayersSelectionViewModelBuilder::viewModels() const {
    const auto session = YQSession::session();
    const auto theme = KLVAppTheme::colorTheme();
    // A missing theme counts as dark and any type other than 0 as light, whereas the controller's
    // viewDidLoad tests for type 1.
    const bool light = theme && theme->type != 0;
    std::vector<KLVBaseViewModelPtr> rows;
    rows.push_back(layersSectionGap());
    for (const auto& filter : klvMapSettingsLayersSelectionFilters()) {
        auto row = std::make_shared<KLVCheckboxViewModel>();
        row->setIdentifier(std::string(filter.rawValue));
        row->title = localizedString(filter.rawValue);
        row->style = KLVCheckboxCellStyle::mapSettingsLayersSelection();
        row->checked = layersFilterIsOn(filter, *session);
        row->image = imageNamed(filter.rawValue);
        rows.push_back(row);
        rows.push_back(layersThinGap(light));
    }
    // The last two entries are the stations row and its thin gap, so this gap lands between them
    // and the sport rows: 1 + 7 * 2 = 15 entries before, 16 after, the new one at index 13.
    rows.insert(rows.end() - 2, layersSectionGap());
    return KLVMakeViewModelArray(std::move(rows));
}

// --- Presenter.

KlvMapSettingsLayersSelectionPresenter::KlvMapSettingsLayersSelectionPresenter(
    std::shared_ptr<KlvMapSettingsLayersSelectionInteractorInput> interactor_,
    std::shared_ptr<KlvMapSettingsLayersSelectionRouterInput> router_,
    std::weak_ptr<KlvMapSettingsLayersSelectionViewInput> view_,
    std::shared_ptr<KlvMapSettingsLayersSelectionModuleConfig> config_)
    : interactor(std::move(interactor_)), router(std::move(router_)), view(std::move(view_)), config(std::move(config_)) {}

void KlvMapSettingsLayersSelectionPresenter::viewDidLoad() {
    if (!vmBuilder) vmBuilder = std::make_shared<KlvMapSettingsLayersSelectionViewModelBuilder>();
    const auto rows = vmBuilder->viewModels();
    // The rows go to the view, so their handlers hold the presenter weakly and do nothing once it
    // is gone. weak_from_this needs a presenter owned by a shared_ptr, as the assembly makes it.
    std::weak_ptr<KlvMapSettingsLayersSelectionPresenter> weakSelf = weak_from_this();
    for (const auto& row : *rows) {
        // Gap rows get the handler too; checkboxChanged drops whatever is not a checkbox row.
        row->on(KLVFormActionEnum::checkboxChangedValue(), [weakSelf](const KLVFormActionOptionsPtr& options) {
            if (auto self = weakSelf.lock()) self->checkboxChanged(options);
        });
    }
    if (auto shown = view.lock()) shown->setViewModels(rows);
}

// The session is written before the delegate is told, so a delegate that reads the filter back
// finds the new one. The row's own tick flips after both.
void KlvMapSettingsLayersSelectionPresenter::checkboxChanged(const KLVFormActionOptionsPtr& options) {
    if (!options) return;
    auto row = std::dynamic_pointer_cast<KLVCheckboxViewModel>(options->viewModel());
    if (!row) return;
    const auto session = YQSession::session();
    std::string event;
    std::optional<nlohmann::json> parameters;
    if (row->identifier() == kLayersMeteostations) {
        session->setMapMeteostations(!session->mapMeteostations());
        if (auto d = delegate()) d->didMeteostationsToggle();
        event = "map_spots_settings_meteostations_";
    } else {
        const auto* filter = layersFilterWithRaw(row->identifier());
        // Leaving before the first write keeps session, row and log unchanged for an unknown
        // identifier.
        if (!filter) return;
        const std::string& id = row->identifier();
        // Takes the text after the last underscore: map_settings_layers_kite gives kite.
        const std::string sport = id.substr(id.rfind('_') + 1);
        // XOR flips this group's bits and leaves the rest: 0x42 ^ 0x40 gives 0x02, fishing off and
        // snow still on, and a second toggle restores 0x42.
        session->setMapSpotsTypes(session->mapSpotsTypes() ^ filter->bits);
        if (auto d = delegate()) d->didSpotTypeToggle();
        event = "map_spots_settings_spots_";
        parameters = nlohmann::json{{"spotType", sport}};
    }
    // The event suffix comes from the flipped value, so ticking kite logs
    // map_spots_settings_spots_on with spotType kite. The stations event carries a null JSON value
    // instead of parameters.
    row->checked = !row->checked;
    event += row->checked ? "on" : "off";
    KLVLogEventOnBothLoggers(event, parameters.value_or(nlohmann::json()));
}

// --- View controller.

KlvMapSettingsLayersSelectionViewController::~KlvMapSettingsLayersSelectionViewController() {
    // Tied to destruction, not to leaving the screen: whoever still holds the controller delays
    // this event.
    KLVLogEventOnBothLoggers("map_close_settings_layers_selection");
}

void KlvMapSettingsLayersSelectionViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    // The presenter fills the list through setViewModels before this call returns.
    if (auto d = delegate.lock()) d->viewDidLoad();
    const auto theme = colorTheme();
    setAttributedTitle(KLVAttributedString(
        localizedString("map_settings_layers_title"),
        *textAttributes(ztmMediumFontOfSize(16), theme ? theme->mainTintColor : nullptr)));
    KLVLogEventOnBothLoggers("map_show_settings_layers_selection");
    if (theme && theme->type == 1) {
        if (bgGradientLayer()) bgGradientLayer()->removeFromSuperview();
        view()->setBackgroundColor(colorOrBlack(theme->additionalSubstrateColor2));
    }
}

void KlvMapSettingsLayersSelectionViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    setNavBarType(2);
}

// --- Assembly.

std::shared_ptr<KlvMapSettingsLayersSelectionViewController> KlvMapSettingsLayersSelectionAssembly::moduleWithConfig(
    std::shared_ptr<KlvMapSettingsLayersSelectionModuleConfig> config) {
    auto interactor = std::make_shared<KlvMapSettingsLayersSelectionInteractor>();
    auto viewController = std::make_shared<KlvMapSettingsLayersSelectionViewController>();
    auto router = std::make_shared<KlvMapSettingsLayersSelectionRouter>(viewController);
    auto presenter = std::make_shared<KlvMapSettingsLayersSelectionPresenter>(interactor, router, viewController,
                                                                              std::move(config));
    // The controller's delegate and the interactor's are weak; moduleInput is the strong reference
    // that keeps the presenter alive after this method returns. The presenter owns interactor and
    // router, and both it and the router point back to the controller weakly, so no ownership
    // cycle forms.
    viewController->delegate = presenter;
    viewController->moduleInput = presenter;
    interactor->delegate = presenter;
    return viewController;
}

}  // namespace kelvra

/*
 * Builds the map's settings sheet and reports what the user changes in it. On loading, the view
 * calls the presenter, which has the builder make the rows from the session's stored values,
 * attaches its handlers to them and hands them to the view. A later tap or drag comes back through
 * those handlers and goes on to the module's delegate; the presenter itself stores neither the map
 * type nor the opacity. Row and segment identifiers are strings from two tables, which lead an
 * action back to its enum value.
 */
#include "app/map/settings/klv_map_settings.h"

#include <set>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/categories/foundation_helpers.h"
#include "app/core/yq_session.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/cells/segments/klv_slider_cell.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/styles/app_theme.h"
#include "app/styles/images.h"
#include "app/styles/style_values.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

namespace {

// Indexed by the map type's number, so the order must match both the enum and the stored map type.
// Each string is a segment's identifier and also the key of its localized title.
constexpr const char* kSheetMapTypeRaw[] = {"map_settings_map_type_segment_map", "map_settings_map_type_segment_satellite",
                                            "map_settings_map_type_segment_hybrid", "map_settings_map_type_segment_osm"};
// Indexed by the row identifier's number. The lookup below counts to four, so a new row needs a
// new bound as well.
constexpr const char* kSheetRowRaw[] = {"segmentComponentMapType", "detailedLabelLayersSelection",
                                        "detailedLabelColorProfileSelection", "sliderTransparency"};

std::shared_ptr<KLVLineViewModel> sheetLine(double top) {
    auto line = std::make_shared<KLVLineViewModel>();
    // A copy, so that the inset set next does not change the style object that defaultStyle hands
    // out.
    auto style = std::make_shared<KLVLineCellStyle>(*KLVLineCellStyle::defaultStyle());
    style->contentInsets = EdgeInsets(top, 0, 0, 0);
    line->style = style;
    return line;
}

std::shared_ptr<KLVSegmentViewModel> sheetMapTypeSegment() {
    auto segment = std::make_shared<KLVSegmentViewModel>();
    segment->setIdentifier(rawValue(KlvMapSettingsViewModelIdentifier::segmentComponentMapType));
    for (const char* raw : kSheetMapTypeRaw) {
        segment->items.push_back(KLVSegmentItemViewModel::itemWithIdentifier(raw, text::uppercase(localizedString(raw))));
    }
    // One choice at a time, which is why segmentChanged looks only at the first selected
    // identifier.
    segment->allowMultiselect = false;
    // A stored type outside 0-3 (never written by the sheet) shows as the plain map.
    const auto stored = YQSession::session()->mapType();
    // A stored 1 selects satellite, while 7 or -1 falls back to index 0.
    segment->selectedItemIDs = {kSheetMapTypeRaw[stored >= 0 && stored <= 3 ? stored : 0]};
    segment->style = KLVSegmentCellStyle::mapSettingsStyle();
    return segment;
}

std::shared_ptr<KLVDetailedLabelWithTipViewModel> sheetSpotsRow() {
    auto row = std::make_shared<KLVDetailedLabelWithTipViewModel>();
    row->setIdentifier(rawValue(KlvMapSettingsViewModelIdentifier::detailedLabelLayersSelection));
    row->style = KLVDetailedLabelCellStyle::mapSettingsStyle();
    row->image = imageNamed("map_settings_layers");
    row->title = localizedString("map_settings_label_spots_title");
    row->details = localizedString("map_settings_label_spots_details");
    row->tip = KLVTip::klv_mapSettingsLayersSelection();
    return row;
}

std::shared_ptr<KLVSliderViewModel> sheetOpacitySlider() {
    auto slider = std::make_shared<KLVSliderViewModel>();
    slider->setIdentifier(rawValue(KlvMapSettingsViewModelIdentifier::sliderTransparency));
    slider->unitsString = localizedString("map_settings_slider_units_string");
    const auto theme = KLVAppTheme::colorTheme();
    slider->image = imageNamed("map_settings_slider_image", theme ? colorOf(theme->mainTintColor) : std::nullopt);
    slider->minValue = 0;
    slider->maxValue = 100;
    slider->step = 1;
    slider->style = KLVSliderCellStyle::mapSettingsStyle();
    // The session keeps a fraction and the slider shows percent: 0.6 becomes 60, and sliderChanged
    // divides it back.
    slider->value = static_cast<float>(YQSession::session()->mapSliderOpacity()) * 100;
    return slider;
}

std::shared_ptr<KLVDetailedLabelViewModel> sheetColorProfileRow() {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier(rawValue(KlvMapSettingsViewModelIdentifier::detailedLabelColorProfileSelection));
    auto style = KLVDetailedLabelCellStyle::mapSettingsStyle();
    style->contentInsets.left += 3;
    style->horizontalGap += 4;
    row->style = style;
    row->image = imageNamed("map_settings_color_profile");
    row->title = localizedString("map_settings_label_color_profile_title");
    row->details = localizedString("map_settings_label_color_profile_details");
    return row;
}

}  // namespace

const std::vector<KlvMapSettingsMapTypesIdentifiers>& klvMapSettingsMapTypes() {
    using T = KlvMapSettingsMapTypesIdentifiers;
    static const std::vector<T> types{T::map, T::satellite, T::hybrid, T::basic};
    return types;
}

// The number is not checked against the table, so the identifier must be one of its four entries.
std::string rawValue(KlvMapSettingsMapTypesIdentifiers identifier) { return kSheetMapTypeRaw[static_cast<int>(identifier)]; }

// The reverse of rawValue, by exact comparison; an unknown string gives none, which segmentChanged
// ignores.
std::optional<KlvMapSettingsMapTypesIdentifiers> klvMapSettingsMapType(const std::string& raw) {
    for (int i = 0; i < 4; ++i) {
        if (raw == kSheetMapTypeRaw[i]) return static_cast<KlvMapSettingsMapTypesIdentifiers>(i);
    }
    return std::nullopt;
}

std::string rawValue(KlvMapSettingsViewModelIdentifier identifier) { return kSheetRowRaw[static_cast<int>(identifier)]; }

// A string with no entry gives none, and rowTapped then does nothing.
std::optional<KlvMapSettingsViewModelIdentifier> klvMapSettingsViewModelIdentifier(const std::string& raw) {
    for (int i = 0; i < 4; ++i) {
        if (raw == kSheetRowRaw[i]) return static_cast<KlvMapSettingsViewModelIdentifier>(i);
    }
    return std::nullopt;
}

KLVViewModelArray KlvMapSettingsViewModelBuilder::viewModels() const {
    // Read once for both uses, so the group reported to the loggers matches the rows that are
    // built.
    const bool flag = KLVABTestingService::sharedInstance().abSelectColorProfileInSettings();
    KLVSetIdentityOnBothLoggers("ab_select_color_profile_in_settings", flag ? "1" : "0");

    auto sectionGap = std::make_shared<KLVGapViewModel>();
    sectionGap->style = KLVGapCellStyle::defaultVerticalSectionsGapStyle();
    std::vector<KLVBaseViewModelPtr> rows{sectionGap, sheetMapTypeSegment(), sheetLine(14), sheetSpotsRow(),
                                          sheetLine(8), sheetOpacitySlider()};
    // The extra row brings its own separator: six rows without the flag, eight with it.
    if (flag) {
        rows.push_back(sheetLine(8));
        rows.push_back(sheetColorProfileRow());
    }
    return KLVMakeViewModelArray(std::move(rows));
}

// --- Presenter.

KlvMapSettingsPresenter::KlvMapSettingsPresenter(std::shared_ptr<KlvMapSettingsInteractorInput> interactor_,
                                                 std::shared_ptr<KlvMapSettingsRouterInput> router_,
                                                 std::weak_ptr<KlvMapSettingsViewInput> view_,
                                                 std::shared_ptr<KlvMapSettingsModuleConfig> config_)
    : interactor(std::move(interactor_)), router(std::move(router_)), view(std::move(view_)), config(std::move(config_)) {}

void KlvMapSettingsPresenter::viewDidLoad() {
    if (!vmBuilder) vmBuilder = std::make_shared<KlvMapSettingsViewModelBuilder>();
    const auto rows = vmBuilder->viewModels();
    // The rows keep the handlers, so a strong pointer would let them keep the presenter alive;
    // with a weak one, an action that comes too late does nothing.
    std::weak_ptr<KlvMapSettingsPresenter> weakSelf = weak_from_this();
    using Handler = void (KlvMapSettingsPresenter::*)(const KLVFormActionOptionsPtr&);
    // Every row gets all four handlers, whatever its kind; the handlers sort out by identifier or
    // payload what concerns them. Pressing the arrow counts as tapping the row.
    const std::pair<std::string, Handler> handlers[] = {
        {KLVFormActionEnum::select(), &KlvMapSettingsPresenter::rowTapped},
        {KLVDetailedLabelActions::pressOnArrrow(), &KlvMapSettingsPresenter::rowTapped},
        {KLVFormActionEnum::segmentChangedValue(), &KlvMapSettingsPresenter::segmentChanged},
        {KLVFormActionEnum::sliderChangedValue(), &KlvMapSettingsPresenter::sliderChanged},
    };
    for (const auto& row : *rows) {
        for (const auto& [action, handler] : handlers) {
            row->on(action, [weakSelf, handler = handler](const KLVFormActionOptionsPtr& options) {
                if (auto self = weakSelf.lock()) ((*self).*handler)(options);
            });
        }
    }
    if (auto shown = view.lock()) shown->setViewModels(rows);
}

void KlvMapSettingsPresenter::rowTapped(const KLVFormActionOptionsPtr& options) {
    if (!options || !options->viewModel()) return;
    const auto identifier = klvMapSettingsViewModelIdentifier(options->viewModel()->identifier());
    // An identifier that was not found is an empty optional, which equals neither value, so both
    // branches are passed over.
    if (identifier == KlvMapSettingsViewModelIdentifier::detailedLabelLayersSelection) {
        KLVLogEventOnBothLoggers("map_settings_tap_spots_on_map");
        if (auto d = delegate()) d->didSpotsOnMapLabelTapped();
        if (auto shown = view.lock()) shown->dismissAnimated(true, {});
    } else if (identifier == KlvMapSettingsViewModelIdentifier::detailedLabelColorProfileSelection) {
        // The reverse of the order above: the dismissal is requested first, so whatever the
        // delegate opens comes after it.
        if (auto shown = view.lock()) shown->dismissAnimated(true, {});
        if (auto d = delegate()) d->didColorProfileLabelTapped();
    }
}

void KlvMapSettingsPresenter::segmentChanged(const KLVFormActionOptionsPtr& options) {
    if (!options) return;
    const auto* selected = options->userDataAs<std::set<std::string>>();
    if (!selected || selected->empty()) return;
    const auto type = klvMapSettingsMapType(*selected->begin());
    if (!type) return;
    // The delegate gets the index of the table entry, so satellite is sent as 1, the same
    // numbering in which the builder reads the stored type.
    if (auto d = delegate()) d->didMapTypeChangedWithMapType(static_cast<long>(*type));
}

void KlvMapSettingsPresenter::sliderChanged(const KLVFormActionOptionsPtr& options) {
    if (!options) return;
    const auto* value = options->userDataAs<float>();
    if (!value) return;
    // Percent to fraction, in double: 45 becomes 0.45.
    if (auto d = delegate()) d->didSliderValueChangedWithValue(static_cast<double>(*value) / 100.0);
}

// --- View controller.

KlvMapSettingsViewController::~KlvMapSettingsViewController() { KLVLogEventOnBothLoggers("map_close_settings"); }

bool KlvMapSettingsViewController::shouldShowTips() {
    if (!KLVABTestingService::sharedInstance().abTipsOnSportFilter()) return false;
    const auto session = YQSession::session();
    // With the flag on, tips wait for the second appearance of the map, unless this launch follows
    // an update.
    return session->numberOfMapAppears() >= 2 || session->isLaunchAfterUpdate();
}

// Gives the list's top edge inside the view plus the height of its content: a list starting at 20
// with 380 of content gives 400. Without a list the result is 0. Layout is forced at a temporary
// size, so layout callbacks run during the call.
double KlvMapSettingsViewController::contentHeightForWidth(double width) {
    auto root = view();
    const Rect frame = root->frame();
    // Laid out tall enough for every row, then put back.
    root->setFrame(Rect(frame.minX(), frame.minY(), width, 2000));
    root->layoutIfNeeded();
    const auto& list = collectionView();
    double height = 0;
    if (list) {
        list->layoutIfNeeded();
        // The list's frame is in its superview's coordinates, so it is converted from there before
        // its top is read.
        const View* holder = list->superview() ? list->superview() : root.get();
        height = holder->convertRectToView(list->frame(), root.get()).minY() + list->contentSize().height;
    }
    root->setFrame(frame);
    return height;
}

void KlvMapSettingsViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    // The presenter fills in the rows during this call, so the base class must have loaded first.
    if (auto d = delegate.lock()) d->viewDidLoad();
    setAllowCollectionViewUnderStatusBar(true);
    setAllowCollectionViewUnderNavBar(true);
    flangeIconView_ = View::create<View>(Rect(0, 0, 26, 5));
    flangeIconView_->setBackgroundColor(Color::fromHex(0x72868E));
    flangeIconView_->layer().setCornerRadius(2.5);
    flangeIconView_->setClipsToBounds(true);
    view()->addSubview(flangeIconView_);
}

void KlvMapSettingsViewController::viewDidLayoutSubviews() {
    KLVBaseFormViewController::viewDidLayoutSubviews();
    // A layout pass before the handle exists is passed over. Centered at 11, the bar of height 5
    // spans 8.5 to 13.5.
    if (flangeIconView_) flangeIconView_->setCenter(Point(view()->bounds().size.width / 2, 11));
}

void KlvMapSettingsViewController::viewWillAppear(bool animated) {
    KLVBaseFormViewController::viewWillAppear(animated);
    // Logged at each appearance, while the closing event waits for the destructor and so for the
    // last reference to go.
    KLVLogEventOnBothLoggers("map_show_settings");
}

void KlvMapSettingsViewController::viewDidAppear(bool animated) {
    KLVBaseFormViewController::viewDidAppear(animated);
    if (!shouldShowTips() || !collectionView()) return;
    // Cells off screen are skipped, and the cast drops those that cannot show tips.
    for (const auto& cell : collectionView()->visibleCells()) {
        if (auto withTips = std::dynamic_pointer_cast<KLVFormCellWithTipsI>(cell)) withTips->showTips();
    }
}

// --- Assembly.

std::shared_ptr<KlvMapSettingsViewController> KlvMapSettingsAssembly::moduleWithConfig(
    std::shared_ptr<KlvMapSettingsModuleConfig> config) {
    auto interactor = std::make_shared<KlvMapSettingsInteractor>();
    auto viewController = std::make_shared<KlvMapSettingsViewController>();
    auto router = std::make_shared<KlvMapSettingsRouter>(viewController);
    auto presenter = std::make_shared<KlvMapSettingsPresenter>(interactor, router, viewController, std::move(config));
    // This pointer is held weakly, so moduleInput is what keeps the presenter alive; the presenter
    // in turn holds the view weakly, which avoids a cycle between them.
    viewController->delegate = presenter;
    viewController->moduleInput = presenter;
    interactor->delegate = presenter;
    return viewController;
}

}  // namespace kelvra

/*
 * Turns a widget state into the list's rows and hands back the previous build's row objects where
 * nothing visible has changed. A build first drops the kept rows if the theme differs, then makes
 * fresh rows item by item and passes each through p_keptRow, which takes a matching old row out of
 * previousRows_. The rows handed out then become the previous ones for the next build. The header
 * and the empty banner are made anew each time and stay outside this exchange. Their callbacks
 * reach the builder through weak_from_this, so it has to be owned by a shared_ptr for presses to
 * arrive.
 */
#include "app/widgets/favorites/klv_favorites_widget_view_models_builder.h"

#include <typeinfo>

#include "app/categories/text_format_helper.h"
#include "app/form/cells/charts/klv_color_bar_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/gfs_wind_view_helper.h"
#include "app/widgets/favorites/klv_favorites_widget_state.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/notification_center.h"

namespace kelvra {

namespace {

// Two absent images are equal, and an absent and a present one differ. `*b` is reached only when
// both are present.
bool sameImage(const std::optional<Image>& a, const std::optional<Image>& b) {
    return a.has_value() == b.has_value() && (!a || a->isSameImage(*b));
}

// The comparison decides whether a change reaches the screen: a displayed field that is left out
// here would let the old row be kept with its old value.
bool sameRow(const KLVFavoriteSpotCompactViewModel& a, const KLVFavoriteSpotCompactViewModel& b) {
    return a.title == b.title && a.subtitle == b.subtitle && a.wind == b.wind && a.temperature == b.temperature &&
           sameImage(a.conditionImage, b.conditionImage) && sameImage(a.windImage, b.windImage) &&
           a.isFavorite == b.isFavorite && a.isMeteostation == b.isMeteostation && a.isPinned == b.isPinned &&
           a.isLoading == b.isLoading && a.meteostationDataObtainDate == b.meteostationDataObtainDate &&
           a.contentBGCornerType == b.contentBGCornerType && a.style == b.style;
}

// The colour function follows the bar type, and so does the legend icon; the style is made per
// build but only changes with the theme, which the caller compares.
bool sameRow(const KLVColorBarViewModel& a, const KLVColorBarViewModel& b) {
    // Comparing the style pointers would make every bar count as changed, so only their presence
    // is checked.
    return a.values == b.values && a.stepsCount == b.stepsCount && sameImage(a.leftImage, b.leftImage) &&
           (a.style == nullptr) == (b.style == nullptr) && (a.colorFunctor == nullptr) == (b.colorFunctor == nullptr);
}

bool sameRow(const KLVFavoritesWidgetDaysViewModel& a, const KLVFavoritesWidgetDaysViewModel& b) {
    return a.daysAttributedStrings == b.daysAttributedStrings && a.conditionsForDays == b.conditionsForDays;
}

// `matched` reports that `fresh` is a Row, whatever the result, so the caller can tell "different"
// from "another kind of row" and stop trying. The typeid test demands the same concrete class: a
// derived row is never taken for its base, whose comparison would miss the added fields.
template <class Row>
bool sameRowsOf(const KLVBaseViewModel& fresh, const KLVBaseViewModel& previous, bool& matched) {
    const auto* a = dynamic_cast<const Row*>(&fresh);
    if (!a) return false;
    matched = true;
    const auto* b = dynamic_cast<const Row*>(&previous);
    return b && typeid(*a) == typeid(*b) && sameRow(*a, *b);
}

// A row of a kind not tried here counts as changed, so it is always replaced by the fresh one.
bool showsTheSame(const KLVBaseViewModel& fresh, const KLVBaseViewModel& previous) {
    bool matched = false;
    if (sameRowsOf<KLVFavoriteSpotCompactViewModel>(fresh, previous, matched)) return true;
    if (!matched && sameRowsOf<KLVColorBarViewModel>(fresh, previous, matched)) return true;
    if (!matched && sameRowsOf<KLVFavoritesWidgetDaysViewModel>(fresh, previous, matched)) return true;
    return false;
}

}  // namespace

KLVFavoritesWidgetViewModelsBuilder::KLVFavoritesWidgetViewModelsBuilder()
    : favoriteSpotBuilder_(std::make_shared<KLVFavoriteSpotViewModelBuilder>(vmPrefix())) {
    // Rows kept between builds show the old profile's colours: a profile change drops them.
    auto& center = NotificationCenter::defaultCenter();
    profileObserver_ = center.addObserverForName(KLVGFSWindViewHelper::kColorProfilesDidUpdate, nullptr, nullptr,
                                                 [this](const Notification&) { previousRows_.clear(); });
    localProfileObserver_ = center.addObserverForName(KLVGFSWindViewHelper::kLocalColorProfilesDidUpdate, nullptr,
                                                      nullptr, [this](const Notification&) { previousRows_.clear(); });
}

// The observers' blocks capture `this` without owning it. If they stayed registered, a later
// notification would clear a map that no longer exists.
KLVFavoritesWidgetViewModelsBuilder::~KLVFavoritesWidgetViewModelsBuilder() {
    NotificationCenter::defaultCenter().removeObserver(profileObserver_);
    NotificationCenter::defaultCenter().removeObserver(localProfileObserver_);
}

KLVBaseViewModelPtr KLVFavoritesWidgetViewModelsBuilder::p_keptRow(const KLVBaseViewModelPtr& fresh) {
    if (!fresh) return fresh;
    const auto it = previousRows_.find(fresh->identifier());
    // With an unknown identifier or a visible difference the fresh row wins. The old one stays in
    // the map until the end of the build, when the whole map is replaced.
    if (it == previousRows_.end() || !showsTheSame(*fresh, *it->second)) return fresh;
    // Handed out once per build, without the handlers bound on it last time.
    auto kept = std::move(it->second);
    // The entry has to go, not just its pointer: a second row with the same identifier in this
    // build would otherwise find a null pointer and dereference it above.
    previousRows_.erase(it);
    kept->setActions(nullptr);
    return kept;
}

std::vector<KLVBaseViewModelPtr> KLVFavoritesWidgetViewModelsBuilder::viewModelsForState(
    const KLVSpotsWidgetState& state) {
    std::vector<KLVBaseViewModelPtr> rows;
    // Themes are compared by address. The shared pointers kept in the members hold the old theme
    // alive, so a new one cannot turn up at the same address and pass for it.
    std::shared_ptr<const void> theme = KLVAppTheme::defaultTheme();
    std::shared_ptr<const void> colors = KLVAppTheme::colorTheme();
    if (theme != previousTheme_ || colors != previousColors_) previousRows_.clear();
    previousTheme_ = std::move(theme);
    previousColors_ = std::move(colors);
    // Collected apart from previousRows_, so that a row is only matched against the last build and
    // not against one made moments ago in this one.
    std::unordered_map<std::string, KLVBaseViewModelPtr> built;
    // Without a title there is no header, and so no refresh arrow either.
    if (title) rows.push_back(headerViewModelForState(state));
    const auto* favorites = dynamic_cast<const KLVFavoritesWidgetState*>(&state);
    for (const auto& item : state.spots) {
        std::vector<KLVBaseViewModelPtr> itemRows;
        if (item.type == KLVSpotViewModelTypeMeteostation) {
            std::shared_ptr<const KLVMeteostationData> data;
            // `data` stays null both when nothing was loaded and when this station has no entry.
            // The loading flag is passed beside it.
            if (favorites && favorites->dataByMeteostationID) {
                const auto it = favorites->dataByMeteostationID->find(item.ID);
                if (it != favorites->dataByMeteostationID->end()) data = it->second;
            }
            itemRows = favoriteSpotBuilder_->viewModelsForMeteostation(item, data, state.isLoadingMeteostationsData);
        } else {
            GFSDataStoragePtr forecast;
            if (favorites && favorites->forecastsBySpotID) {
                const auto it = favorites->forecastsBySpotID->find(item.ID);
                if (it != favorites->forecastsBySpotID->end()) forecast = it->second;
            }
            itemRows = favoriteSpotBuilder_->viewModelsForSpot(item, forecast, state.isLoadingSpotsForecasts);
        }
        for (const auto& row : itemRows) {
            auto kept = p_keptRow(row);
            // If two rows share an identifier, both are shown but the later one is remembered for
            // the next build.
            if (kept) built[kept->identifier()] = kept;
            rows.push_back(std::move(kept));
        }
    }
    // Rows of items that have left the list are released here. An item that returns later gets a
    // fresh row.
    previousRows_ = std::move(built);
    if (state.spots.empty()) rows.push_back(emptyBanner());
    return rows;
}

KLVBaseViewModelPtr KLVFavoritesWidgetViewModelsBuilder::headerViewModelForState(const KLVSpotsWidgetState& state) {
    auto header = std::make_shared<KLVDetailedLabelViewModel>();
    header->setIdentifier(vmPrefix() + "-header");
    header->title = title;
    header->style = KLVDetailedLabelCellStyle::mainStyle();
    if (state.canRefresh) {
        const auto colors = KLVAppTheme::colorTheme();
        header->style->arrowImage = imageNamed("refresh_icon", colors ? colors->mainTintColor : nullptr);
        header->style->fixedArrowImageWidth = kRefreshArrowWidth;
        // The header can outlive the builder in the list, and a press then does nothing. The
        // static cast is sound because the pointer was taken from this very object.
        std::weak_ptr<KLVSpotsViewModelBuilder> weak = weak_from_this();
        header->onArrowDidPress = [weak](const std::shared_ptr<KLVDetailedLabelViewModel>&) {
            if (auto self = std::static_pointer_cast<KLVFavoritesWidgetViewModelsBuilder>(weak.lock())) {
                self->p_onRefreshButtonDidPressed();
            }
        };
    }
    return header;
}

KLVBaseViewModelPtr KLVFavoritesWidgetViewModelsBuilder::emptyBanner() {
    auto banner = std::make_shared<KLVDetailedLabelViewModel>();
    banner->setIdentifier(vmPrefix() + "-empty");
    banner->title = localizedString("tips_spot_tap_on_fav");
    banner->style = KLVDetailedLabelCellStyle::messageOnMainStyle();
    std::weak_ptr<KLVSpotsViewModelBuilder> weak = weak_from_this();
    banner->setOnSelect([weak](const KLVBaseViewModelPtr&) {
        if (auto self = std::static_pointer_cast<KLVFavoritesWidgetViewModelsBuilder>(weak.lock())) {
            self->p_onEmptyFavHeaderPressed();
        }
    });
    return banner;
}

// The objects are changed in place, and previousRows_ may hold the same ones. The next build
// therefore compares its fresh subtitle with the renewed text, and the row is kept if both read
// alike.
std::vector<KLVBaseViewModelPtr> KLVFavoritesWidgetViewModelsBuilder::actualizedMeteostationViewModels(
    const std::vector<KLVBaseViewModelPtr>& viewModels) {
    std::vector<KLVBaseViewModelPtr> renewed;
    for (const auto& viewModel : viewModels) {
        auto row = std::dynamic_pointer_cast<KLVFavoriteSpotCompactViewModel>(viewModel);
        // Headers, banners, bars and spot rows are passed over, as is a station without a date to
        // count from.
        if (!row || !row->isMeteostation || !row->meteostationDataObtainDate) continue;
        row->subtitle = KLVTextFormatHelper::timeAgoForDate(*row->meteostationDataObtainDate);
        renewed.push_back(row);
    }
    return renewed;
}

void KLVFavoritesWidgetViewModelsBuilder::p_onRefreshButtonDidPressed() {
    if (onRefreshButtonDidPressed) onRefreshButtonDidPressed();
}

void KLVFavoritesWidgetViewModelsBuilder::p_onEmptyFavHeaderPressed() {
    if (onEmptyFavHeaderPressed) onEmptyFavHeaderPressed();
}

}  // namespace kelvra

/*
 * Shows the reports one user has made, each under a compact row of the spot it was made at when
 * that spot is stored locally. The interactor loads the reports and sends the presenter a list, an
 * error or an empty result; the presenter builds the rows, attaches their selection handlers and
 * shows them. The user must be set before the start, which triggers the first load. The \"more\"
 * button flips a flag on the shared row builder and loads again, so the row count changes when the
 * new answer arrives.
 */
#include "app/widgets/user_reports/klv_user_reports_widget.h"

#include <set>

#include "app/core/yq_location_manager.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/klv_form_action.h"
#include "app/reports/klv_report_compact_view_model.h"
#include "app/reports/screens/klv_report_view_model_builder.h"
#include "app/root/klv_app_link.h"
#include "app/search/klv_spot_compact_cell.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/report_compact_cell_style.h"
#include "app/styles/spot_compact_cell_style.h"
#include "app/widgets/spots_list/klv_spot_widget_router.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// --- Interactor.

KLVUserReportsWidgetInteractor::KLVUserReportsWidgetInteractor(Services services)
    : KLVSpotsWidgetInteractor(std::move(services)) {}

// Creates the profile manager on first use and keeps it for later loads; one set beforehand is
// used instead. The answer is dropped if the interactor or its output has gone by then. An error
// wins over reports, and a missing list without an error counts as empty.
void KLVUserReportsWidgetInteractor::loadReports() {
    if (!profileManager) profileManager = std::make_shared<KLVProfileManager>();
    std::weak_ptr<KLVUserReportsWidgetInteractor> weak =
        std::static_pointer_cast<KLVUserReportsWidgetInteractor>(shared_from_this());
    profileManager->loadUserReportsForUserID(
        userID, [weak](const std::optional<std::vector<KLVWeatherReportRef>>& reports, const std::optional<Error>& error) {
            auto self = weak.lock();
            if (!self) return;
            auto out = self->reportsOutput.lock();
            if (!out) return;
            if (error) {
                out->didFailLoadingWithError(*error);
            } else if (reports && !reports->empty()) {
                out->didLoadWeatherReports(*reports);
            } else {
                out->didLoadEmptyReportsList();
            }
        });
}

// --- Rows.

namespace {
// Fills in just the lookups the caller left empty, so one can be replaced while the other keeps
// the application's source. Running it again on a filled set changes nothing, which lets both the
// presenter and the row function call it.
KLVUserReportsLookups KLVUserReportsLookupsWithDefaults(KLVUserReportsLookups lookups) {
    if (!lookups.storedSpot) {
        lookups.storedSpot = [](const std::string& id) { return KLVSpotDataSource::sharedDataSource().spotByID(id); };
    }
    if (!lookups.usablePosition) {
        lookups.usablePosition = []() -> std::optional<KLVCoordinate2D> {
            const auto manager = YQLocationManager::manager();
            const auto location = manager->location();
            // A known location isn't enough: while the manager is disabled the position counts as
            // absent, and the spot rows are built without a distance.
            if (!location || !manager->enabled()) return std::nullopt;
            return KLVCoordinate2D{location->coordinate().latitude, location->coordinate().longitude};
        };
    }
    return lookups;
}
}  // namespace

// Builds the rows in order: optional header, then for each report an optional spot row and the
// report row, with clear lines between reports, and last the \"more\" button if the limit is
// exceeded.
std::vector<KLVBaseViewModelPtr> KLVUserReportsViewModels(KLVSpotsViewModelBuilder& builder,
                                                          const std::vector<KLVWeatherReportRef>& reports,
                                                          KLVUserReportsLookups lookups) {
    lookups = KLVUserReportsLookupsWithDefaults(std::move(lookups));
    // A limit of 0 means no limit. With a limit of 3 and 5 reports, hasMore is true and count is
    // 3, or 5 once showAll is set; with exactly 3 reports hasMore is false and all are shown.
    // hasMore ignores showAll, so the button stays in the expanded list and can collapse it again.
    const bool hasMore = builder.limit != 0 && reports.size() > builder.limit;
    const std::size_t count = hasMore && !builder.showAll ? builder.limit : reports.size();
    const auto position = lookups.usablePosition();

    std::vector<KLVBaseViewModelPtr> rows;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& report = reports[i];
        if (!report) continue;
        auto reportRow = builder.reportBuilder()->viewModelForReport(*report);
        if (!reportRow) continue;
        auto style = KLVReportCompactCellStyle::publicUserReportsWidgetStyle();
        reportRow->style = style;

        std::optional<KLVSpotViewModel> spot;
        if (report->spotID) spot = lookups.storedSpot(*report->spotID);
        if (spot) {
            const std::optional<double> distance =
                position ? std::optional<double>(KLVDistanceInMeters(*position, spot->coordinate())) : std::nullopt;
            auto spotRow = builder.spotBuilder()->viewModelForSpot(*spot, distance);
            // Several reports can share one spot, so the report's index is added to keep the row
            // identifiers distinct: reports 0 and 2 at the same spot end in &0 and &2.
            spotRow->setIdentifier(stringWithFormat("%@&%lu", {spotRow->identifier(), static_cast<std::uint64_t>(i)}));
            if (i == 0) spotRow->contentBGCornerType = 3;
            spotRow->style = KLVSpotCompactCellStyle::userProfileReportsWidgetSpotStyle();
            rows.push_back(spotRow);
        } else {
            // Without a spot row above it, the report row gets twice its top inset.
            style->contentInsets.top *= 2;
        }
        rows.push_back(reportRow);
        // The corner type 3 goes to whichever row comes first: the spot row if there is one,
        // otherwise this report row.
        if (!spot && i == 0) style->contentBGCornerType = 3;
        if (i + 1 < count) {
            auto line = std::make_shared<KLVLineViewModel>();
            line->style = KLVLineCellStyle::themeSideInsetsStyle();
            line->style->lineColor = makeColor(Color::clearColor());
            rows.push_back(line);
        } else if (!hasMore) {
            // Set when no button follows, and after the assignment above so that it can replace
            // it. A single report without a spot is both first and last and ends with 15; with a
            // spot, the spot row keeps 3 and the report row gets 12.
            style->contentBGCornerType = (spot || i > 0) ? 12 : 15;
        }
    }
    if (builder.title) rows.insert(rows.begin(), builder.headerViewModel());
    if (hasMore) rows.push_back(builder.moreButton());
    return rows;
}

// --- Presenter.

std::shared_ptr<KLVUserReportsWidgetPresenter> KLVUserReportsWidgetPresenter::create(
    std::shared_ptr<KLVUserReportsWidgetInteractor> interactor, std::shared_ptr<KLVSpotsWidgetRouterInput> router,
    KLVUserReportsLookups lookups) {
    auto presenter = std::make_shared<KLVUserReportsWidgetPresenter>(interactor, router, std::move(lookups));
    presenter->p_setUp();
    interactor->output = presenter;
    interactor->reportsOutput = presenter;
    return presenter;
}

// The base receives copies of both pointers before the members move from the parameters, as bases
// are initialised first. The lookups are completed here because the selection handlers call
// storedSpot directly.
KLVUserReportsWidgetPresenter::KLVUserReportsWidgetPresenter(std::shared_ptr<KLVUserReportsWidgetInteractor> interactor,
                                                             std::shared_ptr<KLVSpotsWidgetRouterInput> router,
                                                             KLVUserReportsLookups lookups)
    : KLVSpotsWidgetPresenter(interactor, router, KLVSpotsWidgetEvents{}, PlaceResolver{}),
      reportsInteractor_(std::move(interactor)),
      reportsRouter_(std::move(router)),
      lookups_(KLVUserReportsLookupsWithDefaults(std::move(lookups))) {}

// Stores the ID without loading; a list already shown stays until the next load.
void KLVUserReportsWidgetPresenter::configureForUserID(const std::string& userID) { reportsInteractor_->userID = userID; }

void KLVUserReportsWidgetPresenter::start() {
    KLVSpotsWidgetPresenter::start();
    std::weak_ptr<KLVUserReportsWidgetPresenter> weak =
        std::static_pointer_cast<KLVUserReportsWidgetPresenter>(shared_from_this());
    // The builder belongs to the presenter's side, so a strong capture here could form a cycle and
    // keep the presenter alive.
    viewModelBuilder()->onMoreButtonCallback = [weak] {
        if (auto self = weak.lock()) self->didPressMore();
    };
    reportsInteractor_->loadReports();
}

// Switches between the limited and the full list. The rows are rebuilt from a fresh load, not from
// the reports shown before.
void KLVUserReportsWidgetPresenter::didPressMore() {
    viewModelBuilder()->showAll = !viewModelBuilder()->showAll;
    reportsInteractor_->loadReports();
}

void KLVUserReportsWidgetPresenter::didLoadWeatherReports(const std::vector<KLVWeatherReportRef>& reports) {
    auto rows = KLVUserReportsViewModels(*viewModelBuilder(), reports, lookups_);
    p_attachSelectHandlers(rows);
    showViewModels(std::move(rows));
}

void KLVUserReportsWidgetPresenter::didFailLoadingWithError(const Error& error) {
    showViewModels(viewModelBuilder()->messageViewModelWithDescription(error.description));
}

void KLVUserReportsWidgetPresenter::didLoadEmptyReportsList() {
    showViewModels(viewModelBuilder()->messageViewModelWithDescription(localizedString("no_user_reports")));
}

// Gives spot rows and report rows their selection handlers and leaves other rows as they are.
// Handlers read the target back from the row's identifier at the time of the tap, so the
// identifier must stay parseable as an app link.
void KLVUserReportsWidgetPresenter::p_attachSelectHandlers(const std::vector<KLVBaseViewModelPtr>& rows) {
    std::weak_ptr<KLVUserReportsWidgetPresenter> weak =
        std::static_pointer_cast<KLVUserReportsWidgetPresenter>(shared_from_this());
    for (const auto& row : rows) {
        if (std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row)) {
            // Clearing has to come before the handler is added; the other way round it would
            // discard it.
            row->setActions(nullptr);
            row->on(KLVFormActionEnum::select(), [weak](const KLVFormActionOptionsPtr& options) {
                auto self = weak.lock();
                if (!self || !options || !options->viewModel() || !self->reportsRouter_) return;
                const auto link = KLVAppLink::fromURLString(options->viewModel()->identifier());
                // The row of the place a report was made at: a spot, or a station's row.
                const auto& id = link.spotID ? link.spotID : link.meteostationID;
                if (!id) return;
                // atoll keeps the leading digits and drops what follows, so \"123&4\" gives
                // \"123\"; text that doesn't begin with a number gives \"0\". The spot is looked
                // up again on selection, and nothing opens if it's no longer stored.
                const auto spot = self->lookups_.storedSpot(std::to_string(std::atoll(id->c_str())));
                if (!spot) return;
                if (spot->type == KLVSpotViewModelTypeMeteostation) {
                    self->reportsRouter_->presentMeteostationDetails(*spot);
                } else {
                    self->reportsRouter_->presentSpotDetails(*spot);
                }
            });
        } else if (std::dynamic_pointer_cast<KLVReportCompactViewModel>(row)) {
            row->on(KLVFormActionEnum::select(), [weak](const KLVFormActionOptionsPtr& options) {
                auto self = weak.lock();
                if (!self || !options || !options->viewModel() || !self->reportsRouter_) return;
                const auto link = KLVAppLink::fromURLString(options->viewModel()->identifier());
                if (link.reportID) self->reportsRouter_->presentReport(*link.reportID);
            });
        }
    }
}

// --- Assembly.

std::shared_ptr<KLVUserReportsWidgetPresenter> KLVUserReportsWidgetAssembly::userReportsWidgetWithParentViewController(
    ViewController* parent, KLVUserReportsLookups lookups) {
    KLVSpotsWidgetInteractor::Services services;
    // The inherited report loading is replaced by one that never answers; this widget's reports
    // come through the profile manager instead.
    services.loadReports = [](const std::vector<std::string>&, KLVSpotsWidgetInteractor::ReportsSuccess,
                              KLVSpotsWidgetInteractor::ReportsFailure) {};
    services.windAlertSpotIDs = [] { return std::set<std::string>{}; };
    auto interactor = std::make_shared<KLVUserReportsWidgetInteractor>(std::move(services));
    auto router = std::make_shared<KLVSpotsWidgetRouter>();
    // Without a parent the router has no host to present from. A parent not yet owned by a
    // shared_ptr gives an empty link too.
    if (parent) router->transitionHandler = parent->weak_from_this();
    return KLVUserReportsWidgetPresenter::create(interactor, router, std::move(lookups));
}

}  // namespace kelvra

/*
 * Shows one sponsored-text row for a brand spot and opens the brand's page on a tap. The presenter
 * passes the spot to the interactor, and start asks the interactor to load; the answer comes back
 * through the output to didLoadSpotInfo, which stores it and rebuilds the row. A tap reads the
 * stored info, hands the address to the router and logs the event. The spot and the loaded info
 * are each guarded by a mutex of their own. Configure with a spot before start, or start loads
 * nothing.
 */
#include "app/widgets/brand_info/klv_brand_info_widget.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

namespace {
// A mask, not a tag number: tags of 6 (4 + 2) contain it, tags of 3 (2 + 1) do not.
constexpr std::int32_t kBrandSpotTag = 4;
}  // namespace

// --- Interactor ----------------------------------------------------------------------------------

bool KLVBrandInfoWidgetInteractor::isBrandInfoVisibled() const {
    // The mutex is not recursive, so a caller must not hold it: loadSpotInfo calls this method and
    // spot() with the mutex free.
    std::lock_guard lock(mutex_);
    // The brand tag (bit 4) is what the spot lists carry; the flag is kept for callers that set it.
    return spot_ && (spot_->isBrandSpot || (spot_->tags & kBrandSpotTag) != 0) && !spot_->ID.empty();
}

void KLVBrandInfoWidgetInteractor::configureWithSpot(const std::optional<KLVSpotViewModel>& spot) {
    std::lock_guard lock(mutex_);
    spot_ = spot;
}

std::optional<KLVSpotViewModel> KLVBrandInfoWidgetInteractor::spot() const {
    std::lock_guard lock(mutex_);
    return spot_;
}

void KLVBrandInfoWidgetInteractor::loadSpotInfo() {
    if (!isBrandInfoVisibled() || !spotInfoService) return;
    // The interactor must be owned by a shared_ptr; otherwise this pointer is empty and both
    // answers are dropped.
    std::weak_ptr<KLVBrandInfoWidgetInteractor> weak = weak_from_this();
    spotInfoService->loadSpotInfoForSpotID(
        spot()->ID,
        [weak](const KLVSpotAttributesStoragePtr& spotInfo) {
            auto self = weak.lock();
            if (!self) return;
            if (auto out = self->output.lock()) out->didLoadSpotInfo(spotInfo);
        },
        [weak](const Error& error) {
            auto self = weak.lock();
            if (!self) return;
            if (auto out = self->output.lock()) out->didFailLoadingWithError(error);
        });
}

// --- Router --------------------------------------------------------------------------------------

void KLVBrandInfoWidgetRouter::showWeb(const std::string& url) {
    if (!KLVIsWebPageURL(url)) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Brand page not opened: not a web address");
        return;
    }
    // The locked pointer keeps the parent alive during the push; a parent that is gone, or has no
    // navigation controller, means nothing opens.
    auto handler = transitionHandler.lock();
    if (!handler) return;
    if (auto* navigation = handler->navigationController())
        navigation->pushViewController(std::make_shared<WebViewViewController>(url, std::string()), true);
}

// --- Presenter -----------------------------------------------------------------------------------

KLVBrandInfoWidgetPresenter::KLVBrandInfoWidgetPresenter() {
    // A default that can be replaced; an empty function turns the event off, as p_presentDetails
    // checks it before the call.
    logEvent = [](const std::string& name, const nlohmann::json& parameters) {
        KLVLogEventOnBothLoggers(name, parameters);
    };
}

void KLVBrandInfoWidgetPresenter::configureWithSpot(const std::optional<KLVSpotViewModel>& spot) {
    if (interactor) interactor->configureWithSpot(spot);
    // Stays set once a spot has come. Configuring with none later still clears the interactor's
    // spot, so the load that start asks for ends at the visibility check.
    if (spot) configured_ = true;
}

void KLVBrandInfoWidgetPresenter::start() {
    KLVBaseFormWidget::start();
    if (configured_ && interactor) interactor->loadSpotInfo();
}

KLVSpotAttributesStoragePtr KLVBrandInfoWidgetPresenter::spotInfo() const {
    std::lock_guard lock(mutex_);
    return spotInfo_;
}

void KLVBrandInfoWidgetPresenter::didLoadSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo) {
    {
        // The lock ends with this block because p_reloadData takes the same mutex through
        // spotInfo(); holding it across the call would deadlock.
        std::lock_guard lock(mutex_);
        spotInfo_ = spotInfo;
    }
    p_reloadData();
}

void KLVBrandInfoWidgetPresenter::p_reloadData() {
    const KLVSpotAttributesStoragePtr info = spotInfo();
    const std::optional<std::string> text = info ? info->brandSponsoredTextForCurrentLocale() : std::nullopt;
    KLVViewModelArray viewModels;
    // Visibility is asked again here, since the spot may have been replaced while the load was
    // running; a spot that is no brand then yields an empty list.
    if (interactor && interactor->isBrandInfoVisibled() && text && !text->empty()) {
        auto row = std::make_shared<KLVFormattedLabelViewModel>();
        row->title = AttributedString(*text);
        row->style = KLVFormattedLabelCellStyle::brandSpotStyle();
        row->usedMarkdown = true;
        // The presenter stores the row, so a strong capture in the row's handler could keep the
        // presenter alive through its own row.
        std::weak_ptr<KLVBrandInfoWidgetPresenter> weak = weak_from_this();
        row->on(KLVFormActionEnum::select(), [weak](const KLVFormActionOptionsPtr&) {
            if (auto self = weak.lock()) self->p_presentDetails();
        });
        viewModels = KLVMakeViewModelArray({row});
    }
    // A shown row is new at every rebuild, so the host is told every time; none after none is no
    // change.
    p_storeViewModels(viewModels);
}

// Works from the info stored at the time of the tap. Without an address it neither opens nor logs;
// with one, the event is logged even if the router refuses the address, as showWeb reports nothing
// back.
void KLVBrandInfoWidgetPresenter::p_presentDetails() {
    const KLVSpotAttributesStoragePtr info = spotInfo();
    const std::optional<std::string> url = info ? info->brandURL() : std::nullopt;
    if (!url || url->empty()) return;
    if (router) router->showWeb(*url);
    const std::optional<KLVSpotViewModel> spot = interactor ? interactor->spot() : std::nullopt;
    if (spot && !spot->ID.empty() && logEvent)
        logEvent(KLVAnalyticEventsSpotDetails::openBrandInfo(), nlohmann::json{{"spotID", spot->ID}});
}

// --- Assembly ------------------------------------------------------------------------------------

std::shared_ptr<KLVBrandInfoWidgetPresenter> KLVBrandInfoWidgetAssembly::brandInfoWidgetWidgetWithParentViewController(
    ViewController* parent, std::shared_ptr<KLVSpotInfoServiceInterface> spotInfoService) {
    auto interactor = std::make_shared<KLVBrandInfoWidgetInteractor>();
    auto router = std::make_shared<KLVBrandInfoWidgetRouter>();
    auto presenter = std::make_shared<KLVBrandInfoWidgetPresenter>();
    // Without a parent the row can still appear and log its tap, but no page opens.
    if (parent) router->transitionHandler = parent->weak_from_this();
    presenter->interactor = interactor;
    presenter->router = router;
    interactor->spotInfoService = spotInfoService ? std::move(spotInfoService) : KLVSpotInfoService::sharedInstance();
    // The output is weak because the presenter owns the interactor; the caller must keep the
    // returned presenter, which holds the other two.
    interactor->output = presenter;
    return presenter;
}

}  // namespace kelvra

/*
 * Turns stored search history into tappable rows and reports the chosen place to the host. A load
 * reads and resolves the entries on the background queue and ends on the main queue, where the
 * presenter copies its state, swaps in the result, rebuilds the rows and tells the host. A row's
 * identifier is its link, so a tap parses that link back to choose the callback. The presenter
 * owns the interactor, which refers back to it weakly.
 */
#include "app/widgets/search_history/klv_search_history_widget.h"

#include <nlohmann/json.hpp>

#include "app/categories/foundation_helpers.h"
#include "app/data/klv_spot_data_source.h"
#include "app/form/klv_form_action.h"
#include "app/root/klv_app_link.h"
#include "app/search/klv_spot_compact_cell.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

// --- Interactor.

KLVSearchHistoryWidgetInteractor::KLVSearchHistoryWidgetInteractor(SpotService spotService,
                                                                   DispatchQueue* backgroundQueue,
                                                                   DispatchQueue* mainQueue)
    : spotService_(std::move(spotService)),
      backgroundQueue_(backgroundQueue ? backgroundQueue : &globalQueue(QualityOfService::Background)),
      mainQueue_(mainQueue ? mainQueue : &MainQueue::shared()) {
    // Each lookup is filled in separately, so a caller may replace just one. Loading calls both
    // without a check, and calling an empty std::function throws. A replacement runs on the
    // background queue and must be usable there.
    if (!spotService_.spotByID) {
        spotService_.spotByID = [](const std::string& id) { return KLVSpotDataSource::sharedDataSource().spotByID(id); };
    }
    if (!spotService_.meteostationByID) {
        spotService_.meteostationByID = [](const std::string& id) {
            return KLVSpotDataSource::sharedDataSource().meteostationByID(id);
        };
    }
}

KLVSearchHistoryWidgetInteractor::~KLVSearchHistoryWidgetInteractor() = default;

// Leaving the old service before joining the new one means that setting the same service again
// ends with the interactor registered. Null only leaves; loading and clearing then do nothing.
// shared_from_this() rules out a call from the constructor.
void KLVSearchHistoryWidgetInteractor::setHistoryService(std::shared_ptr<KLVSearchHistoryService> service) {
    // The service holds its delegates weakly: the interactor must be owned by a shared pointer.
    const auto self = shared_from_this();
    if (historyService_) historyService_->removeDelegate(self);
    historyService_ = std::move(service);
    if (historyService_) historyService_->addDelegate(self);
}

void KLVSearchHistoryWidgetInteractor::loadHistoryItems() {
    std::weak_ptr<KLVSearchHistoryWidgetInteractor> weak = weak_from_this();
    backgroundQueue_->async([weak] {
        // The lock keeps the interactor alive for the whole read; if it is already gone, the load
        // ends without a reply.
        auto self = weak.lock();
        if (!self || !self->historyService_) return;
        auto result = std::make_shared<KLVSearchHistoryWidgetResult>();
        for (const auto& item : self->historyService_->getLastSearchWithLimit(
                 KLVSearchHistoryWidgetViewStateBuilder::kHistoryLimit)) {
            // Kinds 0 (spot) and 1 (station) need a catalogue entry for their title. Other kinds
            // pass through unchecked, and the state builder decides whether to show them.
            if (item.kind == 0 || item.kind == 1) {
                const bool station = item.kind == 1;
                const auto place = station ? self->spotService_.meteostationByID(item.itemID)
                                           : self->spotService_.spotByID(item.itemID);
                // The limit was applied before this drop, so no older entry takes the free place:
                // with two of the fetched entries missing from the catalogue, the list is two
                // shorter.
                if (!place) continue;
                (station ? result->meteostations : result->spots)[place->ID] = *place;
            }
            result->historyItems.push_back(item);
        }
        // The presenter's state is the main thread's: the result becomes state there.
        self->mainQueue_->async([weak, result] {
            // Locked afresh because the interactor may be released between the two queues; this
            // block holds only the weak pointer and so doesn't prolong its life.
            auto owner = weak.lock();
            if (!owner) return;
            if (auto out = owner->output.lock()) out->didUpdateHistory(result);
        });
    });
}

void KLVSearchHistoryWidgetInteractor::clearHistory() {
    if (historyService_) historyService_->clearHistory();
}

// The added item is ignored and the whole list read again, so the service's order, the limit and
// the catalogue check apply to it as to the others.
void KLVSearchHistoryWidgetInteractor::searchHistoryServiceDidAddItem(KLVSearchHistoryService&,
                                                                      const KLVSearchHistoryItem&) {
    loadHistoryItems();
}

// --- Presenter.

KLVSearchHistoryWidgetPresenter::KLVSearchHistoryWidgetPresenter(
    std::shared_ptr<KLVSearchHistoryWidgetInteractor> interactor, KLVSpotsWidgetEvents events)
    : interactor_(std::move(interactor)), events_(std::move(events)) {
    // Only missing loggers are filled in, so one passed by the caller stays. Taps call both
    // without a check.
    if (!events_.logOld || !events_.logNew) {
        const auto application = KLVSpotsWidgetEvents::application();
        if (!events_.logOld) events_.logOld = application.logOld;
        if (!events_.logNew) events_.logNew = application.logNew;
    }
}

// A fresh state drops the search type and result of an earlier run, so a host that wants a search
// type sets it after this call. The old rows stay until the load replies.
void KLVSearchHistoryWidgetPresenter::start() {
    state_ = std::make_shared<KLVSearchHistoryWidgetState>();
    isActive_ = true;
    interactor_->loadHistoryItems();
}

// Changes a copy, so whoever holds the pointer from state() keeps an unchanged snapshot. The last
// result is kept, which lets the filter change without another read.
void KLVSearchHistoryWidgetPresenter::setSearchType(std::int32_t searchType) {
    auto state = state_ ? std::make_shared<KLVSearchHistoryWidgetState>(*state_)
                        : std::make_shared<KLVSearchHistoryWidgetState>();
    state->searchType = searchType;
    p_reloadWithState(std::move(state));
}

void KLVSearchHistoryWidgetPresenter::didUpdateHistory(const KLVSearchHistoryWidgetResultPtr& result) {
    auto state = state_ ? std::make_shared<KLVSearchHistoryWidgetState>(*state_)
                        : std::make_shared<KLVSearchHistoryWidgetState>();
    state->result = result;
    p_reloadWithState(std::move(state));
}

// Handlers are attached and the rows stored before the host is told, because the host may call
// viewModels() from within that callback.
void KLVSearchHistoryWidgetPresenter::p_reloadWithState(KLVSearchHistoryWidgetStatePtr state) {
    state_ = std::move(state);
    auto rows = KLVSearchHistoryWidgetViewStateBuilder().viewModelsForState(*state_);
    p_injectOpenHandler(rows);
    viewModels_ = KLVMakeViewModelArray(std::move(rows));
    if (auto output = widgetOutput_.lock()) output->widgetDidReloadViewModels(*this);
}

void KLVSearchHistoryWidgetPresenter::p_injectOpenHandler(const std::vector<KLVBaseViewModelPtr>& rows) {
    // The presenter stores these rows and the rows store the handlers, so a strong capture would
    // form a cycle and neither would be released.
    std::weak_ptr<KLVSearchHistoryWidgetPresenter> weak = weak_from_this();
    for (const auto& row : rows) {
        if (std::dynamic_pointer_cast<KLVSpotCompactViewModel>(row)) {
            row->on(KLVFormActionEnum::select(), [weak](const KLVFormActionOptionsPtr& options) {
                if (auto self = weak.lock(); self && options) self->didSelectViewModel(options->viewModel());
            });
        } else if (row->identifier() == KLVSearchHistoryWidgetIdentifiersEnum::header()) {
            row->on(KLVDetailedLabelActions::pressOnArrrow(), [weak](const KLVFormActionOptionsPtr&) {
                if (auto self = weak.lock()) self->didPressClear();
            });
        }
    }
}

void KLVSearchHistoryWidgetPresenter::didSelectViewModel(const KLVBaseViewModelPtr& viewModel) {
    if (!viewModel) return;
    // The identifier is the link the state builder gave the row. The first part found decides:
    // spot, then station, then location; a link with none of them is neither logged nor reported.
    const auto link = KLVAppLink::fromURLString(viewModel->identifier());
    const auto log = [this](const char* event) {
        events_.logOld(event, nullptr);
        events_.logNew(event, nullptr);
    };
    auto output = moduleOutput_.lock();
    if (link.spotID) {
        log("search_history_tap_on_spot");
        if (output) output->searchHistoryWidgetDidSelectSpotID(*this, *link.spotID);
    } else if (link.meteostationID) {
        log("search_history_tap_on_meteostation");
        if (output) output->searchHistoryWidgetDidSelectMeteostationID(*this, *link.meteostationID);
    } else if (link.location) {
        log("search_history_tap_on_location");
        if (output) output->searchHistoryWidgetDidSelectLocation(*this, *link.location, link.name);
    }
}

// The service notifies the interactor here only of added items, so the list is reloaded by hand
// after clearing. An empty result yields no rows, which removes the header too.
void KLVSearchHistoryWidgetPresenter::didPressClear() {
    interactor_->clearHistory();
    interactor_->loadHistoryItems();
}

// --- Assembly.

std::shared_ptr<KLVSearchHistoryWidgetModuleInput>
KLVSearchHistoryWidgetAssembly::SearchHistoryWidgetWidgetWithParentViewController(ViewController*) {
    auto interactor = std::make_shared<KLVSearchHistoryWidgetInteractor>();
    auto presenter = std::make_shared<KLVSearchHistoryWidgetPresenter>(interactor);
    // The output is set before the interactor joins the service, so an item added right after that
    // already has a receiver. The caller must keep the returned presenter, since the interactor
    // holds it weakly.
    interactor->output = presenter;
    interactor->setHistoryService(KLVSearchHistoryService::sharedInstance());
    return presenter;
}

}  // namespace kelvra

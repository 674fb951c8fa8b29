/*
 * Shows a spot's poll as a list of form rows and handles the taps that select, vote, open help or
 * hide it. The interactor holds the poll and changes it, then passes it to the presenter, which
 * builds a fresh set of rows, attaches the tap handlers and tells its output on the main thread.
 * Taps run the other way, from a row's handler to the interactor or the router. The spot has to be
 * configured before the start for the first load to ask for the right one.
 */
#include "app/widgets/poll/klv_poll_widget.h"

#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/categories/foundation_helpers.h"
#include "app/core/klv_run_on_main_thread.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/images.h"
#include "app/styles/line_cell_style.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "app/widgets/poll/cells/klv_poll_item_cell.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/user_defaults.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

namespace {

// RectCorner bits: top-left 1, top-right 2, bottom-left 4, bottom-right 8.
constexpr unsigned kPollTopCorners = 3;
constexpr unsigned kPollBottomCorners = 12;

// Both are needed, the title for the button and the address for the page; viewModelsForPoll
// dereferences the title on the strength of this test.
bool pollHasHelpPage(const KLVPoll& poll) { return poll.helpActionTitle && poll.helpUrl; }

}  // namespace

KLVPollEventLog KLVPollStandardEventLog() {
    return [](const std::string& name) {
        KLVLogEventOnBothLoggers(name);
    };
}

// --- Interactor ----------------------------------------------------------------------------------

std::string KLVPollWidgetInteractor::hiddenPollKey(const std::string& pollID, const std::string& spotID) {
    // Poll "12" on spot "34" gives "hidePollID=12forSpotID=34". The key is stored in the user
    // defaults, so a change of format would bring back polls that users have hidden.
    return "hidePollID=" + pollID + "forSpotID=" + spotID;
}

UserDefaults& KLVPollWidgetInteractor::p_defaults() const { return defaults ? *defaults : UserDefaults::standard(); }

void KLVPollWidgetInteractor::configureWithSpot(const std::optional<KLVSpotViewModel>& spot) {
    spotID_ = spot ? spot->ID : std::string();
}

void KLVPollWidgetInteractor::loadPoll() {
    if (!pollService) return;
    std::weak_ptr<KLVPollWidgetInteractor> weak = weak_from_this();
    // The reply may come on another thread, so the interactor is locked and changed only on the
    // main thread, and a reply after its end is dropped. A failed load leaves the current poll and
    // rows as they are.
    pollService->loadPollForSpotID(
        spotID_,
        [weak](const KLVPollPtr& poll) {
            KLVRunOnMainThread([weak, poll] {
                if (auto self = weak.lock()) self->p_didLoadPoll(poll);
            });
        },
        [](const Error&) {});
}

void KLVPollWidgetInteractor::p_didLoadPoll(const KLVPollPtr& poll) {
    poll_ = poll;
    // Only the presence of the key counts, not its value. A hidden poll is kept but not announced,
    // whereas a null poll goes on to the output and clears the rows.
    if (poll && p_defaults().contains(hiddenPollKey(poll->pollID.value_or(""), spotID_))) return;
    if (auto out = output.lock()) out->didObtainPoll(poll);
}

void KLVPollWidgetInteractor::setSelectedItemWithIdentifier(const std::string& identifier) {
    if (!poll_) return;
    // A second tap on the selected option clears the selection; a tap on another one moves it.
    // Either way the output gets the poll again, so that the rows are rebuilt.
    if (poll_->selectedPollItemIdentifier == identifier)
        poll_->selectedPollItemIdentifier.reset();
    else
        poll_->selectedPollItemIdentifier = identifier;
    if (auto out = output.lock()) out->didObtainPoll(poll_);
}

void KLVPollWidgetInteractor::takeVote() {
    if (!poll_) return;
    // Must come before the request, since it sets the votePollItemId that is sent. Without a
    // selection it changes nothing.
    poll_->voteAndRecalculateWithVotePollItemId(poll_->selectedPollItemIdentifier);
    if (pollService && poll_->isVoted()) {
        std::weak_ptr<KLVPollWidgetInteractor> weak = weak_from_this();
        // The new shares are shown without waiting for the backend. If the answer fails, the poll
        // is loaded again, and the reply replaces the local recount.
        pollService->voteInPollWithIdentifier(poll_->pollID, spotID_, poll_->votePollItemId, [weak](const Error&) {
            KLVRunOnMainThread([weak] {
                if (auto self = weak.lock()) self->loadPoll();
            });
        });
    }
    if (auto out = output.lock()) out->didObtainPoll(poll_);
}

void KLVPollWidgetInteractor::hideCurrentPoll() {
    // Writes the key that p_didLoadPoll looks for, so both must treat a missing poll id as the
    // empty text. The rows are not touched here; the presenter's p_close clears them.
    const std::string pollID = poll_ ? poll_->pollID.value_or("") : std::string();
    (void)p_defaults().setBool(hiddenPollKey(pollID, spotID_), true);
    const std::string event = "spot_poll_hide_id=" + pollID + "_spotID=" + spotID_;
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "hideLogString %@", event);
    if (logEvent) logEvent(event);
}

// --- Router --------------------------------------------------------------------------------------

void KLVPollWidgetRouter::presentWebBrowser(const std::string& url, const std::optional<std::string>& title) {
    // The address comes from the backend's reply, so one that is not a web page is logged and not
    // opened.
    if (!KLVIsWebPageURL(url)) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Poll help page not opened: not a web address");
        return;
    }
    auto handler = transitionHandler.lock();
    if (!handler) return;
    auto page = std::make_shared<WebViewViewController>(url, title.value_or(""));
    handler->presentViewController(YQNavigationController::create(page), true);
}

// --- View models ---------------------------------------------------------------------------------

std::vector<KLVBaseViewModelPtr> KLVPollWidgetViewModelsBuilder::viewModelsForPoll(const KLVPoll& poll) const {
    std::vector<KLVBaseViewModelPtr> rows;

    auto title = std::make_shared<KLVDetailedLabelViewModel>();
    title->setIdentifier(kTitleID);
    title->title = localizedString("title_poll");
    title->style = KLVDetailedLabelCellStyle::titleStyle();
    rows.push_back(title);

    auto question = std::make_shared<KLVDetailedLabelViewModel>();
    question->title = poll.pollTitle;
    question->style = KLVDetailedLabelCellStyle::headerStyle();
    question->contentBGCornerType = kPollTopCorners;
    rows.push_back(question);

    auto line = std::make_shared<KLVLineViewModel>();
    line->style = KLVLineCellStyle::defaultEmptyStyle();
    line->style->lineHeight = 1;
    rows.push_back(line);

    const bool voted = poll.isVoted();
    const std::vector<KLVPollItem> items = poll.pollItems.value_or(std::vector<KLVPollItem>{});
    const auto sharedStyle = KLVPollItemCellStyle::mainStyle();
    // The shares are shown as whole percents that add up to 100.
    std::vector<double> shares;
    // Narrowed to single precision, which the recount also uses for its products; a missing share
    // counts as 0.
    for (const KLVPollItem& item : items) shares.push_back(static_cast<double>(static_cast<float>(item.percent.value_or(0))));
    // Three equal shares of one third truncate to 33 each, 99 in all; the point left over goes to
    // the first, giving 34, 33 and 33.
    const std::vector<int> wholePercents = KLVPollWholePercents(shares);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const KLVPollItem& item = items[i];
        auto row = std::make_shared<KLVPollItemViewModel>();
        // The tap handler passes this identifier back to the interactor as the selection, so it
        // must be the option's own.
        row->setIdentifier(item.identifier.value_or(""));
        row->title = item.title.value_or("");
        row->percent = wholePercents[i] / 100.0;
        row->voted = voted;
        // Before the vote the identifier must be present, because two empty optionals compare
        // equal and an option without one would look selected when nothing is. After the vote
        // votePollItemId is known to be non-empty.
        row->selected = voted ? item.identifier == poll.votePollItemId
                              : item.identifier && item.identifier == poll.selectedPollItemIdentifier;
        if (i + 1 == items.size()) {
            // A separate instance, since changing the shared style would alter the other rows too.
            // With a top inset of 8, a bottom of 0 and a height of 50, the last row gets a bottom
            // of 8 and a height of 58: space is added below and the content keeps its height.
            auto last = KLVPollItemCellStyle::mainStyle();
            last->contentInsets.bottom += last->contentInsets.top;
            last->componentHeight += last->contentInsets.top;
            row->style = last;
        } else {
            row->style = sharedStyle;
        }
        rows.push_back(row);
    }

    const bool help = pollHasHelpPage(poll);
    if (!voted) {
        auto vote = std::make_shared<KLVButtonViewModel>();
        vote->setIdentifier(kVoteButtonID);
        vote->title = text::uppercase(poll.voteActionTitle.value_or(""));
        vote->style = KLVPollButtonStyles::voteStyle();
        // An empty identifier counts as no selection, as the recount would ignore it.
        vote->disabled = !poll.selectedPollItemIdentifier || poll.selectedPollItemIdentifier->empty();
        // The bottom corners belong to the last button of the card, which is the help button when
        // there is one.
        vote->contentBGCornerType = help ? 0 : kPollBottomCorners;
        rows.push_back(vote);
    }
    if (help) {
        auto more = std::make_shared<KLVButtonViewModel>();
        more->setIdentifier(kLearnMoreButtonID);
        more->title = text::uppercase(*poll.helpActionTitle);
        more->icon = imageNamed("spot_info_info", colorOf(KLVAppTheme::colorTheme()->mainTintColor));
        more->style = KLVPollButtonStyles::learnMoreStyle();
        more->contentBGCornerType = kPollBottomCorners;
        rows.push_back(more);
    }
    return rows;
}

// --- Presenter -----------------------------------------------------------------------------------

KLVPollWidgetPresenter::KLVPollWidgetPresenter() : logEvent(KLVPollStandardEventLog()) {}

void KLVPollWidgetPresenter::start() {
    // A repeated start must not load the poll a second time.
    if (isActive()) return;
    KLVBaseFormWidget::start();
    if (interactor) interactor->loadPoll();
}

void KLVPollWidgetPresenter::stop() {
    if (isActive()) KLVBaseFormWidget::stop();
}

void KLVPollWidgetPresenter::configureWithSpot(const std::optional<KLVSpotViewModel>& spot) {
    if (!interactor) return;
    interactor->configureWithSpot(spot);
    // Before the start the spot is only remembered, and start() does the loading; an active widget
    // loads the new spot's poll at once.
    if (isActive()) interactor->loadPoll();
}

KLVViewModelArray KLVPollWidgetPresenter::viewModels() const {
    std::lock_guard lock(mutex_);
    return viewModels_;
}

void KLVPollWidgetPresenter::p_setViewModels(KLVViewModelArray viewModels) {
    {
        std::lock_guard lock(mutex_);
        viewModels_ = std::move(viewModels);
    }
    // The mutex is already released here, so the output can call viewModels() from its callback
    // without a deadlock.
    std::weak_ptr<KLVPollWidgetPresenter> weak = weak_from_this();
    KLVRunOnMainThread([weak] {
        auto self = weak.lock();
        // The widget may have been stopped or destroyed before this block runs; a stopped one
        // keeps the new rows but reports nothing.
        if (!self || !self->isActive()) return;
        if (auto out = self->widgetOutput()) out->widgetDidReloadViewModels(*self);
    });
}

void KLVPollWidgetPresenter::didObtainPoll(const KLVPollPtr& poll) {
    if (!poll) {
        p_setViewModels(nullptr);
        return;
    }
    auto rows = vmBuilder_.viewModelsForPoll(*poll);
    // Handlers go on before the rows are published, so that no row is shown without its action.
    p_attachHandlers(rows);
    p_setViewModels(KLVMakeViewModelArray(std::move(rows)));
}

void KLVPollWidgetPresenter::p_attachHandlers(const std::vector<KLVBaseViewModelPtr>& viewModels) {
    // The presenter holds the rows and the rows hold these handlers; a strong pointer here would
    // close the cycle and keep them all alive.
    std::weak_ptr<KLVPollWidgetPresenter> weak = weak_from_this();
    // Wraps an action so that it runs first and its event is logged afterwards. An empty event
    // name logs nothing, which suits closing, as hideCurrentPoll logs its own event.
    auto logged = [weak](const std::string& event, auto action) {
        return [weak, event, action](const KLVFormActionOptionsPtr&) {
            auto self = weak.lock();
            if (!self) return;
            action(*self);
            if (!event.empty() && self->logEvent) self->logEvent(event);
        };
    };
    for (const auto& row : viewModels) {
        const std::string& id = row->identifier();
        // Options are recognised by type before any identifier is compared, because their
        // identifiers come from the backend and might equal that of a button.
        if (std::dynamic_pointer_cast<KLVPollItemViewModel>(row)) {
            row->on(KLVPollItemActionsEnum::pollItemSelected(),
                    logged("spot_poll_select", [id](KLVPollWidgetPresenter& self) {
                        if (self.interactor) self.interactor->setSelectedItemWithIdentifier(id);
                    }));
        } else if (id == KLVPollWidgetViewModelsBuilder::kVoteButtonID) {
            row->on(KLVFormActionEnum::buttonDidPress(), logged("spot_poll_vote", [](KLVPollWidgetPresenter& self) {
                        if (self.interactor) self.interactor->takeVote();
                    }));
        } else if (id == KLVPollWidgetViewModelsBuilder::kLearnMoreButtonID) {
            row->on(KLVFormActionEnum::buttonDidPress(), logged("spot_poll_help", [](KLVPollWidgetPresenter& self) {
                        // Read at the moment of the tap, so the address is that of the
                        // interactor's current poll.
                        const KLVPollPtr poll = self.interactor ? self.interactor->poll() : nullptr;
                        if (poll && poll->helpUrl && self.router) self.router->presentWebBrowser(*poll->helpUrl, std::nullopt);
                    }));
        } else if (id == KLVPollWidgetViewModelsBuilder::kTitleID) {
            row->on(KLVDetailedLabelActions::pressOnArrrow(),
                    logged("", [](KLVPollWidgetPresenter& self) { self.p_close(); }));
        }
    }
}

void KLVPollWidgetPresenter::p_close() {
    if (interactor) interactor->hideCurrentPoll();
    p_setViewModels(nullptr);
}

// --- Assembly ------------------------------------------------------------------------------------

void KLVPollWidgetAssembly::registerDefaultRows() {
    // A static local is initialised once, even with several threads calling, so the row is
    // registered a single time however many widgets are made.
    static const bool registered = [] {
        KLVPollItemCell::registerDefaultRow();
        return true;
    }();
    (void)registered;
}

std::shared_ptr<KLVPollWidgetPresenter> KLVPollWidgetAssembly::pollWidgetWithParentViewController(
    ViewController* parent, std::shared_ptr<KLVPollServiceInterface> pollService) {
    registerDefaultRows();
    auto interactor = std::make_shared<KLVPollWidgetInteractor>();
    auto router = std::make_shared<KLVPollWidgetRouter>();
    // The router does not keep the parent alive; without a live parent the help page is simply not
    // presented.
    if (parent) router->transitionHandler = parent->weak_from_this();
    auto presenter = std::make_shared<KLVPollWidgetPresenter>();
    presenter->interactor = interactor;
    presenter->router = router;
    // The presenter owns the interactor and the router, while this link back is weak. The caller
    // therefore has to hold the presenter, or the whole widget goes away.
    interactor->output = presenter;
    interactor->pollService = pollService ? std::move(pollService) : std::make_shared<KLVPollService>();
    interactor->logEvent = presenter->logEvent;
    return presenter;
}

}  // namespace kelvra

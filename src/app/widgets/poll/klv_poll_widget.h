#pragma once
// The spot poll widget: a card below the spot's forecast with a title row (close icon), the
// question, a separator, one row per option, a vote button and, with a help page, a learn-more
// button. A tap selects an option (a second tap clears it), the vote shows every option's share,
// the close icon hides this poll on this spot for good (user defaults
// "hidePollID=%@forSpotID=%@").
//
// VIPER: the assembly wires the presenter (the widget), the interactor (spot, current poll, poll
// service, hidden polls) and the router (presents the help page modally). The load reply and a
// rejected vote are handled on the main thread, where taps change the poll; the host is told on
// the main thread only, and only while the widget is active. A failed load changes nothing; a
// rejected or failed vote reloads the poll so the card shows what the backend holds. A reply
// without a poll shows no card. The help page opens only for http and https addresses.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/widgets/klv_spot_widgets.h"
#include "app/widgets/poll/klv_poll.h"

namespace kelvra {

class UserDefaults;
class ViewController;

using KLVPollEventLog = std::function<void(const std::string& name)>;

class KLVPollWidgetInteractorOutput {
public:
    virtual ~KLVPollWidgetInteractorOutput() = default;
    virtual void didObtainPoll(const KLVPollPtr& poll) = 0;
};

class KLVPollWidgetInteractorInput {
public:
    virtual ~KLVPollWidgetInteractorInput() = default;
    virtual void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) = 0;
    virtual void loadPoll() = 0;
    virtual void setSelectedItemWithIdentifier(const std::string& identifier) = 0;
    virtual void takeVote() = 0;
    virtual void hideCurrentPoll() = 0;
    virtual KLVPollPtr poll() const = 0;
};

class KLVPollWidgetRouterInput {
public:
    virtual ~KLVPollWidgetRouterInput() = default;
    virtual void presentWebBrowser(const std::string& url, const std::optional<std::string>& title) = 0;
};

class KLVPollWidgetInteractor final : public KLVPollWidgetInteractorInput,
                                      public std::enable_shared_from_this<KLVPollWidgetInteractor> {
public:
    // "hidePollID=%@forSpotID=%@".
    static std::string hiddenPollKey(const std::string& pollID, const std::string& spotID);

    void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) override;
    void loadPoll() override;
    void setSelectedItemWithIdentifier(const std::string& identifier) override;
    void takeVote() override;
    void hideCurrentPoll() override;
    KLVPollPtr poll() const override { return poll_; }

    const std::string& spotID() const { return spotID_; }

    std::shared_ptr<KLVPollServiceInterface> pollService;
    std::weak_ptr<KLVPollWidgetInteractorOutput> output;
    // Null: the standard store.
    UserDefaults* defaults = nullptr;
    KLVPollEventLog logEvent;

private:
    UserDefaults& p_defaults() const;
    void p_didLoadPoll(const KLVPollPtr& poll);

    std::string spotID_;
    KLVPollPtr poll_;
};

class KLVPollWidgetRouter final : public KLVPollWidgetRouterInput {
public:
    // A web page screen in a new navigation controller, presented modally, animated. A URL other
    // than http or https opens nothing and is logged.
    void presentWebBrowser(const std::string& url, const std::optional<std::string>& title) override;

    std::weak_ptr<ViewController> transitionHandler;
};

class KLVPollWidgetViewModelsBuilder {
public:
    static constexpr const char* kTitleID = "KLVPollWidgetTitleID";
    static constexpr const char* kVoteButtonID = "KLVPollWidgetVoteButtonID";
    static constexpr const char* kLearnMoreButtonID = "KLVPollWidgetLearnMoreButtonID";

    std::vector<KLVBaseViewModelPtr> viewModelsForPoll(const KLVPoll& poll) const;
};

class KLVPollWidgetPresenter final : public KLVBaseFormWidget,
                                     public KLVPollWidgetModuleInput,
                                     public KLVPollWidgetInteractorOutput,
                                     public std::enable_shared_from_this<KLVPollWidgetPresenter> {
public:
    KLVPollWidgetPresenter();

    void start() override;
    void stop() override;
    void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) override;
    KLVViewModelArray viewModels() const override;

    void didObtainPoll(const KLVPollPtr& poll) override;

    const KLVPollWidgetViewModelsBuilder& vmBuilder() const { return vmBuilder_; }

    std::shared_ptr<KLVPollWidgetInteractorInput> interactor;
    std::shared_ptr<KLVPollWidgetRouterInput> router;
    KLVPollEventLog logEvent;

private:
    void p_attachHandlers(const std::vector<KLVBaseViewModelPtr>& viewModels);
    void p_close();
    void p_setViewModels(KLVViewModelArray viewModels);

    KLVPollWidgetViewModelsBuilder vmBuilder_;
    mutable std::mutex mutex_;
    KLVViewModelArray viewModels_;
};

class KLVPollWidgetAssembly {
public:
    // Adds the option row to the default rows of every list made from now on (once; the
    // application does it at start-up, before the spot screen's list is made).
    static void registerDefaultRows();
    // `pollService` null: a new KLVPollService. Registers the option row too.
    std::shared_ptr<KLVPollWidgetPresenter> pollWidgetWithParentViewController(
        ViewController* parent, std::shared_ptr<KLVPollServiceInterface> pollService = nullptr);
};

// Both event loggers, by name.
KLVPollEventLog KLVPollStandardEventLog();

}  // namespace kelvra

#pragma once
// The search history widget: a form widget over the search-history service that lists the places
// the user opened last and reports the chosen one to its host (the search screen). The interactor
// reloads whenever the service adds an item: it reads the newest entries on a background queue,
// drops those naming spots or stations missing from the catalogue, and hands the result to the
// presenter on the main queue, so every state change happens on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/widgets/klv_form_widget.h"
#include "app/widgets/search_history/klv_search_history_widget_state.h"
#include "app/widgets/spots_list/klv_spots_widget_interactor.h"
#include "platform/services/location_source.h"

namespace kelvra {

class DispatchQueue;
class ViewController;
class KLVSearchHistoryWidgetModuleInput;

// To the host; every operation is optional.
class KLVSearchHistoryWidgetModuleOutput {
public:
    virtual ~KLVSearchHistoryWidgetModuleOutput() = default;
    virtual void searchHistoryWidgetDidSelectSpotID(KLVSearchHistoryWidgetModuleInput&, const std::string&) {}
    virtual void searchHistoryWidgetDidSelectMeteostationID(KLVSearchHistoryWidgetModuleInput&, const std::string&) {}
    virtual void searchHistoryWidgetDidSelectLocation(KLVSearchHistoryWidgetModuleInput&, const Location&,
                                                      const std::optional<std::string>&) {}
};

class KLVSearchHistoryWidgetModuleInput : public KLVFormWidgetInput {
public:
    virtual void setModuleOutput(std::weak_ptr<KLVSearchHistoryWidgetModuleOutput> output) = 0;
    virtual std::shared_ptr<KLVSearchHistoryWidgetModuleOutput> moduleOutput() const = 0;
    virtual std::int32_t searchType() const = 0;
    virtual void setSearchType(std::int32_t searchType) = 0;
};

class KLVSearchHistoryWidgetInteractorOutput {
public:
    virtual ~KLVSearchHistoryWidgetInteractorOutput() = default;
    virtual void didUpdateHistory(const KLVSearchHistoryWidgetResultPtr& result) = 0;
};

class KLVSearchHistoryWidgetInteractor : public KLVSearchHistoryServiceDelegate,
                                         public std::enable_shared_from_this<KLVSearchHistoryWidgetInteractor> {
public:
    // The spot service; empty members take the shared spot data source.
    struct SpotService {
        std::function<std::optional<KLVSpotViewModel>(const std::string& spotID)> spotByID;
        std::function<std::optional<KLVSpotViewModel>(const std::string& stationID)> meteostationByID;
    };

    // `backgroundQueue` / `mainQueue` nullptr: the background global queue / the main queue.
    explicit KLVSearchHistoryWidgetInteractor(SpotService spotService = {}, DispatchQueue* backgroundQueue = nullptr,
                                              DispatchQueue* mainQueue = nullptr);
    ~KLVSearchHistoryWidgetInteractor() override;

    std::weak_ptr<KLVSearchHistoryWidgetInteractorOutput> output;

    const std::shared_ptr<KLVSearchHistoryService>& historyService() const { return historyService_; }
    // Leaves the previous service's delegates and joins the new one's.
    void setHistoryService(std::shared_ptr<KLVSearchHistoryService> service);

    void loadHistoryItems();
    void clearHistory();

    void searchHistoryServiceDidAddItem(KLVSearchHistoryService& service, const KLVSearchHistoryItem& item) override;

private:
    SpotService spotService_;
    DispatchQueue* backgroundQueue_;
    DispatchQueue* mainQueue_;
    std::shared_ptr<KLVSearchHistoryService> historyService_;
};

class KLVSearchHistoryWidgetPresenter : public KLVSearchHistoryWidgetModuleInput,
                                        public KLVSearchHistoryWidgetInteractorOutput,
                                        public std::enable_shared_from_this<KLVSearchHistoryWidgetPresenter> {
public:
    KLVSearchHistoryWidgetPresenter(std::shared_ptr<KLVSearchHistoryWidgetInteractor> interactor,
                                    KLVSpotsWidgetEvents events = {});

    // --- Module input.
    void start() override;
    void stop() override { isActive_ = false; }
    void setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput> output) override { widgetOutput_ = std::move(output); }
    std::shared_ptr<KLVFormWidgetOutput> widgetOutput() const override { return widgetOutput_.lock(); }
    KLVViewModelArray viewModels() const override { return viewModels_; }
    bool isActive() const override { return isActive_; }
    void setModuleOutput(std::weak_ptr<KLVSearchHistoryWidgetModuleOutput> output) override {
        moduleOutput_ = std::move(output);
    }
    std::shared_ptr<KLVSearchHistoryWidgetModuleOutput> moduleOutput() const override { return moduleOutput_.lock(); }
    std::int32_t searchType() const override { return state_ ? state_->searchType : 0; }
    void setSearchType(std::int32_t searchType) override;

    // --- Interactor output (main thread).
    void didUpdateHistory(const KLVSearchHistoryWidgetResultPtr& result) override;

    const KLVSearchHistoryWidgetStatePtr& state() const { return state_; }
    const std::shared_ptr<KLVSearchHistoryWidgetInteractor>& interactor() const { return interactor_; }

    // The rows' steps.
    void didSelectViewModel(const KLVBaseViewModelPtr& viewModel);
    void didPressClear();

private:
    void p_reloadWithState(KLVSearchHistoryWidgetStatePtr state);
    void p_injectOpenHandler(const std::vector<KLVBaseViewModelPtr>& rows);

    std::shared_ptr<KLVSearchHistoryWidgetInteractor> interactor_;
    KLVSpotsWidgetEvents events_;
    bool isActive_ = false;
    std::weak_ptr<KLVFormWidgetOutput> widgetOutput_;
    std::weak_ptr<KLVSearchHistoryWidgetModuleOutput> moduleOutput_;
    KLVViewModelArray viewModels_;
    KLVSearchHistoryWidgetStatePtr state_;
};

class KLVSearchHistoryWidgetAssembly {
public:
    // A presenter over an interactor of the shared history service and spot data source. The
    // widget opens nothing itself: its host routes the chosen place.
    std::shared_ptr<KLVSearchHistoryWidgetModuleInput> SearchHistoryWidgetWidgetWithParentViewController(
        ViewController* parent);
};

}  // namespace kelvra

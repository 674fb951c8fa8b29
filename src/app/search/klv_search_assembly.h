#pragma once
// The search screen: a search bar in the navigation bar, a segment control of the kinds searched
// (all, spots, stations) and the list of results, or with an empty text the history, popular and
// nearby places. The view reports typing 0.1 s after the last change; the module around it (its
// presenter, interactor and router, which host the spots-list widgets) is installed at start-up
// by the screen library with `KLVSearchAssembly::setModuleBuilder`. Without one the screen is a
// bare search bar over an empty list. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_form_view_controller.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVSearchBar;
class KLVGradientView;
class SegmentedControl;
class Timer;
class KLVSearchModuleInput;

// Who hears the search screen's choice. The station and place choices are optional: an output
// that leaves them as they are lets the screen open the station or the place itself.
class KLVSearchModuleOutput {
public:
    virtual ~KLVSearchModuleOutput() = default;
    virtual void didSelectSpot(const KLVSpotViewModel& /*spot*/) {}
    virtual void searchModuleDidSelectSpotID(KLVSearchModuleInput& /*module*/, const std::string& /*spotID*/) {}
    virtual void searchModuleDidSelectMeteostationID(KLVSearchModuleInput& module, const std::string& meteostationID);
    virtual void searchModuleDidSelectLocation(KLVSearchModuleInput& module, double lat, double lon,
                                               const std::string& name);
};

class KLVSearchModuleInput {
public:
    virtual ~KLVSearchModuleInput() = default;
    std::shared_ptr<KLVSearchModuleOutput> moduleOutput() const { return moduleOutput_.lock(); }
    void setModuleOutput(std::weak_ptr<KLVSearchModuleOutput> output) { moduleOutput_ = std::move(output); }
    // What the screen lists: 0 spots and stations, 1 spots, 2 stations.
    std::int32_t allowedSearchType() const { return allowedSearchType_; }
    virtual void setAllowedSearchType(std::int32_t type) { allowedSearchType_ = type; }
    // No place suggestions when nothing local matches.
    bool forbidMapKitSpots() const { return forbidMapKitSpots_; }
    void setForbidMapKitSpots(bool forbid) { forbidMapKitSpots_ = forbid; }
    // Closes the screen, animated.
    virtual void dismiss() {}
    // What the screen does itself when its output does not take a station or a place.
    virtual void openMeteostationID(const std::string& /*meteostationID*/) {}
    virtual void openLocation(double /*lat*/, double /*lon*/) {}

private:
    std::weak_ptr<KLVSearchModuleOutput> moduleOutput_;
    std::int32_t allowedSearchType_ = 0;
    bool forbidMapKitSpots_ = false;
};

class KLVSearchViewInput {
public:
    virtual ~KLVSearchViewInput() = default;
    // The search bar's current text.
    virtual std::string searchQuery() const = 0;
    virtual bool showSearchTypeSelector() const = 0;
    // Hides or shows the segment control and lays the view out again when that changes.
    virtual void setShowSearchTypeSelector(bool show) = 0;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
};

class KLVSearchViewOutput {
public:
    virtual ~KLVSearchViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void didChangeQuery(const std::string& query) = 0;
    virtual void didChangeSearchType(std::int32_t searchType) = 0;
    virtual void didPressOnMapButton() = 0;
    // The screen is about to appear / has appeared (the widgets follow it).
    virtual void viewWillAppear() {}
};

class KLVSearchViewController : public KLVBaseFormViewController, public KLVSearchViewInput {
public:
    static constexpr double kTypingDelay = 0.1;
    static constexpr double kSegmentHeight = 41;
    static constexpr double kTopGradientHeight = 13;

    KLVSearchViewController();
    ~KLVSearchViewController() override;

    // The presenter (held), and the same object as module input (not held); until a module is
    // built the screen answers with a module input of its own.
    std::shared_ptr<KLVSearchViewOutput> output;
    std::shared_ptr<KLVSearchModuleInput> moduleInput() const;
    void setModuleInput(std::weak_ptr<KLVSearchModuleInput> input) { moduleInput_ = std::move(input); }

    const std::shared_ptr<KLVSearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<SegmentedControl>& segmentControl() const { return segmentControl_; }
    const std::shared_ptr<View>& lineView() const { return lineView_; }
    const std::shared_ptr<View>& darkBgView() const { return darkBgView_; }
    const std::shared_ptr<KLVGradientView>& topGradientView() const { return topGradientView_; }
    const std::shared_ptr<Timer>& searchTimer() const { return searchTimer_; }

    // A change of the search bar's text (the bar's editing event calls it): the tip goes and the
    // query follows 0.1 s after the last change; the list shows its rows until the answer's rows
    // replace them.
    void searchBarTextDidChange(const std::string& text);

    // --- View input.
    std::string searchQuery() const override;
    bool showSearchTypeSelector() const override { return showSearchTypeSelector_; }
    void setShowSearchTypeSelector(bool show) override;
    void setViewModels(const KLVViewModelArray& viewModels) override;

    // Closes the screen (its navigation controller when it is the root of a modal one).
    void dismiss() { KLVBaseViewController::dismiss(); }
    // The back arrow of a pushed screen: logs "screen_search_back", then pops.
    void backAction();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    Rect collectionViewFrameForBounds(const Rect& bounds) override;
    std::string debugName() const override { return "KLVSearchViewController"; }

private:
    double p_navigationBarBottom() const;
    double p_segmentHeight() const { return showSearchTypeSelector_ ? kSegmentHeight : 0; }
    void p_setupViews();
    void p_dismissSearchTip();

    std::weak_ptr<KLVSearchModuleInput> moduleInput_;
    std::shared_ptr<KLVSearchModuleInput> ownModuleInput_;
    std::shared_ptr<KLVSearchBar> searchBar_;
    std::shared_ptr<SegmentedControl> segmentControl_;
    std::shared_ptr<View> lineView_;
    std::shared_ptr<View> darkBgView_;
    std::shared_ptr<KLVGradientView> topGradientView_;
    std::shared_ptr<Timer> searchTimer_;
    bool showSearchTypeSelector_ = true;
};

class KLVSearchAssembly {
public:
    // Wires presenter, interactor and router to a new view controller.
    using ModuleBuilder = std::function<void(const std::shared_ptr<KLVSearchViewController>& view)>;
    // Start-up, main thread; null: the bare screen again.
    static void setModuleBuilder(ModuleBuilder builder);

    // The view controller; the opener configures its module input before the view loads.
    std::shared_ptr<KLVSearchViewController> viewSearch();
};

}  // namespace kelvra

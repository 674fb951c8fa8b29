#pragma once
// The controls over the full-screen map: a column of square buttons along the right edge (search,
// HD, barbs, user location, offline; a row along the top in landscape), and at the bottom the
// forecast-model and map-parameter selectors and the settings button. Touches on empty parts pass
// through to the map; every tap and choice goes to the delegate. At most one selector is open.
// Main thread only.

#include <memory>
#include <set>
#include <string>

#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/ui_foundation/new_button.h"
#include "app/ui_foundation/pop_expanded_view.h"

namespace kelvra {

class KLVMapSegmentExpandedView;

class KLVMapSegmentExpandedViewDelegate {
public:
    virtual ~KLVMapSegmentExpandedViewDelegate() = default;
    virtual void segmentExpandexViewDidSelectIds(KLVMapSegmentExpandedView& /*view*/,
                                                 const std::set<std::string>& /*ids*/) {}
    virtual void segmentExpandexViewDidExpanded(KLVMapSegmentExpandedView& /*view*/, bool /*expanded*/) {}
};

// An expandable panel whose content is a segment control; collapsed, its toggle button carries
// the chosen item's icon or title.
class KLVMapSegmentExpandedView : public KLVPopExpandedView {
public:
    explicit KLVMapSegmentExpandedView(const Rect& frame = Rect());
    ~KLVMapSegmentExpandedView() override;

    const std::shared_ptr<KLVSegmentCell>& segmentView() const { return segmentView_; }
    std::shared_ptr<KLVSegmentViewModel> viewModel() const { return segmentView_->viewModel(); }
    void setViewModel(const std::shared_ptr<KLVSegmentViewModel>& viewModel);
    void setDelegate(std::weak_ptr<KLVMapSegmentExpandedViewDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isUpdatingButtonContentForSelectedItem() const { return isUpdatingButtonContentForSelectedItem_; }
    void setIsUpdatingButtonContentForSelectedItem(bool updating) { isUpdatingButtonContentForSelectedItem_ = updating; }

    // The panel's change, then the toggle button shows the chosen item again.
    void setExpanded(bool expanded) { setExpanded(expanded, false); }
    void setExpanded(bool expanded, bool animated);
    void didPressOnToggleButton() override;
    // The segment control's width for its items at the panel's height.
    Size contentSize() const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapSegmentExpandedView"; }

    // What the segment control reports: runs the view model's handlers of the action, tells the
    // delegate of a new selection and flips the panel.
    void segmentDidSendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                              const KLVBaseViewModelPtr& viewModel, const std::any& userData);

private:
    class ActionsForwarder;
    void p_updateButtonContent();

    std::shared_ptr<KLVSegmentCell> segmentView_;
    std::shared_ptr<ActionsForwarder> actionsForwarder_;
    std::weak_ptr<KLVMapSegmentExpandedViewDelegate> delegate_;
    bool isUpdatingButtonContentForSelectedItem_ = false;
};

class KLVMapButtonsOverlayView;

// Every message is optional: the defaults do nothing.
class KLVMapButtonsOverlayViewDelegate {
public:
    virtual ~KLVMapButtonsOverlayViewDelegate() = default;
    virtual void buttonOverlayDidPressOnSearchButton(KLVMapButtonsOverlayView& /*overlay*/) {}
    virtual void buttonOverlayDidPressOnHDButton(KLVMapButtonsOverlayView& /*overlay*/) {}
    virtual void buttonOverlayDidPressOnBurbs(KLVMapButtonsOverlayView& /*overlay*/) {}
    virtual void buttonOverlayDidPressOnUserLocation(KLVMapButtonsOverlayView& /*overlay*/) {}
    virtual void buttonOverlayDidPressOnOffline(KLVMapButtonsOverlayView& /*overlay*/) {}
    virtual void buttonOverlayDidPressOnSettings(KLVMapButtonsOverlayView& /*overlay*/) {}
    virtual void buttonOverlayDidSelectParameterModelViewModel(KLVMapButtonsOverlayView& /*overlay*/,
                                                               const KLVSegmentItemViewModelPtr& /*item*/) {}
    virtual void buttonOverlayDidSelectForecastModelViewModel(KLVMapButtonsOverlayView& /*overlay*/,
                                                              const KLVSegmentItemViewModelPtr& /*item*/) {}
};

class KLVMapButtonsOverlayView : public View {
public:
    explicit KLVMapButtonsOverlayView(const Rect& frame = Rect());
    ~KLVMapButtonsOverlayView() override;

    bool burbsEnabled() const { return burbsEnabled_; }
    void setBurbsEnabled(bool enabled);
    bool hdEnabled() const { return hdEnabled_; }
    void setHdEnabled(bool enabled);
    bool burbsHidden() const { return burbsHidden_; }
    // Fades the barbs button out of (or into) the column over 0.3 s; its neighbours slide.
    void setBurbsHidden(bool hidden);

    std::shared_ptr<KLVSegmentViewModel> modelsViewModel() const { return modelsSelectorView_->viewModel(); }
    void setModelsViewModel(const std::shared_ptr<KLVSegmentViewModel>& viewModel);
    std::shared_ptr<KLVSegmentViewModel> parametesViewModel() const { return parametersSelectorView_->viewModel(); }
    void setParametesViewModel(const std::shared_ptr<KLVSegmentViewModel>& viewModel);
    bool isButtonsExpanded() const;
    // Deselects the settings button and closes both selectors, animated.
    void collapseAllButtons();

    std::shared_ptr<KLVMapButtonsOverlayViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KLVMapButtonsOverlayViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<KLVNewButton>& searchButton() const { return searchButton_; }
    const std::shared_ptr<KLVNewButton>& hdButton() const { return hdButton_; }
    const std::shared_ptr<KLVNewButton>& burbsButton() const { return burbsButton_; }
    const std::shared_ptr<KLVNewButton>& locationButton() const { return locationButton_; }
    const std::shared_ptr<KLVNewButton>& offlineButton() const { return offlineButton_; }
    const std::shared_ptr<KLVNewButton>& settingsButton() const { return settingsButton_; }
    const std::shared_ptr<View>& topView() const { return topView_; }
    const std::shared_ptr<View>& bottomView() const { return bottomView_; }
    const std::shared_ptr<KLVMapSegmentExpandedView>& modelsSelectorView() const { return modelsSelectorView_; }
    const std::shared_ptr<KLVMapSegmentExpandedView>& parametersSelectorView() const { return parametersSelectorView_; }
    double buttonsGap() const { return buttonsGap_; }
    Size buttonsSize() const { return buttonsSize_; }
    Size cachedSize() const { return cachedSize_; }

    // Nothing for the overlay and its two containers, so that touches there reach the map.
    View* hitTest(Point point, const Event* event) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapButtonsOverlayView"; }

private:
    class SelectorListener;
    friend class SelectorListener;

    void p_setupButtons();
    std::shared_ptr<KLVNewButton> p_makeButtonWithImage(const std::string& imageName);
    std::shared_ptr<KLVMapSegmentExpandedView> p_makeSelector();
    void p_configureLayout();
    void didPressOnButton(void (KLVMapButtonsOverlayViewDelegate::*message)(KLVMapButtonsOverlayView&));
    void selectorDidSelectIds(KLVMapSegmentExpandedView& selector, const std::set<std::string>& ids);
    void selectorDidExpand(KLVMapSegmentExpandedView& selector);

    bool burbsEnabled_ = false;
    bool hdEnabled_ = false;
    bool burbsHidden_ = false;
    std::shared_ptr<KLVNewButton> searchButton_;
    std::shared_ptr<KLVNewButton> hdButton_;
    std::shared_ptr<KLVNewButton> burbsButton_;
    std::shared_ptr<KLVNewButton> locationButton_;
    std::shared_ptr<KLVNewButton> offlineButton_;
    std::shared_ptr<KLVNewButton> settingsButton_;
    std::weak_ptr<KLVMapButtonsOverlayViewDelegate> delegate_;
    std::shared_ptr<View> topView_;
    std::shared_ptr<View> bottomView_;
    std::shared_ptr<KLVMapSegmentExpandedView> modelsSelectorView_;
    std::shared_ptr<KLVMapSegmentExpandedView> parametersSelectorView_;
    std::shared_ptr<SelectorListener> selectorListener_;
    double buttonsGap_ = 8;
    Size cachedSize_;
    Size buttonsSize_ = Size(40, 40);
};

}  // namespace kelvra

#pragma once
// The loading row: a spinning indicator with an optional one-line description below it, over an
// optional rounded background that may cast the colour theme's substrate shadow. Also usable as a
// free-standing view (set its style and view model directly).
//
// The indicator animates while the cell is in a window and again after reuse. When the loading row
// is the only section of its list and its view model's style says `canFitToScreen`, the section
// takes the list's whole size. Main thread only.

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/throbber_cell_style.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/label.h"

namespace kelvra {

struct KLVThrobberViewModel : KLVBaseViewModel {
    std::optional<std::string> activityDescription;
    // None: the list uses KLVThrobberCellStyle::defaultStyle.
    std::shared_ptr<KLVThrobberCellStyle> style;
};

// Where the indicator and the description go, and the content height.
struct KLVThrobberCellMeasure {
    Rect throbberFrame;
    Rect activityDescriptionFrame;
    double cellHeight = 0;
};

// The layout arithmetic of the loading row, for one measurement.
class KLVThrobberCellMeasureCalculator {
public:
    std::shared_ptr<ActivityIndicator> throbberView;
    std::shared_ptr<Label> activityLabel;
    std::shared_ptr<KLVThrobberCellStyle> style;

    // For W x H; H may be unbounded (the largest double), which leaves the indicator at the top
    // inset even when the style centres it.
    KLVThrobberCellMeasure measureForSize(Size size) const;
};

// The substrate shadow of the colour theme cast by `frame` into `shadowView`, which becomes
// `bounds` and clips: the path reaches 10 points past an edge whose inset is at most `threshold`
// and starts 3 points inside a top edge whose inset is larger.
void KLVApplySubstrateShadow(View& shadowView, const Rect& bounds, const Rect& frame, double topInset,
                             double bottomInset, double threshold);

class KLVThrobberCell : public KLVFormCell<KLVThrobberViewModel, KLVThrobberCellStyle> {
public:
    KLVThrobberCell();

    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<ActivityIndicator>& throbberView() const { return throbberView_; }
    const std::shared_ptr<Label>& activityLabel() const { return activityLabel_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const Rect& cachedBgViewFrame() const { return cachedBgViewFrame_; }

    KLVThrobberCellMeasure p_measureForSize(Size size) const;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void didMoveToWindow() override;
    void prepareForReuse() override;
    std::string debugName() const override { return "KLVThrobberCell"; }

protected:
    void reload() override;

private:
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<ActivityIndicator> throbberView_;
    std::shared_ptr<Label> activityLabel_;
    Rect cachedBgViewFrame_;
};

class KLVThrobberSectionController : public KLVBaseSectionController {
public:
    using KLVBaseSectionController::KLVBaseSectionController;

    // The list's whole size for a lone loading section whose view model's style allows it; else
    // the cell's height at the container width (defaultStyle when the view model has no style).
    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;

private:
    CellClass throbberCellClass() const;
};

}  // namespace kelvra

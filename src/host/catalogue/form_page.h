#pragma once
// The catalogue's form kit page: a list screen on the base list screen whose display manager is fed
// successive arrays of view models, so that each change (rows inserted, removed, moved and one
// re-measured in place) runs as the animated diff. A tap on any row shows the next array; the
// caption row says what changed.

#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_base_form_view_controller.h"
#include "app/form/klv_base_view_model.h"

namespace kelvra::catalogue {

struct FormDemoRowStyle {
    double verticalGap = 6;
    double cornerRadius = 10;
    bool caption = false;
};

class FormDemoRowViewModel : public KLVBaseViewModel, public KLVSelectableViewModelInterface {
public:
    FormDemoRowViewModel(std::string title_, std::string detail_, double windKnots_)
        : title(std::move(title_)), detail(std::move(detail_)), windKnots(windKnots_) {}
    std::string title;
    std::string detail;
    double windKnots = 0;
    std::shared_ptr<FormDemoRowStyle> style;
};

class FormDemoViewController : public KLVBaseFormViewController {
public:
    // The arrays shown one after another (the first at load).
    static constexpr int kSteps = 4;

    void viewDidLoad() override;
    // Shows the next array through the display manager (animated diff).
    void showNextStep();
    int step() const { return step_; }
    std::string debugName() const override { return "FormDemoViewController"; }

private:
    KLVViewModelArray arrayForStep(int step);

    int step_ = 0;
    std::vector<std::shared_ptr<FormDemoRowViewModel>> spots_;
};

}  // namespace kelvra::catalogue

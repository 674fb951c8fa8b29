/*
 * Shows a list that steps through four fixed arrays, so that the display manager has changes to
 * animate. Loading the view fills spots_ from a seed table and shows step 0; each tap, or a scene,
 * calls showNextStep, which asks arrayForStep for the next array. Spot view models are kept in
 * spots_ and reused between steps, while the caption is made anew each time. The row cell works
 * out its height and its frames with one shared measure function, so the two cannot drift apart.
 */
#include "host/catalogue/form_page.h"

#include <algorithm>
#include <cmath>

#include "app/form/klv_form_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "host/catalogue/catalogue.h"
#include "platform/foundation/format.h"
#include "platform/ui/label.h"
#include "host/catalogue/form_rows_page_kit.h"

namespace kelvra::catalogue {

namespace {

// White on the dark main theme, dark blue on the light one.
Color textColor() {
    // A missing theme counts as the dark one and gives white. The black fallback serves a light
    // theme that leaves its dark blue unset.
    auto theme = KLVAppTheme::colorTheme();
    if (!theme || theme->type == KLVColorThemeType::Main) return Color::whiteColor();
    return themeColor(&KLVColorTheme::darkBlueTextColor, Color::blackColor());
}

// A card with the spot's name, a detail text of any length and a dot in the wind's colour.
class FormDemoRowCell : public KLVFormCell<FormDemoRowViewModel, FormDemoRowStyle> {
public:
    FormDemoRowCell() {
        card_ = View::create();
        contentView().addSubview(card_);
        title_ = View::create<Label>();
        title_->setFont(ztmSemiboldFontOfSize(17).value_or(Font::systemFont(17, FontWeight::Semibold)));
        detail_ = View::create<Label>();
        detail_->setFont(ztmFontOfSize(14).value_or(Font::systemFont(14)));
        detail_->setNumberOfLines(0);
        dot_ = View::create();
        card_->addSubview(title_);
        card_->addSubview(detail_);
        card_->addSubview(dot_);
    }

    // Takes the full width offered and ignores the offered height. The result depends on the
    // labels' current texts, so reload has to have run for the model first.
    Size sizeThatFits(Size size) const override { return {size.width, measure(size.width).height}; }

    void layoutSubviews() override {
        KLVFormCell::layoutSubviews();
        const Measure m = measure(bounds().size.width);
        card_->setFrame(m.card);
        title_->setFrame(m.title);
        detail_->setFrame(m.detail);
        dot_->setFrame(m.dot);
    }

    std::string debugName() const override { return "FormDemoRowCell"; }

protected:
    // Copes with a missing model or style: texts become empty, the dot is hidden and the default
    // corner radius of 10 applies. Views are reused, so each property is set for both cases rather
    // than only when it differs.
    void reload() override {
        auto vm = viewModel();
        auto s = style();
        const bool caption = s && s->caption;
        title_->setText(vm ? vm->title : "");
        detail_->setText(vm ? vm->detail : "");
        title_->setTextColor(textColor());
        detail_->setTextColor(textColor().withAlpha(0.75));
        card_->setBackgroundColor(caption ? themeColor(&KLVColorTheme::mainLightBgColor, Color::whiteColor())
                                          : themeColor(&KLVColorTheme::substrateColor, Color::whiteColor()));
        card_->layer().setCornerRadius(s ? s->cornerRadius : 10);
        dot_->setHidden(caption || !vm);
        if (vm) dot_->setBackgroundColor(windColor(vm->windKnots));
        dot_->layer().setCornerRadius(6);
        // New texts can change the heights, so the frames are worked out again even if the cell's
        // bounds stay the same.
        setNeedsLayout();
    }

private:
    struct Measure {
        Rect card, title, detail, dot;
        double height = 0;
    };
    static constexpr double kSide = 12, kInner = 14, kDot = 12;

    static Color windColor(double knots) {
        // Maps 0 to 30 knots onto 0 to 1 and holds anything outside at the ends. At 24 knots t is
        // 0.8, which gives red 0.84, green 0.39 and blue 0.26; calm air is light blue and 30 knots
        // or more is orange-red.
        const double t = std::clamp(knots / 30.0, 0.0, 1.0);
        return Color(0.2 + 0.8 * t, 0.75 - 0.45 * t, 0.9 - 0.8 * t);
    }

    Measure measure(double width) const {
        auto s = style();
        const double gap = s ? s->verticalGap : 6;
        Measure m;
        // Leaves room for the card's margins, its inner padding, the dot and a space of 8 before
        // it: a width of 375 gives 375 - 24 - 28 - 12 - 8 = 303. The max keeps a very narrow cell
        // from asking for a negative width.
        const double textWidth = std::max(0.0, width - 2 * kSide - 2 * kInner - kDot - 8);
        const double titleHeight = std::ceil(title_->sizeThatFits(Size(textWidth, 1e6)).height);
        const double detailHeight =
            detail_->text().empty() ? 0 : std::ceil(detail_->sizeThatFits(Size(textWidth, 1e6)).height);
        // The space of 4 counts only when there is a detail text. A title of 21 and a detail of 17
        // give 14 + 21 + 4 + 17 + 14 = 70; without the detail the card is 49 high.
        const double cardHeight = kInner + titleHeight + (detailHeight > 0 ? 4 + detailHeight : 0) + kInner;
        // Half of the gap lies above the card and half below, so neighbouring rows with the
        // default gap of 6 stand 6 apart. The other frames are relative to the card, because their
        // views are its subviews.
        m.card = Rect(kSide, gap / 2, width - 2 * kSide, cardHeight);
        m.title = Rect(kInner, kInner, textWidth, titleHeight);
        m.detail = Rect(kInner, kInner + titleHeight + 4, textWidth, detailHeight);
        m.dot = Rect(m.card.size.width - kInner - kDot, kInner + (titleHeight - kDot) / 2, kDot, kDot);
        m.height = cardHeight + gap;
        return m;
    }

    std::shared_ptr<View> card_, dot_;
    std::shared_ptr<Label> title_, detail_;
};

struct SpotSeed {
    const char* name;
    const char* detail;
    double knots;
};

// The orders in arrayForStep refer to these entries by position, so a new spot belongs at the end
// unless those lists are changed too.
const SpotSeed kSpots[] = {
    {"Tarifa", "Levante 24 kn, gusts 31", 24}, {"Dakhla", "Trade wind 19 kn", 19},
    {"Leucate", "Tramontane 27 kn", 27},       {"Cabarete", "Thermal 15 kn in the afternoon", 15},
    {"Maui", "Trades 21 kn", 21},              {"Lake Garda", "Ora 14 kn after noon", 14},
    {"Cape Town", "South-easter 28 kn", 28},
};

}  // namespace

void FormDemoViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(ddm()->sectionControllerBuilder());
    // Ties the view model type to its cell before the first array is set.
    if (builder) builder->registerCellClass<FormDemoRowCell, FormDemoRowViewModel>("FormDemoRowCell");
    for (const auto& seed : kSpots) spots_.push_back(std::make_shared<FormDemoRowViewModel>(seed.name, seed.detail, seed.knots));
    step_ = 0;
    ddm()->setViewModels(arrayForStep(0));
}

void FormDemoViewController::showNextStep() {
    // Wraps from the last step to the first: (3 + 1) % 4 is 0.
    step_ = (step_ + 1) % kSteps;
    ddm()->setViewModels(arrayForStep(step_));
}

// Expects a step from 0 to kSteps - 1 and a filled spots_, since neither is checked. Both tables
// below need one entry for each step.
KLVViewModelArray FormDemoViewController::arrayForStep(int step) {
    // Which spots show, in which order, and what the caption says.
    static const std::vector<std::vector<int>> orders = {
        {0, 1, 2, 3, 4},     // start
        {1, 0, 3, 5, 4},     // Dakhla moves up, Leucate goes, Lake Garda comes
        {1, 0, 3, 5, 4, 6},  // Cabarete re-measured in place (new instance), Cape Town added
        {6, 4, 5, 0},        // Cape Town to the top; two rows go
    };
    static const char* captions[] = {
        "Start: five spots. Tap any row for the next list.",
        "Dakhla moved up, Leucate removed, Lake Garda inserted.",
        "Cabarete re-measured in place with a longer text; Cape Town inserted.",
        "Cape Town moved to the top; Dakhla and Cabarete removed.",
    };
    if (step == 2) {
        // A new instance with the same identifier: the row is configured and measured again.
        auto longer = std::make_shared<FormDemoRowViewModel>(
            spots_[3]->title,
            "Thermal 15 kn in the afternoon; side-on from the east, flat water inside the reef, "
            "gusty near the point. Best from two until sunset.",
            spots_[3]->windKnots + 3);
        longer->setIdentifier(spots_[3]->identifierObject());
        // Stored before the rows are collected, so the loop below picks up the new instance at
        // index 3.
        spots_[3] = longer;
    }
    std::vector<KLVBaseViewModelPtr> rows;
    auto caption = std::make_shared<FormDemoRowViewModel>(stringWithFormat("Step %d of %d", {step + 1, kSteps}),
                                                          captions[step], 0);
    // The caption is a new object in each array; the fixed identifier marks it as the same row
    // throughout.
    caption->setIdentifier(std::string("caption"));
    caption->style = std::make_shared<FormDemoRowStyle>(FormDemoRowStyle{14, 10, true});
    rows.push_back(caption);
    for (int index : orders[static_cast<std::size_t>(step)]) rows.push_back(spots_[static_cast<std::size_t>(index)]);
    // The controller owns the rows through spots_ and the rows own this handler, so it holds the
    // controller weakly to avoid a cycle.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    for (const auto& row : rows) {
        std::static_pointer_cast<FormDemoRowViewModel>(row)->setOnSelect([weakSelf](const KLVBaseViewModelPtr&) {
            if (auto self = std::static_pointer_cast<FormDemoViewController>(weakSelf.lock())) self->showNextStep();
        });
    }
    return KLVMakeViewModelArray(std::move(rows));
}

Page formPage() {
    Page page;
    page.name = "form";
    page.title = "Form kit";
    page.description = "a list screen fed successive arrays: inserts, deletes, moves and a row re-measured in place";
    page.make = [] { return std::make_shared<FormDemoViewController>(); };
    for (int i = 1; i < FormDemoViewController::kSteps; ++i) {
        page.scenes.push_back({"step" + std::to_string(i + 1), "after " + std::to_string(i) + " change(s)",
                               [i](ViewController& controller) {
                                   auto& demo = dynamic_cast<FormDemoViewController&>(controller);
                                   // Replays the steps from the start instead of jumping to one,
                                   // so scene "step3" calls showNextStep twice and ends at index
                                   // 2. It counts on a controller that has loaded its view and
                                   // still stands at step 0.
                                   for (int k = 0; k < i; ++k) demo.showNextStep();
                               }});
    }
    return page;
}

}  // namespace kelvra::catalogue

/*
 * Runs the search screen: a text field in the navigation bar, a selector of result kinds below it,
 * and the list inherited from the base form controller. Input goes one way, to `output`: typed
 * text after a pause, a change of kind at once, and the view's ready and appear events. Rows come
 * back through `setViewModels`. `viewSearch` creates the controller and passes it to the installed
 * builder, which can connect the other parts before the screen is shown. The controller has to be
 * owned by a `shared_ptr`, since its callbacks take weak pointers from `shared_from_this`.
 */
#include "app/search/klv_search_assembly.h"

#include <algorithm>

#include "app/analytics/klv_both_loggers.h"
#include "app/onboarding/klv_tips_queue.h"
#include "app/styles/app_theme.h"
#include "app/ui_foundation/control_design.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/search_bar.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/timer.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/segmented_control.h"

namespace kelvra {
namespace {

// A function-local static is constructed on first use, so a builder can be installed even while
// other globals are still being initialised.
KLVSearchAssembly::ModuleBuilder& searchModuleBuilder() {
    static KLVSearchAssembly::ModuleBuilder builder;
    return builder;
}

bool searchLightTheme() { return KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light; }

}  // namespace

void KLVSearchModuleOutput::searchModuleDidSelectMeteostationID(KLVSearchModuleInput& module,
                                                                const std::string& meteostationID) {
    module.openMeteostationID(meteostationID);
}

// Only the coordinates are passed on; the place's name is dropped here.
void KLVSearchModuleOutput::searchModuleDidSelectLocation(KLVSearchModuleInput& module, double lat, double lon,
                                                          const std::string& /*name*/) {
    module.openLocation(lat, lon);
}

KLVSearchViewController::KLVSearchViewController() : ownModuleInput_(std::make_shared<KLVSearchModuleInput>()) {}

// The pending timer holds only a weak pointer, so it would find no controller anyway; invalidating
// it spares a pointless firing.
KLVSearchViewController::~KLVSearchViewController() {
    if (searchTimer_) searchTimer_->invalidate();
}

// Falls back to the controller's own input when `moduleInput_` was never set or its object has
// since been destroyed, so successive calls can return different objects.
std::shared_ptr<KLVSearchModuleInput> KLVSearchViewController::moduleInput() const {
    if (auto input = moduleInput_.lock()) return input;
    return ownModuleInput_;
}

// The views are built before the ready event, so `output` may use the search bar and the selector
// straight from its handler.
void KLVSearchViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    setHideKeyboardOnScroll(true);
    p_setupViews();
    if (output) output->didTriggerViewReadyEvent();
}

// The order of `addSubview` calls is the stacking order: background, line, gradient, then the
// selector on top. Colours are picked once here, from the theme in force when the view loads.
void KLVSearchViewController::p_setupViews() {
    const auto colors = KLVAppTheme::colorTheme();
    const bool light = searchLightTheme();
    auto root = view();

    darkBgView_ = View::create<View>();
    darkBgView_->setBackgroundColor(light ? colorOf(colors->substrateColor)
                                          : std::optional<Color>(Color(0, 0, 0, 0.25)));
    root->addSubview(darkBgView_);

    lineView_ = View::create<View>();
    lineView_->setBackgroundColor(light ? Color::fromHex(0xD8D8D8)
                                        : colorOrBlack(colorWithAlpha(colors->mainTintColor, 0.15)));
    root->addSubview(lineView_);

    // Outside the light theme `topGradientView_` stays null, which is why the layout code tests
    // it.
    if (light) {
        topGradientView_ = View::create<KLVGradientView>();
        topGradientView_->gradient()->setColors({Color(0, 0, 0, 0.05), Color::clearColor()});
        topGradientView_->gradient()->setLocations({0, 1});
        topGradientView_->gradient()->setStartPoint(Point(0.5, 0));
        topGradientView_->gradient()->setEndPoint(Point(0.5, 1));
        topGradientView_->setBackgroundColor(Color::clearColor());
        root->addSubview(topGradientView_);
    }

    searchBar_ = View::create<KLVSearchBar>();
    searchBar_->setPlaceholder(localizedString("spot_search_placeholder__ios"));
    searchBar_->setSearchIconHidden(true);
    // The controller owns the bar and the selector, and they own these actions; a strong pointer
    // in them would form a cycle and keep the screen alive for good.
    std::weak_ptr<KLVSearchViewController> weak =
        std::static_pointer_cast<KLVSearchViewController>(shared_from_this());
    searchBar_->searchTextField().addAction(
        [weak](Control&, unsigned) {
            if (auto self = weak.lock()) self->searchBarTextDidChange(self->searchBar_->text());
        },
        ControlEvent::EditingChanged);
    navigationItem().setTitleView(searchBar_);

    segmentControl_ = View::create<SegmentedControl>();
    int index = 0;
    // The order of the keys fixes the index that `didChangeSearchType` receives: 0 all, 1 spots, 2
    // meteostations. Reordering them changes what `output` is told.
    for (const char* key : {"searchSpot_all", "searchSpot_spots", "searchSpot_meteostations"}) {
        segmentControl_->insertSegmentWithTitle(text::uppercase(localizedString(key)), index++);
    }
    segmentControl_->setSelectedSegmentIndex(0);
    segmentControl_->setApportionsSegmentWidthsByContent(true);
    klvConfigureDefaultDesign(*segmentControl_);
    segmentControl_->addAction(
        [weak](Control&, unsigned) {
            auto self = weak.lock();
            if (self && self->output) self->output->didChangeSearchType(self->segmentControl_->selectedSegmentIndex());
        },
        ControlEvent::ValueChanged);
    root->addSubview(segmentControl_);
}

double KLVSearchViewController::p_navigationBarBottom() const {
    if (auto* nav = navigationController()) return nav->navigationBar().frame().maxY();
    return Application::shared().statusBarFrame().maxY();
}

void KLVSearchViewController::viewWillLayoutSubviews() {
    KLVBaseFormViewController::viewWillLayoutSubviews();
    // Layout can run before `p_setupViews` has finished. The selector is created last, so once it
    // exists the background and the line exist too.
    if (!segmentControl_) return;
    const Rect bounds = view()->bounds();
    const double top = p_navigationBarBottom();
    const double segment = p_segmentHeight();
    const Size fitting = segmentControl_->sizeThatFits(Size(bounds.size.width, segment));
    // Centres the selector and caps it at the view's width: a fitting width of 300 in a view 390
    // wide gives x = 45, while 420 is cut to 390 at x = 0.
    const double width = std::min(fitting.width, bounds.size.width);
    segmentControl_->setHidden(!showSearchTypeSelector_);
    segmentControl_->setFrame(Rect((bounds.size.width - width) / 2, top, width, segment));
    darkBgView_->setFrame(Rect(0, 0, bounds.size.width, top + segment));
    lineView_->setFrame(Rect(0, top, bounds.size.width, 1));
    if (topGradientView_) {
        topGradientView_->setHidden(!showSearchTypeSelector_);
        topGradientView_->setFrame(Rect(0, top + segment, bounds.size.width, kTopGradientHeight));
    }
}

// Moves the list down by the selector's height and shortens it by the same amount, so its bottom
// edge stays put: y 88, height 700 and a segment of 44 give y 132, height 656. The height stops at
// 0 in a very short view.
Rect KLVSearchViewController::collectionViewFrameForBounds(const Rect& bounds) {
    Rect frame = KLVBaseFormViewController::collectionViewFrameForBounds(bounds);
    const double segment = p_segmentHeight();
    frame.origin.y += segment;
    frame.size.height = std::max(0.0, frame.size.height - segment);
    return frame;
}

void KLVSearchViewController::viewWillAppear(bool animated) {
    setNavBarType(0);
    KLVBaseFormViewController::viewWillAppear(animated);
    if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
    // Pushed: the back arrow reports the way out before the screen pops.
    if (!canUseCloseButton()) {
        std::weak_ptr<ViewController> weak = weak_from_this();
        navigationItem().setLeftBarButtonItem(BarButtonItem::withImage(
            Image::namedOrPlaceholder("cmn_back"), BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
                // The cast is valid because the weak pointer was taken from this very controller.
                if (auto self = weak.lock()) static_cast<KLVSearchViewController&>(*self).backAction();
            }));
    }
    if (searchBar_) searchBar_->searchTextField().becomeFirstResponder();
    if (output) output->viewWillAppear();
}

void KLVSearchViewController::backAction() {
    KLVLogEventOnBothLoggers("screen_search_back");
    pop();
}

void KLVSearchViewController::viewDidAppear(bool animated) {
    KLVBaseFormViewController::viewDidAppear(animated);
    // A pushed screen reaches the window only during its transition, after it was about to appear:
    // the field takes the keys from here then.
    if (searchBar_ && !searchBar_->searchTextField().isFirstResponder()) searchBar_->searchTextField().becomeFirstResponder();
    // The search bar sits in the navigation bar, outside this controller's own view, so the tip is
    // hosted by the navigation controller's view; without one no tip is scheduled.
    auto* nav = navigationController();
    if (!searchBar_ || !nav) return;
    KLVTipsQueue::sharedInstance()->scheduleTip(KLVTip::klv_searchInputTextSearchBar(), searchBar_, nav->view());
}

void KLVSearchViewController::viewWillDisappear(bool animated) {
    if (searchBar_) searchBar_->searchTextField().resignFirstResponder();
    KLVBaseFormViewController::viewWillDisappear(animated);
}

void KLVSearchViewController::p_dismissSearchTip() {
    KLVTipsQueue::sharedInstance()->dismissTip(KLVTip::klv_searchInputTextSearchBar());
}

// Waits for a pause in typing: each change cancels the pending timer and starts another, so
// several keys closer together than `kTypingDelay` lead to one query. `setText` runs only when the
// text differs from the bar's, as when a caller other than the field supplies it.
void KLVSearchViewController::searchBarTextDidChange(const std::string& text) {
    if (searchBar_ && searchBar_->text() != text) searchBar_->setText(text);
    p_dismissSearchTip();
    // The list keeps the last rows until the new text's rows replace them: emptying it on every
    // key made typing flicker and left a bare list while a slow search ran.
    if (searchTimer_) searchTimer_->invalidate();
    std::weak_ptr<KLVSearchViewController> weak =
        std::static_pointer_cast<KLVSearchViewController>(shared_from_this());
    searchTimer_ = Timer::scheduled(kTypingDelay, false, MainQueue::shared(), [weak] {
        auto self = weak.lock();
        if (!self) return;
        if (self->searchTimer_) self->searchTimer_->invalidate();
        self->searchTimer_.reset();
        // The query is read from the bar when the timer fires, not captured when it was set, so it
        // is the text then showing.
        if (self->output) self->output->didChangeQuery(self->searchQuery());
    });
}

std::string KLVSearchViewController::searchQuery() const { return searchBar_ ? searchBar_->text() : std::string(); }

// Before the view is loaded only the flag is stored, and the first layout picks it up; afterwards
// the layout is redone at once.
void KLVSearchViewController::setShowSearchTypeSelector(bool show) {
    if (show == showSearchTypeSelector_) return;
    showSearchTypeSelector_ = show;
    if (isViewLoaded()) {
        view()->setNeedsLayout();
        view()->layoutIfNeeded();
    }
}

void KLVSearchViewController::setViewModels(const KLVViewModelArray& viewModels) {
    KLVBaseFormViewController::setViewModels(viewModels);
}

// Affects only screens created afterwards; existing ones keep their wiring.
void KLVSearchAssembly::setModuleBuilder(ModuleBuilder builder) { searchModuleBuilder() = std::move(builder); }

std::shared_ptr<KLVSearchViewController> KLVSearchAssembly::viewSearch() {
    auto view = std::make_shared<KLVSearchViewController>();
    // An empty `std::function` tests false, and calling it would throw; with no builder installed
    // the controller is returned unwired.
    if (const auto& builder = searchModuleBuilder()) {
        builder(view);
    }
    return view;
}

}  // namespace kelvra

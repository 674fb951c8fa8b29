// The catalogue page of cards and transitions: the action sheet on its card, the same actions as
// a system choice, the overlay card that makes room for the keyboard, the slide-up sheet and the
// screen that closes with a pan.

#include "app/styles/fonts.h"
#include "app/ui_foundation/cards/action_sheet.h"
#include "app/ui_foundation/cards/card_view_controller.h"
#include "app/ui_foundation/transitions/overlay_presentation.h"
#include "app/ui_foundation/transitions/pan_dismiss_animator.h"
#include "app/ui_foundation/transitions/slideup_animator.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/ui/label.h"
#include "platform/ui/text_field.h"

namespace kelvra::catalogue {

namespace {

// A built-in icon, delivered at once.
class NamedIcon : public KLVImageRefI {
public:
    // The name is resolved in each request, not here, so building the action list loads no image.
    explicit NamedIcon(std::string name) : name_(std::move(name)) {}
    void imageWithSuccessBlock(SuccessBlock success, ErrorBlock) override {
        // An empty success block is allowed and skipped. The block runs inside this call, so a
        // caller must be ready for the image before the request returns; the error block is not
        // used.
        if (success) success(Image::named(name_));
    }
    // Nothing is ever pending, because the request has already delivered its image by the time it
    // returns.
    void cancelLoading() override {}

private:
    std::string name_;
};

// Builds fresh actions and icons on each call. The card and the system choice both take their list
// from here, so the two presentations stay comparable.
std::vector<KlvActionSheetActionPtr> spotActions() {
    return {std::make_shared<KlvActionSheetActionDefault>("copy", "Copy the spot's link", std::make_shared<NamedIcon>("copy_icon")),
            std::make_shared<KlvActionSheetActionDefault>("chat", "Open the spot's chat", std::make_shared<NamedIcon>("cmn_chat_icon")),
            std::make_shared<KlvActionSheetActionDefault>("report", "Report a problem", std::make_shared<NamedIcon>("cmn_report_icon"))};
}

// The card of the overlay: a title, a text field and a hint.
class RenameCardController : public ViewController {
public:
    // Creates the subviews once and gives them no frames; viewWillLayoutSubviews places them when
    // the card's real size is known.
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        auto root = view();
        root->setBackgroundColor(Color::whiteColor());
        title_ = View::create<Label>();
        title_->setText("Rename the spot");
        // The font lookup can come back empty; the label then keeps its default font instead of
        // failing.
        if (auto font = ztmSemiboldFontOfSize(20)) title_->setFont(*font);
        title_->setTextColor(Color::fromHex(0x1B2B3A));
        root->addSubview(title_);
        field_ = View::create<TextField>();
        field_->setPlaceholder("Spot name");
        field_->setText("Kite beach north");
        field_->setBorderStyle(TextBorderStyle::RoundedRect);
        if (auto font = ztmFontOfSize(17)) field_->setFont(*font);
        root->addSubview(field_);
        hint_ = View::create<Label>();
        hint_->setText("The card keeps to the space above the keyboard. Tap outside the card to close it.");
        // Zero lifts the line limit, so the hint can wrap and its measured height covers several
        // lines.
        hint_->setNumberOfLines(0);
        if (auto font = ztmFontOfSize(14)) hint_->setFont(*font);
        hint_->setTextColor(Color::fromHex(0x6B7B8A));
        root->addSubview(hint_);
    }
    // Works every frame out again from the current bounds, so the content follows the card when it
    // is resized. With 20 points on both sides, a card 375 wide gives rows 335 wide; the title
    // ends at 48, the field runs from 64 to 108 and the hint starts at 124.
    void viewWillLayoutSubviews() override {
        ViewController::viewWillLayoutSubviews();
        const Rect b = view()->bounds();
        title_->setFrame(Rect(20, 20, b.size.width - 40, 28));
        field_->setFrame(Rect(20, 64, b.size.width - 40, 44));
        // Measured at the same width the label then gets; another width would wrap the text
        // differently and give the wrong height.
        const Size hint = hint_->sizeThatFits(Size(b.size.width - 40, 200));
        hint_->setFrame(Rect(20, 124, b.size.width - 40, hint.height));
    }
    // Null until viewDidLoad has made the field, so ask for it only once the view is loaded. The
    // controller keeps ownership.
    TextField* field() const { return field_.get(); }
    std::string debugName() const override { return "RenameCardController"; }

private:
    std::shared_ptr<Label> title_;
    std::shared_ptr<TextField> field_;
    std::shared_ptr<Label> hint_;
};

// Hands out the slide-up animator for both directions, and the pan-dismiss pieces.
class DemoTransitions : public ViewControllerTransitioningDelegate {
public:
    // Compares the presented controller with the one showSlideup stored. Anything else, such as
    // the reports screen, gets null and so no custom animator for its appearance.
    std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(const std::shared_ptr<ViewController>& presented,
                                                                           const std::shared_ptr<ViewController>&,
                                                                           const std::shared_ptr<ViewController>&) override {
        if (presented != sheet.lock()) return nullptr;
        // One animator serves both directions, so its direction has to be set before each
        // hand-out; otherwise it would keep the value of the previous transition.
        slideup->appearing = true;
        return slideup;
    }
    // The recorded sheet leaves with the slide-up animator turned round. Any other controller
    // using this delegate gets a new pan-dismiss animator, which is how the reports screen closes.
    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<ViewController>& dismissed) override {
        if (dismissed == sheet.lock()) {
            slideup->appearing = false;
            return slideup;
        }
        return std::make_shared<KLVPanDismissAnimator>();
    }
    std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<AnimatedTransitioning>&) override {
        // Offered only while the pan object reports itself interactive. Before the first reports
        // screen it is null, and a dismissal without a running pan gets null too and is not tied
        // to a finger.
        return panInteractive && panInteractive->isInteractive() ? panInteractive : nullptr;
    }

    std::shared_ptr<KLVSlideupAnimator> slideup = KLVSlideupAnimator::initWithMaxHeight(KLVSlideupAnimator::mapSettingsHeight(false));
    // Used only to recognise the sheet, hence weak: a closed sheet is not kept alive by the
    // delegate.
    std::weak_ptr<ViewController> sheet;
    // Belongs to the reports screen opened last; showPanScreen replaces it each time.
    std::shared_ptr<KLVPanDismissAnimatorInteractive> panInteractive;
    // Keeps the adapter alive after showOverlay returns. The next overlay replaces it.
    std::shared_ptr<KLVOverlayAnimatorAdapter> overlayAdapter;
    std::shared_ptr<KlvCardActionSheetRouter> cardRouter = std::make_shared<KlvCardActionSheetRouter>();
    std::shared_ptr<KlvActionSheetRouterUIKit> choiceRouter = std::make_shared<KlvActionSheetRouterUIKit>();
};

// Shows the same actions in two ways: animated through the router, as the list row asks, or
// assembled by hand and shown without animation, as the scene asks.
void showCardSheet(DemoTransitions& demo, ViewController& screen, bool animated) {
    // The router needs its presenter before presentActionSheet. shared_from_this requires that the
    // screen is already owned by a shared_ptr.
    demo.cardRouter->setViewController(screen.shared_from_this());
    if (animated) {
        demo.cardRouter->presentActionSheet(spotActions(), {});
        return;
    }
    // As the router builds it, shown at once.
    auto card = KlvCardViewController::create();
    auto sheet = KlvActionSheetView::create(spotActions(), KlvActionSheetViewStyle::defaultStyle());
    // The card holds the sheet and the sheet holds its completion, so a strong pointer to the card
    // in there would close an ownership loop. If the card has gone, a choice does nothing.
    std::weak_ptr<KlvCardViewController> weak = card;
    // The string passed in is ignored, so whichever action completes the sheet, the card closes.
    sheet->setCompletion([weak](const std::string&) {
        if (auto c = weak.lock()) c->dismissViewControllerAnimated(true);
    });
    card->setContentView(sheet);
    screen.presentViewController(card, false);
}

// The router presents animated, as the system choice always is.
void showChoice(DemoTransitions& demo, ViewController& screen) {
    demo.choiceRouter->setViewController(screen.shared_from_this());
    demo.choiceRouter->presentActionSheet(spotActions(), {});
}

// The adapter is set up with the card before the presentation starts, and stored in the demo
// because the local variables end with this call.
void showOverlay(DemoTransitions& demo, ViewController& screen, bool animated, bool withKeyboard) {
    auto card = std::make_shared<RenameCardController>();
    demo.overlayAdapter = KLVOverlayAnimatorAdapter::initWithAnimator(std::make_shared<KLVOverlayAnimator>(), card);
    screen.presentViewController(card, animated);
    // Must follow the presentation: the field does not exist until the card's view has loaded. The
    // list row leaves the keyboard down, and only the keyboard scene asks for it.
    if (withKeyboard) card->field()->becomeFirstResponder();
}

// A sheet whose top 260 points show: a title and a text on white.
class MapSettingsSheet : public ViewController {
public:
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Color::whiteColor());
        title_ = View::create<Label>();
        title_->setText("Map settings");
        if (auto font = ztmSemiboldFontOfSize(20)) title_->setFont(*font);
        title_->setTextColor(Color::fromHex(0x1B2B3A));
        view()->addSubview(title_);
        text_ = View::create<Label>();
        text_->setText("This sheet slides up from the bottom edge and shows its top 260 points. Swipe down on it "
                       "to close it.");
        text_->setNumberOfLines(0);
        if (auto font = ztmFontOfSize(15)) text_->setFont(*font);
        text_->setTextColor(Color::fromHex(0x6B7B8A));
        view()->addSubview(text_);
    }
    // Lays the content out from the top edge using only the width, because the lower part of the
    // view may lie below the screen. The title takes 24 to 52 and the text starts at 64.
    void viewWillLayoutSubviews() override {
        ViewController::viewWillLayoutSubviews();
        const double width = view()->bounds().size.width - 40;
        title_->setFrame(Rect(20, 24, width, 28));
        text_->setFrame(Rect(20, 64, width, text_->sizeThatFits(Size(width, 200)).height));
    }
    std::string debugName() const override { return "MapSettingsSheet"; }

private:
    std::shared_ptr<Label> title_;
    std::shared_ptr<Label> text_;
};

// Takes the shared pointer, not a reference, because the sheet is given the demo as its
// transitioning delegate.
void showSlideup(const std::shared_ptr<DemoTransitions>& demo, ViewController& screen) {
    auto sheet = std::make_shared<MapSettingsSheet>();
    sheet->setModalPresentationStyle(ModalPresentationStyle::Custom);
    sheet->setTransitioningDelegate(demo);
    // Has to be stored before presenting, since the delegate compares against it when asked for an
    // animator; without it the sheet would get none.
    demo->sheet = sheet;
    screen.presentViewController(sheet, true);
}

// Uses the same delegate as the slide-up sheet but is not recorded in `sheet`, so it appears
// without a custom animator and leaves with the pan-dismiss one.
void showPanScreen(const std::shared_ptr<DemoTransitions>& demo, ViewController& screen) {
    auto reports = std::make_shared<InfoViewController>(
        "Weather reports", "Drag down anywhere to close this screen: past a quarter of its height it goes, short of "
                           "that it comes back.",
        Color::fromHex(0x27465A));
    reports->setModalPresentationStyle(ModalPresentationStyle::Custom);
    reports->setTransitioningDelegate(demo);
    // Bound to this screen before it is shown, so the delegate already asks the right object when
    // a drag begins.
    demo->panInteractive = KLVPanDismissAnimatorInteractive::initWithViewController(reports);
    screen.presentViewController(reports, true);
}

// Owns the demo, so the delegate, routers and adapter live as long as the page; the rows' handlers
// hold it only weakly.
class TransitionsPageController : public ListViewController {
public:
    TransitionsPageController(std::vector<Section> sections, std::string footer, std::shared_ptr<DemoTransitions> transitions)
        : ListViewController(std::move(sections), std::move(footer)), demo(std::move(transitions)) {}
    std::shared_ptr<DemoTransitions> demo;
};

// The cast is unchecked: `page` must be the controller made by transitionsPage's `make`, as it is
// for that page's scenes.
DemoTransitions& demoOf(ViewController& page) { return *static_cast<TransitionsPageController&>(page).demo; }

}  // namespace

// Describes the page without building it. Each call of `make` creates its own demo, so two open
// pages share no routers or animators.
Page transitionsPage() {
    Page page;
    page.name = "transitions";
    page.title = "Cards and transitions";
    page.description = "the action sheet card, the overlay above the keyboard, slide-up and pan-to-dismiss";
    page.make = [] {
        auto demo = std::make_shared<DemoTransitions>();
        std::weak_ptr<DemoTransitions> weak = demo;
        // Turns a function of demo and screen into the one-argument handler a row takes. The demo
        // is locked for the length of the call, and a handler that outlives it does nothing.
        auto with = [weak](auto action) {
            return [weak, action](ViewController& s) {
                if (auto d = weak.lock()) action(d, s);
            };
        };
        std::vector<Section> sections = {
            {"CARDS",
             {{"Action sheet on a card", "3 actions",
               with([](const std::shared_ptr<DemoTransitions>& d, ViewController& s) { showCardSheet(*d, s, true); })},
              {"The same as a system choice", "Titles",
               with([](const std::shared_ptr<DemoTransitions>& d, ViewController& s) { showChoice(*d, s); })},
              {"Overlay card", "Keyboard",
               with([](const std::shared_ptr<DemoTransitions>& d, ViewController& s) {
                   showOverlay(*d, s, true, false);
               })}}},
            {"TRANSITIONS",
             {{"Slide-up sheet", "260 pt",
               with([](const std::shared_ptr<DemoTransitions>& d, ViewController& s) { showSlideup(d, s); })},
              {"Close with a pan", "Drag down",
               with([](const std::shared_ptr<DemoTransitions>& d, ViewController& s) { showPanScreen(d, s); })}}},
        };
        return std::make_shared<TransitionsPageController>(
            std::move(sections),
            "Drag the card down past 185 points, or tap the dimmed area, to close it. The overlay card shrinks "
            "while the keyboard is up.",
            demo);
    };
    // Scenes run on the page controller itself and present without animation, so the state to be
    // shown does not depend on a transition's progress.
    page.scenes = {
        {"sheet", "the action sheet on its card", [](ViewController& s) { showCardSheet(demoOf(s), s, false); }},
        {"overlay", "the overlay card", [](ViewController& s) { showOverlay(demoOf(s), s, false, false); }},
        {"overlay-keyboard", "the overlay card with the keyboard up",
         [](ViewController& s) { showOverlay(demoOf(s), s, false, true); }},
    };
    return page;
}

}  // namespace kelvra::catalogue

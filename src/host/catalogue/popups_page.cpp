// The catalogue's page of the application's popups: the popup router's alerts, sheet and throbber,
// the popup screen in its two styles, the older popup dialog, the progress HUD with its endings,
// and the red alert banner.

#include <algorithm>
#include <limits>

#include "app/form/popups/klv_popup_custom_view.h"
#include "app/styles/popup_style.h"
#include "app/ui_foundation/popups/alert_banner.h"
#include "app/ui_foundation/popups/popup_router.h"
#include "app/ui_foundation/popups/popup_screen.h"
#include "app/ui_foundation/popups/popup_view_controller.h"
#include "app/ui_foundation/popups/yq_hud.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"
#include "platform/foundation/timer.h"
#include "platform/ui/progress_hud.h"
#include "platform/ui/window.h"

namespace kelvra::catalogue {

namespace {

// A text with 20 points around it, as tall as the text needs for a width.
class TextContent : public View {
public:
    // Zero lines means no limit, so the label wraps to as many lines as the width calls for.
    TextContent(const std::string& text, const Color& color) {
        label_ = std::make_shared<Label>();
        label_->setNumberOfLines(0);
        label_->setFont(Font::systemFont(16));
        label_->setTextColor(color);
        label_->setText(text);
        addSubview(label_);
    }
    // Only the width of the offered size counts; the height is ignored. For a width of 300 the
    // text is measured at 260, and a text 80 high gives 300 by 120.
    Size sizeThatFits(Size size) const override {
        const Size text = label_->sizeThatFits(Size(size.width - 40, std::numeric_limits<double>::max()));
        return Size(size.width, text.height + 40);
    }
    void layoutSubviews() override {
        View::layoutSubviews();
        // Measures with the same 40 points taken off as sizeThatFits. If the two differed, the
        // text could wrap into more lines than the view has height for.
        const Size text = label_->sizeThatFits(Size(bounds().size.width - 40, std::numeric_limits<double>::max()));
        label_->setFrame(Rect(20, 20, bounds().size.width - 40, text.height));
    }

private:
    std::shared_ptr<Label> label_;
};

// The screen must already be owned by a shared pointer; shared_from_this throws for an object that
// is not.
std::shared_ptr<ViewController> shared(ViewController& screen) { return screen.shared_from_this(); }

// Each call makes a new router that knows nothing but its screen, so nothing kept in one router is
// seen by the next.
KLVPopupRouter routerFor(ViewController& screen) {
    KLVPopupRouter router;
    router.setViewController(shared(screen));
    return router;
}

const char* const kErrorTitle = "Could not load the forecast";
const char* const kErrorDetails = "The server did not answer. Check your connection and try again.";

void showErrorAlert(ViewController& screen) { routerFor(screen).showErrorAlertWithTitle(kErrorTitle, kErrorDetails); }

// Scenes show without animation: the router's alert as it makes it, presented at once.
void showErrorAlertScene(ViewController& screen) {
    auto alert = KLVPopupRouter::makeAlertController(kErrorTitle, kErrorDetails, AlertController::Style::Alert);
    // This path goes around showErrorAlertWithTitle, so the Close action is added here by hand.
    alert->addAction(AlertAction::create(localizedString("alert_close")));
    screen.presentViewController(alert, false);
}

void showAlertWithButton(ViewController& screen) {
    routerFor(screen).showAlertWithTitle("Spot saved", "Open it now to see its forecast?", "Open", nullptr, nullptr);
}

void showSheet(ViewController& screen) {
    routerFor(screen).showActionSheetWithTitle("Widget", "What should this widget show?",
                                               {"Today's forecast", "Favourite spots", "Nearby stations"}, nullptr,
                                               nullptr);
}

// Shows the throbber and takes it away 1.5 seconds later through a second, newly made router. This
// works only as long as the throbber can be found from the screen or from shared state, not from
// the router that showed it.
void showThrobber(ViewController& screen) {
    routerFor(screen).showGlobalThrobber();
    // Held weakly so that the waiting task does not keep a closed screen alive. If the screen is
    // gone by then, the hide call is skipped.
    std::weak_ptr<ViewController> weak = shared(screen);
    dispatchAfter(1.5, MainQueue::shared(), [weak] {
        if (auto s = weak.lock()) routerFor(*s).hideGlobalThrobber();
    });
}

// The popup as its class call makes it; a scene presents it without animation.
void presentPopup(ViewController& screen, bool animated, const std::string& title, std::shared_ptr<View> content,
                  std::vector<std::string> buttons, std::vector<Color> colors,
                  std::shared_ptr<PopUpViewControllerStyle> style) {
    // The animated way leaves building and presenting to the class call and returns. The early
    // return also matters for the arguments: both ways move from them, and only one may run.
    if (animated) {
        PopUpViewController::showPopupWithTitle(title, std::move(content), shared(screen), false, std::move(buttons),
                                                std::move(colors), std::move(style), nullptr);
        return;
    }
    auto popup = std::make_shared<PopUpViewController>();
    // The class call takes the title as written; here it is put in upper case by hand so that the
    // scene matches.
    popup->titleText = text::uppercase(title);
    popup->contentView = std::move(content);
    popup->buttonTitles = std::move(buttons);
    popup->buttonColors = std::move(colors);
    popup->style = std::move(style);
    // The presentation styles are set before presentViewController, which reads them. Over the
    // current context, with a cross dissolve, the page can stay visible around the popup.
    popup->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    popup->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    screen.presentViewController(popup, false);
    popup->fromViewController = shared(screen);
}

void showCard(ViewController& screen, bool animated) {
    auto style = PopUpViewControllerStyle::lightStyle();
    // Set on the style before presentPopup hands it on, so that the card follows the size of its
    // picture and text. The dark popup leaves its style as darkBlueStyle made it.
    style->needToFitToContentSize = true;
    // The community's welcome picture and a text whose first line is a bold heading.
    auto content = View::create<KlvPopUpCustomView>(
        Image::named("comm_welcome"),
        "*Ride, share, follow*\nKitesurfers, windsurfers and sailors share their sessions here. Post a photo of "
        "your spot, tell others how the wind was, and follow the riders you meet on the water.");
    // Titles and colours are parallel lists matched by position: "Later" gets the first colour, at
    // 0.6 opacity, and "Let's go" the second. Add or remove entries in both together.
    presentPopup(screen, animated, "Welcome to the community", content, {"Later", "Let's go"},
                 {Color::fromHex(0x27465A, 0.6), Color::fromHex(0x1698FB)}, style);
}

void showDarkCard(ViewController& screen, bool animated) {
    auto content = std::make_shared<TextContent>(
        "A business profile belongs to a school, a shop or a rental at a spot. Riders nearby see its offers on the "
        "map and on the spot's page.\n\nCreate one from your profile's settings.",
        Color::whiteColor());
    // Two empty lists give a popup without buttons. The white text of the content goes with the
    // dark blue style and would be lost on a light one.
    presentPopup(screen, animated, "What is a business profile?", content, {}, {},
                 PopUpViewControllerStyle::darkBlueStyle());
}

// Fills in the older dialog base class: the base asks for the content view and the button title,
// and this class sizes the content inside the base's scroll view at each layout pass.
class WindAlertDialog : public YQPopupViewController {
public:
    std::shared_ptr<View> contentView() override {
        // Created on the first request and kept, so that every later call returns the same view
        // and the layout code sizes the one on screen.
        if (!content_) {
            content_ = std::make_shared<TextContent>(
                "Tell me when the wind at Tarifa blows between 12 and 25 knots from the east, on weekends, "
                "in daylight.",
                Color::withWhite(0.15));
        }
        return content_;
    }
    void viewWillLayoutSubviews() override {
        // The base class goes first, so that its own layout work is done before the scroll view's
        // width is read.
        YQPopupViewController::viewWillLayoutSubviews();
        const double width = scrollView()->bounds().size.width;
        // Uses content_ directly, so contentView() must have been called before the first layout.
        // The 0 passed as height does no harm, because TextContent looks only at the width.
        content_->setFrame(Rect(0, 0, width, content_->sizeThatFits(Size(width, 0)).height));
        // The content is exactly as wide as the scroll view, so it can scroll only up and down,
        // and only when the text is taller than the visible area.
        scrollView()->setContentSize(Size(width, content_->frame().size.height));
    }
    std::optional<std::string> okButtonTitle() const override { return "Save"; }
    // Save only closes the dialog; the alert it describes is not stored anywhere.
    void didOkButtonPressed() override { dismissViewControllerAnimated(true); }

private:
    std::shared_ptr<View> content_;
};

void showDialog(ViewController& screen, bool animated) {
    auto dialog = std::make_shared<WindAlertDialog>();
    dialog->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    dialog->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    screen.presentViewController(dialog, animated);
}

// Prefers the window, so that the banner is placed over the whole window, bars included. A view
// not yet in a window is used itself. The reference stays good only while the screen or window
// lives, so use it at once and do not keep it.
View& hostViewOf(ViewController& screen) {
    View* view = screen.view().get();
    if (auto* window = view->window()) return *window;
    return *view;
}

// One HUD for the page, as a screen keeps its own.
YQHud& pageHud() {
    // Made on first use and kept until the program ends. The delayed closure in showHud can
    // therefore reach it without capturing anything, even after the page has closed.
    static YQHud hud;
    return hud;
}

void showHud() {
    pageHud().show();
    // The spinner turns for two seconds, as if a save were running, before the success ending
    // replaces it.
    dispatchAfter(2.0, MainQueue::shared(), [] { pageHud().hideSuccessfulyWithTitle("Spot saved", nullptr); });
}

// Starts and ends the HUD in one go, with no waiting between, so the ending is seen without a
// spinner phase before it.
void showHudEnding(bool success) {
    pageHud().show();
    if (success) {
        pageHud().hideSuccessfulyWithTitle("Spot saved", nullptr);
    } else {
        pageHud().hideUnsuccessfulyWithTitle("Could not save the spot", nullptr);
    }
}

// The scenes are pictures: each holds its state instead of running on to the next one, since the
// picture is taken a few seconds after the scene starts.
void showHudSpinnerScene() { pageHud().show(); }

void showHudSavedScene() {
    // The order counts: show() brings up the HUD, the ending puts in the check mark and text, and
    // the last call cancels the ending's departure.
    pageHud().show();
    pageHud().hideSuccessfulyWithTitle("Spot saved", nullptr);
    // Shown again at once: the check mark and its text stay, without the timed fade.
    if (auto hud = pageHud().hud()) hud->showAnimated(false);
}

// Used by both the row and the scene, since the banner call takes no animation flag.
void showBanner(ViewController& screen) {
    YQAlertView::showInView(hostViewOf(screen), localizedString("alert_view_no_internet"), nullptr);
}

}  // namespace

Page popupsPage() {
    Page page;
    page.name = "popups";
    page.title = "Popups";
    page.description = "the popup router's alerts, popup cards, the popup dialog, the HUD and the banner";
    page.make = [] {
        // Captions are fixed text: "1.5 s" repeats the delay in showThrobber and "3 choices" the
        // number of strings in showSheet, so change them together.
        std::vector<Section> sections = {
            {"POPUP ROUTER",
             {{"Error alert", "Close", [](ViewController& s) { showErrorAlert(s); }},
              {"Alert with a button", "2 actions", [](ViewController& s) { showAlertWithButton(s); }},
              {"Action sheet", "3 choices", [](ViewController& s) { showSheet(s); }},
              {"Throbber", "1.5 s", [](ViewController& s) { showThrobber(s); }}}},
            {"POPUP SCREEN",
             {{"Popup card", "Light, fitted", [](ViewController& s) { showCard(s, true); }},
              {"Dark blue popup", "No buttons", [](ViewController& s) { showDarkCard(s, true); }}}},
            {"OLDER POPUPS",
             {{"Popup dialog", "OK / Cancel", [](ViewController& s) { showDialog(s, true); }}}},
            {"HUD AND BANNER",
             {{"Progress HUD", "Then saved", [](ViewController&) { showHud(); }},
              {"HUD: failure", "2 s", [](ViewController&) { showHudEnding(false); }},
              {"Alert banner", "3 s", [](ViewController& s) { showBanner(s); }}}},
        };
        return std::make_shared<ListViewController>(
            std::move(sections), "Popups close through their buttons only; the banner closes on a tap or by itself "
                                 "after three seconds.");
    };
    // Cards and the dialog reuse the row functions with animation off. The error alert and the HUD
    // have scene functions of their own, because their row versions animate or run on to another
    // state.
    page.scenes = {
        {"alert", "the popup router's error alert", [](ViewController& s) { showErrorAlertScene(s); }},
        {"card", "a light popup card fitted to its picture and text", [](ViewController& s) { showCard(s, false); }},
        {"dark", "the dark blue popup without buttons", [](ViewController& s) { showDarkCard(s, false); }},
        {"dialog", "the older popup dialog", [](ViewController& s) { showDialog(s, false); }},
        {"hud", "the progress HUD's spinner", [](ViewController&) { showHudSpinnerScene(); }},
        {"hud-saved", "the HUD's success ending", [](ViewController&) { showHudSavedScene(); }},
        {"banner", "the no-internet banner", [](ViewController& s) { showBanner(s); }},
    };
    return page;
}

}  // namespace kelvra::catalogue

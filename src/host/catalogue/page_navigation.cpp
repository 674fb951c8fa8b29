// The catalogue's first page: navigation, presentation and alerts.

#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

namespace {

// Neither action has a handler, so choosing Delete only answers the alert and no data changes. The
// list page uses it, and so does the Alert button of the pushed detail screen.
void showAlert(ViewController& screen, bool animated) {
    auto alert = AlertController::create("Delete this spot?",
                                         "The spot and its forecasts leave your favourites. You can add it again later.",
                                         AlertController::Style::Alert);
    alert->addAction(AlertAction::create("Cancel", AlertAction::Style::Cancel));
    alert->addAction(AlertAction::create("Delete", AlertAction::Style::Destructive));
    screen.presentViewController(alert, animated);
}

// Opened from the list page and from the Sheet button of the presented screen. The sheet has a
// title but no message, and its actions carry no handlers.
void showSheet(ViewController& screen, bool animated) {
    auto sheet = AlertController::create("Share the forecast", std::nullopt, AlertController::Style::ActionSheet);
    sheet->addAction(AlertAction::create("Copy link"));
    sheet->addAction(AlertAction::create("Send by mail"));
    sheet->addAction(AlertAction::create("Save as image"));
    sheet->addAction(AlertAction::create("Cancel", AlertAction::Style::Cancel));
    screen.presentViewController(sheet, animated);
}

void pushDetail(ViewController& screen, bool animated) {
    auto detail = std::make_shared<InfoViewController>(
        "Pushed screen", "Tap the back button, or drag from the left edge of the screen, to go back.",
        Color::fromHex(0x0A84FF));
    detail->setTitle("Detail");
    // The detail screen owns its navigation item, which holds the button and so this closure. A
    // strong pointer in the closure would close that circle and the screen would never be freed.
    std::weak_ptr<ViewController> weak = detail;
    detail->navigationItem().setRightBarButtonItem(
        BarButtonItem::withTitle("Alert", BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
            // The alert is presented from the detail screen, which is on top by then, not from the
            // page under it.
            if (auto d = weak.lock()) showAlert(*d, true);
        }));
    // Without a navigation controller around the page nothing is pushed, and the detail screen is
    // freed on return.
    if (auto* nav = screen.navigationController()) nav->pushViewController(detail, animated);
}

// A presented screen gets no back button, so the content brings its own Close item. Both bar items
// hold the content weakly, for the same ownership reason as in pushDetail.
void presentScreen(ViewController& screen, bool animated) {
    auto content = std::make_shared<InfoViewController>(
        "Presented screen", "Presented full screen, in a navigation controller of its own. Close dismisses it.",
        Color::fromHex(0x5E5CE6));
    content->setTitle("Presented");
    std::weak_ptr<ViewController> weak = content;
    content->navigationItem().setLeftBarButtonItem(
        BarButtonItem::withTitle("Close", BarButtonItem::Style::Plain, [weak](BarButtonItem&) {
            // The dismissal is asked of the content, although it was the navigation controller
            // around it that was presented. The button relies on the call reaching that outer
            // presentation.
            if (auto c = weak.lock()) c->dismissViewControllerAnimated(true);
        }));
    content->navigationItem().setRightBarButtonItem(
        BarButtonItem::withTitle("Sheet", BarButtonItem::Style::Done, [weak](BarButtonItem&) {
            if (auto c = weak.lock()) showSheet(*c, true);
        }));
    // The wrapper supplies the bar in which the Close and Sheet items appear; the content
    // presented alone would have no place for them.
    auto navigation = std::make_shared<NavigationController>(content);
    screen.presentViewController(navigation, animated);
}

void presentOverlay(ViewController& screen, bool animated) {
    auto card = std::make_shared<InfoViewController>(
        "Over full screen", "The screen below stays in place under a dimmed layer. Tap anywhere to close.",
        Color::fromHex(0x34C759));
    card->setCardOnly(true);
    // Over full screen, the page below stays visible, which the translucent background needs. Both
    // styles are set before the presentation that uses them.
    card->setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    card->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    // Asked for after setCardOnly, so a view built on this first request is already built as the
    // card alone.
    auto view = card->view();
    // Black at 0.4 opacity: 60 percent of the light of the screen below still comes through.
    view->setBackgroundColor(Color::withWhite(0, 0.4));
    std::weak_ptr<ViewController> weak = card;
    // The recognizer sits on the whole view, so a tap on the card closes it as well as a tap on
    // the dimmed area. The view holds the recognizer, hence the weak pointer again.
    view->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto c = weak.lock()) c->dismissViewControllerAnimated(true);
    }));
    screen.presentViewController(card, animated);
}

}  // namespace

Page navigationPage() {
    Page page;
    page.name = "navigation";
    page.title = "Navigation";
    page.description = "pushing, presenting and alerts";
    page.make = [] {
        // The short captions are plain text, not counted from the code: "2 actions" and "4
        // actions" have to be kept in step by hand with showAlert and showSheet.
        std::vector<Section> sections = {
            {"NAVIGATION", {{"Push a screen", "Push", [](ViewController& s) { pushDetail(s, true); }}}},
            {"PRESENTATION",
             {{"Present full screen", "Cover", [](ViewController& s) { presentScreen(s, true); }},
              {"Present over full screen", "Fade", [](ViewController& s) { presentOverlay(s, true); }}}},
            {"ALERTS",
             {{"Alert", "2 actions", [](ViewController& s) { showAlert(s, true); }},
              {"Action sheet", "4 actions", [](ViewController& s) { showSheet(s, true); }}}},
        };
        return std::make_shared<ListViewController>(
            std::move(sections), "Each row shows one way of moving between screens. Pushed screens go back with the "
                                 "back button or a drag from the left edge.");
    };
    // The scenes call the same functions as the rows, with animation off, so that the final state
    // is on screen at once.
    page.scenes = {
        {"push", "a pushed screen", [](ViewController& s) { pushDetail(s, false); }},
        {"present", "a screen presented full screen", [](ViewController& s) { presentScreen(s, false); }},
        {"overlay", "a card presented over full screen", [](ViewController& s) { presentOverlay(s, false); }},
        {"alert", "an alert", [](ViewController& s) { showAlert(s, false); }},
        {"sheet", "an action sheet", [](ViewController& s) { showSheet(s, false); }},
    };
    return page;
}

}  // namespace kelvra::catalogue

// The list of catalogue pages. Add a page by defining its function in a .cpp file of its own in
// this folder and listing it here; a page that is one view made for the screen's size can be
// listed through ViewPageController, as the pages below the first are.

#include "app/ui_foundation/prompts/yq_modal_prompt_view.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"
#include "host/catalogue/controls_page.h"
#include "host/catalogue/line_charts_page.h"
#include "host/catalogue/lists_page.h"
#include "host/catalogue/map_page.h"
#include "host/catalogue/prompts_page.h"
#include "host/catalogue/screen_bases_page.h"
#include "host/catalogue/segments_page.h"
#include "host/catalogue/spot_cells_page.h"
#include "host/catalogue/system_screens_page.h"
#include "host/catalogue/table_legend_page.h"
#include "host/catalogue/table_page.h"
#include "host/catalogue/text_rows_page.h"
#include "host/catalogue/ui_foundation_page.h"
#include "host/catalogue/widgets_page.h"
#include "platform/ui/text_field.h"
#include "platform/ui/window.h"

namespace kelvra::catalogue {

// Builds the ordered list of catalogue pages, which pages() creates on its first call and hands
// out by reference from then on. An entry is a Page value with a name, a title, a description and
// a make function; for the entries put together here, no screen exists until make runs, and each
// run makes a fresh one. Some entries come from functions declared here and defined elsewhere,
// others from the helpers in the unnamed namespace. Those helpers end in a ViewPageController,
// which gets a factory for the view and, where something must happen on screen, a second callback
// that shares state with the factory.
Page navigationPage();
Page formPage();
Page transitionsPage();
Page formComponentsPage();
Page attributeRowsPage();
Page labelsButtonsPage();
Page homePage();
Page searchPage();
Page homeSearchPage();
Page sideMenuPage();
Page formImagesPage();
Page spotMenuPage();
Page spotForecastPage();
Page spotHistoryPage();
Page spotInfoPage();
Page mapViewsPage();

namespace {

// The factory moves into the make closure, which then copies it into every controller it creates,
// so a page can be opened again and again. No on-appear callback is passed; a page that needs one
// builds its Page by hand, as controlsPage and promptPage do.
Page viewPage(std::string name, std::string title, std::string description, ViewPageController::Factory factory) {
    Page page;
    page.name = std::move(name);
    page.title = std::move(title);
    page.description = std::move(description);
    page.make = [factory = std::move(factory)] { return std::make_shared<ViewPageController>(factory); };
    return page;
}

Page controlsPage() {
    Page page;
    page.name = "controls";
    page.title = "Controls";
    page.description = "every control in its states, and text entry with the keyboard";
    page.make = [] {
        // The text field does not exist until the factory runs, so both callbacks share this slot:
        // the first fills it, the second reads it. It is created inside make, which gives each
        // opened screen a slot of its own, and it holds the field weakly, so the slot never keeps
        // a field alive after its page.
        auto focus = std::make_shared<std::weak_ptr<TextField>>();
        return std::make_shared<ViewPageController>(
            [focus](Size size) {
                ControlsPage controls = makeControlsPage(size);
                *focus = controls.focusField;
                return controls.root;
            },
            [focus] {
                // lock() gives null when the factory has not run yet or the field is already gone;
                // focus is then simply not taken.
                if (auto field = focus->lock()) field->becomeFirstResponder();
            });
    };
    return page;
}

// One scene of the map page, made for the screen's size.
Page mapScenePage(std::string name, std::string title, std::string description) {
    // The name is copied into the call and once more into the lambda, while the title and
    // description are moved. Moving the name as well would be wrong: the order in which arguments
    // are evaluated is not fixed, so the lambda could capture an already emptied string.
    return viewPage(name, std::move(title), std::move(description), [name](Size size) -> std::shared_ptr<View> {
        // Every scene is built for the given size and the one with the page's name is picked, so
        // the name serves both as the page's name and as the lookup key. Renaming "map-world" in
        // the list below, for instance, also needs the scene of that name renamed.
        for (auto& scene : host::catalogue::makeMapPageScenes({.size = size})) {
            if (scene.name == name) return scene.view;
        }
        // A name that matches no scene ends here, with no view at all for the controller.
        return nullptr;
    });
}

// The modal prompt for naming a new spot, shown over a map once the page is on screen.
Page promptPage() {
    Page page;
    page.name = "prompt";
    page.title = "Prompt";
    page.description = "the modal prompt for naming a new spot, sliding up over the map";
    page.make = [] {
        // Starts out empty and is filled by the factory. Both callbacks own it, so the prompt
        // stays alive as long as the controller keeps them, even though only the root is handed
        // over as the page's view.
        auto shown = std::make_shared<PromptCataloguePage>();
        return std::make_shared<ViewPageController>(
            [shown](Size size) {
                *shown = makePromptCataloguePage(size);
                return shown->root;
            },
            [shown] {
                // The root is null until the factory has run, and it has no window until it is
                // placed in one. The prompt needs that window, so without it nothing is shown.
                if (!shown->root || !shown->root->window()) return;
                shown->prompt->setShowInWindow(
                    std::static_pointer_cast<Window>(shown->root->window()->sharedFromThis()));
                // Comes after setShowInWindow, so the prompt already knows its window when it is
                // told to show.
                shown->prompt->show();
            });
    };
    return page;
}

}  // namespace

// These declarations stand outside the unnamed namespace on purpose: inside it they would name
// separate functions, local to this file, that nothing defines.
Page popupsPage();
Page pushBannerPage();
Page accountsPage();
Page profilePage();
Page windAlertPage();
Page offersPage();
Page offersListPage();
Page tutorialPage();
Page postsPage();
Page spotWidgetsPage();
Page releaseNotesPage();
Page spotHeadWidgetsPage();
Page reportsPage();
Page addReportPage();
Page latestReportPage();
Page reportPagerPage();
Page chatRoomPage();

// The list is a function-local static, so it is built once, on the first call, and the returned
// reference stays valid until the program ends. A page function must not call pages() itself,
// because it would enter the static's initialisation again while that is still running. The
// entries are copied out of an initializer list, so Page has to stay copyable.
const std::vector<Page>& pages() {
    static const std::vector<Page> list = {
        navigationPage(),
        controlsPage(),
        viewPage("lists", "Lists", "a list adapter over 1,000 rows, a paged gallery, pull to refresh",
                 [](Size size) { return makeListsCataloguePage(size); }),
        formPage(),
        formComponentsPage(),
        viewPage("form-segments", "Form: selectors and sliders",
                 "segment rows in their presets, the map's date strip and slider rows",
                 [](Size size) { return segmentsCataloguePage(size); }),
        viewPage("form-text", "Form: text rows",
                 "text input and text view rows, formatted labels with report texts and markdown",
                 [](Size size) { return textRowsCataloguePage(size); }),
        attributeRowsPage(),
        labelsButtonsPage(),
        formImagesPage(),
        viewPage("ui_foundation", "UI foundation", "fonts, colours, icons, image operations, gradients and curves",
                 [](Size size) { return uiFoundationCataloguePage(size); }),
        promptPage(),
        viewPage("small-views", "Hints and small views",
                 "segment selector, round progress, container buttons, drop-down menu and a hint bubble",
                 [](Size size) { return smallViewsCataloguePage(size); }),
        viewPage("popup-panel", "Popup panel", "the white panel of texts and images that slides up from the bottom",
                 [](Size size) { return popupPanelCataloguePage(size); }),
        screenBasesPage(),
        transitionsPage(),
        systemScreensPage(),
        mapScenePage("map-world", "Map: world", "the base map of the world at zoom 2"),
        mapScenePage("map-coast-markers", "Map: markers", "a coast at zoom 10 with 2,000 markers"),
        mapScenePage("map-info-window", "Map: info window", "a selected marker's information window"),
        mapScenePage("map-mbtiles", "Map: MBTiles", "a translucent MBTiles overlay over the base map"),
        popupsPage(),
        homePage(),
        searchPage(),
        homeSearchPage(),
        sideMenuPage(),
        viewPage("line-charts", "Line charts",
                 "a model comparison as wide as the page with its floating models legend, and colour bars",
                 [](Size size) { return lineChartsCataloguePage(size); }),
        viewPage("spot-cells", "Spot screen rows",
                 "the rose over the map, the wind bar on its forecast and past-days pages, the options row",
                 [](Size size) { return spotCellsCataloguePage(size); }),
        spotMenuPage(),
        viewPage("widget-rows", "Widgets: banners and carousels",
                 "the info banner in every preset and the carousel strips of stories and spot photos",
                 [](Size size) { return widgetRowsCataloguePage(size); }),
        viewPage("table-legend", "Forecast table: legends, tide and charts",
                 "the detailed and the compact legend over a table with its tide strip, 0 °C level and "
                 "precipitation charts of a fixture forecast",
                 [](Size size) { return tableLegendCataloguePage(size); }),
        viewPage("table", "Forecast table", "ten days of hourly forecast of a coastal spot in the default profile",
                 [](Size size) { return makeTableCataloguePage(size).root; }),
        spotForecastPage(),
        spotHistoryPage(),
        spotInfoPage(),
        mapViewsPage(),
        pushBannerPage(),
        accountsPage(),
        profilePage(),
        windAlertPage(),
        offersPage(),
        offersListPage(),
        tutorialPage(),
        postsPage(),
        spotWidgetsPage(),
        releaseNotesPage(),
        spotHeadWidgetsPage(),
        reportsPage(),
        addReportPage(),
        latestReportPage(),
        reportPagerPage(),
        chatRoomPage(),
    };
    return list;
}

}  // namespace kelvra::catalogue

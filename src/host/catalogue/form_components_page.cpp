/*
 * Builds a demo list of small form rows and swaps it for a lone loading row on request. Loading
 * the view registers the extra cells, then hands the array from allRows to the display manager.
 * The retry handler counts the press and calls showLoadingOnly, the same method that the page's
 * scene runs. Captions are ordinary rows of the same array, so the order of the push_back calls is
 * the order of the list.
 */
#include "host/catalogue/form_components_page.h"

#include "app/form/cells/components/klv_form_components.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/components/klv_small_cells.h"
#include "app/offers/klv_tags_cell.h"
#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/attributed_strings.h"
#include "app/form/cells/components/klv_info_banner_cell.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/label.h"

namespace kelvra::catalogue {

namespace {

// A caption row built by the manual-view callback.
std::shared_ptr<KLVManualViewViewModel> captionRow(const std::string& text) {
    auto vm = std::make_shared<KLVManualViewViewModel>();
    // The block captures the text by value, because it can run long after captionRow has returned
    // and its argument is gone.
    vm->configureBlock = [text](KLVManualViewCell&) -> std::shared_ptr<View> {
        auto label = View::create<Label>();
        label->setNumberOfLines(0);
        // The leading spaces stand in for a left margin, since the label is returned as the whole
        // view of the row.
        label->setText("   " + text);
        label->setFont(ztmMediumFontOfSize(13).value_or(Font::systemFont(13)));
        label->setTextColor(Color::withWhite(0.5));
        return label;
    };
    return vm;
}

std::shared_ptr<KLVLineViewModel> lineRow(KLVLineCellStyle::Ref style) {
    auto vm = std::make_shared<KLVLineViewModel>();
    vm->style = std::move(style);
    return vm;
}

}  // namespace

void FormComponentsViewController::viewDidLoad() {
    KLVBaseFormViewController::viewDidLoad();
    // Registration comes before setViewModels, so that the builder knows the cells by the time it
    // is given their models. With a builder of another type the cast gives null and the rows are
    // set without these registrations.
    if (auto builder = std::dynamic_pointer_cast<KLVFormSectionControllerBuilder>(ddm()->sectionControllerBuilder())) {
        KLVInfoBannerCell::registerRow(*builder);
        builder->registerCellClass<KLVTagsCell, KLVTagsViewModel>("KLVTagsCell");
        builder->registerSectionControlerClass<KLVTagsSectionController, KLVTagsViewModel>();
    }
    ddm()->setViewModels(allRows());
}

KLVViewModelArray FormComponentsViewController::allRows() {
    std::vector<KLVBaseViewModelPtr> rows;

    rows.push_back(captionRow("Loading row (a second row keeps it content-sized)"));
    KLVFormThrobberComponentBuilder throbber;
    throbber.setStyle(KLVThrobberCellStyle::spotInfoStyle());
    // This edits the style the builder holds, so it has to follow setStyle, which would put
    // another style in its place.
    throbber.style()->contentInsets.top = 24;
    throbber.setDetails(std::string("Loading the forecast..."));
    // build() returns an array, not one row, so its elements are appended one by one to keep the
    // list flat.
    const KLVViewModelArray loading = throbber.build();
    rows.insert(rows.end(), loading->begin(), loading->end());

    rows.push_back(captionRow("Error row with a retry button"));
    KLVFormErrorComponentBuilder error;
    error.setIdentifier(std::string("error"));
    error.setDefaultWithRetryFromError(Error::make("demo", 1, "The forecast could not be loaded."));
    // The handler ends up in a row that the controller's own list holds. A strong pointer here
    // would close a cycle and keep the controller alive.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    error.setActionHandler([weakSelf](const KLVFormActionOptionsPtr&) {
        // Once the controller is gone, lock() gives null, the cast passes the null on and the
        // press does nothing.
        if (auto self = std::static_pointer_cast<FormComponentsViewController>(weakSelf.lock())) {
            ++self->retries_;
            self->showLoadingOnly();
        }
    });
    const KLVViewModelArray banner = error.build();
    rows.insert(rows.end(), banner->begin(), banner->end());

    rows.push_back(captionRow("Line rows: default, themed sides"));
    rows.push_back(lineRow(KLVLineCellStyle::defaultStyle()));
    rows.push_back(lineRow(KLVLineCellStyle::themeSideInsetsStyle()));

    rows.push_back(captionRow("Logo row"));
    auto logo = std::make_shared<KLVLogoViewModel>();
    logo->logo = imageNamed("pin");
    logo->style = KLVLogoCellStyle::defaultStyle();
    logo->style->maxLogoSize = {96, 96};
    rows.push_back(logo);

    // The tags row writes its own title in dark ink for the offers' white cards: here the caption
    // names it.
    rows.push_back(captionRow("Tags row: sports"));
    auto tags = std::make_shared<KLVTagsViewModel>();
    tags->tags = {"Kitesurfing", "Windsurfing", "Wing foil", "SUP", "Surfing", "Sailing"};
    rows.push_back(tags);

    rows.push_back(captionRow("Gap row (elements gap) below"));
    rows.push_back(KLVGapViewModel::defaultVerticalElementsGap());

    rows.push_back(captionRow("Link rows"));
    // The link and tags presets are made for white cards; on this page they take the theme's tint.
    const ColorRef tint = KLVAppTheme::colorTheme()->mainTintColor;
    auto style = KLVLinkCellStyle::defaultStyle();
    style->iconColor = tint;
    style->titleAttributes = textAttributesWithColor(style->titleAttributes, tint);
    for (auto vm : {KLVLinkViewModel::phoneLink("+34 956 68 12 34", "phone"),
                    KLVLinkViewModel::webLink("www.example.com/tarifa-kite-school", "web"),
                    KLVLinkViewModel::emailLink("school@example.com", "email"),
                    KLVLinkViewModel::navigateLink(36.0143, -5.6044, "Playa de los Lances Norte, Tarifa", "navigate")}) {
        // The four link rows share one style object, so a later change to it would reach all of
        // them.
        vm->style = style;
        rows.push_back(vm);
    }
    return KLVMakeViewModelArray(std::move(rows));
}

// Replaces the whole list, including the error row whose button may have called it. The retry
// count is left alone, so running the scene does not raise it.
void FormComponentsViewController::showLoadingOnly() {
    KLVFormThrobberComponentBuilder throbber;
    // The default preset writes black for white cards; this page lies on the theme's dark ground.
    throbber.setStyle(KLVThrobberCellStyle::spotInfoStyle());
    throbber.setDetails(std::string("Retrying..."));
    ddm()->setViewModels(throbber.build());
}

Page formComponentsPage() {
    Page page;
    page.name = "form-components";
    page.title = "Form kit: small rows";
    page.description = "loading and error rows, line, logo, tags, gap, manual-view and link rows";
    page.make = [] { return std::make_shared<FormComponentsViewController>(); };
    page.scenes.push_back({"loading", "a lone loading row fills the list", [](ViewController& controller) {
                               // The cast to a reference throws std::bad_cast if the scene is run
                               // on a controller of another page.
                               dynamic_cast<FormComponentsViewController&>(controller).showLoadingOnly();
                           }});
    return page;
}

}  // namespace kelvra::catalogue

// The catalogue's attribute rows page: a list screen with the progress rows of an offline download,
// the attributes grid of a spot (five items in two columns), the readings of a weather station and
// another screen's view hosted in a container row.

#include <memory>
#include <vector>

#include "app/form/cells/attributes/klv_attributes_collection_cell.h"
#include "app/form/cells/attributes/klv_form_progress_cell.h"
#include "app/form/cells/attributes/klv_vc_container_cell.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/styles/app_theme.h"
#include "app/styles/attributes_cell_styles.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/label.h"

namespace kelvra::catalogue {

namespace {

// Stands in for a map screen: a sea-blue view with a caption.
class MapPreviewController : public ViewController {
public:
    void viewDidLoad() override {
        ViewController::viewDidLoad();
        view()->setBackgroundColor(Color(0.16, 0.45, 0.62));
        auto caption = View::create<Label>();
        caption->setText("Wind map preview");
        // The medium font may be unavailable, in which case the system font of the same size is
        // used and the caption still fits its 24-point frame.
        caption->setFont(ztmMediumFontOfSize(17).value_or(Font::systemFont(17)));
        caption->setTextColor(Color::whiteColor());
        caption->setFrame(Rect(16, 16, 260, 24));
        view()->addSubview(caption);
        auto land = View::create<View>();
        land->setBackgroundColor(Color(0.55, 0.68, 0.45));
        // The frame reaches down to y 320, beyond the 220 points of height that the container row
        // is given below.
        land->setFrame(Rect(180, 120, 400, 200));
        land->layer().setCornerRadius(60);
        view()->addSubview(land);
    }
    std::string debugName() const override { return "MapPreviewController"; }
};

// Builds one item of a grid. The title doubles as the identifier, so titles within a grid should
// differ if the items are to be told apart. The style is shared, not copied: a change to it shows
// in all the items that were given the same pointer.
std::shared_ptr<KLVAttributeItemViewModel> attribute(const char* title, const char* details, const char* image,
                                                     const std::shared_ptr<KLVAttributeItemStyle>& style) {
    auto vm = std::make_shared<KLVAttributeItemViewModel>();
    vm->identifier = title;
    vm->title = title;
    vm->details = details;
    vm->titleImage = imageNamed(image);
    vm->style = style;
    return vm;
}

class AttributeRowsDemoViewController : public KLVBaseFormViewController {
public:
    // Collects the rows in the order they appear on screen and hands them over in a single call at
    // the end, after the base class has done its own set-up.
    void viewDidLoad() override {
        KLVBaseFormViewController::viewDidLoad();
        std::vector<KLVBaseViewModelPtr> rows;

        auto download = std::make_shared<KLVFormProgressViewModel>();
        download->title = "Offline map";
        download->details = "Downloading: 32.4 MB of 80.0 MB";
        download->showProgress = true;
        // The bar does not follow the text: 32.4 of 80.0 is 0.405, entered here as 0.4. Change
        // both together.
        download->progress = 0.4;
        // This row rounds only its top corners and the next one only its bottom corners, so the
        // two read as one card. A row put between them, or a change of order, would break that
        // outline.
        download->contentBGCornerType = KLVCorner::TopLeft | KLVCorner::TopRight;
        rows.push_back(download);
        auto spots = std::make_shared<KLVFormProgressViewModel>();
        spots->title = "Offline spots";
        spots->details = "Synchronised today";
        spots->contentBGCornerType = KLVCorner::BottomLeft | KLVCorner::BottomRight;
        rows.push_back(spots);

        const auto itemStyle = KLVAttributeItemStylePresets::spotInfoStyle();
        auto grid = std::make_shared<KLVAttributesCollectionViewModel>();
        // Five items in two columns leave the last line with a single item, and the two-line
        // opening hours sit next to a one-line height, so the grid shows both uneven cases.
        grid->numberOfColumns = 2;
        grid->style = KLVAttributesCollectionCellStyle::spotInfoStyle();
        grid->itemViewModels = {
            attribute("Opening hours", "9:00 to 17:00\nlast lift 16:30", "forecast_day_sunrise", itemStyle),
            attribute("Height", "2,300 m", "pin", itemStyle),
            attribute("Tickets", "from 45 EUR", "kiteSize", itemStyle),
            attribute("Season", "December to April", "ice1", itemStyle),
            attribute("Snow", "85 cm at the top", "ice2", itemStyle),
        };
        rows.push_back(grid);

        const auto readingStyle = KLVAttributeItemStylePresets::meteostationsDataStyle();
        auto station = std::make_shared<KLVAttributesCollectionViewModel>();
        station->numberOfColumns = 3;
        station->style = KLVAttributesCollectionCellStyle::meteostationsDataStyle();
        // This row stands alone, so it rounds all four corners itself.
        station->bgCornerType = KLVCorner::TopLeft | KLVCorner::TopRight | KLVCorner::BottomLeft | KLVCorner::BottomRight;
        station->image = imageNamed("cmn_wind_direction");
        station->itemViewModels = {
            attribute("Wind", "18 kn", "cmn_wind_direction", readingStyle),
            attribute("Gusts", "24 kn", "cmn_wind_arrow_bordered", readingStyle),
            attribute("Water", "17 C", "wet1", readingStyle),
        };
        rows.push_back(station);

        auto container = std::make_shared<KLVVcContainerViewModel>();
        // The row is given the controller, not just its view. This screen also holds it as a
        // member, so the hosted screen lives at least as long as the list.
        container->vc = map_;
        container->topRightImage = imageNamed("download");
        container->style = KLVVcContainerCellStyle::defaultStyle();
        // The height is written through the row's style pointer, so the style has to be assigned
        // first.
        container->style->height = 220;
        rows.push_back(container);

        setViewModels(KLVMakeViewModelArray(std::move(rows)));
    }
    std::string debugName() const override { return "AttributeRowsDemoViewController"; }

private:
    // Made together with the screen, so it already exists when viewDidLoad puts it in a row.
    std::shared_ptr<MapPreviewController> map_ = std::make_shared<MapPreviewController>();
};

}  // namespace

Page attributeRowsPage() {
    Page page;
    page.name = "attribute-rows";
    page.title = "Attribute rows";
    page.description = "progress rows, an attributes grid, weather station readings and a hosted map screen";
    page.make = [] { return std::make_shared<AttributeRowsDemoViewController>(); };
    return page;
}

}  // namespace kelvra::catalogue

// The catalogue's page of the picture rows: a paged gallery that advances by itself, a vertical
// stack of pictures, two photo preview rows, an image stack (tap a picture to emphasise it) and a
// map of pins with an information panel and a top-right button.

#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/images/klv_photo_stack_cells.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/styles/app_theme.h"
#include "app/styles/images_cell_styles.h"
#include "app/styles/style_values.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"

namespace kelvra::catalogue {

namespace {

// A picture of two colour bands, so that paging and scaling show.
Image samplePicture(std::uint32_t top, std::uint32_t bottom, Size size = Size(320, 200)) {
    // Fractions of a point are cut off, so the picture has whole pixels: the default size gives
    // 320 x 200 and a buffer of 256000 bytes, four for each pixel.
    const int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
    for (int y = 0; y < h; ++y) {
        // The top colour takes two thirds of the height, rounded down. For a height of 200 the
        // limit is 133: rows 0 to 132 get the top colour, rows 133 to 199 the bottom one.
        // Multiplying before dividing keeps the integer division from losing more than the last
        // fraction.
        const std::uint32_t c = y < h * 2 / 3 ? top : bottom;
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
            // Unpacks a 0xRRGGBB colour by shifting and keeping the low byte: 0x4A90C2 gives red
            // 74, green 144 and blue 194. Alpha is not part of the number and is set to opaque
            // below.
            p[0] = static_cast<std::uint8_t>(c >> 16);
            p[1] = static_cast<std::uint8_t>(c >> 8);
            p[2] = static_cast<std::uint8_t>(c);
            p[3] = 255;
        }
    }
    return Image::fromRGBA(w, h, rgba);
}

// The development backend's card picture when there is a backend, else the two bands.
std::shared_ptr<KLVImageRef_Deprecated> pictureRef(int card, std::uint32_t top, std::uint32_t bottom) {
    // With a URL the two colours go unused, so the gallery and the stack can look different from
    // one run to another.
    if (auto url = backendCardPictureURL(card)) return KLVImageRef_Deprecated::initWithURL(*url);
    return KLVImageRef_Deprecated::initWithImage(samplePicture(top, bottom));
}

// Assembles the whole list in viewDidLoad and passes it on in one call at the end. Each row is a
// view model with a style preset, adjusted after it has been assigned. The class keeps no state of
// its own and registers no cell classes itself.
class FormImagesViewController : public KLVBaseFormViewController {
public:
    void viewDidLoad() override {
        KLVBaseFormViewController::viewDidLoad();
        std::vector<KLVBaseViewModelPtr> rows;

        auto gallery = std::make_shared<KLVImagesViewModel>();
        // The card numbers run on from here into the vertical stack below (0 to 3, then 4 and 5),
        // so no card picture is asked for twice.
        gallery->images = {pictureRef(0, 0x4A90C2, 0xE8D5A3), pictureRef(1, 0x2E6F8E, 0xD9C28A),
                           pictureRef(2, 0x79B4D6, 0xC9B37A), pictureRef(3, 0x1F4E66, 0xB89F66)};
        gallery->style = KLVImagesCellStyle::spotInfoStyle();
        gallery->style->itemHeight = 220;
        rows.push_back(gallery);

        auto stack = std::make_shared<KLVImagesViewModel>();
        stack->images = {pictureRef(4, 0xF2A65A, 0x5B8C5A), pictureRef(5, 0x9B6FB5, 0x5B8C5A)};
        stack->style = KLVImagesCellStyle::pushStepPushStyle();
        stack->style->itemCornerRadius = 8;
        rows.push_back(stack);

        // The community preset is made for white screens; on this page its texts and border take the
        // theme's tint.
        const ColorRef tint = KLVAppTheme::colorTheme()->mainTintColor;
        // Copies the preset into a new object before recolouring it. Assigning to the object
        // behind the preset's pointer could change it for other users of the same style.
        auto community = std::make_shared<KLVPhotoPreviewCellStyle>(*KLVPhotoPreviewCellStyle::kbk_photosPreviewStyle());
        community->titleAttributes = textAttributesWithColor(community->titleAttributes, tint);
        community->detailsAttributes = textAttributesWithColor(community->detailsAttributes, tint);
        community->buttonAttributes = textAttributesWithColor(community->buttonAttributes, tint);
        community->buttonBorderColor = tint;
        // One loop makes the same row in both styles, so any difference between the two rows comes
        // from the style alone.
        for (auto style : {KLVPhotoPreviewCellStyle::reportsStyle(), community}) {
            auto preview = std::make_shared<KLVPhotoPreviewViewModel>();
            preview->image = samplePicture(0x4A90C2, 0xE8D5A3, Size(100, 100));
            preview->title = "Photo taken at 10:15";
            preview->details = "Playa de los Lances";
            preview->actionTitle = "Delete";
            preview->style = style;
            rows.push_back(preview);
        }

        auto images = std::make_shared<KLVImageStackViewModel>();
        // At a height of 60 the bands split at 40, so each picture is white with a coloured strip
        // 20 pixels high at the bottom. The three strips differ in colour, which tells the
        // pictures apart.
        images->images = {samplePicture(0xFFFFFF, 0x4A90C2, Size(280, 60)), samplePicture(0xFFFFFF, 0x2E6F8E, Size(280, 60)),
                          samplePicture(0xFFFFFF, 0x1F4E66, Size(280, 60))};
        images->style = KLVImageStackCellStyle::tutorialStyle();
        rows.push_back(images);

        auto pins = std::make_shared<KLVMapPinsViewModel>();
        // Each tuple becomes one pin, with its latitude before its longitude. The identifiers
        // differ, so the pins can be told apart.
        for (auto [id, lat, lon] : {std::tuple{"school", 36.0143, -5.6044}, std::tuple{"rental", 36.0321, -5.6237},
                                    std::tuple{"camp", 36.0590, -5.6620}}) {
            auto pin = std::make_shared<KLVMapPinViewModel>();
            pin->identifier = id;
            pin->coordinate = {lat, lon};
            pins->pins.push_back(pin);
        }
        pins->maxAutoZoom = 14;
        // The number is plain text, not counted from the pins: change it together with the list
        // above.
        pins->infoText = "3 offers near the spot";
        pins->style = KLVMapPinsCellStyle::editableBusinessStyle();
        pins->style->topRightButtonImage = Image::placeholder(Size(18, 18));
        pins->style->topRightButtonImageColor = KLVAppTheme::colorTheme()->mainTintColor;
        pins->style->infoBgInsets = {0, 10, 10, 10};
        pins->style->infoLabelInsets = {6, 10, 6, 10};
        pins->style->infoBgCornerRadius = 6;
        pins->style->infoTextAttributes = textAttributes(ztmMediumFontOfSize(13), makeColor(Color::blackColor()));
        rows.push_back(pins);

        ddm()->setViewModels(KLVMakeViewModelArray(std::move(rows)));
    }
    std::string debugName() const override { return "FormImagesViewController"; }
};

}  // namespace

Page formImagesPage() {
    Page page;
    page.name = "form-images";
    page.title = "Form kit: pictures and map";
    page.description = "paged gallery, picture stack, photo previews, image stack and map pins rows";
    // Makes a new controller on each call, so no list state carries over from one showing of the
    // page to the next.
    page.make = [] { return std::make_shared<FormImagesViewController>(); };
    return page;
}

}  // namespace kelvra::catalogue

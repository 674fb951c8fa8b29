/*
 * Fills a scrolling page with samples of text input, text view and formatted label cells, one
 * captioned group after another. Each sample is a view model with a style, handed to the page view
 * together with a new cell. The page view keeps the running height in `y`, so the order of the
 * calls is the order on screen and the content size is set at the end. Colours come from the
 * theme, with fixed ones to fall back on.
 */
#include "host/catalogue/text_rows_page.h"

#include "app/form/cells/text/klv_formatted_label_cell.h"
#include "app/form/cells/text/klv_text_cells.h"
#include "app/form/klv_form_action.h"
#include "host/catalogue/catalogue_kit.h"
#include "app/styles/app_theme.h"
#include "app/styles/style_values.h"
#include "app/styles/fonts.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "host/catalogue/form_rows_page_kit.h"

namespace kelvra {
namespace {

using catalogue::themeColor;

// Leaves `usedMarkdown` alone, so a row whose title holds markdown marks has to set the flag
// itself before it is placed. Without an icon argument the row has none.
std::shared_ptr<KLVFormattedLabelViewModel> labelRow(AttributedString title,
                                                     std::shared_ptr<KLVFormattedLabelCellStyle> style,
                                                     std::optional<Image> icon = std::nullopt) {
    auto vm = std::make_shared<KLVFormattedLabelViewModel>();
    vm->title = std::move(title);
    vm->style = std::move(style);
    vm->icon = std::move(icon);
    return vm;
}

}  // namespace

std::shared_ptr<View> textRowsCataloguePage(Size size) {
    // The report's wind ring takes the colour profile's wind colours.
    catalogue::useProgramWiring();
    auto root = View::create<catalogue::FormRowsPageView>(Rect(0, 0, size.width, size.height));
    // The hex value serves only when the theme has no background colour to give.
    root->setBackgroundColor(themeColor(&KLVColorTheme::mainBgColor, Color::fromHex(0x0E2433)));
    const Color ink = themeColor(&KLVColorTheme::mainTintColor, Color::whiteColor());
    // Set before the first caption, so the page view has its ink colour from the start.
    root->ink = ink;

    root->caption("Text input (name, contact with icon)");
    {
        auto vm = std::make_shared<KLVTextInputViewModel>();
        vm->placeholderText = "Your name";
        vm->style = KLVTextInputCellStyle::nameEditStyle();
        root->place(View::create<KLVTextInputCell>(), vm);
        auto contact = std::make_shared<KLVTextInputViewModel>();
        // Has text as well as a placeholder, so this row shows the filled state, while the name
        // row above shows the empty one.
        contact->textFieldText = "+49 30 1234567";
        contact->placeholderText = "Phone";
        contact->iconImage = imageNamed("offer_phone_link_icon");
        contact->style = KLVTextInputCellStyle::contactsUserProfileStyle();
        root->place(View::create<KLVTextInputCell>(), contact);
    }
    root->caption("Text view (report, placeholder; description, 750 characters)");
    {
        auto report = std::make_shared<KLVTextViewViewModel>();
        // No text is set, which leaves the placeholder to show; the description row below covers
        // the case with text.
        report->placeholder = "How was the session?";
        report->style = KLVTextViewCellStyle::reportsStyle();
        root->place(View::create<KLVTextViewCell>(), report);
        auto description = std::make_shared<KLVTextViewViewModel>();
        description->text = "Steady 18 knots from the west all afternoon, flat water inside the sandbank.";
        description->style = KLVTextViewCellStyle::kbk_addDescriptionStyle();
        root->place(View::create<KLVTextViewCell>(), description);
    }
    root->caption("Formatted labels (report)");
    {
        using S = KLVFormattedLabelCellStyle;
        // The text and the picture get their wind values separately, 17.5 with its unit and 9 with
        // a direction of 250. To show another wind, change both.
        root->place(View::create<KLVFormattedLabelCell>(),
              labelRow(S::reportStyleViewWindSpeed("kn", 17.5f), S::reportsStyle(), S::reportStyleViewImageForWind(9, 250)));
        // The kite size goes in twice as well, once for the text and once for the picture.
        root->place(View::create<KLVFormattedLabelCell>(),
              labelRow(S::reportStyleViewKiteSize(9), S::reportsGustStyle(),
                       S::reportStyleViewImageWithKiteColor(Color::fromHex(0xF5A623), 9)));
        root->place(View::create<KLVFormattedLabelCell>(), labelRow(S::reportStyleViewGust("gusts 24"), S::reportsGustStyle()));
        root->place(View::create<KLVFormattedLabelCell>(),
              labelRow(S::reportStyleViewDescr("Clean waves on the outer reef, a little gusty near the pier."),
                       S::reportsDescStyle()));
        root->place(View::create<KLVFormattedLabelCell>(),
              labelRow(S::reportStyleViewSpotName("Sankt Peter-Ording, Germany"), S::reportsSpotNameStyle()));
    }
    root->caption("Formatted labels (markdown, card with icon on the right)");
    {
        using S = KLVFormattedLabelCellStyle;
        auto brand = labelRow(AttributedString("Rental and lessons at **North Beach Kite Centre**, *10%* off"),
                              S::brandSpotStyle());
        // The title carries asterisks for bold and italic, so the flag must go with it.
        brand->usedMarkdown = true;
        root->place(View::create<KLVFormattedLabelCell>(), brand);
        // The line break inside the title makes this sample cover text of more than one line along
        // with markdown.
        auto details = labelRow(AttributedString("**Best wind** W to NW\nTide: go two hours around high water"),
                                S::klv_defaultStyleForDetails());
        details->usedMarkdown = true;
        root->place(View::create<KLVFormattedLabelCell>(), details);
        // The changes below go through the returned pointer, so they reach anything else that
        // holds the same style object.
        auto card = S::klv_defaultStyleForDetails();
        // Ink at a tenth of its strength gives a faint card that follows the theme.
        card->bgColor = makeColor(ink.withAlpha(0.1));
        card->bgCornerType = 15;
        card->bgContentInsets = {4, 12, 4, 12};
        // Larger than the background's insets by 10 above and below and by 12 at the sides. Keep a
        // difference when changing either set, so that the text does not touch the card's edge.
        card->contentInsets = {14, 24, 14, 24};
        card->iconWidth = 24;
        card->iconGap = 10;
        card->imageAlignment = 1;
        // The arrow is tinted with the ink colour, so it matches the theme like the card does.
        auto notice = labelRow(AttributedString("**Strong offshore wind** today: stay close to the beach"), card,
                               imageNamed("windArrow", makeColor(ink)));
        notice->usedMarkdown = true;
        root->place(View::create<KLVFormattedLabelCell>(), notice);
    }
    // Has to follow the last row, when `y` has reached its final value; the 24 leaves space below
    // it. A row placed after this line would not be counted in the scroll height.
    root->setContentSize(Size(size.width, root->y + 24));
    return root;
}

}  // namespace kelvra

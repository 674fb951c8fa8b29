// The catalogue's page of label, button and option rows: detailed-label rows in several presets,
// single buttons, a button pair, checkbox rows (the theme choice) and the consent check-mark rows,
// all in one list screen with the default registry. Checkboxes are flipped by the page's handler,
// as a screen does; check marks flip themselves.

#include <memory>
#include <vector>

#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/form/cells/labels_buttons/klv_option_cells.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/form/klv_form_ddm.h"
#include "app/styles/app_theme.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/images.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/collection_view.h"

namespace kelvra::catalogue {
namespace {

// Wraps a title and optional details in a detailed-label model. The shared pointer it returns lets
// rows() go on changing fields, such as the corners or the image, before the list is shown.
// Without details the field is set to an empty optional, not to an empty string.
std::shared_ptr<KLVDetailedLabelViewModel> label(KLVDetailedLabelCellStyle::Ref style, std::string title,
                                                 std::optional<std::string> details = std::nullopt) {
    auto vm = std::make_shared<KLVDetailedLabelViewModel>();
    vm->style = std::move(style);
    vm->title = std::move(title);
    vm->details = std::move(details);
    return vm;
}

// Works like label(), but for a single button row. Flags such as disabled are set by the caller on
// the returned model.
std::shared_ptr<KLVButtonViewModel> button(KLVButtonCellStyle::Ref style, std::string title,
                                           std::optional<Image> icon = std::nullopt) {
    auto vm = std::make_shared<KLVButtonViewModel>();
    vm->style = std::move(style);
    vm->title = std::move(title);
    vm->icon = std::move(icon);
    return vm;
}

// Both entry points call rows(), which builds new view models each time. Running scrollToEnd()
// therefore puts flipped checkboxes and check marks back to their starting values.
class LabelsButtonsViewController : public KLVBaseFormViewController {
public:
    void viewDidLoad() override {
        // The base class goes first, so that its own set-up is done before the rows are handed to
        // ddm().
        KLVBaseFormViewController::viewDidLoad();
        ddm()->setViewModels(rows());
    }
    // Shows the rows again and scrolls to the end of the list once they are in.
    void scrollToEnd() {
        // The completion may run after the screen has gone, so it holds only a weak pointer.
        // Casting an expired, null pointer gives null again, which the check below catches.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        ddm()->setViewModels(rows(), [weakSelf](bool) {
            auto self = std::static_pointer_cast<LabelsButtonsViewController>(weakSelf.lock());
            if (!self) return;
            auto& list = *self->collectionView();
            // Lays out the new rows first, because the content size read next has to include them.
            list.layoutIfNeeded();
            // The offset at which the last row rests above the bottom inset. With 1500 points of
            // content, an 800-point list and an inset of 34, it is 1500 - 800 + 34 = 734.
            const double end = list.contentSize().height - list.bounds().size.height + list.adjustedContentInset().bottom;
            // A list shorter than the screen gives an end above its resting place. With 500 points
            // of content the sum is -266, and a top inset of 90 raises it to -90, the normal top
            // position.
            list.setContentOffset(Point(0, std::max(-list.adjustedContentInset().top, end)));
        });
    }
    std::string debugName() const override { return "LabelsButtonsViewController"; }

private:
    // The order of the push_back calls is the order on screen. It also matters to the consent
    // rows, whose starting state depends on how many rows come before them.
    KLVViewModelArray rows() {
        std::vector<KLVBaseViewModelPtr> list;
        using Label = KLVDetailedLabelCellStyle;
        list.push_back(label(Label::settingsHeaderStyle(), "Detailed labels"));
        auto settings = label(Label::settingsButtonWithArrowStyle(), "Units", "knots");
        // Two neighbouring rows form one card: this one rounds the top corners and the next one
        // the bottom corners. A row put between them would need square corners to keep the card
        // whole.
        settings->contentBGCornerType = RectCorner::TopLeft | RectCorner::TopRight;
        list.push_back(settings);
        auto language = label(Label::settingsButtonWithArrowStyle(), "Language", "English");
        language->contentBGCornerType = RectCorner::BottomLeft | RectCorner::BottomRight;
        list.push_back(language);
        auto menu = label(Label::spotMenuButtonStyle(), "Forecast settings");
        menu->image = imageNamed("icon_settings");
        list.push_back(menu);
        list.push_back(label(Label::messageStyle(),
                             "A message row wraps its text onto as many lines as it needs, and the row grows with it."));
        auto highlightStyle = Label::horizontalStyle();
        highlightStyle->highlightedBackgroundColor = makeColor(Color::fromHex(0xBAD5ED));
        auto highlighted = label(highlightStyle, "Highlighted row", "details");
        highlighted->highlighted = true;
        list.push_back(highlighted);
        list.push_back(label(Label::horizontalStyle(), "Title and details side by side", "a long details text here"));

        list.push_back(label(Label::settingsHeaderStyle(), "Buttons"));
        list.push_back(button(KLVButtonCellStyle::defaultStyle(), "Default button"));
        list.push_back(button(KLVButtonCellStyle::offlineStyle(), "Download map", imageNamed("cmn_add_photo")));
        list.push_back(button(KLVButtonCellStyle::mainOfflineStyle(), "Offline mode", imageNamed("icon_settings")));
        auto disabled = button(KLVButtonCellStyle::defaultStyle(), "Disabled button");
        disabled->disabled = true;
        list.push_back(disabled);
        // Two button models go into one row, so the pair counts as a single entry of the list.
        list.push_back(KLVButtonPairViewModel::buttonPairForButtons(
            {button(KLVButtonCellStyle::defaultStyle(), "Skip"),
             button(KLVButtonCellStyle::tutorialNextInMainStyle(), "Next step")}));
        list.push_back(button(KLVButtonCellStyle::mainMoreStyle(), "", imageNamed("cmn_more_btn")));

        list.push_back(label(Label::settingsHeaderStyle(), "Options"));
        const bool light = KLVAppTheme::colorTheme()->type == KLVColorThemeType::Light;
        const char* titles[] = {"Dark theme", "Light theme"};
        for (int i = 0; i < 2; ++i) {
            auto option = std::make_shared<KLVCheckboxViewModel>();
            option->title = titles[i];
            // Ticks the option that matches the current theme. In the light theme, i = 0 gives
            // false == true, so unticked, and i = 1 gives true == true, so ticked; with another
            // theme type the two results swap.
            option->checked = (i == 1) == light;
            option->image = imageNamed(i == 0 ? "eye_icon" : "gear");
            option->style = KLVCheckboxCellStyle::colorTheme();
            option->contentBGCornerType = i == 0 ? RectCorner::TopLeft | RectCorner::TopRight
                                                 : RectCorner::BottomLeft | RectCorner::BottomRight;
            // The handler is stored in a model that is itself handed to the manager, so a strong
            // pointer here could keep both alive in a cycle.
            std::weak_ptr<KLVFormDDM> weakDDM = ddm();
            // The model is taken from the options and not captured, since a model whose own
            // handler held it strongly would not be released.
            option->on(KLVFormActionEnum::checkboxChangedValue(), [weakDDM](const KLVFormActionOptionsPtr& options) {
                auto vm = std::dynamic_pointer_cast<KLVCheckboxViewModel>(options->viewModel());
                auto manager = weakDDM.lock();
                if (!vm || !manager) return;
                // The flag changes before the reload, so that the row is drawn again with its new
                // value.
                vm->checked = !vm->checked;
                manager->forcedReloadViewModel(vm);
            });
            list.push_back(option);
        }
        auto profile = std::make_shared<KLVCheckboxViewModel>();
        profile->title = "Show my reports";
        profile->checked = true;
        profile->style = KLVCheckboxCellStyle::userProfileStyle();
        list.push_back(profile);
        for (const char* text : {"I agree to the processing of my data for the forecasts I ask for.",
                                 "Send me news about new spots."}) {
            auto consent = std::make_shared<KLVCheckmarkViewModel>();
            consent->title = text;
            // The parity of the list size makes the two rows differ. Eighteen rows come before the
            // first consent, so it starts ticked; the second sees nineteen and starts unticked.
            // Adding or removing one row above swaps them.
            consent->checked = list.size() % 2 == 0;
            consent->style = KLVCheckmarkCellStyle::gdprStyle();
            // The consent screen's own dark card, so that its white rows read on either theme.
            consent->style->bgContentColor = colorRefWithHex(0x27465A);
            list.push_back(consent);
        }
        list.push_back(button(KLVButtonCellStyle::gdprStyle(), "Accept"));
        return KLVMakeViewModelArray(std::move(list));
    }
};

}  // namespace

Page labelsButtonsPage() {
    Page page;
    page.name = "labels-buttons";
    page.title = "Labels and buttons";
    page.description = "detailed-label rows, buttons and a button pair, checkbox and consent check-mark rows";
    page.make = [] { return std::make_shared<LabelsButtonsViewController>(); };
    page.scenes.push_back({"options", "scrolled to the option rows", [](ViewController& controller) {
                               // The reference cast throws std::bad_cast for another controller
                               // type, so this scene fits only the controller that page.make
                               // creates.
                               dynamic_cast<LabelsButtonsViewController&>(controller).scrollToEnd();
                           }});
    return page;
}

}  // namespace kelvra::catalogue

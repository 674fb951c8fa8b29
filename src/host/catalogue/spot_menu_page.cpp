// The catalogue page of the spot screen's title and more menu: the title of a favourite surf spot
// in the bar, the title's variants below it (sport icon and alignment by tags, the info icon of a
// known spot, a free point, a spot without a name), and, as the scene "menu", the more menu of the
// favourite spot open on its card.

#include <memory>
#include <string>
#include <vector>

#include "app/spot/detail/menu/klv_spot_menu_view_model.h"
#include "app/spot/detail/menu/klv_spot_title_view_model.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/cards/action_sheet.h"
#include "app/ui_foundation/cards/card_view_controller.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "app/ui_foundation/title_views.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"

namespace kelvra::catalogue {

namespace {

// Shows the spot title in several variants and the more menu of one favourite spot, all from
// sample spots built in memory. The controller puts the favourite's title in the navigation bar
// and stacks one strip per variant below it; bar and strips are filled by the same apply function,
// so they can be compared. The menu takes its rows from the view model made from that spot, with
// one icon replaced. It opens in two ways: the bar button goes through the router with animation,
// while the scene builds and presents the card directly, without animation.
KLVSpotViewModel sampleSpot(std::string id, std::string name, std::int32_t tags, bool favourite = false) {
    KLVSpotViewModel spot;
    spot.ID = std::move(id);
    spot.name = name;
    spot.simplifiedName = KLVSpotViewModel::simplifyName(name);
    spot.tags = tags;
    spot.favorited = favourite;
    spot.lat = 36.01;
    spot.lon = -5.60;
    return spot;
}

// The page's title, the first variant and the menu all use this spot, so they agree with one
// another.
KLVSpotViewModel favouriteSpot() { return sampleSpot("1", "Tarifa, Los Lances", 0x18, true); }

// The caption is a bare pointer that owns nothing, so it has to point at text that outlives the
// struct, as the string literals in variants() do.
struct Variant {
    KLVSpotViewModel spot;
    const char* caption;
};

// The order here is the order on the page. Captions are written by hand, so a change to a spot's
// id, name or tags needs its caption checked as well.
std::vector<Variant> variants() {
    return {
        {favouriteSpot(), "Kite and surf spot: surf icon, left-aligned, info icon"},
        {sampleSpot("2", "Val Thorens", 0x02), "Snow spot: snow icon, left-aligned"},
        {sampleSpot("3", "Lake Garda, Malcesine", 0x01), "No sport icon: centred, info icon"},
        {sampleSpot("", "36.012, -5.604", 0), "Point on the map (no id): centred, no info icon"},
        {sampleSpot("4", "", 0x80), "Spot without a name: the marina icon only"},
    };
}

// The favourite spot's menu. The catalogue fetches nothing, so the colour profile's icon, which the
// app loads from the profile's address, is a built-in picture here.
class SampleMenu : public KlvSpotMenuViewModel {
public:
    // Takes the real menu's rows and changes one of them. The vector holds shared pointers, so
    // setIcon alters the action itself and the returned list needs no rebuilding.
    std::vector<KlvActionSheetActionPtr> actions() const override {
        auto actions = menu_.actions();
        for (const auto& action : actions) {
            // The row is found by its option id and not by position, so it is still found if the
            // menu's order changes.
            if (action->id() != KlvSpotMenuOptionRawValue(KlvSpotMenuOption::changeProfile)) continue;
            // A row of another action type has no icon to set through this cast and is returned as
            // it came.
            if (auto row = std::dynamic_pointer_cast<KlvActionSheetActionDefault>(action)) {
                row->setIcon(std::make_shared<KLVImageRefImage>(Image::named("spot_details_select_profile_logo")));
            }
        }
        return actions;
    }

private:
    KlvSpotMenuViewModelFromSpot menu_{favouriteSpot(), std::nullopt, nullptr};
};

// A strip in the colour of the bar with one title view, and a caption under it.
class TitleVariantView : public View {
public:
    // Creates and fills the subviews once; their frames are set in layoutSubviews, when the width
    // is known.
    explicit TitleVariantView(const Variant& variant) : model_(variant.spot) {
        const auto theme = KLVAppTheme::colorTheme();
        bar_ = View::create();
        // A theme without this colour leaves the strip with no background colour.
        bar_->setBackgroundColor(theme->mainBgColor2 ? std::optional<Color>(*theme->mainBgColor2) : std::nullopt);
        bar_->layer().setCornerRadius(8);
        addSubview(bar_);
        title_ = View::create<KLVNavBarTitleView>();
        // The same limit as for the title in the navigation bar, so icons are held to one size in
        // both places.
        title_->setImageMaxSize(Size(24, 24));
        KlvSpotTitleViewApply(*title_, model_);
        bar_->addSubview(title_);
        caption_ = View::create<Label>();
        caption_->setText(variant.caption);
        if (auto font = ztmFontOfSize(12)) caption_->setFont(*font);
        caption_->setTextColor(theme->mainTintColor ? theme->mainTintColor->withAlpha(0.7) : Color::grayColor());
        addSubview(caption_);
    }
    // 44 for the strip and 22 for the caption area, 66 in all. The caption's frame runs from 46 to
    // 64, which leaves 2 free above and below it. The controller spaces its rows by this figure,
    // so it must change with the frames below.
    static constexpr double kHeight = 44 + 22;
    void layoutSubviews() override {
        View::layoutSubviews();
        const double w = bounds().size.width;
        bar_->setFrame(Rect(0, 0, w, 44));
        // As in a bar with a back button on the left and the more button on the right.
        const double side = 44;
        // Equal margins keep the title's frame centred in the strip. On a page 375 wide the row is
        // 375 - 24 = 351 wide, and the title gets 351 - 88 = 263.
        title_->setFrame(Rect(side, 0, w - 2 * side, 44));
        caption_->setFrame(Rect(4, 46, w - 8, 18));
    }
    std::string debugName() const override { return "TitleVariantView"; }

private:
    KlvSpotTitleViewModelFromSpot model_;
    std::shared_ptr<View> bar_;
    std::shared_ptr<KLVNavBarTitleView> title_;
    std::shared_ptr<Label> caption_;
};

// Owns the title model, the variant rows and the menu's router. The views are made in viewDidLoad
// and placed in viewWillLayoutSubviews.
class SpotMenuPageController : public KLVBaseViewController {
public:
    SpotMenuPageController() : title_(favouriteSpot()) {}

    void viewDidLoad() override {
        KLVBaseViewController::viewDidLoad();
        setAttributedTitle(title_.title());
        // If the bar has no title view, the attributed title set above is what remains.
        if (const auto& titleView = navBarTitleView()) {
            titleView->setImageMaxSize(Size(24, 24));
            KlvSpotTitleViewApply(*titleView, title_);
        }
        const auto tint = KLVAppTheme::colorTheme()->mainTintColor;
        std::vector<std::shared_ptr<BarButtonItem>> right;
        // Without the picture there is no button, and an empty list is set; the scene can still
        // open the menu.
        if (auto more = imageNamed("cmn_more_btn", tint ? std::optional<Color>(*tint) : std::nullopt)) {
            // Captures plain this: a shared pointer held by the controller's own bar item would
            // keep the controller alive for good.
            right.push_back(BarButtonItem::withImage(*more, BarButtonItem::Style::Plain,
                                                     [this](BarButtonItem&) { showMenu(true); }));
        }
        navigationItem().setRightBarButtonItems(std::move(right));

        heading_ = View::create<Label>();
        heading_->setText("TITLE VARIANTS");
        if (auto font = ztmSemiboldFontOfSize(13)) heading_->setFont(*font);
        heading_->setTextColor(tint ? *tint : Color::whiteColor());
        view()->addSubview(heading_);
        for (const auto& variant : variants()) {
            auto row = View::create<TitleVariantView>(variant);
            view()->addSubview(row);
            // Kept in the order of variants(), because the layout walks this list from top to
            // bottom.
            rows_.push_back(row);
        }
    }

    void viewWillLayoutSubviews() override {
        KLVBaseViewController::viewWillLayoutSubviews();
        const Rect b = view()->bounds();
        // With a top inset of t the heading sits at t + 16 and the first row at t + 42. Rows then
        // follow every 66 + 10 = 76, so the fifth starts at t + 346 and ends at t + 412.
        double y = view()->safeAreaInsets().top + 16;
        heading_->setFrame(Rect(16, y, b.size.width - 32, 18));
        y += 26;
        for (const auto& row : rows_) {
            row->setFrame(Rect(12, y, b.size.width - 24, TitleVariantView::kHeight));
            y += TitleVariantView::kHeight + 10;
        }
    }

    // The favourite spot's menu on the card, as the spot screen's more button opens it.
    void showMenu(bool animated) {
        const SampleMenu menu;
        if (animated) {
            // Set here and not in the constructor, where weak_from_this() would still be empty.
            // The reference is weak because this controller owns the router.
            router_->setViewController(weak_from_this());
            KlvSpotShowMenu(*router_, menu, {});
            return;
        }
        // The scene's path: the card is assembled by hand so that it can be presented without
        // animation.
        auto card = KlvCardViewController::create();
        auto sheet = KlvActionSheetView::create(menu.actions(), KlvActionSheetViewStyle::defaultStyle());
        // The card holds the sheet and the sheet holds this callback, so a strong pointer to the
        // card would close a cycle and none of them would be freed.
        std::weak_ptr<KlvCardViewController> weak = card;
        // The chosen action's id is ignored: a choice just closes the card.
        sheet->setCompletion([weak](const std::string&) {
            if (auto c = weak.lock()) c->dismissViewControllerAnimated(true);
        });
        card->setContentView(sheet);
        presentViewController(card, false);
    }

    std::string debugName() const override { return "SpotMenuPageController"; }

private:
    KlvSpotTitleViewModelFromSpot title_;
    std::shared_ptr<Label> heading_;
    std::vector<std::shared_ptr<TitleVariantView>> rows_;
    // A member, so the router lives on after showMenu returns and serves the next press of the
    // button.
    std::shared_ptr<KlvCardActionSheetRouter> router_ = std::make_shared<KlvCardActionSheetRouter>();
};

}  // namespace

Page spotMenuPage() {
    Page page;
    page.name = "spot-menu";
    page.title = "Spot menu and title";
    page.description = "the spot screen's title in its variants, and the more menu of a favourite spot";
    page.make = [] { return std::make_shared<SpotMenuPageController>(); };
    // The cast is unchecked, so the scene must be given the controller that make returned.
    page.scenes = {
        {"menu", "the more menu of a favourite spot, open on its card",
         [](ViewController& s) { static_cast<SpotMenuPageController&>(s).showMenu(false); }},
    };
    return page;
}

}  // namespace kelvra::catalogue

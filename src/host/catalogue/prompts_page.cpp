/*
 * Builds view trees from fixed sample data: five demo blocks, a page that stacks them, a backdrop
 * with a modal prompt, and a popup panel over a titled page. Each demo takes a width, makes its
 * own root and frames the children by hand in that root's coordinates, so the stacking page only
 * has to move the finished root. Photos, icons and the map are drawn in code. The builders share
 * constants but no mutable state, and each call gives a new tree. The modal prompt is returned
 * beside its backdrop instead of inside it, and the caller shows it.
 */
#include "host/catalogue/prompts_page.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/ui_foundation/prompts/yq_hint.h"
#include "app/ui_foundation/prompts/yq_modal_prompt_view.h"
#include "app/ui_foundation/prompts/yq_prompt_view.h"
#include "app/ui_foundation/small_views/container_buttons.h"
#include "app/ui_foundation/small_views/klv_round_progress_view.h"
#include "app/ui_foundation/small_views/yq_dropdown_menu.h"
#include "app/ui_foundation/small_views/yq_popup_view.h"
#include "app/ui_foundation/small_views/yq_segment_selector.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/label.h"

namespace kelvra {

namespace {

constexpr Color kPromptsBackground = Color::fromHex(0x1C3443);
constexpr Color kCard = Color::fromHex(0x27465A);
constexpr Color kPromptsAccent = Color::fromHex(0x00FEB5);
constexpr Color kText = Color::fromHex(0xFFFFFF);
// Margin on both sides of a page; at the default width of 375 it leaves 343 for a block.
constexpr double kSide = 16;

// The label is 16 high and its caller steps down 20, which leaves 4 points between a heading and
// its block.
std::shared_ptr<Label> heading(const std::string& text, double y, double width) {
    auto label = View::create<Label>(Rect(kSide, y, width - 2 * kSide, 16));
    label->setText(text);
    label->setFont(Font::systemFont(12, FontWeight::Semibold));
    label->setTextColor(Color::fromHex(0x80ADBD));
    return label;
}

// A page of the catalogue's colours with a large title at the top.
std::shared_ptr<View> titledPage(Size size, const std::string& text) {
    // The title covers 44 to 78 from the top, so content under it has to begin lower; the small
    // views page starts at 90.
    auto root = View::create(Rect(Point(), size));
    root->setBackgroundColor(kPromptsBackground);
    auto title = View::create<Label>(Rect(kSide, 44, size.width - 2 * kSide, 34));
    title->setText(text);
    title->setFont(Font::systemFont(26, FontWeight::Bold));
    title->setTextColor(kText);
    root->addSubview(title);
    return root;
}

// Placed at the origin: a demo fills the card in local coordinates, and whoever uses the card sets
// its final position.
std::shared_ptr<View> card(double width, double height) {
    auto view = View::create(Rect(0, 0, width, height));
    view->setBackgroundColor(kCard);
    view->layer().setCornerRadius(8);
    return view;
}

// A sea-and-sand picture with a kite, standing in for a photo.
Image photo(Size size) {
    ImageContext ctx(size, true, 2);
    GraphicsContext& c = ctx.context();
    Gradient sky;
    sky.colors = {Color::fromHex(0x6FC3F2), Color::fromHex(0x2C7DB8)};
    sky.locations = {0, 1};
    // The sky stops at 70% of the height, exactly where the sand rectangle starts, so the two
    // cover the whole picture.
    c.drawLinearGradient(sky, Point(0, 0), Point(0, size.height * 0.7));
    c.setFillColor(Color::fromHex(0xE9D29C));
    c.fillRect(Rect(0, size.height * 0.7, size.width, size.height * 0.3));
    // A kite high up on the right: a thin arched canopy and its two lines, small beside the middle
    // where progress rings and captions sit.
    const double span = size.width * 0.2;
    // All kite measures scale with the width. For a 96-point square the span is 19.2, and the arc
    // has its centre at (76.8, 28.8) and a radius of 9.6.
    const Point canopy(size.width * 0.8, size.height * 0.2);
    Path arch;
    arch.addArc(Point(canopy.x, canopy.y + span * 0.5), span * 0.5, -std::numbers::pi * 0.9, -std::numbers::pi * 0.1, true);
    c.setStrokeColor(Color::fromHex(0xFF5A5F));
    // Thickness follows the width, 2.4 for a 96-point picture and 7.5 for a 300-point one, but
    // does not drop below 1.5, which takes over under a width of 60.
    c.setLineWidth(std::max(1.5, size.width * 0.025));
    c.setLineCap(LineCap::Round);
    c.strokePath(arch);
    Path lines;
    const Point bar(size.width * 0.7, size.height * 0.66);
    // The offsets match the arc's ends: at 162 and 18 degrees they lie about 0.476 of the span to
    // each side and 0.345 below the canopy point. Changing the arc's angles means changing these
    // too, or the lines come loose from the canopy.
    lines.moveTo(Point(canopy.x - span * 0.47, canopy.y + span * 0.35));
    lines.lineTo(bar);
    lines.moveTo(Point(canopy.x + span * 0.47, canopy.y + span * 0.35));
    lines.lineTo(bar);
    c.setStrokeColor(Color::withWhite(1, 0.7));
    c.setLineWidth(0.5);
    c.strokePath(lines);
    return ctx.image();
}

// Draws a star or a bell in black on a square of the given side. Both users switch the image view
// to template rendering, so only the shape counts and the colour comes from the button.
Image glyph(bool star, double side = 20) {
    ImageContext ctx(Size(side, side), false, 2);
    GraphicsContext& c = ctx.context();
    c.setFillColor(Color::blackColor());
    c.setStrokeColor(Color::blackColor());
    c.setLineWidth(2);
    if (star) {
        Path p;
        for (int i = 0; i < 10; ++i) {
            // Ten corners alternate between an outer and an inner radius, 9 and 4 for a side of
            // 20, with 36 degrees between neighbours. Starting at minus 90 degrees points the
            // first tip straight up.
            const double r = (i % 2 == 0 ? 0.45 : 0.2) * side;
            const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const Point point(side / 2 + r * std::cos(a), side / 2 + r * std::sin(a));
            if (i == 0) {
                p.moveTo(point);
            } else {
                p.lineTo(point);
            }
        }
        p.close();
        c.fillPath(p);
    } else {
        // A bell.
        Path p;
        // The two curves mirror each other about the middle: control points at 0.22 and 0.3 on the
        // left answer 0.78 and 0.7 on the right. Closing the path adds the straight lower edge,
        // and the small ellipse hangs just under it.
        p.moveTo(Point(side * 0.2, side * 0.72));
        p.curveTo(Point(side * 0.5, side * 0.12), Point(side * 0.22, side * 0.3), Point(side * 0.3, side * 0.12));
        p.curveTo(Point(side * 0.8, side * 0.72), Point(side * 0.7, side * 0.12), Point(side * 0.78, side * 0.3));
        p.close();
        c.fillPath(p);
        c.fillEllipse(Rect(side * 0.42, side * 0.74, side * 0.16, side * 0.16));
    }
    return ctx.image();
}

}  // namespace

// The selector is 44 high inside a card of 52, with 4 points above and below. Index 1 marks
// "Week".
std::shared_ptr<View> segmentSelectorDemo(double width) {
    auto root = card(width, 52);
    auto selector = std::make_shared<YQSegmentSelector>(std::vector<std::string>{"Day", "Week", "Month", "Year"});
    selector->setFrame(Rect(0, 4, width, 44));
    selector->setSelectedIndex(1);
    root->addSubview(selector);
    root->layoutIfNeeded();
    return root;
}

std::shared_ptr<View> roundProgressDemo(double width) {
    auto root = card(width, 112);
    const double side = 96;
    // Three squares share the width with four equal gaps. At 343 the gap is (343 - 288) / 4 =
    // 13.75, so the squares start at 13.75, 123.5 and 233.25. A width under 288 makes the gap
    // negative and the squares overlap.
    const double gap = (width - 3 * side) / 4;
    const Image picture = photo(Size(side, side));
    struct State {
        std::optional<double> size;
        double progress;
        bool uploading;
    };
    // Same order as the page's heading for this block. The middle state passes a size of 0, not an
    // empty optional.
    const State states[] = {{2'400'000, 0.35, false}, {0, 0.1, false}, {5'000'000, 0.8, true}};
    for (int i = 0; i < 3; ++i) {
        const Rect frame(gap + i * (side + gap), 8, side, side);
        auto image = std::make_shared<ImageView>(picture);
        image->setFrame(frame);
        image->layer().setCornerRadius(6);
        image->setClipsToBounds(true);
        root->addSubview(image);
        // The ring is a sibling of the picture with the same frame and is added after it, so it
        // lies on top and is not cut by the picture's rounded corners.
        auto progress = std::make_shared<KLVRoundProgressView>(frame);
        progress->setUploading(states[i].uploading);
        progress->setFileSize(states[i].size);
        progress->setProgress(states[i].progress);
        root->addSubview(progress);
    }
    root->layoutIfNeeded();
    return root;
}

std::shared_ptr<View> containerButtonsDemo(double width) {
    auto root = card(width, 64);
    auto plain = std::make_shared<KLVButton>();
    // Title, colours and corner radius go to the inner button, while the frame goes to the
    // container around it.
    plain->button()->setTitle("Open spot", ControlState::Normal);
    plain->button()->setTitleColor(kPromptsBackground, ControlState::Normal);
    plain->button()->titleLabel().setFont(Font::systemFont(15, FontWeight::Semibold));
    plain->button()->setBackgroundImage(Image::withColor(kPromptsAccent), ControlState::Normal);
    plain->button()->layer().setCornerRadius(6);
    // Clipping makes the corner radius apply to the background image as well.
    plain->button()->setClipsToBounds(true);
    plain->setFrame(Rect(kSide, 12, 150, 40));
    root->addSubview(plain);

    // Placed from right to left. At a width of 343 the inactive bell is at 287 and the active star
    // at 235, with 12 points between them; the loop's flag picks both the glyph and the state.
    double x = width - kSide - 40;
    for (const bool active : {false, true}) {
        auto round = std::make_shared<KLVRoundButton>();
        round->setActiveColor(kPromptsAccent);
        round->setNonActiveColor(Color::fromHex(0x80ADBD));
        round->setBackgroundColor(kPromptsBackground);
        round->setImage(glyph(active));
        round->button()->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
        round->setActive(active);
        round->setFrame(Rect(x, 12, 40, 40));
        root->addSubview(round);
        x -= 52;
    }
    root->layoutIfNeeded();
    return root;
}

// The root is as high as the bar plus 120 points of room for the open menu.
std::shared_ptr<View> dropdownMenuDemo(double width) {
    auto root = View::create(Rect(0, 0, width, 44 + 120));
    auto bar = View::create<Label>(Rect(0, 0, width, 44));
    bar->setText("Chat: Tarifa, Los Lances");
    bar->setTextAlignment(TextAlignment::Center);
    bar->setFont(Font::systemFont(16, FontWeight::Semibold));
    bar->setTextColor(kText);
    bar->setBackgroundColor(kCard);
    root->addSubview(bar);

    auto menu = std::make_shared<YQDropdownMenuView>();
    for (const char* title : {"Leave the room", "Mute", "Open the spot"}) {
        auto item = std::make_shared<YQDropdownMenuItemView>();
        item->setTitle(title);
        item->setTitleColor(kText);
        item->setBackgroundColor(Color::fromHex(0x0F2230).withAlpha(0.96));
        item->setHighlightedBackgroundColor(Color::fromHex(0x3A6178));
        menu->addDropdownMenuItemView(item);
    }
    // Measured after all three items are in, since the menu's size has to account for them.
    const Size size = menu->sizeThatFits(Size(width, 0));
    menu->setFrame(Rect(Point(), size));
    // The menu goes under the bar in the view order, so whatever part of it overlaps the bar is
    // hidden behind it.
    root->insertSubviewBelow(menu, bar.get());
    menu->layoutIfNeeded();
    // Starts from the hidden state and then opens to 44, the bar's lower edge. Both steps skip
    // animation, so the returned tree already shows the open menu.
    menu->hideAnimated(false);
    menu->showToOriginY(44, false);
    return root;
}

std::shared_ptr<View> hintDemo(double width) {
    auto root = card(width, 150);
    // Lets the bubble reach past the card's edges without being cut.
    root->setClipsToBounds(false);
    auto target = Button::withType(Button::Type::Custom);
    target->setImage(glyph(true, 24), ControlState::Normal);
    target->imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    target->setTintColor(kPromptsAccent);
    // The star's right edge is 20 points from the card's. Frame and parent are set before the hint
    // is made, because the hint is handed this button as its target.
    target->setFrame(Rect(width - 64, 8, 44, 44));
    root->addSubview(target);
    auto hint = std::make_shared<YQHintView>("Favourites", "Tap the star to keep this spot on your main screen.",
                                             root, target, YQHintArrowPosition::Top);
    root->addSubview(hint);
    root->layoutIfNeeded();
    return root;
}

std::shared_ptr<View> smallViewsCataloguePage(Size size) {
    auto root = titledPage(size, "Hints and small views");

    const double width = size.width - 2 * kSide;
    double y = 90;
    // Adds a heading and a block at the running height y, which is captured by reference and moved
    // on for the next call. The first heading is at 90, its block at 110, and with a block height
    // of 52 the next heading lands at 176.
    const auto place = [&](const std::string& name, const std::shared_ptr<View>& block) {
        root->addSubview(heading(name, y, size.width));
        y += 20;
        Rect frame = block->frame();
        // Only the origin changes; the block keeps the size its demo gave it, and its children
        // move along.
        frame.origin = Point(kSide, y);
        block->setFrame(frame);
        root->addSubview(block);
        y += frame.height() + 14;
    };
    place("SEGMENT SELECTOR", segmentSelectorDemo(width));
    place("ROUND PROGRESS: LOADING, NO SIZE YET, UPLOADING", roundProgressDemo(width));
    place("CONTAINER BUTTONS: PLAIN AND ROUND", containerButtonsDemo(width));
    place("DROP-DOWN MENU", dropdownMenuDemo(width));
    // With the present heights this block ends at 788, inside the default page height of 812. The
    // page does not scroll, so a taller block or a new one needs a taller page.
    place("HINT", hintDemo(width));
    root->layoutIfNeeded();
    return root;
}

namespace {

// The map's prompt for naming a new spot.
class NewSpotPrompt : public YQModalPromptView {
public:
    using YQModalPromptView::YQModalPromptView;

protected:
    // The only part this subclass supplies; the rest of the modal prompt comes from the base.
    std::shared_ptr<View> makeContentView() override { return std::make_shared<YQPromptView>(); }
};

// A map-like screen: water, a coast and a pin.
std::shared_ptr<View> mapBackdrop(Size size) {
    auto root = std::make_shared<ImageView>();
    ImageContext ctx(size, true, 2);
    GraphicsContext& c = ctx.context();
    c.setFillColor(Color::fromHex(0xA9D3E9));
    // Painted back to front: water over the whole picture, then land, then the pin.
    c.fillRect(Rect(Point(), size));
    c.setFillColor(Color::fromHex(0xEFE9D8));
    Path land;
    // The coast runs from 45% of the top edge to 60% of the bottom edge, and the path closes
    // around the right side.
    land.moveTo(Point(size.width * 0.45, 0));
    land.curveTo(Point(size.width * 0.6, size.height), Point(size.width * 0.2, size.height * 0.35),
                 Point(size.width * 0.85, size.height * 0.6));
    land.lineTo(Point(size.width, size.height));
    land.lineTo(Point(size.width, 0));
    land.close();
    c.fillPath(land);
    c.setFillColor(Color::fromHex(0xFF5A5F));
    c.fillEllipse(Rect(size.width * 0.42 - 9, size.height * 0.55 - 9, 18, 18));
    root->setImage(ctx.image());
    root->setFrame(Rect(Point(), size));
    // Enabled so that views placed on the backdrop can receive touches.
    root->setUserInteractionEnabled(true);
    return root;
}

}  // namespace

PromptCataloguePage makePromptCataloguePage(Size size) {
    PromptCataloguePage page;
    page.root = mapBackdrop(size);
    // Made through the base's factory and not added to the backdrop; the returned struct holds the
    // two separately.
    page.prompt = YQModalPromptView::create<NewSpotPrompt>();
    return page;
}

std::shared_ptr<View> popupPanelCataloguePage(Size size) {
    auto root = titledPage(size, "Popup panel");
    auto panel = std::make_shared<YQPopupView>();
    // Texts, spacers and the picture are added in reading order, and the panel is shown only once
    // its content is complete.
    panel->addBoldText("Wind alerts");
    panel->addSpacer(6);
    panel->addText("Get a push when the wind at your favourite spots is right for your kite.");
    panel->addSpacer(10);
    panel->addImage(photo(Size(300, 150)));
    panel->showInView(root, false, 0);
    root->layoutIfNeeded();
    return root;
}

}  // namespace kelvra

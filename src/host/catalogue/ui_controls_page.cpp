/*
 * Builds a single page of sample controls: stacks, badges, enlarged touch areas, an expandable
 * panel, text fields, a selector, image rows and attribute items. Small helpers draw the icons and
 * dress the labels, blocks and buttons, and the page function places them. A running `y` goes down
 * the page, and each section puts its views at offsets from it and then adds a fixed step, so a
 * section that grows needs a larger step too. Views sized by their content are filled first, then
 * measured, then framed. The root view holds everything and is laid out before it is returned.
 */
#include "host/catalogue/ui_controls_page.h"

#include <algorithm>
#include <cfloat>

#include "app/ui_foundation/attribute_item_view.h"
#include "app/ui_foundation/badge.h"
#include "app/ui_foundation/horizontal_selector.h"
#include "app/ui_foundation/image_and_label_view.h"
#include "app/ui_foundation/new_button.h"
#include "app/ui_foundation/pop_expanded_view.h"
#include "app/ui_foundation/stack_view.h"
#include "app/ui_foundation/text_fields.h"
#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/label.h"

namespace kelvra {

namespace {

constexpr Color kControlsBackground = Color::fromHex(0x1C3443);
constexpr Color kControlsCard = Color::fromHex(0x27465A);
constexpr Color kControlsAccent = Color::fromHex(0x00FEB5);
constexpr Color kControlsText = Color::fromHex(0xFFFFFF);

// Icons drawn as strokes of white on clear.
enum class Icon { Menu, Close, Prev, Next, Wind, Pin };

// All coordinates are fractions of `size`, so one drawing serves every size used here, from 12 to
// 24. Line-based kinds collect their strokes in `p` for the shared stroke at the end; filled
// shapes are painted at once.
Image icon(Icon kind, double size = 20, Color color = kControlsText) {
    ImageContext ctx(Size(size, size), false, 2);
    GraphicsContext& c = ctx.context();
    c.setStrokeColor(color);
    c.setFillColor(color);
    // A tenth of the side keeps the weight in proportion: 2 points at size 20, 1.2 at size 12.
    c.setLineWidth(size / 10);
    Path p;
    const double s = size;
    switch (kind) {
        case Icon::Menu:
            // Three bars at even distances around the middle: at size 20 they lie at 5.6, 10 and
            // 14.4, running from x 4 to 16.
            for (double y : {0.28, 0.5, 0.72}) {
                p.moveTo(Point(s * 0.2, s * y));
                p.lineTo(Point(s * 0.8, s * y));
            }
            break;
        case Icon::Close:
            p.moveTo(Point(s * 0.25, s * 0.25));
            p.lineTo(Point(s * 0.75, s * 0.75));
            p.moveTo(Point(s * 0.75, s * 0.25));
            p.lineTo(Point(s * 0.25, s * 0.75));
            break;
        case Icon::Prev:
            p.moveTo(Point(s * 0.62, s * 0.2));
            p.lineTo(Point(s * 0.32, s * 0.5));
            p.lineTo(Point(s * 0.62, s * 0.8));
            break;
        // The mirror image of Prev about the vertical centre line: 0.62 becomes 0.38 and 0.32
        // becomes 0.68. Change both together to keep the arrows a pair.
        case Icon::Next:
            p.moveTo(Point(s * 0.38, s * 0.2));
            p.lineTo(Point(s * 0.68, s * 0.5));
            p.lineTo(Point(s * 0.38, s * 0.8));
            break;
        // A filled arrowhead with a notch in its base at 0.7. It returns early because `p` is
        // empty and there is nothing to stroke.
        case Icon::Wind: {
            Path arrow;
            arrow.moveTo(Point(s * 0.5, s * 0.08));
            arrow.lineTo(Point(s * 0.86, s * 0.9));
            arrow.lineTo(Point(s * 0.5, s * 0.7));
            arrow.lineTo(Point(s * 0.14, s * 0.9));
            arrow.close();
            c.fillPath(arrow);
            return ctx.image();
        }
        case Icon::Pin: {
            // The head spans 0.1 to 0.6 of the height and the stem starts at 0.55, so they overlap
            // and no gap shows between them.
            Path dot = Path::oval(Rect(s * 0.25, s * 0.1, s * 0.5, s * 0.5));
            c.fillPath(dot);
            p.moveTo(Point(s * 0.5, s * 0.55));
            p.lineTo(Point(s * 0.5, s * 0.92));
            break;
        }
    }
    c.strokePath(p);
    return ctx.image();
}

// Spans the full content width: 16 + 343 leaves 16 points on the right of a page 375 wide. Callers
// that need a title beside other content replace the frame afterwards.
std::shared_ptr<Label> sectionLabel(const std::string& text, double y) {
    auto label = View::create<Label>(Rect(16, y, 343, 16));
    label->setText(text);
    label->setFont(Font::systemFont(12, FontWeight::Semibold));
    label->setTextColor(kControlsText.withAlpha(0.55));
    return label;
}

// The frame is taken as given and the text is not measured, so the caller must leave enough room
// for it.
std::shared_ptr<Label> caption(const std::string& text, const Rect& frame) {
    auto label = View::create<Label>(frame);
    label->setText(text);
    label->setFont(Font::systemFont(10));
    label->setTextColor(kControlsText.withAlpha(0.6));
    return label;
}

// A label serves as the block so that it can carry a letter. Its size is kept in the bounds, which
// the stacks' size callback reads back. Without text it stays a plain coloured tile.
std::shared_ptr<View> block(const Color& color, Size size, const std::string& text = {}) {
    auto view = View::create<Label>(Rect(Point(), size));
    view->setBackgroundColor(color);
    view->layer().setCornerRadius(4);
    view->setClipsToBounds(true);
    if (!text.empty()) {
        view->setText(text);
        view->setTextAlignment(TextAlignment::Center);
        view->setFont(Font::systemFont(11, FontWeight::Semibold));
        view->setTextColor(Color::fromHex(0x0F2230));
    }
    return view;
}

// A dashed outline of an enlarged touch area.
class DashedOutline : public View {
public:
    using View::View;
    // Needs a current graphics context, so it works only during a drawing pass. The path is inset
    // by half the line width, because a stroke is centred on its path and its outer half would
    // otherwise fall outside the bounds.
    void drawRect(const Rect&) override {
        GraphicsContext& c = *currentGraphicsContext();
        c.setStrokeColor(kControlsAccent);
        c.setLineWidth(1);
        c.setLineDash(0, {4, 3});
        c.strokePath(Path::roundedRect(bounds().insetBy(0.5, 0.5), 6));
    }
};

// The button comes back without a parent; the caller adds it to the page and then sets its badge
// or touch area.
std::shared_ptr<KLVNewButton> pillButton(const std::string& title, const Rect& frame) {
    auto button = std::make_shared<KLVNewButton>(frame);
    button->setTitle(title, ControlState::Normal);
    button->setTitleColor(kControlsText, ControlState::Normal);
    button->titleLabel().setFont(Font::systemFont(14, FontWeight::Medium));
    button->setBackgroundImage(Image::withColor(Color::fromHex(0x3A6178)), ControlState::Normal);
    button->setRounded(true);
    return button;
}

// The icon is drawn at the same side length it is shown at, so it is not rescaled. The two
// alignment values go to the view unchanged, and the row has no frame until the caller measures
// it.
std::shared_ptr<KLVImageAndLabelView> imageRow(Icon kind, const std::string& text, std::int64_t alignment,
                                               std::int64_t vertical, double imageSide) {
    auto row = View::create<KLVImageAndLabelView>();
    row->label().setText(text);
    row->label().setFont(Font::systemFont(14));
    row->label().setTextColor(kControlsText);
    row->imageView().setImage(icon(kind, imageSide));
    row->setImageSize(Size(imageSide, imageSide));
    row->setHorizontalGap(6);
    row->setImageAlignment(alignment);
    row->setVerticalAlignment(vertical);
    row->setBackgroundColor(kControlsCard);
    return row;
}

}  // namespace

// Only the root view uses `size`. The children's frames are written for a width of 375, so another
// size changes the background area but does not reflow the content.
std::shared_ptr<View> uiControlsCataloguePage(Size size) {
    auto root = View::create<View>(Rect(Point(), size));
    root->setBackgroundColor(kControlsBackground);

    auto title = View::create<Label>(Rect(16, 44, 343, 34));
    title->setText("Controls and layout");
    title->setFont(Font::systemFont(26, FontWeight::Bold));
    title->setTextColor(kControlsText);
    root->addSubview(title);

    // --- Stacks.
    double y = 92;
    root->addSubview(sectionLabel("STACK VIEW", y));
    // One entry per sample stack. The alignment is the raw value the stack view takes: 0 for fill,
    // 1 for start and 3 for centre, as the captions say.
    const struct {
        const char* name;
        std::int64_t alignment;
        bool flexible;
    } stacks[] = {{"fill, gap 10", 0, false}, {"centre, gap 8", 3, false}, {"start + flexible gap", 1, true}};
    y += 20;
    for (const auto& s : stacks) {
        root->addSubview(caption(s.name, Rect(16, y + 6, 96, 14)));
        auto stack = View::create<KLVStackView>(Rect(112, y, 247, 26));
        stack->setBackgroundColor(kControlsCard);
        stack->layer().setCornerRadius(6);
        stack->setAlignment(s.alignment);
        // Must agree with the captions, which spell the gap out: 10 for the fill stack and 8 for
        // the other two.
        stack->setGap(s.alignment == 0 ? 10 : 8);
        // The blocks keep their own sizes (the fill stack gives them equal widths anyway).
        stack->setSizeForSubview([](View& view, Size) { return view.bounds().size; });
        std::vector<std::shared_ptr<View>> views{block(Color::fromHex(0x64D2FF), Size(40, 20), "A"),
                                                 block(Color::fromHex(0xFFD60A), Size(56, 20), "B")};
        // Goes in between B and C, so the spare width falls there and not after C. The blocks
        // themselves need 40 + 56 + 30 = 126 of the 247 points.
        if (s.flexible) views.push_back(View::create<KLVStackViewFlexibleGapView>());
        views.push_back(block(Color::fromHex(0xFF9F0A), Size(30, 20), "C"));
        stack->setViews(views);
        root->addSubview(stack);
        // A stack is 26 high, which leaves 6 points between rows. Starting from 112, the three
        // rows bring `y` to 208.
        y += 32;
    }
    // A vertical stack of round buttons of one size.
    auto column = View::create<KLVStackView>(Rect(16, y, 0, 0));
    column->setAxis(1);
    column->setAlignment(1);
    column->setGap(8);
    // The view is ignored, so every button gets the same size whatever its icon.
    column->setSizeForSubview([](View&, Size) { return Size(36, 36); });
    std::vector<std::shared_ptr<View>> rounds;
    for (Icon kind : {Icon::Wind, Icon::Pin, Icon::Menu}) {
        auto button = std::make_shared<KLVNewButton>(Button::Type::Custom);
        button->setImage(icon(kind, 18), ControlState::Normal);
        button->setBackgroundImage(Image::withColor(Color::fromHex(0x3A6178)), ControlState::Normal);
        button->setRounded(true);
        rounds.push_back(button);
    }
    column->setViews(rounds);
    // Measured only after the views are set, because the height depends on them: three buttons of
    // 36 and two gaps of 8 make 124. The 10000 stands in for an unlimited height.
    column->setFrame(Rect(Point(16, y), column->sizeThatFits(Size(36, 10000))));
    root->addSubview(column);
    root->addSubview(caption("vertical stack: start, gap 8, one size for all", Rect(68, y + 2, 280, 14)));

    // --- Badges and badge buttons (beside the vertical stack).
    auto badgesTitle = sectionLabel("BADGES AND BADGE BUTTONS", y + 26);
    // Moves the title clear of the button column, which ends at 52. The width shrinks to match, so
    // the right edge stays at 68 + 291 = 359.
    badgesTitle->setFrame(Rect(68, y + 26, 291, 16));
    root->addSubview(badgesTitle);
    double bx = 68;
    for (const char* text : {"7", "128", "NEW"}) {
        auto badge = View::create<YQBadge>();
        badge->setTitle(text);
        // The title must be set before this, since the badge is measured by its text. The next
        // badge starts 10 points after the real right edge, so longer texts push the following
        // ones along.
        badge->setFrame(Rect(Point(bx, y + 46), badge->sizeThatFits(Size(100, 100))));
        root->addSubview(badge);
        bx = badge->frame().maxX() + 10;
    }
    const double by = y + 76;
    // Three buttons of one size show three kinds of mark: a text badge, a red dot and a dot drawn
    // by an image view. They start 100 points apart, leaving 18 between them.
    auto counted = pillButton("Chat", Rect(68, by, 82, 34));
    root->addSubview(counted);
    counted->setBadge(std::string("12"));
    auto dotted = pillButton("Alerts", Rect(168, by, 82, 34));
    root->addSubview(dotted);
    dotted->setIsRedDot(true);
    auto dotImage = pillButton("Map", Rect(268, by, 82, 34));
    root->addSubview(dotImage);
    dotImage->setIsRedDotImageView(true);
    // The button column is 124 high and is the tallest part of this band, so 132 leaves 8 points
    // before the next section.
    y += 132;

    // --- Hit slop.
    root->addSubview(sectionLabel("HIT SLOP", y));
    // The outline is the button's frame grown by its hit slop: 26 - 10 = 16, y + 30 - 10 = y + 20,
    // and 20 more in width and height. If the slop or the button changes, change this too. It is
    // added first, so it lies under the button.
    auto slopArea = View::create<DashedOutline>(Rect(16, y + 20, 84 + 20, 30 + 20));
    // Only the dashed line is drawn, so the view must not claim to be opaque; the page background
    // has to show through.
    slopArea->setOpaque(false);
    root->addSubview(slopArea);
    auto slopButton = pillButton("Tap", Rect(26, y + 30, 84, 30));
    slopButton->setHitSlop(EdgeInsets(10, 10, 10, 10));
    root->addSubview(slopButton);
    root->addSubview(caption("touch area 10 pt larger on every side:\n9 pt outside accepted, 11 pt rejected",
                             Rect(120, y + 28, 240, 30)));
    // Refers to the caption added just above, so no other view may be added in between.
    root->subviews().back()->setFrame(Rect(120, y + 26, 240, 30));
    // The cast holds because caption() makes a Label. Two lines are needed for the line break in
    // the text.
    std::static_pointer_cast<Label>(root->subviews().back())->setNumberOfLines(2);
    y += 74;

    // --- Expandable panel.
    root->addSubview(sectionLabel("EXPANDABLE PANEL", y));
    // Builds one panel with its content and adds it to the page. The order at the end matters: the
    // panel is expanded or collapsed, then laid out, and only then are the content view's bounds
    // read.
    auto makePanel = [&](double top, bool expanded) {
        auto panel = View::create<KLVPopExpandedView>(Rect(16, top, 343, 40));
        panel->setContentBgColor(Color::fromHex(0x0F2230).withAlpha(0.9));
        panel->setRounded(true);
        panel->toggleButton()->setImage(icon(Icon::Menu), ControlState::Normal);
        // Both icons are set up front, and the button's control state picks which one shows.
        panel->toggleButton()->setImage(icon(Icon::Close), ControlState::Selected);
        // The content: a row of model buttons, the selected one in the accent colour.
        auto segments = View::create<KLVStackView>();
        segments->setGap(4);
        std::vector<std::shared_ptr<View>> models;
        for (const char* model : {"GFS", "ICON", "ECMWF"}) {
            auto button = std::make_shared<KLVNewButton>(Button::Type::Custom);
            // Goes through std::string because comparing two char pointers would compare
            // addresses, not text. The choice is fixed: ICON is drawn as selected and the buttons
            // get no action here.
            const bool selected = std::string(model) == "ICON";
            button->setTitle(model, ControlState::Normal);
            button->setTitleColor(selected ? Color::fromHex(0x0F2230) : kControlsText, ControlState::Normal);
            button->titleLabel().setFont(Font::systemFont(13, FontWeight::Semibold));
            button->setBackgroundImage(Image::withColor(selected ? kControlsAccent : Color::fromHex(0x3A6178)),
                                       ControlState::Normal);
            button->setRounded(true);
            models.push_back(button);
        }
        segments->setViews(models);
        // Equal widths come from the fill alignment; the block gives the height.
        segments->setSizeForSubview([](View&, Size) { return Size(1, 28); });
        panel->contentView()->addSubview(segments);
        root->addSubview(panel);
        panel->setExpanded(expanded);
        panel->layoutIfNeeded();
        // Copied once from the laid-out content view; nothing here updates it if the panel changes
        // size later.
        segments->setFrame(panel->contentView()->bounds());
        return panel;
    };
    // The collapsed panel takes y + 20 to y + 60 and the expanded one y + 66 to y + 106, so the
    // step of 116 leaves 10 points. The returned pointers can be dropped, as the page holds the
    // panels.
    makePanel(y + 20, false);
    // Lies over the collapsed panel's area and is added after it, so the text is drawn on top.
    root->addSubview(caption("collapsed: touches pass through", Rect(16, y + 33, 200, 14)));
    makePanel(y + 66, true);
    y += 116;

    // --- Text fields.
    root->addSubview(sectionLabel("TEXT FIELDS", y));
    auto inset = View::create<YQTextFieldWithInsets>(Rect(16, y + 20, 343, 32));
    inset->setTextInsets(EdgeInsets(0, 12, 0, 12));
    inset->setBackgroundColor(kControlsCard);
    inset->layer().setCornerRadius(6);
    inset->setTextColor(kControlsText);
    inset->setText("Tarifa, Los Lances");
    root->addSubview(inset);
    const char* states[] = {"neutral", "editing", "error"};
    for (int i = 0; i < 3; ++i) {
        // Three fields of 109 with gaps of 8 fill the 343 points exactly: they start at 16, 133
        // and 250, and the last ends at 359.
        auto field = View::create<IndicatableTextField>(Rect(16 + i * 117, y + 58, 109, 32));
        field->setTextInsets(EdgeInsets(0, 10, 0, 10));
        field->layer().setBorderWidth(1);
        field->layer().setCornerRadius(6);
        field->setTextColor(kControlsText);
        field->setText(i == 2 ? "kite@" : states[i]);
        // The loop index is the raw state value, so the order of `states` must follow the field's
        // own numbering. The error field shows a sample entry in place of its state's name.
        field->setState(static_cast<std::uint64_t>(i));
        root->addSubview(field);
    }
    y += 100;

    // --- Horizontal selector.
    root->addSubview(sectionLabel("HORIZONTAL SELECTOR", y));
    auto selector = std::make_shared<YQHorizontalSelector>(
        std::vector<std::string>{"January", "February", "March", "April", "May", "June"}, 2);
    selector->arrowLeftButton()->setImage(icon(Icon::Prev), ControlState::Normal);
    selector->arrowRightButton()->setImage(icon(Icon::Next), ControlState::Normal);
    // The selector ends at y + 56, so the step of 66 leaves 10 points before the next titles.
    selector->setFrame(Rect(16, y + 20, 343, 36));
    selector->setBackgroundColor(kControlsCard);
    selector->layer().setCornerRadius(6);
    root->addSubview(selector);
    y += 66;

    // --- Image and label rows (left) and attribute items (right).
    root->addSubview(sectionLabel("IMAGE AND LABEL", y));
    auto attributesTitle = sectionLabel("ATTRIBUTE ITEMS", y);
    // Both titles stand on one line, so this one is narrowed to the right half: 183 + 176 = 359.
    attributesTitle->setFrame(Rect(183, y, 176, 16));
    root->addSubview(attributesTitle);
    // Each row varies one setting from the first: the image's side, then the vertical alignment.
    // The last uses a 24-point image, taller than the others, so that the alignment to the bottom
    // can be seen.
    const struct {
        Icon kind;
        const char* text;
        std::int64_t alignment;
        std::int64_t vertical;
        double side;
    } rows[] = {{Icon::Wind, "image left", 0, 0, 16},
                {Icon::Wind, "image right", 2, 0, 16},
                {Icon::Pin, "bottom-aligned", 0, 2, 24}};
    double ry = y + 20;
    for (const auto& r : rows) {
        auto row = imageRow(r.kind, r.text, r.alignment, r.vertical, r.side);
        // DBL_MAX sets no limit, so the row takes its natural size. The next row starts 4 points
        // below the real bottom edge, because the heights differ with the image size.
        row->setFrame(Rect(Point(16, ry), row->sizeThatFits(Size(DBL_MAX, DBL_MAX))));
        root->addSubview(row);
        ry = row->frame().maxY() + 4;
    }

    // Both items are given this one style object, so a change here applies to the pair.
    auto itemStyle = std::make_shared<KLVAttributeItemStyle>();
    itemStyle->bgColor = kControlsCard;
    itemStyle->contentPadding = 8;
    itemStyle->contentCornerRadius = 6;
    itemStyle->verticalGap = 4;
    itemStyle->horizontalGap = 4;
    // Matches the 12-point icons drawn for the view models below; keep the two equal so the images
    // are not rescaled.
    itemStyle->titleImageSize = Size(12, 12);
    itemStyle->titleImageTintColor = kControlsAccent;
    itemStyle->titleAttributes.font = Font::systemFont(11);
    itemStyle->titleAttributes.foregroundColor = kControlsText.withAlpha(0.6);
    itemStyle->descriptionAttributes.font = Font::systemFont(15, FontWeight::Semibold);
    itemStyle->descriptionAttributes.foregroundColor = kControlsText;
    const struct {
        const char* title;
        const char* details;
        Icon kind;
    } items[] = {{"Water", "18 °C", Icon::Pin}, {"Wind", "12–18 kn", Icon::Wind}};
    double ix = 183;
    for (const auto& item : items) {
        auto vm = std::make_shared<KLVAttributeItemViewModel>();
        vm->title = item.title;
        vm->details = item.details;
        vm->titleImage = icon(item.kind, 12);
        auto view = View::create<KLVAttributeItemView>();
        view->setStyle(itemStyle);
        view->setViewModel(vm);
        // Style and view model have to be set first, as both affect the measured size.
        const Size fit = view->sizeThatFits(Size(DBL_MAX, DBL_MAX));
        // The width is at least 84: a natural 70 becomes 84, while 100 stays 100. With both items
        // at the minimum, the second starts at 183 + 84 + 8 = 275 and ends at 359, level with the
        // other sections.
        view->setFrame(Rect(ix, y + 20, std::max(fit.width, 84.0), fit.height));
        root->addSubview(view);
        ix = view->frame().maxX() + 8;
    }

    // Lays out the whole tree now, so the caller can draw the page without a layout pass of its
    // own.
    root->layoutIfNeeded();
    return root;
}

}  // namespace kelvra

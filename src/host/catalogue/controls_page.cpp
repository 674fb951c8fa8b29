/*
 * Lays out one still page that shows the platform's controls in several states, grouped under
 * small section captions. makeControlsPage creates each view, gives it a fixed frame and adds it
 * to the root; small helpers draw the arrow icon and the slider strips and make the captions. The
 * order of the code is not the order on screen: the text section is added last but sits right
 * below the title. Where views overlap, as in the blur section, the order of adding matters. The
 * caller gets the root together with the text field, so that it can start text entry once the page
 * is shown.
 */
#include "host/catalogue/controls_page.h"

#include <cmath>
#include <numbers>

#include "platform/graphics/graphics_context.h"
#include "platform/graphics/path.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/blur_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/page_control.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"

namespace kelvra {

namespace {

// A wind-arrow icon drawn in black on clear (a template shape).
Image arrowIcon(double size) {
    // All points are fractions of the size, so the shape scales with it. At size 40 the tip is at
    // (20, 3.2), the lower corners at (34.4, 36) and (5.6, 36), and the notch between them at (20,
    // 28); the notch lying above the corners is what makes this an arrow and not a triangle.
    ImageContext ctx(Size(size, size), false, 2);
    GraphicsContext& c = ctx.context();
    Path p;
    p.moveTo(Point(size * 0.5, size * 0.08));
    p.lineTo(Point(size * 0.86, size * 0.9));
    p.lineTo(Point(size * 0.5, size * 0.7));
    p.lineTo(Point(size * 0.14, size * 0.9));
    p.close();
    c.setFillColor(Color::blackColor());
    c.fillPath(p);
    return ctx.image();
}

// A gradient strip for a slider's track.
Image trackImage(const Color& from, const Color& to) {
    // The gradient runs along the middle of the strip from the left edge to the right, so the
    // colour changes only with x. Passing the same colour twice gives a flat strip.
    ImageContext ctx(Size(100, 4), false, 2);
    Gradient g;
    g.colors = {from, to};
    g.locations = {0, 1};
    ctx.context().drawLinearGradient(g, Point(0, 2), Point(100, 2));
    return ctx.image();
}

std::shared_ptr<Label> sectionLabel(const std::string& text, double y) {
    auto label = View::create<Label>(Rect(16, y, 343, 18));
    label->setText(text);
    label->setFont(Font::systemFont(13, FontWeight::Semibold));
    label->setTextColor(Color(0.24, 0.24, 0.26, 0.6));
    return label;
}

}  // namespace

// The size sets only the root's frame. The children have fixed positions between x 16 and 359,
// which leaves equal margins on a page 375 wide, and the lowest of them ends at y 516. On another
// size nothing moves or stretches, so a new section needs its own free band of y values.
ControlsPage makeControlsPage(Size size) {
    auto root = View::create<View>(Rect(Point(), size));
    root->setBackgroundColor(Color::fromHex(0xF2F2F7));
    root->setTintColor(Color::fromHex(0x0A84FF));

    auto title = View::create<Label>(Rect(16, 44, 343, 34));
    title->setText("Controls");
    title->setFont(Font::systemFont(28, FontWeight::Bold));
    root->addSubview(title);

    // Buttons in their states.
    root->addSubview(sectionLabel("BUTTONS", 190));
    auto system = Button::withType(Button::Type::System);
    system->setTitle("System", ControlState::Normal);
    system->setImage(arrowIcon(18), ControlState::Normal);
    system->setTitleEdgeInsets(EdgeInsets(0, 6, 0, 0));
    // The three buttons fill the row with gaps of 10: 16 to 116, 126 to 236 and 246 to 359.
    // Widening one means moving its neighbours.
    system->setFrame(Rect(16, 210, 100, 36));
    root->addSubview(system);

    auto custom = Button::withType(Button::Type::Custom);
    custom->setTitle("Custom", ControlState::Normal);
    custom->setTitle("Selected", ControlState::Selected);
    custom->setBackgroundImage(Image::withColor(Color::fromHex(0x34C759)), ControlState::Normal);
    custom->setBackgroundImage(Image::withColor(Color::fromHex(0xFF9500)), ControlState::Selected);
    custom->titleLabel().setFont(Font::systemFont(15, FontWeight::Semibold));
    // Brings up the title and the orange background registered for the Selected state, in place of
    // "Custom" on green.
    custom->setSelected(true);
    // Half of the height of 36, which gives fully round ends. The clipping on the next line is
    // needed as well, because the background image would otherwise keep its square corners.
    custom->layer().setCornerRadius(18);
    custom->setClipsToBounds(true);
    custom->setFrame(Rect(126, 210, 110, 36));
    root->addSubview(custom);

    auto disabled = Button::withType(Button::Type::Custom);
    disabled->setTitle("Disabled", ControlState::Normal);
    disabled->setTitleColor(Color::whiteColor(), ControlState::Normal);
    disabled->setTitleColor(Color(1, 1, 1, 0.5), ControlState::Disabled);
    disabled->setBackgroundImage(Image::withColor(Color::fromHex(0x8E8E93)), ControlState::Normal);
    disabled->titleLabel().setFont(Font::systemFont(15));
    // Makes the half-transparent title colour registered for the Disabled state apply.
    disabled->setEnabled(false);
    disabled->layer().setCornerRadius(8);
    disabled->setClipsToBounds(true);
    disabled->setFrame(Rect(246, 210, 113, 36));
    root->addSubview(disabled);

    // Switches, slider, segments, pages, activity.
    root->addSubview(sectionLabel("SWITCH, ACTIVITY, PAGES, SLIDERS, SEGMENTS", 254));
    auto on = View::create<Switch>(Rect(16, 274, 51, 31));
    on->setOn(true);
    root->addSubview(on);
    auto off = View::create<Switch>(Rect(77, 274, 51, 31));
    root->addSubview(off);
    auto spinner = View::create<ActivityIndicator>(ActivityIndicator::Style::Medium);
    spinner->setFrame(Rect(146, 279, 20, 20));
    spinner->startAnimating();
    root->addSubview(spinner);
    auto page = View::create<PageControl>();
    page->setNumberOfPages(5);
    page->setCurrentPage(2);
    page->setPageIndicatorTintColor(Color(0, 0, 0, 0.2));
    page->setCurrentPageIndicatorTintColor(Color::blackColor());
    page->setFrame(Rect(190, 271, 169, 37));
    root->addSubview(page);

    auto slider = View::create<Slider>(Rect(16, 312, 163, 31));
    slider->setValue(0.35f);
    root->addSubview(slider);
    auto gradient = View::create<Slider>(Rect(196, 312, 163, 31));
    // The range is set before the value, so that 24 is within the limits when it arrives. It lies
    // at 60 percent of 0 to 40, so both track images can be seen.
    gradient->setMinimumValue(0);
    gradient->setMaximumValue(40);
    gradient->setValue(24);
    gradient->setMinimumTrackImage(trackImage(Color::fromHex(0x64D2FF), Color::fromHex(0xFF453A)), ControlState::Normal);
    gradient->setMaximumTrackImage(trackImage(Color(0.8, 0.8, 0.82, 1), Color(0.8, 0.8, 0.82, 1)), ControlState::Normal);
    root->addSubview(gradient);

    auto segments = View::create<SegmentedControl>(std::vector<std::string>{"Knots", "m/s", "km/h", "Beaufort"});
    segments->setSelectedSegmentIndex(1);
    segments->setFrame(Rect(16, 350, 343, 32));
    root->addSubview(segments);

    // Labels and images.
    root->addSubview(sectionLabel("LABELS AND IMAGES", 390));
    auto shrink = View::create<Label>(Rect(16, 410, 200, 24));
    shrink->setText("A title that shrinks to fit its width");
    shrink->setFont(Font::systemFont(20, FontWeight::Medium));
    shrink->setAdjustsFontSizeToFitWidth(true);
    // Lets the 20-point font shrink to 10 points at the least.
    shrink->setMinimumScaleFactor(0.5);
    shrink->setBaselineAdjustment(BaselineAdjustment::AlignCenters);
    root->addSubview(shrink);
    TextAttributes bold;
    bold.font = Font::systemFont(15, FontWeight::Bold);
    bold.foregroundColor = Color::fromHex(0xFF453A);
    TextAttributes plain;
    plain.font = Font::systemFont(15);
    // The pieces are joined in reading order into "Gusts 28 kn from NW". The spaces belong to the
    // plain pieces, so only the number and its unit are bold and red.
    AttributedString rich("Gusts ", plain);
    rich.append("28 kn", bold);
    rich.append(" from NW", plain);
    auto attributed = View::create<Label>(Rect(16, 436, 200, 22));
    attributed->setAttributedText(rich);
    root->addSubview(attributed);
    // One image serves all three views; rendering mode, tint and rotation are set on each view and
    // leave the image as it is.
    const Image arrow = arrowIcon(40);
    for (int i = 0; i < 3; ++i) {
        auto image = View::create<ImageView>(arrow);
        // Steps of 44 for a width of 40 leave gaps of 4: the frames start at 230, 274 and 318, and
        // the last ends at 358.
        image->setFrame(Rect(230 + i * 44, 412, 40, 40));
        image->setContentMode(View::ContentMode::ScaleAspectFit);
        // The first arrow keeps the black it was drawn in; the other two use the image only as a
        // shape to be tinted, and the third gets an orange of its own.
        image->setRenderingMode(i == 0 ? ImageRenderingMode::AlwaysOriginal : ImageRenderingMode::AlwaysTemplate);
        if (i == 2) image->setTintColor(Color::fromHex(0xFF9F0A));
        // The angle is in radians, in steps of a fifth of pi: 0, 36 and 72 degrees.
        image->setTransform(AffineTransform::rotation(i * std::numbers::pi / 5));
        root->addSubview(image);
    }

    // A blurred pane over coloured stripes.
    root->addSubview(sectionLabel("BLUR", 462));
    const Color stripes[] = {Color::fromHex(0xFF375F), Color::fromHex(0xFFD60A), Color::fromHex(0x30D158), Color::fromHex(0x0A84FF)};
    for (int i = 0; i < 4; ++i) {
        // The stripes start at 16, 102, 188 and 274, with gaps of 6. The loop's bound must match
        // the number of colours above.
        auto stripe = View::create<View>(Rect(16 + i * 86, 482, 80, 34));
        stripe->setBackgroundColor(stripes[i]);
        stripe->layer().setCornerRadius(6);
        root->addSubview(stripe);
    }
    // Added after the stripes, so that it lies over them and has something to blur. It spans x 60
    // to 315, from inside the first stripe to inside the last, and is lower than the stripes, so
    // their sharp edges remain visible above and below it.
    auto blur = View::create<BlurView>(BlurView::Style::Light);
    blur->setFrame(Rect(60, 486, 255, 26));
    blur->setAlpha(0.95);
    blur->layer().setCornerRadius(10);
    root->addSubview(blur);
    // A sibling of the pane with the same frame, added after it. As it is not a child of the pane,
    // the pane's alpha of 0.95 does not fade the text.
    auto blurLabel = View::create<Label>(Rect(60, 486, 255, 26));
    blurLabel->setText("Light blur");
    blurLabel->setTextAlignment(TextAlignment::Center);
    blurLabel->setFont(Font::systemFont(15, FontWeight::Semibold));
    root->addSubview(blurLabel);

    // Text entry.
    root->addSubview(sectionLabel("TEXT", 84));
    auto field = View::create<TextField>(Rect(16, 104, 343, 36));
    field->setBorderStyle(TextBorderStyle::RoundedRect);
    field->setPlaceholder("Spot name");
    // With text already in the field, the placeholder appears only once the field is emptied.
    field->setText("Tarifa, Los Lances");
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field->setReturnKeyType(ReturnKeyType::Done);
    root->addSubview(field);
    auto note = View::create<TextView>(Rect(16, 146, 343, 36));
    note->setFont(Font::systemFont(15));
    note->layer().setCornerRadius(8);
    // The note has no text, so this hint is what shows. It carries its own font and a faint
    // colour, apart from the font set above for typed text.
    TextAttributes hint;
    hint.font = Font::systemFont(15);
    hint.foregroundColor = Color(0.24, 0.24, 0.26, 0.3);
    note->setAttributedPlaceholder(AttributedString("Describe the conditions…", hint));
    root->addSubview(note);

    return {root, field};
}

}  // namespace kelvra

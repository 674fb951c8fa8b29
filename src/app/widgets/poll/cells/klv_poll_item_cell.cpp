/*
 * Shows one poll answer as a bordered bar with a title, a percentage and a fill as wide as its
 * share, and defines the looks of the two poll buttons. Before the vote an icon stands left of the
 * bar and a tap sends the selection action; after it the icon goes, the bar takes its place and
 * taps are off. `reload` sets colours, texts and the tap state from the style and the view model,
 * then asks for a layout, where the frames are worked out. Two helpers turn shares into whole
 * percents, one for a single share and one for a set that should add up.
 */
#include "app/widgets/poll/cells/klv_poll_item_cell.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/styles/preset_theme.h"
#include "platform/foundation/numeric.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

namespace {

constexpr double kPollKerning = 0.4;
constexpr double kPollBorderWidth = 1.5;
constexpr double kPollCornerRadius = 8;

AttributedString pollText(const std::string& text, const std::optional<Font>& font, const Color& color) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    attributes.kern = kPollKerning;
    return AttributedString(text, attributes);
}

// The theme's tint (white in the main theme) at the alpha.
Color pollTint(double alpha) { return colorOrBlack(KLVPresetTheme().tint()).withAlpha(alpha); }

TextAttributesRef pollButtonTitle(double alpha) {
    TextAttributes attributes;
    attributes.font = ztmMediumFontOfSize(14);
    attributes.foregroundColor = pollTint(alpha);
    attributes.kern = kPollKerning;
    return std::make_shared<const TextAttributes>(attributes);
}

// What the two poll buttons share.
KLVButtonCellStyle::Ref pollButtonBase() {
    // A new object at each call, so the two styles below can change theirs without touching each
    // other. The pressed title equals the normal one; the press shows in the background image
    // alone.
    const KLVPresetTheme t;
    auto s = std::make_shared<KLVButtonCellStyle>();
    s->contentBgColor = makeColor(pollTint(0.07));
    s->contentBgInsets = {0, t.L, 0, t.R};
    s->buttonHeight = 50;
    s->buttonAlignment = KLVButtonContentAlignment::Center;
    s->iconGap = 18;
    s->cornerRadius = t.r;
    s->titleAttributes = pollButtonTitle(1);
    s->pressedTitleAttributes = pollButtonTitle(1);
    return s;
}

}  // namespace

// --- Style ---------------------------------------------------------------------------------------

KLVPollItemCellStyle::Ref KLVPollItemCellStyle::mainStyle() {
    auto s = std::make_shared<KLVPollItemCellStyle>();
    s->bgContentInsets = {0, 12, 0, 12};
    // With the height of 45 the top inset of 15 leaves a bar 30 high. The background has no
    // vertical insets, so the panels of cells stacked without a gap join into one.
    s->contentInsets = {15, 24, 0, 24};
    s->componentHeight = 45;
    s->bgContentColor = pollTint(0.07);
    s->selectionIconSize = Size(18, 18);
    s->elementsPadding = 12;
    s->mainColor = Color::fromHex(0x698390);
    s->accentColor = Color::fromHex(0x00FEB5);
    s->mainFontColor = pollTint(1);
    s->accentFontColor = Color::fromHex(0x27465A);
    s->fontSize = 12;
    return s;
}

// Cuts instead of rounding and sets no upper limit: 0.666 gives "66%" and 1.2 gives "120%".
std::string KLVPollItemPercentText(double percent) {
    // The nudge keeps a whole share such as 0.29 (28.999... × 100 in binary) at 29.
    const double value = std::trunc(percent * 100 + 1e-9);
    return std::to_string(saturatingCast<long long>(value)) + "%";
}

// Cuts each share to whole points, then hands the missing points to the largest remainders. Three
// shares of 1/3 are cut to 33 each, 99 in sum against a target of 100, so the first becomes 34.
std::vector<int> KLVPollWholePercents(const std::vector<double>& shares) {
    std::vector<int> whole(shares.size(), 0);
    std::vector<std::pair<double, std::size_t>> remainders;
    double total = 0;
    int assigned = 0;
    for (std::size_t i = 0; i < shares.size(); ++i) {
        // A share that is not finite counts as 0 and the others are held to 0..1, which also keeps
        // the cast to int in range.
        const double points = std::isfinite(shares[i]) ? std::clamp(shares[i], 0.0, 1.0) * 100 : 0;
        total += points;
        whole[i] = static_cast<int>(std::trunc(points + 1e-9));
        assigned += whole[i];
        // The index travels with the remainder because sorting loses the place. The nudge can make
        // a remainder slightly negative, as for 0.29; it then sorts behind the others.
        remainders.emplace_back(points - whole[i], i);
    }
    // Shares that do not fill the whole keep their own sum: 0.125 and 0.375 aim at 50 and give 13
    // and 37. If the cut points already exceed the target, as with three shares of 0.5, nothing is
    // taken away.
    const int target = static_cast<int>(std::min(std::round(total), 100.0));
    // The stable sort lets the earlier answer win a tie, so equal input gives equal output.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t k = 0; assigned < target && k < remainders.size(); ++k, ++assigned) ++whole[remainders[k].second];
    return whole;
}

// --- Cell ----------------------------------------------------------------------------------------

KLVPollItemCell::KLVPollItemCell() {
    bgView_ = View::create();
    contentContainerView_ = View::create();
    dataContainerView_ = View::create();
    progressView_ = View::create();
    stateIconImageView_ = View::create<ImageView>();
    // As a template the icon is drawn in the tint colour that `reload` sets, whatever colours the
    // image has.
    stateIconImageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    pollItemLabel_ = View::create<Label>();
    percentLabel_ = View::create<Label>();
    percentLabel_->setTextAlignment(TextAlignment::Right);
    contentView().addSubview(bgView_);
    contentView().addSubview(contentContainerView_);
    contentContainerView_->addSubview(stateIconImageView_);
    contentContainerView_->addSubview(dataContainerView_);
    // The order is back to front: the fill goes in first so that both labels are drawn over it.
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{progressView_, pollItemLabel_, percentLabel_})
        dataContainerView_->addSubview(view);
    dataContainerView_->layer().setBorderWidth(kPollBorderWidth);
    dataContainerView_->layer().setCornerRadius(kPollCornerRadius);
    // Keeps the square-cornered fill inside the rounded border.
    dataContainerView_->setClipsToBounds(true);
    // The cell owns the recognizer, so the handler takes a bare pointer; a strong one would form a
    // cycle. The recognizer must not fire after the cell is gone.
    tapRecognizer_ = std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) { didTap(); });
    addGestureRecognizer(tapRecognizer_);
}

void KLVPollItemCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVPollItemCell, KLVPollItemViewModel>("KLVPollItemCell");
}

void KLVPollItemCell::registerDefaultRow() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KLVPollItemCell::registerRow);
}

Size KLVPollItemCell::sizeThatFits(Size size) const {
    const auto s = style();
    // Without a style the row collapses to height 0.
    return Size(size.width, s ? s->componentHeight : 0);
}

void KLVPollItemCell::didTap() { sendAction(KLVPollItemActionsEnum::pollItemSelected()); }

void KLVPollItemCell::reload() {
    const auto s = style();
    const auto vm = viewModel();
    if (!s || !vm) return;
    bgView_->setBackgroundColor(s->bgContentColor);
    const bool selected = vm->selected;
    const bool voted = vm->voted;
    // Captures the style and flags by value, as the block may run directly or inside an animation.
    auto applyColors = [this, s, selected, voted] {
        const Color& tint = selected ? s->accentColor : s->mainColor;
        if (voted) {
            // Clearing the image is what removes the icon; its view keeps its frame and the layout
            // moves the bar over it.
            stateIconImageView_->setImage(std::nullopt);
        } else {
            stateIconImageView_->setImage(imageNamed(selected ? "poll_state_selected_icon" : "poll_state_normal_icon",
                                                     std::nullopt));
        }
        stateIconImageView_->setTintColor(tint);
        progressView_->setBackgroundColor(tint);
        // After the vote the chosen bar is translucent so that its fill, in the full accent
        // colour, stands out. Before the vote bar and fill share one colour and the fill cannot be
        // seen.
        if (selected)
            dataContainerView_->setBackgroundColor(voted ? s->accentColor.withAlpha(0.35) : s->accentColor);
        else
            dataContainerView_->setBackgroundColor(Color::clearColor());
        dataContainerView_->layer().setBorderColor(tint);
    };
    // Selecting fades in, while deselecting takes effect at once.
    if (selected)
        ViewAnimation::animate(0.2, applyColors);
    else
        applyColors();
    // Set on each reload, so a cell reused for an answer not yet voted on takes taps again.
    tapRecognizer_->setEnabled(!voted);

    pollItemLabel_->setAttributedText(
        pollText(vm->title, ztmMediumFontOfSize(s->fontSize), selected ? s->accentFontColor : s->mainFontColor));
    percentLabel_->setAttributedText(pollText(KLVPollItemPercentText(vm->percent),
                                              selected ? ztmMediumFontOfSize(s->fontSize) : ztmFontOfSize(s->fontSize),
                                              selected && !voted ? s->accentFontColor : s->mainFontColor));
    Layer& shadow = percentLabel_->layer();
    // The other states reset the shadow to clear, or a reused cell would keep it.
    shadow.setShadowColor(selected && voted ? Color::blackColor().withAlpha(0.35) : Color::clearColor());
    shadow.setShadowOffset(Size());
    shadow.setShadowOpacity(1);
    shadow.setShadowRadius(1);
    // The vote state, the share and the text widths all feed the frames, which are computed only
    // in layoutSubviews.
    setNeedsLayout();
}

void KLVPollItemCell::layoutSubviews() {
    KLVFormCell::layoutSubviews();
    const auto s = style();
    if (!s) return;
    const Rect b = bounds();
    bgView_->setFrame(b.inset(s->bgContentInsets));
    contentContainerView_->setFrame(b.inset(s->contentInsets));
    const double W = contentContainerView_->bounds().size.width;
    const double H = contentContainerView_->bounds().size.height;
    const Size icon = s->selectionIconSize;
    stateIconImageView_->setFrame(Rect(0, (H - icon.height) / 2, icon.width, icon.height));
    const bool voted = viewModel() && viewModel()->voted;
    // In a cell 375 wide the content is 327 wide. Before the vote the bar starts at 18 + 12 = 30
    // and is 297 wide; after it, it starts at 0 and takes the full 327.
    const double x0 = voted ? 0 : icon.width + s->elementsPadding;
    const Rect target(x0, 0, W - x0, H);
    const Rect current = dataContainerView_->frame();
    // The first layout, with a frame still zero, places the bar directly. A later change of
    // target, such as the vote, slides it there.
    if (current == Rect() || current == target)
        dataContainerView_->setFrame(target);
    else
        ViewAnimation::animate(0.3, [this, target] { dataContainerView_->setFrame(target); });

    const double percent = viewModel() ? viewModel()->percent : 0;
    // The fill and labels are measured against the target, not the current frame, which may still
    // be on its way. A share of 0.4 on a bar of 327 gives a fill of 130.8.
    progressView_->setFrame(Rect(0, 0, target.size.width * percent, target.size.height));
    const Size container = target.size;
    const Size title = pollItemLabel_->sizeThatFits(container);
    pollItemLabel_->setFrame(Rect(s->elementsPadding, (container.height - title.height) / 2, title.width, title.height));
    const Size share = percentLabel_->sizeThatFits(container);
    // Anchored to the right edge: a text 30 wide in a bar of 327 starts at 327 - 12 - 30 = 285.
    percentLabel_->setFrame(Rect(container.width - s->elementsPadding - share.width,
                                 (container.height - share.height) / 2, share.width, share.height));
}

// --- Buttons -------------------------------------------------------------------------------------

KLVButtonCellStyle::Ref KLVPollButtonStyles::voteStyle() {
    const KLVPresetTheme t;
    auto s = pollButtonBase();
    s->contentInsets = {5, 2 * t.L, 10, 2 * t.R};
    s->buttonContentInsets = {12.5, 5, 12.5, 5};
    // The vote button has a filled face that grows fainter when pressed, and a dimmed title for
    // the disabled state.
    s->backgroundImage = imageWithColor(pollTint(0.14));
    s->pressedBackgroundImage = imageWithColor(pollTint(0.05));
    s->disabledTitleAttributes = pollButtonTitle(0.35);
    return s;
}

KLVButtonCellStyle::Ref KLVPollButtonStyles::learnMoreStyle() {
    const KLVPresetTheme t;
    auto s = pollButtonBase();
    s->contentInsets = {5, 2 * t.L, t.L, 2 * t.R};
    // The reverse of the vote button: clear with an outline at rest, and filled in the outline's
    // colour when pressed.
    s->backgroundColor = makeColor(Color::clearColor());
    s->buttonContentInsets = {16, 5, 16, 5};
    s->pressedBackgroundImage = imageWithColor(pollTint(0.14));
    s->borderWidth = 1.5;
    s->borderColor = makeColor(pollTint(0.14));
    return s;
}

}  // namespace kelvra

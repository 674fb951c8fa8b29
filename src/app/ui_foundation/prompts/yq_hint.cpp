/*
 * Decides whether a hint may appear, builds the bubble, places it beside its target and takes it
 * away again. showHintWithSubject() checks the stored rules, records the time and the text, adds
 * the bubble to the host view and sets up one closing action for both tap and timer. The bubble
 * computes its own frame from the target on each layout pass, then lays out arrow and box inside
 * that frame. The current hint is held in one static pointer, which also blocks a second hint
 * until it is cleared.
 */
#include "app/ui_foundation/prompts/yq_hint.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_analytics_session.h"
#include "app/categories/color_shades.h"
#include "app/styles/app_theme.h"
#include "app/styles/fonts.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/timer.h"
#include "platform/foundation/user_defaults.h"
#include "platform/graphics/image.h"
#include "platform/ui/animation.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {

namespace {

constexpr double kBoxPadding = 8;
constexpr double kEdgeInset = 7;
constexpr double kTargetGap = 16;

std::shared_ptr<Label> makeHintLabel(std::string_view text, double fontSize, int lines) {
    auto label = View::create<Label>();
    if (auto font = ztmFontOfSize(fontSize)) label->setFont(*font);
    label->setTextColor(colorWithHex(0xFFFFFF, 1));
    label->setText(text);
    label->setLineBreakMode(LineBreakMode::WordWrapping);
    label->setNumberOfLines(lines);
    return label;
}

Size measure(const std::shared_ptr<Label>& label, double width) {
    return label ? label->sizeThatFits(Size(width, kUnbounded)) : Size();
}

std::optional<Image> arrowImage(std::int32_t position) {
    switch (position) {
        case YQHintArrowPosition::Top:
        case YQHintArrowPosition::TopToo:
            return Image::namedOrPlaceholder("yqHintView_arrowUp");
        case YQHintArrowPosition::Bottom:
            return Image::namedOrPlaceholder("yqHintView_arrowDown");
        case YQHintArrowPosition::Left:
            return Image::namedOrPlaceholder("yqHintView_arrowLeft");
        case YQHintArrowPosition::Right:
            return Image::namedOrPlaceholder("yqHintView_arrowRight");
        default:
            return std::nullopt;
    }
}

bool arrowOnTop(std::int32_t position) {
    return position == YQHintArrowPosition::Top || position == YQHintArrowPosition::TopToo;
}

// Created on first use and returned by reference, so callers both read and replace the one shared
// pointer.
std::shared_ptr<YQHintView>& currentHintStorage() {
    static std::shared_ptr<YQHintView> hint;
    return hint;
}

}  // namespace

// --- Box.

YQHintBoxView::YQHintBoxView(std::string_view subject, std::string_view text, const std::shared_ptr<View>& parentView,
                             const std::shared_ptr<View>& arrowToView, std::int32_t arrowPosition)
    : parentView_(parentView), arrowToView_(arrowToView), arrowPosition_(arrowPosition) {
    setBackgroundColor(colorWithHex(0x4E82FE));
    layer().setCornerRadius(KLVAppTheme::defaultTheme()->contentCornerRadius());
    layer().setBorderWidth(0);
    layer().setBorderColor(colorWithHex(0xFFFFFF, 0.5));
    setClipsToBounds(true);
    if (!subject.empty()) {
        subjectLabel_ = makeHintLabel(subject, 20, 1);
        addSubview(subjectLabel_);
    }
    descriptionLabel_ = makeHintLabel(text, 18, 0);
    addSubview(descriptionLabel_);
}

void YQHintBoxView::layoutSubviews() {
    View::layoutSubviews();
    const double width = bounds().width() - 2 * kBoxPadding;
    double top = 0;
    if (subjectLabel_) {
        const Size size = measure(subjectLabel_, width);
        subjectLabel_->setFrame(Rect(kBoxPadding, kBoxPadding, size.width, size.height));
        top = subjectLabel_->frame().maxY();
    }
    const Size size = measure(descriptionLabel_, width);
    descriptionLabel_->setFrame(Rect(kBoxPadding, top, size.width, size.height));
}

// Shrinks to the text instead of taking the whole width offered. With 306 offered the labels get
// 290; a subject of 120 by 24 and a description of 180 by 60 give 196 by 100. An absent subject
// measures as zero.
Size YQHintBoxView::sizeThatFits(Size size) const {
    const double width = size.width - 2 * kBoxPadding;
    const Size subject = measure(subjectLabel_, width);
    const Size description = measure(descriptionLabel_, width);
    return Size(std::max(subject.width, description.width) + 2 * kBoxPadding,
                subject.height + description.height + 2 * kBoxPadding);
}

// --- Bubble.

YQHintView::YQHintView(std::string_view subject, std::string_view text, const std::shared_ptr<View>& parentView,
                       const std::shared_ptr<View>& arrowToView, std::int32_t arrowPosition)
    : parentView_(parentView), arrowToView_(arrowToView), arrowPosition_(arrowPosition) {
    boxView_ = std::make_shared<YQHintBoxView>(subject, text, parentView, arrowToView, arrowPosition);
    addSubview(boxView_);
    arrowImageView_ = std::make_shared<ImageView>(arrowImage(arrowPosition));
    addSubview(arrowImageView_);
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == kGestureRecognized) didTap();
    }));
}

void YQHintView::didTap() {
    if (tapBlock_) tapBlock_();
}

Size YQHintView::sizeThatFits(Size size) const {
    const Size box = boxView_->sizeThatFits(size);
    return Size(box.width, box.height + kArrowHeight);
}

// Works out the frame in the parent's coordinates from the centre of the target. Both views are
// held weakly, and once either is gone the hint keeps the frame it has.
void YQHintView::layoutSelf() {
    auto parent = parentView_.lock();
    auto target = arrowToView_.lock();
    if (!parent || !target) return;
    const double parentWidth = parent->frame().width();
    const double parentHeight = parent->frame().height();
    const Size size = sizeThatFits(Size(parentWidth - 2 * kEdgeInset, kUnbounded));
    const Point p = target->convertPointToView(target->bounds().center(), parent.get());

    Point origin = frame().origin;
    const auto horizontal = [&] {
        // Centres the hint on the target, then pushes it back inside. In a parent 320 wide, a hint
        // 200 wide for a target at 300 starts at 200, would end at 400, and is moved to 113.
        double x = std::max(p.x - size.width / 2, kEdgeInset);
        if (x + size.width + kEdgeInset > parentWidth) x = parentWidth - size.width - kEdgeInset;
        return x;
    };
    // The bottom clamps measure the height being laid out, so the first pass already keeps the hint
    // inside its parent.
    if (arrowOnTop(arrowPosition_)) {
        origin.x = horizontal();
        double y = p.y + kTargetGap;
        // With a target at 450, a height of 110 and a parent 480 high, y goes from 466 to 370. The
        // maximum below comes last, so a hint too tall for its parent keeps its top edge in view
        // and runs over at the bottom.
        if (y + size.height > parentHeight) y = parentHeight - size.height;
        origin.y = std::max(y, kEdgeInset);
    } else if (arrowPosition_ == YQHintArrowPosition::Bottom) {
        origin.x = horizontal();
        double y = p.y - size.height - kTargetGap;
        if (y + size.height + kTargetGap > parentHeight) y = parentHeight - size.height - kTargetGap;
        origin.y = std::max(y, kEdgeInset);
    }
    setFrame(Rect(origin, size));
    if (superview() == parent.get()) parent->bringSubviewToFront(this);
}

void YQHintView::layoutSubviews() {
    // Must come first: it sets the frame that the sizes and the arrow offset below are read from.
    layoutSelf();
    View::layoutSubviews();
    const double width = bounds().width();
    const double height = bounds().height();
    Point arrow = arrowImageView_->frame().origin;
    auto target = arrowToView_.lock();
    const auto arrowX = [&](double middle) {
        // Turns the target's middle into an offset within the hint, first held 10 from the left,
        // then kept from passing the right end. With a hint at 113 and 200 wide, a middle of 300
        // gives 177, and 310 gives 187, cut to 180.
        double x = std::max(middle - frame().minX() - kArrowWidth / 2, 10.0);
        if (x + kArrowWidth > width) x = width - kArrowWidth;
        return x;
    };
    if (target && arrowOnTop(arrowPosition_)) {
        const View* holder = target->superview();
        const Rect inWindow = holder ? holder->convertRectToView(target->frame(), nullptr) : target->frame();
        arrow = Point(arrowX(inWindow.midX()), 0);
    } else if (target && arrowPosition_ == YQHintArrowPosition::Bottom) {
        // Right under the box, whose bottom is the hint's bottom.
        arrow = Point(arrowX(target->center().x), height);
    }
    arrowImageView_->setFrame(Rect(arrow, Size(kArrowWidth, kArrowHeight)));
    // The top band stays free for every arrow position, which keeps the box height equal to what
    // sizeThatFits() measured.
    boxView_->setFrame(Rect(0, kArrowHeight, width, height - kArrowHeight));
}

// --- Rules and showing.

std::string YQHint::hintType() {
    auto& defaults = UserDefaults::standard();
    if (auto stored = defaults.string(kHintTypeKey)) return *stored;
    // Stored at once, so the choice no longer follows the counter: a type settled at one launch
    // stays every-day at the second.
    const std::string type = KLVAnalyticsSession::numberOfLaunches() > 1 ? kHintTypeNone : kHintTypeEveryDay;
    (void)defaults.setString(kHintTypeKey, type);
    return type;
}

bool YQHint::shouldShowHints() { return hintType() != kHintTypeNone; }

std::optional<Date> YQHint::lastTimeHintShowed() { return UserDefaults::standard().date(kLastTimeHintShowedKey); }

void YQHint::setLastTimeHintShowed(Date date) { (void)UserDefaults::standard().setDate(kLastTimeHintShowedKey, date); }

void YQHint::markHintTextShowed(std::string_view text) {
    auto& defaults = UserDefaults::standard();
    nlohmann::json shown = defaults.array(kHintsShowed).value_or(nlohmann::json::array());
    shown.push_back(std::string(text));
    (void)defaults.setArray(kHintsShowed, std::move(shown));
}

bool YQHint::canShowHintWithText(std::string_view text) {
    const std::string type = hintType();
    if (type == kHintTypeNone) return false;
    if (type == kHintTypeEveryDay) {
        if (auto last = lastTimeHintShowed()) {
            // With no stored date there is no wait. A gap of 86399 s still refuses and 86400 s
            // passes; a clock set back gives a negative gap, which refuses too.
            if (Date::now().timeIntervalSince1970() - last->timeIntervalSince1970() < kMinimumInterval) return false;
        }
    }
    if (auto shown = UserDefaults::standard().array(kHintsShowed)) {
        for (const auto& item : *shown) {
            // The type check comes first because get() throws on an entry that is not a string.
            if (item.is_string() && item.get<std::string>() == text) return false;
        }
    }
    return true;
}

std::shared_ptr<YQHintView> YQHint::currentHint() { return currentHintStorage(); }

void YQHint::resetCurrentHint() { currentHintStorage().reset(); }

void YQHint::layoutHintView() {
    if (auto hint = currentHintStorage()) hint->setNeedsLayout();
}

void YQHint::showHintWithSubject(std::string_view subject, std::string_view text, const std::shared_ptr<View>& inView,
                                 const std::shared_ptr<View>& arrowToView, std::int32_t arrowPosition) {
    // The rules are asked last, since asking can store the hint type as a side effect.
    if (currentHintStorage() || !inView || !canShowHintWithText(text)) return;
    setLastTimeHintShowed(Date::now());

    auto hint = std::make_shared<YQHintView>(subject, text, inView, arrowToView, arrowPosition);
    // Set before the fade-in, so a second call during the delay is already refused.
    currentHintStorage() = hint;
    hint->setAlpha(0);
    inView->addSubview(hint);
    inView->bringSubviewToFront(hint.get());
    // Counts as shown from here on, even if the hint is tapped away early.
    markHintTextShowed(text);

    // Closing: fade out, then forget and remove this hint (never a newer one). It holds the hint
    // weakly, so a run after the hint is gone does nothing.
    std::weak_ptr<YQHintView> weakHint = hint;
    auto close = std::make_shared<std::function<void()>>([weakHint] {
        auto shown = weakHint.lock();
        if (!shown) return;
        ViewAnimation::animate(
            kFadeDuration, [shown] { shown->setAlpha(0); },
            [weakHint](bool) {
                auto closing = weakHint.lock();
                if (!closing) return;
                if (currentHintStorage() == closing) currentHintStorage().reset();
                closing->removeFromSuperview();
            });
    });
    // The hint owns its tap block and through it the closing action; a strong capture of the hint
    // there would form a cycle and keep it alive for good.
    hint->setTapBlock([close] { (*close)(); });

    // Counted from the call, the fade-in starts at 0.5 s and ends at about 0.9 s, closing starts
    // at about 5.9 s, and the hint is gone at about 6.3 s.
    dispatchAfter(kFadeInDelay, MainQueue::shared(), [weakHint, close] {
        auto shown = weakHint.lock();
        if (!shown) return;
        ViewAnimation::animate(
            kFadeDuration, [shown] { shown->setAlpha(1); },
            [close](bool) { dispatchAfter(kShowDuration, MainQueue::shared(), [close] { (*close)(); }); });
    });
}

}  // namespace kelvra

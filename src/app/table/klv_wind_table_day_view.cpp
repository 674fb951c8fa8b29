/*
 * Shows a day's title and sun times in a flex layout, then positions that block by hand as the
 * table scrolls. Setters store values and mark the layout dirty; a scroll notification stores the
 * new offset and asks for layout, and layoutSubviews decides from it what fits, where the block
 * goes and whether it is bright. Being in a superview switches on both the scroll observer and a
 * timer that renews the title at the spot's midnight. Titles and label colours are shared between
 * the day views.
 */
#include "app/table/klv_wind_table_day_view.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <mutex>

#include "app/core/yq_session.h"
#include "app/table/klv_wind_table_day_view_layout.h"
#include "app/table/klv_wind_table_row_drawing.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/foundation/numeric.h"
#include "platform/foundation/text.h"
#include "platform/store/memory_cache.h"
#include "platform/ui/yoga_layout.h"

namespace kelvra {

using namespace table_drawing;

namespace {

constexpr double kTitleGap = 3;  // between the title and the sunrise

// Shared by the day views: setDate rewrites both colours from the current tint and
// applyActiveStyle reads them. The mutex keeps a reader from seeing a half-written colour.
struct LabelColors {
    std::mutex mutex;
    Color active = Color(1, 1, 1, 0.9);
    Color inactive = Color(1, 1, 1, 0.6);
};

LabelColors& labelColors() {
    static LabelColors colors;
    return colors;
}

Color activeColor() {
    auto& c = labelColors();
    std::lock_guard lock(c.mutex);
    return c.active;
}

Color inactiveColor() {
    auto& c = labelColors();
    std::lock_guard lock(c.mutex);
    return c.inactive;
}

// The day of the spot's clock, counted from 1970: "today", "tomorrow" and "yesterday" change with it.
std::int64_t spotDay(std::int64_t timezoneOffset) {
    // The offset is in seconds. At 23:00 UTC with an offset of 7200 the sum lies at 1:00 of the
    // following day, so the count is already one higher than in UTC.
    const double local = Date::now().timeIntervalSince1970() + static_cast<double>(timezoneOffset);
    return saturatingInt64(std::floor(local / 86400.0));
}

// Allocated once and never deleted, so it stays usable while other static objects are destroyed at
// exit.
store::MemoryCache<std::shared_ptr<const AttributedString>>& titleCache() {
    static auto* cache = new store::MemoryCache<std::shared_ptr<const AttributedString>>();
    return *cache;
}

// any_cast matches the exact type and does not convert, so each number type needs its own attempt.
// An empty pointer or another type gives nothing.
std::optional<double> numberOf(const std::any& object) {
    if (const auto* d = std::any_cast<double>(&object)) return *d;
    if (const auto* f = std::any_cast<float>(&object)) return *f;
    if (const auto* i = std::any_cast<int>(&object)) return *i;
    if (const auto* l = std::any_cast<long>(&object)) return static_cast<double>(*l);
    if (const auto* p = std::any_cast<std::shared_ptr<double>>(&object)) {
        if (*p) return **p;
    }
    return std::nullopt;
}

}  // namespace

// The position travels as a double, the first type numberOf tries on the receiving side.
void postWindTableViewDidScroll(double contentX) {
    NotificationCenter::defaultCenter().post(Notification{kWindTableViewDidScroll, std::any(contentX), nullptr, nullptr});
}

std::shared_ptr<const AttributedString> KLVWindTableDayView::titleForDate(Date date, std::int64_t timezoneOffset) {
    // A title made yesterday says "today" of what is now yesterday: the key holds the spot's day.
    const std::string key = stringWithFormat(
        "%@ %ld %ld", {shortestDoubleText(date.timeIntervalSince1970()), timezoneOffset, spotDay(timezoneOffset)});
    if (auto cached = titleCache().object(key)) return *cached;
    const std::string text =
        text::uppercase(YQSession::session()->dayTitleForDate(date, static_cast<double>(timezoneOffset)));
    // No colour goes into the shared title; applyActiveStyle sets it on each view's own label.
    TextAttributes attributes;
    attributes.font = mediumFont(13);
    attributes.kern = 0.67;
    auto title = std::make_shared<const AttributedString>(text, attributes);
    titleCache().setObject(key, title);
    return title;
}

// Starts in the inactive style, matching titleIsActive_, with the sun times hidden because neither
// date is set yet. The subviews must exist before setupLayout and updateRiseSetHidden, which reach
// into them.
KLVWindTableDayView::KLVWindTableDayView(const Rect& frame) : View(frame) {
    container_ = std::make_shared<View>();
    titleLabel_ = std::make_shared<Label>();
    riseImageView_ = std::make_shared<ImageView>();
    riseLabel_ = std::make_shared<Label>();
    setImageView_ = std::make_shared<ImageView>();
    setLabel_ = std::make_shared<Label>();
    riseLabel_->setFont(regularFont(10));
    setLabel_->setFont(regularFont(10));
    const Color inactive = mainTintColor().withAlpha(0.6);
    for (const auto& label : {titleLabel_, riseLabel_, setLabel_}) label->setTextColor(inactive);
    addSubview(container_);
    container_->addSubview(titleLabel_);
    container_->addSubview(riseImageView_);
    container_->addSubview(riseLabel_);
    container_->addSubview(setImageView_);
    container_->addSubview(setLabel_);
    containerOffsetX_ = 0;
    setupLayout();
    updateRiseSetHidden();
}

// The observer's callback captures a bare this, so it must be gone before the view is.
KLVWindTableDayView::~KLVWindTableDayView() {
    if (observing_) NotificationCenter::defaultCenter().removeObserver(this);
    if (titleTimer_) titleTimer_->invalidate();
}

// The root column pushes the container to the bottom left; the container is a row of title,
// sunrise and sunset. The title refuses to shrink while icons and times may, so in a narrow header
// the row's laid-out width can be smaller than its content needs. That is why layoutSubviews also
// asks for the intrinsic size.
void KLVWindTableDayView::setupLayout() {
    YogaLayout& root = yoga();
    root.setIsEnabled(true);
    root.setPaddingLeft(6);
    root.setPaddingRight(6);
    root.setPaddingBottom(4);
    root.setFlexDirection(FlexDirection::Column);
    root.setJustifyContent(FlexJustify::FlexEnd);
    root.setAlignItems(FlexAlign::FlexStart);

    YogaLayout& box = container_->yoga();
    box.setIsEnabled(true);
    box.setFlexDirection(FlexDirection::Row);
    box.setJustifyContent(FlexJustify::FlexEnd);
    box.setAlignItems(FlexAlign::FlexEnd);

    YogaLayout& title = titleLabel_->yoga();
    title.setIsEnabled(true);
    title.setFlexShrink(0);
    title.setMarginRight(static_cast<float>(kTitleGap));

    for (const auto& icon : {riseImageView_, setImageView_}) {
        YogaLayout& y = icon->yoga();
        y.setIsEnabled(true);
        y.setFlexShrink(1);
        y.setWidth(12);
        y.setHeight(6);
        y.setMarginBottom(3);
    }
    YogaLayout& riseText = riseLabel_->yoga();
    riseText.setIsEnabled(true);
    riseText.setFlexShrink(1);
    riseText.setMarginRight(3);
    YogaLayout& setText = setLabel_->yoga();
    setText.setIsEnabled(true);
    setText.setFlexShrink(1);
}

// Call this before setRise and setSet: their texts are formatted with timezone_ at that moment and
// are not redone here when the offset changes.
void KLVWindTableDayView::setDate(Date date, std::int64_t timezoneOffset) {
    {
        auto& c = labelColors();
        std::lock_guard lock(c.mutex);
        c.active = mainTintColor().withAlpha(0.9);
        c.inactive = mainTintColor().withAlpha(0.6);
    }
    timezone_ = static_cast<double>(timezoneOffset);
    date_ = date;
    timezoneOffset_ = timezoneOffset;
    // The title comes first because it sets titleDay_, from which the timer computes the next
    // midnight.
    applyTitle();
    scheduleTitleRefresh();
}

void KLVWindTableDayView::applyTitle() {
    if (!date_) return;
    titleDay_ = spotDay(timezoneOffset_);
    titleLabel_->setAttributedText(*titleForDate(*date_, timezoneOffset_));
    // The layout engine keeps a measured text size until the node is marked dirty; without this
    // the new title would be laid out at the old width.
    titleLabel_->yoga().markDirty();
    setNeedsLayout();
}

// Replaces a pending timer, so at most one is running. Without a date or outside a superview it
// merely cancels, which is how willMoveToSuperview stops the timer.
void KLVWindTableDayView::scheduleTitleRefresh() {
    if (titleTimer_) titleTimer_->invalidate();
    titleTimer_.reset();
    if (!date_ || !observing_) return;
    // The end of titleDay_ on the spot's clock, as UTC seconds. Day 19000 with an offset of 7200
    // gives 19001 * 86400 - 7200 = 1641679200, which is 22:00 UTC.
    const double midnight = static_cast<double>(titleDay_ + 1) * 86400.0 - static_cast<double>(timezoneOffset_);
    const double wait = std::max(0.0, midnight - Date::now().timeIntervalSince1970());
    // The timer must not keep the view alive; if the view is gone when it fires, the chain ends
    // there.
    std::weak_ptr<View> weak = weak_from_this();
    titleTimer_ = dispatchAfter(wait, MainQueue::shared(), [weak] {
        const auto self = std::static_pointer_cast<KLVWindTableDayView>(weak.lock());
        if (!self) return;
        // A timer a moment early (the wall clock against the timer's clock) only waits again.
        if (spotDay(self->timezoneOffset_) != self->titleDay_) self->applyTitle();
        self->scheduleTitleRefresh();
    });
}

void KLVWindTableDayView::setRise(std::optional<Date> rise) { setSunTime(rise_, *riseLabel_, "↑", rise); }

void KLVWindTableDayView::setSet(std::optional<Date> set) { setSunTime(set_, *setLabel_, "↓", set); }

// Shared by setRise and setSet; `stored` refers to the member itself. Clearing a time leaves the
// old text in the label, which updateRiseSetHidden then hides and takes out of the layout.
void KLVWindTableDayView::setSunTime(std::optional<Date>& stored, Label& label, const char* arrow,
                                     std::optional<Date> date) {
    if (date == stored) return;
    stored = date;
    if (stored) {
        label.setText(arrow + YQSession::session()->timeStringWithAmPmForDate(*stored, timezone_));
        label.yoga().markDirty();
    }
    updateRiseSetHidden();
}

void KLVWindTableDayView::updateRiseSetHidden() {
    const bool noRise = !rise_;
    const bool noSet = !set_;
    // A time left out of the row for lack of room keeps its place in the layout, so the block's
    // full width stays known.
    for (const std::shared_ptr<View>& v : {std::static_pointer_cast<View>(riseImageView_),
                                          std::static_pointer_cast<View>(riseLabel_)}) {
        v->setHidden(noRise || !sunTimesFit_);
        v->yoga().setIsIncludedInLayout(!noRise);
    }
    for (const std::shared_ptr<View>& v : {std::static_pointer_cast<View>(setImageView_),
                                          std::static_pointer_cast<View>(setLabel_)}) {
        v->setHidden(noSet || !sunTimesFit_);
        v->yoga().setIsIncludedInLayout(!noSet);
    }
    setNeedsLayout();
}

// Runs on each layout pass, but returns at once after the sunrise icon has its image.
void KLVWindTableDayView::updateImages() {
    if (riseImageView_->isHidden() || riseImageView_->image()) return;
    riseImageView_->setImage(Image::namedOrPlaceholder("forecast_day_sunrise"));
    setImageView_->setImage(Image::namedOrPlaceholder("forecast_day_sunset"));
}

// An object that is not a number leaves the last offset in place. Nothing moves here; the next
// layout pass places the block.
void KLVWindTableDayView::parentContainerDidScroll(const Notification& notification) {
    const auto value = numberOf(notification.object);
    if (!value) return;
    containerOffsetX_ = static_cast<float>(*value);
    setNeedsLayout();
}

// observing_ keeps a move from one superview straight to another from registering twice. It is
// changed before scheduleTitleRefresh, which reads it to choose between starting and cancelling
// the timer.
void KLVWindTableDayView::willMoveToSuperview(View* newSuperview) {
    auto& center = NotificationCenter::defaultCenter();
    if (newSuperview) {
        if (!observing_) {
            center.addObserver(this, kWindTableViewDidScroll,
                               [this](const Notification& n) { parentContainerDidScroll(n); });
            observing_ = true;
            // Shown again after the spot's midnight: the title of the day it is now.
            if (date_ && spotDay(timezoneOffset_) != titleDay_) applyTitle();
            scheduleTitleRefresh();
        }
    } else if (observing_) {
        center.removeObserver(this, kWindTableViewDidScroll);
        observing_ = false;
        scheduleTitleRefresh();
    }
}

void KLVWindTableDayView::applyActiveStyle(bool active) {
    titleIsActive_ = active;
    const Color color = active ? activeColor() : inactiveColor();
    for (const auto& label : {titleLabel_, riseLabel_, setLabel_}) label->setTextColor(color);
    riseImageView_->setAlpha(active ? 1 : 0.6);
    setImageView_->setAlpha(active ? 1 : 0.6);
}

// The flex layout runs first to size the container; the code after it then overrides the
// container's frame. The order matters: whether the times fit decides the width, and the width
// decides the placement.
void KLVWindTableDayView::layoutSubviews() {
    View::layoutSubviews();
    updateImages();
    yoga().applyLayoutPreservingOrigin(true);
    // The block's own size: in a header too narrow for it the layout squeezes it, and such a
    // header hides the block instead.
    const Size natural = container_->yoga().intrinsicSize();
    const double full = std::max(container_->frame().size.width, natural.width);
    const double h = std::max(container_->frame().size.height, natural.height);
    const Rect own = frame();
    // Where the day lies partly under the table's legend (the table opens at the current hour, so
    // the first day shows only its last hours; or a day scrolled past), the block would slide under
    // the legend and show cut: the title then stands alone, and hides when even it has no room.
    const double titleOnly = titleLabel_->sizeThatFits(Size(1e6, 1e6)).width + kTitleGap;
    // The part of the day right of the legend. A header at x 300, 200 wide, with the offset at 380
    // has 80 points covered and 120 visible; an offset left of the header covers nothing.
    const double visible = own.size.width - std::max(0.0, containerOffsetX_ - own.origin.x);
    const bool timesFit = full + 12.0 <= visible;
    // updateRiseSetHidden asks for another layout pass. That settles, because times hidden for
    // lack of room still count in the full width, so the next pass reaches the same answer.
    if (timesFit != sunTimesFit_) {
        sunTimesFit_ = timesFit;
        updateRiseSetHidden();
    }
    // With 120 visible, a full width of 150 does not fit (162 with both margins), so a title of 60
    // stands alone.
    const double w = timesFit ? full : std::min(full, titleOnly);
    const auto placement = dayViewBlockPlacement(own.origin.x, own.size.width, w, containerOffsetX_);
    // The placement checks the block against the whole header width only; the second test adds the
    // part covered by the legend.
    if (!placement || w + 12.0 > visible) {
        container_->setHidden(true);
        return;
    }
    container_->setHidden(false);
    // Restyles only when the state flips, not on each scroll step.
    if (placement->active != titleIsActive_) applyActiveStyle(placement->active);
    container_->setFrame(Rect(placement->x, (own.size.height - h) / 2, w, h));
}

}  // namespace kelvra

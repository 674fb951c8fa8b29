#pragma once
// The header above the columns of one calendar day: the day's title (today, tomorrow or a weekday
// and date, in capitals) and the sunrise and sunset times, each after a small icon. While the
// table scrolls sideways the title block keeps to the left edge of the visible part of the day
// (it follows the notification "kWindTableViewDidScroll"), and a header that starts within 200
// points of the scroll position is drawn brighter than the others. While it is in a superview the
// title follows the spot's clock: at the spot's midnight today's header becomes yesterday's and
// tomorrow's becomes today's.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/foundation/date.h"
#include "platform/foundation/timer.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace kelvra {

struct Notification;

// Posted by the table view on every scroll, with the x of the first point not covered by the
// compact legend in the coordinates of the scroll content (a double) as its object.
inline constexpr const char* kWindTableViewDidScroll = "kWindTableViewDidScroll";
void postWindTableViewDidScroll(double contentX);

class KLVWindTableDayView : public View {
public:
    explicit KLVWindTableDayView(const Rect& frame = Rect());
    ~KLVWindTableDayView() override;

    // The title of a date at a time-zone offset, built once per day of the spot's clock and shared
    // by every day view (upper case, medium face at 13 points, kern 0.67).
    static std::shared_ptr<const AttributedString> titleForDate(Date date, std::int64_t timezoneOffset);

    void setDate(Date date, std::int64_t timezoneOffset);
    // Sunrise and sunset ("↑" / "↓" and the time); none hides that part. The same date again does
    // nothing.
    void setRise(std::optional<Date> rise);
    void setSet(std::optional<Date> set);
    const std::optional<Date>& rise() const { return rise_; }
    const std::optional<Date>& set() const { return set_; }

    double timezone() const { return timezone_; }
    double containerOffsetX() const { return containerOffsetX_; }
    // Where the table's builder placed the day, before a table view moves it past its legend; kept
    // so that showing the same day views again does not move them twice.
    std::optional<double> builtOriginX;
    bool titleIsActive() const { return titleIsActive_; }

    const std::shared_ptr<View>& container() const { return container_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<ImageView>& riseImageView() const { return riseImageView_; }
    const std::shared_ptr<Label>& riseLabel() const { return riseLabel_; }
    const std::shared_ptr<ImageView>& setImageView() const { return setImageView_; }
    const std::shared_ptr<Label>& setLabel() const { return setLabel_; }

    void parentContainerDidScroll(const Notification& notification);
    void willMoveToSuperview(View* newSuperview) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVWindTableDayView"; }

private:
    void setupLayout();
    void setSunTime(std::optional<Date>& stored, Label& label, const char* arrow, std::optional<Date> date);
    void updateRiseSetHidden();
    void updateImages();
    void applyActiveStyle(bool active);
    void applyTitle();
    // Renews the title at the spot's next midnight, for as long as the view is in a superview.
    void scheduleTitleRefresh();

    double timezone_ = 0;
    std::shared_ptr<View> container_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> riseImageView_;
    std::shared_ptr<Label> riseLabel_;
    std::shared_ptr<ImageView> setImageView_;
    std::shared_ptr<Label> setLabel_;
    double containerOffsetX_ = 0;
    bool titleIsActive_ = false;
    // False while the visible part of the day has room for the title but not for the sun times.
    bool sunTimesFit_ = true;
    std::optional<Date> rise_;
    std::optional<Date> set_;
    // Whether the view is in a superview (and follows the scrolling).
    bool observing_ = false;
    std::optional<Date> date_;
    std::int64_t timezoneOffset_ = 0;
    // The spot's day (days since 1970 on its clock) that the title was made on.
    std::int64_t titleDay_ = 0;
    std::shared_ptr<Timer> titleTimer_;
};

}  // namespace kelvra

#pragma once
// A row of page dots (7 points, 16 points apart, centred): the current page's dot in the current
// colour. A tap left or right of the current dot goes one page back or forward and sends
// ValueChanged. With hidesForSinglePage a single page shows nothing.

#include <optional>

#include "platform/ui/control.h"

namespace kelvra {

class PageControl : public Control {
public:
    PageControl() { setOpaque(false); }

    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    // Clamped to the pages.
    void setCurrentPage(int page);
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides);
    Color pageIndicatorTintColor() const { return dotColor_.value_or(Color(1, 1, 1, 0.3)); }
    void setPageIndicatorTintColor(std::optional<Color> color);
    Color currentPageIndicatorTintColor() const { return currentColor_.value_or(Color::whiteColor()); }
    void setCurrentPageIndicatorTintColor(std::optional<Color> color);

    static constexpr double kDotSize = 7;
    static constexpr double kDotSpacing = 16;
    // The size that shows `pages` dots: 16 points a page (less the last gap) and 37 high.
    static Size sizeForNumberOfPages(int pages);
    // The dot of each page, in bounds coordinates.
    Rect dotRect(int page) const;

    Size sizeThatFits(Size size) const override { (void)size; return sizeForNumberOfPages(pages_); }
    void endTracking(const Touch* touch, const Event* event) override;
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "PageControl"; }

private:
    int pages_ = 0;
    int current_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<Color> dotColor_, currentColor_;
};

}  // namespace kelvra

#pragma once
// Picks one of a short list of texts by stepping with two arrow buttons: the current text in the
// middle (one page per item of a strip that only the arrows move) and the arrows dimmed at the
// ends of the list.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

class YQHorizontalSelector : public View {
public:
    using ChangeBlock = std::function<void(std::int64_t selectedIndex)>;

    YQHorizontalSelector();
    YQHorizontalSelector(std::vector<std::string> items, std::int64_t selectedIndex);

    const std::vector<std::string>& items() const { return items_; }
    // New labels (upper-cased texts); the selected index is kept as it is.
    void setItems(std::vector<std::string> items);
    std::int64_t selectedIndex() const { return selectedIndex_; }
    void setSelectedIndex(std::int64_t index) { setSelectedIndex(index, false); }
    // Clamped to the items (0 when empty); the same index does nothing.
    void setSelectedIndex(std::int64_t index, bool animated);
    // Called after each arrow tap with the selected index (also when it stayed at an end).
    void setChangeBlock(ChangeBlock block) { changeBlock_ = std::move(block); }

    const std::vector<std::shared_ptr<Label>>& itemViews() const { return itemViews_; }
    const std::shared_ptr<ScrollView>& scrollView() const { return scrollView_; }
    const std::shared_ptr<Button>& arrowLeftButton() const { return arrowLeftButton_; }
    const std::shared_ptr<Button>& arrowRightButton() const { return arrowRightButton_; }

    void didTapLeftButton();
    void didTapRightButton();
    void updateArrowsVisibility();
    void scrollToCurrentSelectedIndexAnimated(bool animated);

    void layoutSubviews() override;
    Size sizeThatFits(Size size) const override;
    std::string debugName() const override { return "YQHorizontalSelector"; }

private:
    std::vector<std::string> items_;
    std::int64_t selectedIndex_ = 0;
    ChangeBlock changeBlock_;
    std::vector<std::shared_ptr<Label>> itemViews_;
    std::shared_ptr<ScrollView> scrollView_;
    std::shared_ptr<Button> arrowLeftButton_;
    std::shared_ptr<Button> arrowRightButton_;
};

}  // namespace kelvra

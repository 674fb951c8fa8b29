#pragma once
// The bottom line of a favourite spot's card: seven day columns, today first, each with the
// abbreviated weekday and, when rain or snow is expected that day, a small raindrop or snowflake
// before it. The row builder decides the texts, their colours and the conditions; entries beyond
// the seventh are ignored, and a view model with fewer leaves the remaining columns as they were.
//
// A long press sends "longPress" once, when the press is recognised. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "app/form/klv_form_cell.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVBackgroundContentView;
class KLVFormSectionControllerBuilder;

// Day conditions.
enum KLVFavoritesDayCondition : std::uint64_t {
    KLVFavoritesDayConditionNone = 0,
    KLVFavoritesDayConditionRain = 1,
    KLVFavoritesDayConditionSnow = 2,
};

struct KLVFavoritesWidgetDaysViewModel : KLVBaseViewModel {
    std::vector<AttributedString> daysAttributedStrings;
    std::vector<std::uint64_t> conditionsForDays;

    CellClass defaultCellClass() const override;
};

using KLVFavoritesWidgetDaysViewModelPtr = std::shared_ptr<KLVFavoritesWidgetDaysViewModel>;

class KLVFavoritesWidgetDaysCell : public KLVFormCell<KLVFavoritesWidgetDaysViewModel> {
public:
    static constexpr std::size_t kDaysCount = 7;

    KLVFavoritesWidgetDaysCell();

    static void registerRow(KLVFormSectionControllerBuilder& builder);

    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::vector<std::shared_ptr<View>>& columns() const { return columns_; }
    const std::vector<std::shared_ptr<Label>>& labels() const { return labels_; }
    const std::vector<std::shared_ptr<ImageView>>& imageViews() const { return imageViews_; }
    double padding() const { return padding_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }
    // The width of one day column for a screen whose shorter side is `shortSide`.
    static double columnWidth(double shortSide, double padding);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVFavoritesWidgetDaysCell"; }

protected:
    void reload() override;

private:
    void p_setupViews();

    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<View> containerView_;
    std::vector<std::shared_ptr<View>> columns_;
    std::vector<std::shared_ptr<Label>> labels_;
    std::vector<std::shared_ptr<ImageView>> imageViews_;
    Image raindropImage_;
    Image snowflakeImage_;
    double padding_ = 0;
    Rect cachedBgViewFrame_;
};

}  // namespace kelvra

#pragma once
// The colour bar of a profile's colour steps and the two rows that show it: the bar row (a title,
// the bar and one speed label under the bar per step) and the banner row (the bar with a call to
// adjust the colours over it). Neither row has a highlight or selection look. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/table/model/klv_wind_table_preferences_color_item.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"

namespace kelvra {

using KLVColorItems = std::vector<std::shared_ptr<KLVWindTablePreferencesColorItem>>;

// The steps as a strip from 0 m/s at the left to the last step's speed at the right, each pair of
// neighbours blended linearly. Fewer than two steps, or a last step at 0 m/s, draw nothing.
class KelvraBarView : public View {
public:
    KelvraBarView();

    const KLVColorItems& colorItems() const { return colorItems_; }
    void setColorItems(KLVColorItems colorItems);
    // The rectangle of each blend, in order, for the view's bounds.
    std::vector<Rect> blendRects() const;

    void drawRect(const Rect& rect) override;
    static void drawLinearGradientInContext(GraphicsContext& context, const Rect& rect, const Color& startColor,
                                            const Color& endColor);
    std::string debugName() const override { return "KelvraBarView"; }

private:
    KLVColorItems colorItems_;
};

// A row without a highlight or selection look.
class KLVUnselectableTableViewCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    void setHighlighted(bool, bool = false) override {}
    void setSelected(bool, bool = false) override {}
};

class KelvrabarTableViewCell : public KLVUnselectableTableViewCell {
public:
    static constexpr double kBarHeight = 20;
    static constexpr double kMargin = 15;
    // Neighbouring labels closer than this on either side count as overlapping.
    static constexpr double kLabelSpacing = 3;

    explicit KelvrabarTableViewCell(std::string reuseIdentifier = "kKelvrabarCell");

    const KLVColorItems& colorItems() const { return kelvrabarView_->colorItems(); }
    void setColorItems(KLVColorItems colorItems);
    KelvraBarView& kelvrabarView() { return *kelvrabarView_; }
    Label& kelvrabarLabel() { return *kelvrabarLabel_; }
    const std::vector<std::shared_ptr<Label>>& labelViews() const { return labelViews_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KelvrabarTableViewCell"; }

private:
    std::shared_ptr<KelvraBarView> kelvrabarView_;
    std::shared_ptr<Label> kelvrabarLabel_;
    std::vector<std::shared_ptr<Label>> labelViews_;
};

class KLVKelvrabarBannerTableViewCell : public KLVUnselectableTableViewCell {
public:
    explicit KLVKelvrabarBannerTableViewCell(std::string reuseIdentifier = "kKelvrabarBannerCell");

    const KLVColorItems& colorItems() const { return kelvrabarView_->colorItems(); }
    void setColorItems(KLVColorItems colorItems) { kelvrabarView_->setColorItems(std::move(colorItems)); }
    KelvraBarView& kelvrabarView() { return *kelvrabarView_; }
    Label& kelvrabarLabel() { return *kelvrabarLabel_; }
    ImageView& arrowImageView() { return *arrowImageView_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVKelvrabarBannerTableViewCell"; }

private:
    std::shared_ptr<KelvraBarView> kelvrabarView_;
    std::shared_ptr<Label> kelvrabarLabel_;
    std::shared_ptr<ImageView> arrowImageView_;
};

}  // namespace kelvra

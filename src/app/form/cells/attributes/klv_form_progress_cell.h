#pragma once
// A list row with a title, a details text beneath it and, when asked for, a thin progress bar
// beneath the details, on a rounded background card with optional lines at its top and bottom
// edge (offline map downloads, offline spot synchronisation). One measuring function fills the
// frames for both sizing and layout.

#include <memory>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/styles/attributes_cell_styles.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVBackgroundContentView;

class KLVFormProgressViewModel : public KLVBaseViewModel {
public:
    std::string title;
    std::string details;
    bool enabled = false;  // kept for the screen; the cell does not read it
    // Fraction done, 0 to 1.
    double progress = 0;
    bool showProgress = false;
    // KLVCorner bits of the background card.
    unsigned contentBGCornerType = 0;

    // Equal to another progress view model with the same identifier, texts, flag and fraction
    // (`enabled` and the corners take no part), so a changed fraction reloads the row.
    bool isEqualToDiffableObject(const ListDiffable& other) const override;
    CellClass defaultCellClass() const override;
};

struct KLVFormSwitchCellMeasure {
    Rect titleLabelFrame;
    Rect detailsLabelFrame;
    Rect progressViewFrame;
    Rect topLineViewFrame;
    Rect lineViewFrame;
    double cellHeight = 0;
};

// The bar: its background is the track, and the part up to `strokeEnd` of its width is filled
// with the stroke colour; both ends are rounded by its corner radius.
class KLVProgressBarView : public View {
public:
    KLVProgressBarView();
    double strokeEnd() const { return strokeEnd_; }
    void setStrokeEnd(double fraction);
    const std::optional<Color>& strokeColor() const { return strokeColor_; }
    void setStrokeColor(std::optional<Color> color);
    // The filled part, in the bar's coordinates.
    Rect filledRect() const;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVProgressBarView"; }

private:
    std::shared_ptr<View> fill_;
    std::optional<Color> strokeColor_;
    double strokeEnd_ = 0;
};

class KLVFormProgressCell : public KLVFormCell<KLVFormProgressViewModel> {
public:
    KLVFormProgressCell();

    // Made as defaultStyle with the cell; replacing it reloads nothing (the next layout pass
    // reads it, the next reload its colours and texts).
    const KLVFormProgressCellStyle::Ref& style() const { return style_; }
    void setStyle(KLVFormProgressCellStyle::Ref style) { style_ = std::move(style); }

    KLVFormSwitchCellMeasure measureForSize(Size size) const;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;

    const std::shared_ptr<KLVBackgroundContentView>& contentBgView() const { return contentBgView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& detailsLabel() const { return detailsLabel_; }
    const std::shared_ptr<KLVProgressBarView>& progressView() const { return progressView_; }
    const std::shared_ptr<View>& lineView() const { return lineView_; }
    const std::shared_ptr<View>& topLineView() const { return topLineView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    std::string debugName() const override { return "KLVFormProgressCell"; }

protected:
    void reload() override;

private:
    KLVFormProgressCellStyle::Ref style_;
    std::shared_ptr<KLVBackgroundContentView> contentBgView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> detailsLabel_;
    std::shared_ptr<KLVProgressBarView> progressView_;
    std::shared_ptr<View> lineView_;
    std::shared_ptr<View> topLineView_;
    std::shared_ptr<View> shadowView_;
    Rect cachedBgViewFrame_;
};

}  // namespace kelvra

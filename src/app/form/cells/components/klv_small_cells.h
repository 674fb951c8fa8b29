#pragma once
// Small generic rows of the form kit:
// - the line row: a horizontal separator with free space above and below (a clear line makes a
//   fixed gap), optionally over the colour theme's substrate shadow;
// - the logo row: an image shown as a circle with a ring, centred in the row;
// - the gap row: an empty spacer whose height comes from the application theme's gaps;
// - the manual-view row: a row whose content is a view built by a callback of its view model.
// None of them sends actions. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/styles/line_cell_style.h"
#include "app/styles/small_cell_styles.h"
#include "app/ui_foundation/gradient_views.h"
#include "platform/graphics/image.h"
#include "platform/ui/image_view.h"

namespace kelvra {

namespace KLVFormActionEnum {
// Sent by the compact weather-report row when its button is pressed, and when the row is tapped.
inline std::string reportCompactDidPressOnButton() { return "reportCompactDidPressOnButton"; }
inline std::string reportCompactDidPressOnCell() { return "reportCompactDidPressOnCell"; }
}  // namespace KLVFormActionEnum

struct KLVLineViewModel : KLVBaseViewModel {
    std::shared_ptr<KLVLineCellStyle> style;
};

class KLVLineCell : public KLVFormCell<KLVLineViewModel, KLVLineCellStyle> {
public:
    KLVLineCell();

    const std::shared_ptr<View>& lineView() const { return lineView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const Rect& cachedLineViewFrame() const { return cachedLineViewFrame_; }

    // Width W, height top + lineHeight + bottom.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLineCell"; }

protected:
    void reload() override;

private:
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<View> lineView_;
    Rect cachedLineViewFrame_;
};

struct KLVLogoViewModel : KLVBaseViewModel {
    std::optional<Image> logo;
    std::shared_ptr<KLVLogoCellStyle> style;
};

class KLVLogoCell : public KLVFormCell<KLVLogoViewModel, KLVLogoCellStyle> {
public:
    KLVLogoCell();

    const std::shared_ptr<ImageView>& logoView() const { return logoView_; }
    const std::shared_ptr<View>& circleView() const { return circleView_; }

    // `customHeight` when set, else maxLogoSize.height + top + bottom.
    Size sizeThatFits(Size size) const override;
    // A square of the largest side that fits the insets and maxLogoSize, centred on the row.
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVLogoCell"; }

protected:
    void reload() override;

private:
    std::shared_ptr<ImageView> logoView_;
    std::shared_ptr<View> circleView_;
};

struct KLVGapViewModel : KLVBaseViewModel {
    std::shared_ptr<KLVGapCellStyle> style;

    // New rows with a new record of the gap preset of the same name.
    static std::shared_ptr<KLVGapViewModel> defaultVerticalSectionsGap();
    static std::shared_ptr<KLVGapViewModel> defaultVerticalElementsGap();
    static std::shared_ptr<KLVGapViewModel> defaultHalfVerticalElementsGap();
};

// Sends nothing; the holder of its (absent) action names.
namespace KLVGapActionsEnum {}

class KLVGapCell : public KLVFormCell<KLVGapViewModel, KLVGapCellStyle> {
public:
    KLVGapCell();

    // Fills the cell; its card follows the style's background fields.
    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }

    // Width W, height top + bottom.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVGapCell"; }

protected:
    void reload() override;

private:
    std::shared_ptr<KLVBackgroundContentView> bgView_;
};

class KLVManualViewCell;

struct KLVManualViewViewModel : KLVBaseViewModel {
    using ConfigureBlock = std::function<std::shared_ptr<View>(KLVManualViewCell& cell)>;
    std::shared_ptr<KLVManualViewCellStyle> style;
    // Given the cell, builds the row's content (or nothing).
    ConfigureBlock configureBlock;
};

// Sends nothing; the holder of its (absent) action names.
namespace KLVManualViewActionsEnum {}

class KLVManualViewCell : public KLVFormCell<KLVManualViewViewModel, KLVManualViewCellStyle> {
public:
    // The view the callback built at the last reload; null when none.
    const std::shared_ptr<View>& subview() const { return subview_; }

    // Width W, the built view's fitting height (0 without one).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVManualViewCell"; }

protected:
    // Drops the previous view and calls the view model's callback again.
    void reload() override;

private:
    std::shared_ptr<View> subview_;
};

}  // namespace kelvra

#pragma once
// List rows that show buttons.
//
// KLVButtonCell: one push button (title, optional icon) that may sit on a background card with a
// shadow; its look is a KLVButtonCellStyle. A press runs the view model's didPressCallback, then
// sends "onShare" (KLVFormActionEnum::buttonDidPress) with no user data. A disabled button takes
// no press.
//
// KLVButtonPairCell: several button cells side by side in a flexbox row: sharing the row's width
// (each grows from its fitted width by an equal share), or packed at the left with their own
// widths. Each inner cell sends its own action under its own view model.
//
// KLVButtonSectionController: a controller screens may register for button rows; it gives every
// cell a defaultStyle of its own (the view model's style still wins) and sets no actions delegate,
// so presses reach the screen through didPressCallback only.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/button_style.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVBackgroundContentView;
class KLVNewButton;
class KLVButtonCell;

namespace KLVFormActionEnum {
inline std::string buttonDidPress() { return "onShare"; }
}  // namespace KLVFormActionEnum

class KLVButtonViewModel : public KLVBaseViewModel {
public:
    using PressCallback =
        std::function<void(const std::shared_ptr<KLVButtonViewModel>& viewModel, const std::shared_ptr<KLVButtonCell>& cell)>;

    std::optional<Image> icon;
    std::string title;
    // Drawn with the disabled title attributes; takes no press.
    bool disabled = false;
    std::shared_ptr<KLVButtonCellStyle> style;
    // RectCorner bits of the card; 0: the style's contentBgCornerType.
    unsigned contentBGCornerType = 0;
    // Runs on every press, before the action is sent.
    PressCallback didPressCallback;
};

class KLVButtonCell : public KLVFormCell<KLVButtonViewModel, KLVButtonCellStyle> {
public:
    KLVButtonCell();

    // (fitted width within `size.width`, the row's height).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVButtonCell"; }

    const std::shared_ptr<KLVNewButton>& button() const { return button_; }
    const std::shared_ptr<KLVBackgroundContentView>& contentBgView() const { return contentBgView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    // The icon as the button shows it for a tint (none: scaled to the height available).
    static std::optional<Image> iconForState(const std::optional<Image>& icon, const ColorRef& tint,
                                             const KLVButtonCellStyle& style);

protected:
    void reload() override;

private:
    void buttonDidPress();

    std::shared_ptr<View> shadowView_;
    std::shared_ptr<KLVBackgroundContentView> contentBgView_;
    std::shared_ptr<KLVNewButton> button_;
    Rect cachedBgViewFrame_;
};

class KLVButtonSectionController : public KLVBaseSectionController {
public:
    explicit KLVButtonSectionController(KLVPrototypeCachePtr prototypeCache, CellClass cellClass = {});
    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;
};

class KLVButtonPairViewModel : public KLVBaseViewModel {
public:
    // Left to right.
    std::vector<std::shared_ptr<KLVButtonViewModel>> buttons;
    // Packed at the left with their own widths, instead of sharing the row.
    bool alignLeft = false;

    // A pair of the buttons, identified by their identifiers joined with ",". With more than one
    // button, each button's style record is changed in place: inner left and right insets are
    // halved, so neighbours are one inset apart. Each button needs a style record of its own.
    static std::shared_ptr<KLVButtonPairViewModel> buttonPairForButtons(
        const std::vector<std::shared_ptr<KLVButtonViewModel>>& buttons);
};

class KLVButtonPairCell : public KLVFormCell<KLVButtonPairViewModel> {
public:
    KLVButtonPairCell();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    // Passes a different delegate on to every current button cell.
    void setActionsDelegate(std::weak_ptr<KLVFormCellActionsDelegate> delegate) override;
    std::string debugName() const override { return "KLVButtonPairCell"; }

    const std::vector<std::shared_ptr<KLVButtonCell>>& buttonCells() const { return buttonCells_; }

protected:
    void reload() override;

private:
    std::vector<std::shared_ptr<KLVButtonCell>> buttonCells_;
};

}  // namespace kelvra

#pragma once
// The two option rows.
//
// KLVCheckboxCell: a one-line row with a coloured checkbox square, a title and an optional icon, on
// a background card that may cast a shadow. A tap on the square (or the list selecting the row)
// fades the mark in or out over 0.15 s and sends "checkboxChangedValue"; the screen owns the
// checked state: its handler flips `checked` and configures the row again. Setting a view model
// reloads every time, also for the object already held.
//
// KLVCheckmarkCell: a check mark on a small box, a title of any number of lines and an arrow button
// at the right. A tap anywhere on the row flips the view model's `checked` itself and tells the
// screen through onDidChangeValue; the arrow runs onArrowButtonDidPress. Its geometry comes from a
// measure calculator shared by sizing and layout.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/checkbox_cell_style.h"
#include "platform/graphics/image.h"

namespace kelvra {

class ImageView;
class KLVBackgroundContentView;
class KLVNewButton;
class Label;
class TapGestureRecognizer;

namespace KLVFormActionEnum {
inline std::string checkboxChangedValue() { return "checkboxChangedValue"; }
}  // namespace KLVFormActionEnum

class KLVCheckboxViewModel : public KLVBaseViewModel {
public:
    bool checked = false;
    std::string title;
    // Drawn as a template.
    std::optional<Image> image;
    // RectCorner bits of the card to round; 0: the card's layer radius only.
    unsigned contentBGCornerType = 0;
    std::shared_ptr<KLVCheckboxCellStyle> style;
};

class KLVCheckboxCell : public KLVFormCell<KLVCheckboxViewModel, KLVCheckboxCellStyle> {
public:
    static constexpr double kCheckDuration = 0.15;

    KLVCheckboxCell();

    // Reloads also for the view model already held.
    void setViewModel(const KLVBaseViewModelPtr& viewModel) override;
    // Selecting the row checks like a tap on the square; deselecting does nothing.
    void setSelected(bool selected) override;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVCheckboxCell"; }

    const std::shared_ptr<KLVBackgroundContentView>& bgView() const { return bgView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<View>& checkboxView() const { return checkboxView_; }
    const std::shared_ptr<ImageView>& checkmarkView() const { return checkmarkView_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }

    // The check step: fades the mark towards the opposite of the view model's state and sends
    // "checkboxChangedValue".
    void toggleCheckbox();

protected:
    void reload() override;

    std::shared_ptr<View> shadowView_;
    std::shared_ptr<KLVBackgroundContentView> bgView_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<View> checkboxView_;
    std::shared_ptr<ImageView> checkmarkView_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<Label> titleLabel_;

private:
    Rect cachedBgViewFrame_;
};

class KLVCheckmarkViewModel : public KLVBaseViewModel {
public:
    using Callback = std::function<void(const std::shared_ptr<KLVCheckmarkViewModel>& viewModel)>;

    bool checked = false;
    std::string title;
    // Set by the screens; the cell shows its arrow either way.
    bool showArrow = false;
    Callback onArrowButtonDidPress;
    Callback onDidChangeValue;
    std::shared_ptr<KLVCheckmarkCellStyle> style;
};

struct KLVCheckmarkCellMeasure {
    Rect bgContentFrame;
    Rect checkmarkFrame;
    Rect checkmarkBgFrame;
    Rect titleFrame;
    Rect arrowFrame;
    double cellHeight = 0;
};

class KLVCheckmarkCell;

class KLVCheckmarkCellMeasureCalculator {
public:
    explicit KLVCheckmarkCellMeasureCalculator(const KLVCheckmarkCell& cell) : cell_(cell) {}
    KLVCheckmarkCellMeasure measureForSize(Size size) const;

private:
    const KLVCheckmarkCell& cell_;
};

class KLVCheckmarkCell : public KLVFormCell<KLVCheckmarkViewModel, KLVCheckmarkCellStyle> {
public:
    KLVCheckmarkCell();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVCheckmarkCell"; }

    KLVCheckmarkCellMeasure measureForSize(Size size) const {
        return KLVCheckmarkCellMeasureCalculator(*this).measureForSize(size);
    }

    const std::shared_ptr<ImageView>& checkmarkView() const { return checkmarkView_; }
    const std::shared_ptr<View>& checkmarkBgView() const { return checkmarkBgView_; }
    const std::shared_ptr<View>& bgContentView() const { return bgContentView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<KLVNewButton>& arrowButton() const { return arrowButton_; }

    // A tap on the row: flips the view model's state, tells the screen and shows the new state.
    void didTap();
    void arrowDidPress();

protected:
    void reload() override;

    std::shared_ptr<ImageView> checkmarkView_;
    std::shared_ptr<View> checkmarkBgView_;
    std::shared_ptr<View> bgContentView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<KLVNewButton> arrowButton_;

private:
    friend class KLVCheckmarkCellMeasureCalculator;
};

}  // namespace kelvra

#pragma once
// The row cells of the form package: a base that applies a row's cell configurations through a
// per-cell-class table of typed setters (an unknown key path is logged once per class), the text
// field, text view, selector and slider cells, and the registry that makes cells by class name.
// The text cells lay the title and the input side by side. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/forms/form_descriptor.h"
#include "platform/ui/image_view.h"
#include "platform/ui/slider.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"

namespace kelvra {

std::optional<Color> formConfigColor(const FormConfigValue& value);
std::optional<double> formConfigNumber(const FormConfigValue& value);
std::string formConfigText(const FormConfigValue& value);

class FormBaseCell : public TableViewCell {
public:
    static constexpr double kStandardSpacing = 8;
    static constexpr double kMargin = 16;

    const std::shared_ptr<FormRowDescriptor>& rowDescriptor() const { return row_; }
    // Keeps the row; the first time also configures the cell and applies the configure-time
    // configuration; then updates the cell and applies the per-update configuration.
    void setRowDescriptor(std::shared_ptr<FormRowDescriptor> row);
    // Sets one key path; false (and one log line per class and key path) when the class has no
    // setter for it.
    virtual bool setConfigValue(const std::string& keyPath, const FormConfigValue& value);
    // The row height for a table this wide.
    virtual double formDescriptorCellHeight(double width) const;
    // The cell class name, as the registry and the logs know it.
    virtual std::string formCellClassName() const { return "FormBaseCell"; }

    ImageView& imageView();
    bool hasImage() const { return imageView_ && imageView_->image().has_value(); }

protected:
    virtual void configure() {}
    virtual void update();
    bool logUnknownKeyPath(const std::string& keyPath);

private:
    std::shared_ptr<FormRowDescriptor> row_;
    std::shared_ptr<ImageView> imageView_;
    bool configured_ = false;
};

class FormTextFieldCell : public FormBaseCell {
public:
    TextField& textField() { return *textField_; }
    bool setConfigValue(const std::string& keyPath, const FormConfigValue& value) override;
    double formDescriptorCellHeight(double width) const override;
    std::string formCellClassName() const override { return "FormTextFieldCell"; }
    void layoutSubviews() override;

protected:
    void configure() override;
    void update() override;

private:
    void textDidChange();
    std::shared_ptr<TextField> textField_;
};

class FormTextViewCell : public FormBaseCell {
public:
    TextView& textView() { return *textView_; }
    bool setConfigValue(const std::string& keyPath, const FormConfigValue& value) override;
    double formDescriptorCellHeight(double width) const override;
    std::string formCellClassName() const override { return "FormTextViewCell"; }
    void layoutSubviews() override;

protected:
    void configure() override;
    void update() override;

private:
    class Observer;
    std::shared_ptr<TextView> textView_;
    std::shared_ptr<Observer> observer_;
};

// A title on the left and the row's display text on the right, with a disclosure arrow.
class FormSelectorCell : public FormBaseCell {
public:
    Label& detailTextLabel();
    std::string formCellClassName() const override { return "FormSelectorCell"; }
    void layoutSubviews() override;

protected:
    void update() override;

private:
    std::shared_ptr<Label> detailLabel_;
};

// The title above a slider; "steps" snaps the value to that many equal steps of the range.
class FormSliderCell : public FormBaseCell {
public:
    Slider& slider() { return *slider_; }
    int steps() const { return steps_; }
    bool setConfigValue(const std::string& keyPath, const FormConfigValue& value) override;
    double formDescriptorCellHeight(double width) const override;
    std::string formCellClassName() const override { return "FormSliderCell"; }
    void layoutSubviews() override;
    // The value snapped to the steps (and kept in the range).
    float snappedValue(float value) const;

protected:
    void configure() override;
    void update() override;

private:
    std::shared_ptr<Slider> slider_;
    int steps_ = 0;
};

// Cell classes by name. The package registers its own four; an application adds its own.
class FormCellRegistry {
public:
    using Maker = std::function<std::shared_ptr<FormBaseCell>()>;
    static void registerCellClass(const std::string& name, Maker maker);
    // A cell of the row's class, else of the row type's default class.
    static std::shared_ptr<FormBaseCell> makeCell(const FormRowDescriptor& row);
    static std::string defaultCellClassForRowType(FormRowType type);
};

}  // namespace kelvra

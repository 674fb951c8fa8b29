#pragma once
// Text fields of the forms: one whose text and editing area are inset from its bounds (and whose
// placeholder from an interface file is a localisation key), and one that shows its state by the
// colour of its border (neutral, editing, error).

#include <cstdint>

#include "platform/ui/text_field.h"

namespace kelvra {

class YQTextFieldWithInsets : public TextField {
public:
    YQTextFieldWithInsets() = default;
    explicit YQTextFieldWithInsets(const Rect& frame) : TextField(frame) {}

    EdgeInsets textInsets() const { return textInsets_; }
    void setTextInsets(const EdgeInsets& insets);

    // For a field loaded from an interface file: the placeholder is a key of the main table and
    // is replaced by its translation (the key itself when there is none). Fields made in code
    // never call it and keep their placeholder.
    void awakeFromNib();

    Rect textRectForBounds(const Rect& bounds) const override;
    Rect editingRectForBounds(const Rect& bounds) const override;
    std::string debugName() const override { return "YQTextFieldWithInsets"; }

private:
    EdgeInsets textInsets_;
};

class IndicatableTextField : public YQTextFieldWithInsets {
public:
    static constexpr std::uint64_t kStateNeutral = 0;
    static constexpr std::uint64_t kStateEditing = 1;
    static constexpr std::uint64_t kStateError = 2;

    IndicatableTextField();
    explicit IndicatableTextField(const Rect& frame);

    std::uint64_t state() const { return state_; }
    // Only the border colour follows the state: white at 0.4 neutral, 00FEB5 editing, FF7684
    // error, none for any other value.
    void setState(std::uint64_t state);
    std::string debugName() const override { return "IndicatableTextField"; }

private:
    std::uint64_t state_ = kStateNeutral;
};

}  // namespace kelvra

#pragma once
// A text input bar that grows with its text, as messaging screens put at the bottom: a left button
// (a photo, say), a growing text view, a report button and a right (send) button, side by side on
// one row whose buttons stay at the bottom while the text grows; and an editing mode (editing an
// earlier message) that shows a strip above the row with a title, a cancel button on the left and a
// confirm button on the right (`editorRightButton`).
//
// The growing text view grows from one line to `maximumNumberOfLines` lines (then it scrolls), and
// reports a text set in code (setText / setAttributedText with a different text) like a typed
// change: its delegate's textViewDidChange and "UITextViewTextDidChangeNotification" with the text
// view as sender. So whoever listens for changes also hears a field emptied after a send.
//
// The bar's own reaction to every change of its text: the right button and the editor right button
// are enabled exactly when `canSend(text)` holds (the text, trimmed of white space and line breaks,
// is not empty). An owner that wants another rule sets `enabled` on them after the change.
//
// Heights: `appropriateHeight()` is what the bar wants for its current text at its current width
// (the text view's height for its lines + 2 × kVerticalMargin, at least kMinimumHeight, plus the
// editing strip while editing). sizeThatFits answers it for the given width (the bar's own width
// when that is 0); sizeToFit keeps the width. The owner lays the bar out (the bar does not change its
// own frame when the text grows) and animates the change with `animateWithBounce`; inside the
// animation it calls `scrollTextViewToCaret` so the caret stays in view.
//
// Layout of the row (points), left to right: kHorizontalMargin, the left button (kButtonWidth wide),
// the text view (what is left), the report button (kButtonWidth wide), the right button (its fitting
// width, at least kButtonWidth), kHorizontalMargin. Buttons are kButtonHeight high and sit at the
// bottom of the row, centred on the last line. A hidden button takes no room.
//
// Made with View::create<GrowingInputBar>() (a plain GrowingTextView) or with the text view to use:
// View::create<GrowingInputBar>(View::create<MyGrowingTextView>()).

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/animation.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view.h"

namespace kelvra {

class GrowingTextView : public TextView {
public:
    GrowingTextView();
    ~GrowingTextView() override;

    // 1 to any; 4 by default. Fewer than 1 counts as 1.
    int maximumNumberOfLines() const { return maxLines_; }
    void setMaximumNumberOfLines(int lines);
    // The height for the text at `width` (the view's own width when 0): the content height, between
    // one line and maximumNumberOfLines lines (with the text container insets).
    double heightThatFits(double width = 0) const;
    // Whether the text needs more than maximumNumberOfLines lines (so the view scrolls).
    bool isScrollable() const;

    // Scrolls so that the caret (the end of the selection) is in view.
    void scrollToCaret();

    std::string debugName() const override { return "GrowingTextView"; }

protected:
    void textContentDidChange(TextChange change) override;

private:
    int maxLines_ = 4;
    // The text last reported, so that a code change of the font alone is not taken for a new text.
    std::string reported_;
};

class GrowingInputBar : public View {
public:
    static constexpr double kMinimumHeight = 44;
    static constexpr double kVerticalMargin = 5;
    static constexpr double kHorizontalMargin = 4;
    static constexpr double kButtonWidth = 40;
    static constexpr double kButtonHeight = 34;
    static constexpr double kEditorStripHeight = 38;
    static constexpr double kBounceDuration = 0.5;
    static constexpr double kBounceDamping = 0.7;
    static constexpr double kBounceVelocity = 0.7;

    explicit GrowingInputBar(std::shared_ptr<GrowingTextView> textView = nullptr);
    ~GrowingInputBar() override;

    GrowingTextView& textView() { return *textView_; }
    const std::shared_ptr<GrowingTextView>& textViewPtr() const { return textView_; }
    // The buttons of the row. The right button is a System button titled "Send"; the report button
    // shows the template image "cmn_report_icon" tinted black at 65 % opacity.
    Button& leftButton() { return *leftButton_; }
    Button& rightButton() { return *rightButton_; }
    Button& reportButton() { return *reportButton_; }
    // The editing strip: cancel (left, "Cancel"), confirm (right, "Save") and its title.
    Button& editorLeftButton() { return *editorLeftButton_; }
    Button& editorRightButton() { return *editorRightButton_; }
    Label& editorTitle() { return *editorTitle_; }

    // The text view's placeholder (a shortcut).
    std::string placeholder() const;
    void setPlaceholder(std::string_view placeholder);
    int maximumNumberOfLines() const { return textView_->maximumNumberOfLines(); }
    void setMaximumNumberOfLines(int lines);

    // Editing mode: the strip shows and the bar grows by kEditorStripHeight; the owner lays out.
    bool isEditing() const { return editing_; }
    void setEditing(bool editing);

    // Whether a text may be sent: not empty once trimmed of white space and line breaks.
    static bool canSend(std::string_view text);
    // The text trimmed of white space and line breaks at both ends (spaces, tabs, line breaks, and
    // the Unicode spaces U+00A0, U+2000–U+200A, U+2028, U+2029, U+202F, U+205F, U+3000).
    static std::string trimmed(std::string_view text);

    // See above.
    double appropriateHeight() const;
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "GrowingInputBar"; }

    // Resigns the text view's first responder (the keyboard goes down); see kelvra::endEditing.
    bool endEditing(bool force);
    // The bar's re-layout animation: a spring of kBounceDuration, kBounceDamping, kBounceVelocity
    // that lets touches through; `animations` is what the owner changes (its layout).
    static void animateWithBounce(const AnimationBlock& animations, AnimationCompletion completion = {});
    // Scrolls the text view to its caret.
    void scrollTextViewToCaret();

private:
    void textDidChange();
    double rowHeight(double width) const;
    double textWidthForBarWidth(double width) const;

    std::shared_ptr<GrowingTextView> textView_;
    std::shared_ptr<Button> leftButton_;
    std::shared_ptr<Button> rightButton_;
    std::shared_ptr<Button> reportButton_;
    std::shared_ptr<View> editorStrip_;
    std::shared_ptr<Button> editorLeftButton_;
    std::shared_ptr<Button> editorRightButton_;
    std::shared_ptr<Label> editorTitle_;
    std::shared_ptr<View> topLine_;
    bool editing_ = false;
};

}  // namespace kelvra

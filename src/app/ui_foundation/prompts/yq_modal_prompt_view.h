#pragma once
// A modal prompt shown directly in a window, without a view controller: a full-window dimming view,
// and the content in a container that slides up from below the window's bottom edge to a fixed
// distance under its top. A tap on the prompt hides it unless that is switched off. Shown and
// hidden any number of times with the same object. Main thread only.
//
// The content comes from makeContentView(), which subclasses override (a plain white view by
// default). Build prompts with create<T>(...) (or createWithWindow<T>), which puts the subclass's
// content into the container once the object is complete; a prompt made otherwise does so on its
// first layout or show.

#include <memory>

#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/view.h"

namespace kelvra {

class Window;

class YQModalPromptView : public View {
public:
    explicit YQModalPromptView(const Rect& frame = Rect());
    ~YQModalPromptView() override;

    template <class T = YQModalPromptView, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto prompt = std::make_shared<T>(std::forward<Args>(args)...);
        prompt->installContentView();
        return prompt;
    }
    template <class T = YQModalPromptView>
    static std::shared_ptr<T> createWithWindow(const std::shared_ptr<Window>& window) {
        auto prompt = create<T>(Rect());
        prompt->setShowInWindow(window);
        return prompt;
    }

    // The content, made on first access.
    const std::shared_ptr<View>& contentView();

    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& inset);
    double animationDuration() const { return animationDuration_; }
    void setAnimationDuration(double seconds) { animationDuration_ = seconds; }
    double shadowAlpha() const { return shadowAlpha_; }
    void setShadowAlpha(double alpha) { shadowAlpha_ = alpha; }
    bool hideOnTapDisabled() const { return hideOnTapDisabled_; }
    void setHideOnTapDisabled(bool disabled) { hideOnTapDisabled_ = disabled; }
    std::shared_ptr<Window> showInWindow() const { return showInWindow_.lock(); }
    void setShowInWindow(const std::shared_ptr<Window>& window) { showInWindow_ = window; }
    bool isHiding() const { return isHiding_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<View>& contentContainerView() const { return contentContainerView_; }

    // Adds the prompt to its window (nothing without one) and slides the content in.
    void show();
    // Ends editing, slides the content out and leaves the window at the end.
    void hide();
    // The tap's action: hides unless hiding on tap is switched off.
    void didTap();

    // Puts the content view into the container (once).
    void installContentView();

    void willMoveToSuperview(View* newSuperview) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "YQModalPromptView"; }

protected:
    // The prompt's content; the default is a plain view with a white background.
    virtual std::shared_ptr<View> makeContentView();

private:
    // The container's resting y: the top inset, a fifth of it in landscape.
    double restingContainerY() const;

    std::shared_ptr<View> contentView_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<View> contentContainerView_;
    std::shared_ptr<TapGestureRecognizer> tapRecognizer_;
    std::weak_ptr<Window> showInWindow_;
    EdgeInsets contentInset_ = EdgeInsets(100, 16, 16, 16);
    double animationDuration_ = 0.5;
    double shadowAlpha_ = 0.7;
    bool hideOnTapDisabled_ = false;
    bool isHiding_ = false;
    bool contentInstalled_ = false;
};

}  // namespace kelvra

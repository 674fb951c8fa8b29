#pragma once
// What joins a step screen to the tutorial container.
//
// A step is a module of its own. Its screen adopts KLVTutorialStepScreen, through which the
// container reaches the step's presenter (the module's output); a presenter that adopts
// KLVTutorialStepInput gets the container as its step delegate and sends `stepNavigateToNext`
// with itself when the step is done. Any view controller can be a page: one that adopts neither
// interface is shown and paged like the others but never ends a step.
//
// A welcome page adopts KLVTutorialWelcomePage: the container then shows the navigation bar with
// a close button over it, and logs "welcome_close" when the page is skipped before it sent its
// own event. Main thread only.

#include <memory>

namespace kelvra {

class KLVTutorialStepInput;

class KLVTutorialStepDelegate {
public:
    virtual ~KLVTutorialStepDelegate() = default;
    virtual void stepNavigateToNext(const KLVTutorialStepInput& step) = 0;
    virtual void stepNavigateToPrev(const KLVTutorialStepInput& step) = 0;
};

class KLVTutorialStepInput {
public:
    virtual ~KLVTutorialStepInput() = default;
    // Set by the container; held weakly.
    std::weak_ptr<KLVTutorialStepDelegate> stepDelegate;
};

// A step screen: its module's output (the presenter), as an object of any kind.
class KLVTutorialStepScreen {
public:
    virtual ~KLVTutorialStepScreen() = default;
    virtual std::shared_ptr<void> tutorialStepOutput() const = 0;
    // The output as a step input; null when the presenter does not adopt it.
    virtual std::shared_ptr<KLVTutorialStepInput> tutorialStepInput() const = 0;
};

class KLVTutorialWelcomePage {
public:
    virtual ~KLVTutorialWelcomePage() = default;
    // True once the page logged its own close or continue event.
    virtual bool eventHasBeenSent() const = 0;
};

}  // namespace kelvra

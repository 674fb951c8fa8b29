#pragma once
// What the tutorial tests share: a window on a virtual clock whose root presents a screen full
// screen in a navigation controller, a recorder of the analytics both loggers receive, and the
// A/B flags scripted through the configuration reader.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_analytics.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/onboarding/tutorial/klv_tutorial_step.h"
#include "app/ui_foundation/navigation_controller.h"
#include "platform/ui/window.h"
#include "pump.h"
#include "virtual_clock.h"

namespace kelvra::tutorialtest {

// Lines "product <event>" (the older logger), "backend <event>" and "identity <name>=<value>"
// (the newer one), in order.
class AnalyticsRecorder final : public KLVAnalyticsWorkerInterface,
                                public std::enable_shared_from_this<AnalyticsRecorder> {
public:
    void install() {
        KLVEventLogger::logger()->analyticsManager()->addWorker(shared_from_this());
        (void)KLVEventLoggerNew::logger();
        KLVEventLoggerNew::setEventSink([this](const std::string& name, Date, const nlohmann::json&) {
            lines.push_back("backend " + name);
        });
        KLVEventLoggerNew::setIdentitySender([this](const std::string&, const std::string& name, const std::string& value) {
            lines.push_back("identity " + name + "=" + value);
        });
    }
    void uninstall() {
        KLVEventLogger::logger()->analyticsManager()->removeWorker(shared_from_this());
        KLVEventLoggerNew::setEventSink(nullptr);
        KLVEventLoggerNew::setIdentitySender(nullptr);
    }
    void setUserID(const std::optional<std::string>&) override {}
    void sendEvent(const KLVAnalyticsEventPtr& event) override { lines.push_back("product " + event->eventName()); }
    bool has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    long count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }

    std::vector<std::string> lines;
};

// The configuration's flags for the A/B service (absent: off).
inline void scriptFlags(std::map<std::string, std::int64_t> flags) {
    KLVABTestingService::setConfigValueReader([flags](std::string_view key) -> std::int64_t {
        const auto found = flags.find(std::string(key));
        return found == flags.end() ? 0 : found->second;
    });
}

// The container's side of a step: counts the steps' next events.
class CountingStepDelegate final : public KLVTutorialStepDelegate {
public:
    void stepNavigateToNext(const KLVTutorialStepInput&) override { ++nexts; }
    void stepNavigateToPrev(const KLVTutorialStepInput&) override {}
    int nexts = 0;
};

// The buttons of the screen's button row, left to right.
inline std::vector<std::shared_ptr<KLVButtonViewModel>> buttonsOf(const KLVBaseFormViewController& screen) {
    for (const auto& row : *screen.viewModels()) {
        if (auto pair = std::dynamic_pointer_cast<KLVButtonPairViewModel>(row)) return pair->buttons;
        if (auto single = std::dynamic_pointer_cast<KLVButtonViewModel>(row)) return {single};
    }
    return {};
}

// "<identifier> <title> <kind>", the kind from the style: "border" (tutorialSkipBorderStyle),
// "white" (tutorialNextStyle) or "main" (tutorialNextInMainStyle).
inline std::string describeButton(const KLVButtonViewModel& button) {
    std::string kind = "plain";
    if (button.style && button.style->borderWidth > 0) {
        kind = "border";
    } else if (button.style && button.style->backgroundImage) {
        const auto colour = button.style->backgroundImage->pixelColor(0, 0);
        kind = colour && colour->red > 0.99 ? "white" : "main";
    }
    return button.identifier() + " " + button.title + " " + kind;
}

inline std::vector<std::string> describeButtons(const KLVBaseFormViewController& screen) {
    std::vector<std::string> lines;
    for (const auto& button : buttonsOf(screen)) lines.push_back(describeButton(*button));
    return lines;
}

// Presses the button with the identifier, as its cell does.
inline bool press(KLVBaseFormViewController& screen, const std::string& identifier) {
    for (const auto& button : buttonsOf(screen)) {
        if (button->identifier() != identifier) continue;
        screen.ddm()->sendAction(KLVFormActionEnum::buttonDidPress(), nullptr, button, {});
        return true;
    }
    return false;
}

class PresentingWindow {
public:
    PresentingWindow() {
        window = std::make_shared<Window>(Rect(0, 0, 375, 812));
        root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    ~PresentingWindow() {
        if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
        settle();
    }
    // Presents `screen` full screen in a navigation controller, without animation.
    void present(std::shared_ptr<ViewController> screen) {
        if (root->presentedViewController()) {
            root->dismissViewControllerAnimated(false);
            settle();
        }
        navigation = YQNavigationController::create(std::move(screen));
        navigation->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
        root->presentViewController(navigation, false);
        settle();
    }
    void settle(double seconds = 0.6) {
        for (double t = 0; t < seconds; t += 1.0 / 60) {
            window->layoutIfNeeded();
            clock.advance(1.0 / 60);
            pump();
        }
    }

    testing::ScopedVirtualClock clock;
    std::shared_ptr<Window> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<NavigationController> navigation;
};

}  // namespace kelvra::tutorialtest

#pragma once
// The lighter base of the full-screen map screens: a plain title label, bar looks for content
// that runs under the bar (white tint), and the class-wide identifier of the content on display
// (the chat room the user is looking at).

#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

#include <memory>
#include <optional>
#include <string>

namespace kelvra {

class ZTMViewController : public ViewController {
public:
    // The identifier of the content on display; none by default. Main thread only.
    static const std::optional<std::string>& currentViewControllerID();
    static void setCurrentViewControllerID(std::optional<std::string> id);

    void setTitle(const std::string& title) override;
    Color titleColor() const;
    void setTitleColor(const Color& color);
    const std::shared_ptr<Label>& titleNavBarLabel() const { return titleNavBarLabel_; }

    unsigned navBarType() const { return navBarType_; }
    void setNavBarType(unsigned type);

    // Each hook leaves a breadcrumb in the crash reporter's log ("-[ZTMViewController viewDidLoad]
    // line 41 $  " and so on).
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void updateNavBarDesign();
    unsigned navBarType_ = 0;
    std::shared_ptr<Label> titleNavBarLabel_;
};

}  // namespace kelvra

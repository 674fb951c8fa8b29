#pragma once
// The bar of social-network buttons at the bottom of the side menu: three icon buttons (tags 0
// Facebook, 1 Instagram, 2 Twitter) spread evenly between the side margins, the first flush with
// the left margin and the last with the right one. Presses go to the delegate with the tag; the
// handler opens the network's page, in the network's application when the system can open its
// link, else as a web page in the system browser. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/geometry/color.h"
#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace kelvra {

class KLVMenuSocialButtonsView;

class KLVMenuSocialButtonsViewDelegate {
public:
    virtual ~KLVMenuSocialButtonsViewDelegate() = default;
    virtual void socialButtonsViewDidPressOnSocialButton(KLVMenuSocialButtonsView& view, unsigned long tag) = 0;
};

class KLVMenuSocialButtonsView : public View {
public:
    KLVMenuSocialButtonsView();

    const std::optional<Color>& iconsColor() const { return iconsColor_; }
    // A different colour rebuilds the buttons.
    void setIconsColor(std::optional<Color> color);
    std::weak_ptr<KLVMenuSocialButtonsViewDelegate> delegate;
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }
    Size buttonsSize{56, 56};
    EdgeInsets contentInsets{0, 24, 0, 24};
    EdgeInsets buttonsInnerInsets{16, 16, 16, 16};

    // The given width; the buttons' height plus the top and bottom insets.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMenuSocialButtonsView"; }

    void p_didPressOnButton(const Button& button);

private:
    void p_setupButtons();

    std::optional<Color> iconsColor_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

class KLVMenuSocialButtonsHandler : public KLVMenuSocialButtonsViewDelegate {
public:
    struct Links {
        std::string app;  // the link into the network's application
        std::string web;  // the page's web address
    };
    // The links of a tag; none outside 0 to 2.
    static std::optional<Links> linksForTag(unsigned long tag);

    // Tries the application link, then the web address; a tag outside 0 to 2 does nothing.
    void socialButtonsViewDidPressOnSocialButton(KLVMenuSocialButtonsView& view, unsigned long tag) override;
    // Opens the text when it is a URL the system can open; tells whether it did.
    static bool p_openURString(const std::string& text);
};

}  // namespace kelvra

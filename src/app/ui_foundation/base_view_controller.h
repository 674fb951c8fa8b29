#pragma once
// The base of most screens: an upper-case title in a title view, one of four navigation bar
// looks, a close or back button chosen from how the screen was shown, a gradient background under
// the content and a live reaction to a change of the colour theme. The interactive pop gesture of
// the stack is switched off.

#include "app/styles/color_theme.h"
#include "app/ui_foundation/gradient_views.h"
#include "app/ui_foundation/title_views.h"
#include "platform/ui/view_controller.h"

#include <memory>
#include <string>
#include <utility>

namespace kelvra {

// The background of the base screens: type 0 mainBgColor2 -> mainBgColor, 1 mainLightBgColor ->
// mainBgColor, 2 sideMenuBgColor -> sideMenuBgColor2 (top to bottom).
class KLVGradientBackgroundLayer : public GradientLayer {
public:
    KLVGradientBackgroundLayer();
    unsigned bgType() const { return bgType_; }
    void setBgType(unsigned type);
    bool useDefaultTheme() const { return useDefaultTheme_; }
    void setUseDefaultTheme(bool use) { useDefaultTheme_ = use; }
    // Types 0 and 1 paint a radial glow over the linear gradient: centred 30 points in from the
    // top right corner, out to 1.2 times the smaller side, from the lighter colour to mainBgColor.
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "KLVGradientBackgroundLayer"; }

protected:
    bool drawsOpaqueContent() const override;

private:
    void applyColors();
    // The colours of the glow from its centre outwards (types 0 and 1).
    std::pair<Color, Color> glowColors() const;
    unsigned bgType_ = 0;
    bool useDefaultTheme_ = false;
};

class KLVBaseViewController : public ViewController {
public:
    KLVBaseViewController();
    ~KLVBaseViewController() override;

    void setTitle(const std::string& title) override;
    // Shown as given (not upper-cased); the platform title stays as it was.
    void setAttributedTitle(const AttributedString& title);
    Color titleColor() const;
    void setTitleColor(const Color& color);

    unsigned navBarType() const { return navBarType_; }
    void setNavBarType(unsigned type);
    int closeButtonStyle() const { return closeButtonStyle_; }
    void setCloseButtonStyle(int style);
    bool forcedCloseButton() const { return forcedCloseButton_; }
    void setForcedCloseButton(bool forced);
    // Set before viewDidLoad: the screen keeps the main theme whatever the user chose.
    bool useDefaultTheme() const { return useDefaultTheme_; }
    void setUseDefaultTheme(bool use) { useDefaultTheme_ = use; }

    const std::shared_ptr<KLVNavBarTitleView>& navBarTitleView() const { return navBarTitleView_; }
    const std::shared_ptr<KLVGradientBackgroundLayer>& bgGradientLayer() const { return bgGradientLayer_; }
    std::shared_ptr<const KLVColorTheme> colorTheme();

    void pop();
    void dismiss();
    // True when the screen shows a close button rather than a back button.
    bool canUseCloseButton() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override { return InterfaceOrientationMask::All; }

private:
    void installTitleView();
    void updateNavBarDesign();
    void updateCloseButton();
    void setupBackButton();
    void reloadTitleViewIfNeeded();
    void ensureTitleView();
    void didUpdateColorTheme();

    unsigned navBarType_ = 0;
    int closeButtonStyle_ = 0;
    bool forcedCloseButton_ = false;
    bool useDefaultTheme_ = false;
    std::shared_ptr<KLVNavBarTitleView> navBarTitleView_;
    std::shared_ptr<KLVGradientBackgroundLayer> bgGradientLayer_;
    std::shared_ptr<const KLVColorTheme> colorTheme_;
};

// A plain titled screen standing in for one of a feature that is still to come.
std::shared_ptr<ViewController> KLVStandInScreen(const std::string& title);

}  // namespace kelvra

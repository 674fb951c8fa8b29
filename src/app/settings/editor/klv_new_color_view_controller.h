#pragma once
// The speed colour editor: the colour and the speed of one colour step. At the top a speed scale
// in the user's wind-speed unit (`ValuesView`), below it the colour picker (`GradientContainerView`:
// a saturation-and-brightness square of the current hue, a hue bar and a strip of the colours the
// profiles already use), and OK / cancel at the bottom right. It holds no profile: OK hands the
// colour, the speed in m/s and the step it was opened for to its delegate. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/table/model/klv_wind_table_preferences_color_item.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"

namespace kelvra {

using KLVColorItem = std::shared_ptr<KLVWindTablePreferencesColorItem>;

class NewColorPrototol {
public:
    virtual ~NewColorPrototol() = default;
    // The chosen colour, the speed in m/s and the step the editor was opened for (none: a new one).
    virtual void didSelectColor(const Color& color, float speedMS, const KLVColorItem& originalItem) = 0;
    virtual void dismissNewColorVC() = 0;
};

class GradientContainerProtocol {
public:
    virtual ~GradientContainerProtocol() = default;
    virtual void colorChanged(const Color& color) = 0;
};

// The saturation-and-brightness square of a hue as 256 x 256 rows of RGBA bytes (alpha 255): the
// left column runs from white to black, the top row from white to the pure hue, the bottom row is
// black. Integer arithmetic, one running product per column.
inline constexpr int KLVSquareSide = 256;
std::vector<std::uint8_t> KLVSaturationBrightnessSquarePixels(float hue);

// A view that draws a linear gradient over its bounds (unit start and end points).
class KLVLinearGradientView : public View {
public:
    void setGradient(std::vector<Color> colors, Point startPoint, Point endPoint);
    const std::vector<Color>& colors() const { return colors_; }
    void drawRect(const Rect& rect) override;
    std::string debugName() const override { return "KLVLinearGradientView"; }

private:
    std::vector<Color> colors_;
    Point start_ = Point(0.5, 0);
    Point end_ = Point(0.5, 1);
};

// The speed scale: one label per value, 40 points apart, read under the middle indicator.
class ValuesView : public View {
public:
    static constexpr double kStep = 40;

    explicit ValuesView(const Rect& frame = Rect());

    const std::vector<double>& values() const { return values_; }
    void setValues(std::vector<double> values);
    // The value of the label nearest to the middle; 0 without values.
    double currentValue() const;
    // Scrolls to the value (nothing beyond storing it with fewer than two values).
    void setCurrentValue(double value);
    long selectedIndex() const { return selectedIndex_; }
    void setCurrentValueColor(const Color& color);
    void updateCurrentValueView();

    ScrollView& scrollView() { return *scrollView_; }
    const std::vector<std::shared_ptr<Label>>& labelViews() const { return labelViews_; }
    Label& currentValueLabel() { return *currentValueLabel_; }

    void layoutSubviews() override;
    std::string debugName() const override { return "ValuesView"; }

    // "%.0f" for whole numbers, else "%.1f".
    static std::string textForValue(double value);

private:
    class ScrollObserver;
    std::shared_ptr<ScrollObserver> observer_;
    std::vector<double> values_;
    double storedValue_ = 0;
    long selectedIndex_ = 0;
    std::shared_ptr<ScrollView> scrollView_;
    std::vector<std::shared_ptr<Label>> labelViews_;
    std::shared_ptr<Label> currentValueLabel_;
};

// The colour picker.
class GradientContainerView : public View {
public:
    static constexpr long kSquareTag = 2;
    static constexpr long kBarTag = 1;
    static constexpr long kSquareMarkerTag = -2;
    static constexpr long kBarMarkerTag = -1;
    static constexpr double kMarkerSize = 40;

    GradientContainerView();

    GradientContainerProtocol* delegate() const { return delegate_; }
    void setDelegate(GradientContainerProtocol* delegate) { delegate_ = delegate; }

    double hueComponent() const { return hue_; }
    double saturationComponent() const { return saturation_; }
    double brightnessComponent() const { return brightness_; }
    void setHueComponent(double hue);
    void setSaturationComponent(double saturation);
    void setBrightnessComponent(double brightness);
    // The colour of the three components, alpha 1; setting splits a colour into them.
    Color currentColor() const;
    void setCurrentColor(const Color& color);

    const std::vector<Color>& colors() const { return colors_; }
    static const std::vector<Color>& hueColors();
    void configureWithPredeffinedColors(std::vector<Color> colors, const std::optional<Color>& currentColor);
    void addColors(const std::vector<Color>& colors);
    void colorTapped(long tag);
    void changeMainGradient();
    void updateCircleViewsPosition();
    // Turns a touch into components by the view it began in; tells the delegate unless the touch
    // lies off the square or the bar.
    void positionateWithTouch(const Touch& touch, bool animate);
    void clean();

    ImageView& mainGradientView() { return *mainGradientView_; }
    KLVLinearGradientView& checkGradientView() { return *checkGradientView_; }
    View& mainGradientCircleView() { return *mainGradientCircleView_; }
    View& checkGradientCircleView() { return *checkGradientCircleView_; }
    ScrollView* colorsScrollView() const { return colorsScrollView_.get(); }
    const std::vector<std::shared_ptr<View>>& swatches() const { return swatches_; }

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void layoutSubviews() override;
    std::string debugName() const override { return "GradientContainerView"; }

private:
    GradientContainerProtocol* delegate_ = nullptr;
    double hue_ = 0;
    double saturation_ = 0;
    double brightness_ = 0;
    std::vector<Color> colors_;
    std::shared_ptr<ImageView> mainGradientView_;
    std::shared_ptr<KLVLinearGradientView> checkGradientView_;
    std::shared_ptr<View> mainGradientCircleView_;
    std::shared_ptr<View> checkGradientCircleView_;
    std::shared_ptr<ScrollView> colorsScrollView_;
    std::vector<std::shared_ptr<View>> swatches_;
};

class NewColorViewController : public KLVBaseViewController, public GradientContainerProtocol {
public:
    NewColorViewController();

    std::shared_ptr<NewColorPrototol> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<NewColorPrototol> delegate) { delegate_ = std::move(delegate); }

    void configureWithItem(const KLVColorItem& item);
    void configureForNewItem();
    void configureGradient();
    void colorChanged(const Color& color) override;
    void okTapped();
    void cancelTapped() { dismiss(); }
    void dismiss();

    const KLVColorItem& originalItem() const { return originalItem_; }
    const std::optional<Color>& currentColor() const { return currentColor_; }
    const std::vector<double>& speedValues() const { return speedValues_; }
    const std::vector<Color>& predeffinedColors() const { return predeffinedColors_; }
    ValuesView& valuesView() { return *valuesView_; }
    GradientContainerView& gradientContainerView() { return *gradientContainerView_; }
    Button& okButton() { return *okButton_; }
    Button& cancelButton() { return *cancelButton_; }

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::string debugName() const override { return "NewColorViewController"; }

private:
    std::weak_ptr<NewColorPrototol> delegate_;
    KLVColorItem originalItem_;
    std::optional<Color> currentColor_;
    std::vector<double> speedValues_;
    std::vector<Color> predeffinedColors_;
    std::shared_ptr<ValuesView> valuesView_;
    std::shared_ptr<GradientContainerView> gradientContainerView_;
    std::shared_ptr<Button> okButton_;
    std::shared_ptr<Button> cancelButton_;
};

}  // namespace kelvra

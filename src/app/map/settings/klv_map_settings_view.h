#pragma once
// The compact settings panel of the map screen: a three-way map-type selector (map, satellite,
// hybrid), check buttons for spot and station markers, and a slider for the forecast overlay's
// opacity. It shows the values it is given and reports what the user changes to its delegate,
// which stores and applies them; the selector and the slider do not write the panel's own values.
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/segmented_control.h"
#include "platform/ui/slider.h"
#include "platform/ui/view.h"

namespace kelvra {

class KLVMapSettingsViewDelegate {
public:
    virtual ~KLVMapSettingsViewDelegate() = default;
    virtual void didMapTypeChangedWithMapType(long mapType) = 0;
    // One of the check buttons changed; the delegate reads both flags.
    virtual void didMarkerChanged() = 0;
    virtual void didOpacityChangedWithOpacity(double opacity) = 0;
};

class KLVMapSettingsView : public View {
public:
    explicit KLVMapSettingsView(const Rect& frame);

    int mapType() const { return mapType_; }
    void setMapType(int mapType) { setMapType(mapType, false); }
    // Selects segment 2 for type 2, 1 for type 1 and 0 for any other type.
    void setMapType(int mapType, bool animated);
    bool isSpotsSelected() const { return isSpotsSelected_; }
    void setIsSpotsSelected(bool selected);
    bool isMeteostationsSelected() const { return isMeteostationsSelected_; }
    void setIsMeteostationsSelected(bool selected);
    double opacity() const { return opacity_; }
    void setOpacity(double opacity);

    std::shared_ptr<KLVMapSettingsViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<KLVMapSettingsViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::shared_ptr<SegmentedControl>& mapStyleSegmentedControl() const { return mapStyleSegmentedControl_; }
    const std::shared_ptr<Button>& spotsButton() const { return spotsButton_; }
    const std::shared_ptr<Button>& meteostationsButton() const { return meteostationsButton_; }
    const std::shared_ptr<Slider>& opacitySliderView() const { return opacitySliderView_; }
    const std::shared_ptr<View>& horLine() const { return horLine_; }
    const std::shared_ptr<View>& vertLine() const { return vertLine_; }

    // Target actions.
    void didMapTypeChanged();
    void didSpotsButtonPressed();
    void didMeteostationsButtonPressed();
    void didOpacityChanged();

    static std::shared_ptr<Button> checkButtonWithTitle(const std::string& title);

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapSettingsView"; }

private:
    int mapType_ = 0;
    bool isSpotsSelected_ = false;
    bool isMeteostationsSelected_ = false;
    double opacity_ = 0;
    std::weak_ptr<KLVMapSettingsViewDelegate> delegate_;
    std::shared_ptr<SegmentedControl> mapStyleSegmentedControl_;
    std::shared_ptr<Button> spotsButton_;
    std::shared_ptr<Button> meteostationsButton_;
    std::shared_ptr<Slider> opacitySliderView_;
    std::shared_ptr<View> horLine_;
    std::shared_ptr<View> vertLine_;
};

}  // namespace kelvra

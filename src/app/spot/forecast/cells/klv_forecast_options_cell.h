#pragma once
// The options row of the spot forecast screen: in a rounded container a compare button (one
// model or the comparison of models), the spot's model selector and a help button; beside the
// container the button that opens the choice of colour profile, showing the profile's icon.
//
// Taps leave the row as form actions (no user data): "didPressOnCompare" (the compare button
// flips at once and a shown compare tip goes), "didPressOnHelpButton" (the first tap ever also
// records the launch it happened in and takes the button's red dot away) and
// "didPressOnSelectProfile". The model selector sends its own "segmentChangedValue".
//
// The help button shows until the launch after its first tap. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/form/cells/segments/klv_segment_cell.h"
#include "app/form/klv_base_view_model.h"
#include "app/form/klv_form_cell.h"
#include "app/styles/forecast_options_cell_style.h"
#include "app/ui_foundation/new_button.h"
#include "platform/geometry/geometry.h"

namespace kelvra {

class KLVColorTheme;

class KLVTip;
class YQSession;
class KLVFormSectionControllerBuilder;

class KLVForecastOptionsActionsEnum {
public:
    static std::string didPressOnCompare() { return "didPressOnCompare"; }
    static std::string didPressOnHelpButton() { return "didPressOnHelpButton"; }
    static std::string didPressOnSelectProfile() { return "didPressOnSelectProfile"; }
};

class KLVForecastOptionsViewModel : public KLVBaseViewModel {
public:
    // An empty identifier keeps the generated one.
    KLVForecastOptionsViewModel(const std::string& identifier, bool isCompare,
                                std::shared_ptr<KLVSegmentViewModel> modelSelectViewModel,
                                std::shared_ptr<KLVForecastOptionsCellStyle> style);

    bool isCompare() const { return isCompare_; }
    bool showSelectProfileButton = false;
    std::shared_ptr<KLVTip> compareTip;
    const std::shared_ptr<KLVSegmentViewModel>& modelSelectViewModel() const { return modelSelectViewModel_; }
    std::shared_ptr<KLVForecastOptionsCellStyle> style;
    std::string imageName;
    // Where the help button's state lives; none: the shared session.
    std::shared_ptr<YQSession> session;

    // The session's help-button status; setting it also records the session's current launch.
    bool helpButtonTapped() const;
    void setHelpButtonTapped(bool tapped) const;
    // Whether the help button is offered: never tapped, or tapped during this launch.
    bool helpButtonOffered() const;

    CellClass defaultCellClass() const override;

private:
    std::shared_ptr<YQSession> p_session() const;
    bool isCompare_;
    std::shared_ptr<KLVSegmentViewModel> modelSelectViewModel_;
};

class KLVForecastOptionsCell : public KLVFormCell<KLVForecastOptionsViewModel, KLVForecastOptionsCellStyle> {
public:
    static constexpr double kProfileButtonSide = 39.5;
    static constexpr const char* kDefaultProfileImage = "spot_details_select_profile_logo";

    KLVForecastOptionsCell();

    void setActionsDelegate(std::weak_ptr<KLVFormCellActionsDelegate> delegate) override;

    const std::shared_ptr<KLVNewButton>& compareButton() const { return compareButton_; }
    const std::shared_ptr<KLVSegmentCell>& segmentView() const { return segmentView_; }
    // None when the help button is no longer offered (or before the first view model).
    const std::shared_ptr<KLVNewButton>& helpButton() const { return helpButton_; }
    const std::shared_ptr<KLVNewButton>& selectProfileButton() const { return selectProfileButton_; }
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<View>& profileShadowView() const { return profileShadowView_; }
    const Rect& cachedContainerViewFrame() const { return cachedcontainerViewFrame_; }
    // How many times the shadow paths were built (a layout with an unchanged container keeps them).
    int shadowBuilds() const { return shadowBuilds_; }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVForecastOptionsCell"; }

    void showTips();

    static void registerRow(KLVFormSectionControllerBuilder& builder);

protected:
    void reload() override;

private:
    void p_makeHelpButton();
    void p_tintIcons();
    void p_reloadData();
    void p_setupLayout();
    void p_didPressCompare();
    void p_didPressHelp();

    std::shared_ptr<KLVNewButton> compareButton_;
    std::shared_ptr<KLVSegmentCell> segmentView_;
    std::shared_ptr<KLVNewButton> helpButton_;
    std::shared_ptr<KLVNewButton> selectProfileButton_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<View> shadowView_;
    std::shared_ptr<View> profileShadowView_;
    Rect cachedcontainerViewFrame_;
    bool helpButtonDecided_ = false;
    // The colour theme the buttons' icons were tinted in.
    std::shared_ptr<const KLVColorTheme> iconsTheme_;
    int shadowBuilds_ = 0;
};

}  // namespace kelvra

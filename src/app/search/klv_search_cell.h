#pragma once
// The search field of the home screen's list: a search bar drawn inside a cell. It takes no input;
// a tap flashes the bar's background, reports the press through the view model and dismisses the
// first-use tip. The coordinates row of the search screen comes from the view-models builder.
// Main thread only.

#include <memory>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_ddm.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/style_values.h"
#include "app/widgets/klv_main_rows.h"
#include "platform/services/location_source.h"

namespace kelvra {

class KLVSearchBar;
class KLVDetailedLabelViewModel;
class TapGestureRecognizer;

class KLVSearchCellStyle {
public:
    using Ref = std::shared_ptr<KLVSearchCellStyle>;

    // Where the search bar sits in the cell.
    EdgeInsets contentInsets;
    // The bar's 1-point border.
    ColorRef borderColor;
    // The flash behind the bar on a tap.
    ColorRef pressedBgSearchBarColor;
    double cornerRadius = 0;

    // From the themes in force.
    static Ref defaultStyle();
};

class KLVSearchCell : public KLVFormCell<KLVSearchViewModel, KLVSearchCellStyle>, public KLVFormCellWithTipsI {
public:
    static constexpr double kSearchBarHeight = 37;
    static constexpr double kPressDuration = 0.2;

    // Starts with the default style as its own.
    KLVSearchCell();

    const std::shared_ptr<KLVSearchBar>& searchBar() const { return searchBar_; }
    const std::shared_ptr<View>& bgOnSearchBar() const { return bgOnSearchBar_; }
    const std::shared_ptr<TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }
    const std::shared_ptr<KLVTipsDrawerI>& tipsDrawer() const { return tipsDrawer_; }

    void setTipsDrawer(std::shared_ptr<KLVTipsDrawerI> drawer) override { tipsDrawer_ = std::move(drawer); }
    // The view model's tip over the search bar, unless the home shows the search icon instead.
    void showTips() override;

    // Called by the tap recogniser; only an ended tap counts.
    void handleTap(GestureRecognizer& recognizer);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVSearchCell"; }

    static void registerRow(KLVFormSectionControllerBuilder& builder);
    // Adds the row to every default registry (start-up).
    static void registerDefaultRow();

protected:
    void reload() override;

private:
    std::shared_ptr<View> bgOnSearchBar_;
    std::shared_ptr<KLVSearchBar> searchBar_;
    std::shared_ptr<TapGestureRecognizer> tapRecognizer_;
    std::shared_ptr<KLVTipsDrawerI> tipsDrawer_;
};

class KLVSearchViewModelsBuilder {
public:
    static constexpr const char* kOpenCoordinatesButtonID = "KLVSearchOpenCoordinatesButtonViewModelID";
    // "<show_forecast_for_coordinates> 46.5000, 6.2500": four decimals in any locale.
    std::shared_ptr<KLVDetailedLabelViewModel> showForecastButtonForLocation(const Location& location) const;
};

}  // namespace kelvra

#pragma once
// One answer option of the spot poll. Before the vote: a state icon and a selectable bordered
// container with the title and the share; a tap sends "pollItemSelectionChangedValue". After the
// vote: the container slides to the left edge (animated), a bar fills it in proportion to the
// option's share and taps are ignored. The share shows as whole per cent, truncated toward zero.
//
// Also the poll card's two button presets (vote and learn more). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/styles/button_style.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/color.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class TapGestureRecognizer;

namespace KLVPollItemActionsEnum {
inline std::string pollItemSelected() { return "pollItemSelectionChangedValue"; }
}  // namespace KLVPollItemActionsEnum

class KLVPollItemCellStyle {
public:
    using Ref = std::shared_ptr<KLVPollItemCellStyle>;

    EdgeInsets bgContentInsets;
    EdgeInsets contentInsets;
    double componentHeight = 0;
    Color bgContentColor;
    Size selectionIconSize;
    double elementsPadding = 0;
    Color mainColor;
    Color accentColor;
    Color mainFontColor;
    Color accentFontColor;
    double fontSize = 0;

    // A new instance on every call.
    static Ref mainStyle();
};

class KLVPollItemViewModel : public KLVBaseViewModel {
public:
    std::string title;
    // The share as a fraction of 1.
    double percent = 0;
    bool voted = false;
    // The selected option, or after the vote the voted one.
    bool selected = false;
    std::shared_ptr<KLVPollItemCellStyle> style;
};

// "%i%%" of the share × 100 truncated toward zero.
std::string KLVPollItemPercentText(double percent);

// Whole percents for the options' shares (fractions of 1) that add up to the shares' rounded
// total (100 for a poll with votes): each share truncated, and the points left over given to the
// largest remainders (the first option first on a tie).
std::vector<int> KLVPollWholePercents(const std::vector<double>& shares);

class KLVPollItemCell : public KLVFormCell<KLVPollItemViewModel, KLVPollItemCellStyle> {
public:
    KLVPollItemCell();

    static void registerRow(KLVFormSectionControllerBuilder& builder);
    // Adds the row to the default rows of every list made from now on.
    static void registerDefaultRow();

    // The given width and the style's componentHeight.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVPollItemCell"; }

    // Sends the selection action (what the tap recogniser does).
    void didTap();

    const std::shared_ptr<View>& bgView() const { return bgView_; }
    const std::shared_ptr<View>& contentContainerView() const { return contentContainerView_; }
    const std::shared_ptr<View>& dataContainerView() const { return dataContainerView_; }
    const std::shared_ptr<View>& progressView() const { return progressView_; }
    const std::shared_ptr<ImageView>& stateIconImageView() const { return stateIconImageView_; }
    const std::shared_ptr<Label>& pollItemLabel() const { return pollItemLabel_; }
    const std::shared_ptr<Label>& percentLabel() const { return percentLabel_; }
    const std::shared_ptr<TapGestureRecognizer>& tapRecognizer() const { return tapRecognizer_; }

protected:
    void reload() override;

private:
    std::shared_ptr<View> bgView_;
    std::shared_ptr<View> contentContainerView_;
    std::shared_ptr<View> dataContainerView_;
    std::shared_ptr<View> progressView_;
    std::shared_ptr<ImageView> stateIconImageView_;
    std::shared_ptr<Label> pollItemLabel_;
    std::shared_ptr<Label> percentLabel_;
    std::shared_ptr<TapGestureRecognizer> tapRecognizer_;
};

// The poll card's buttons, read from the default layout theme when made.
struct KLVPollButtonStyles {
    static KLVButtonCellStyle::Ref voteStyle();
    static KLVButtonCellStyle::Ref learnMoreStyle();
};

}  // namespace kelvra

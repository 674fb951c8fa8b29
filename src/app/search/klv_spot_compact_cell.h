#pragma once
// The compact spot row: an icon (tinted when the place is a favourite), the name (up to three
// lines, followed by a bell when an alert is set), a star with the favourite count and the
// distance, on a rounded card with an optional shadow. The lists build the view models; the
// view model names this cell as its default cell. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/styles/spot_compact_cell_style.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVBackgroundContentView;

struct KLVSpotCompactViewModel : KLVBaseViewModel, KLVSelectableViewModelInterface {
    std::optional<std::string> title;
    std::optional<std::string> dist;
    std::optional<std::string> favCount;
    bool isFavorite = false;
    // For the builders; the cell does not read it.
    bool isMeteostation = false;
    // What a tap on the row opens, set by the list that builds it: the id of the spot, or of the
    // station when `isMeteostation`; empty for a place suggestion, which carries its name instead.
    std::string spotID;
    std::optional<std::string> placeName;
    // Hides the star and takes the count out of the row.
    bool favHidden = false;
    // Appends the bell to the title.
    bool haveAlert = false;
    // Rounded corners of the card: 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right.
    std::uint64_t contentBGCornerType = 0;
    KLVSpotCompactCellStyle::Ref style;

    CellClass defaultCellClass() const override;
};

using KLVSpotCompactViewModelPtr = std::shared_ptr<KLVSpotCompactViewModel>;

class KLVSpotCompactCell : public KLVFormCell<KLVSpotCompactViewModel, KLVSpotCompactCellStyle> {
public:
    KLVSpotCompactCell();

    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& favLabel() const { return favLabel_; }
    const std::shared_ptr<Label>& distLabel() const { return distLabel_; }
    const std::shared_ptr<ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<ImageView>& starImageView() const { return starImageView_; }
    const std::shared_ptr<KLVBackgroundContentView>& bgContentView() const { return bgContentView_; }
    const std::shared_ptr<View>& shadowView() const { return shadowView_; }

    // The title text as drawn: with an alert, "<title> " and the bell in the favourite tint.
    static AttributedString titleText(const KLVSpotCompactViewModel& viewModel, const KLVSpotCompactCellStyle* style);

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void setSelected(bool selected) override;
    std::string debugName() const override { return "KLVSpotCompactCell"; }

protected:
    void reload() override;

private:
    void p_configureLayout();

    std::shared_ptr<View> shadowView_;
    std::shared_ptr<KLVBackgroundContentView> bgContentView_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<ImageView> iconImageView_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> starImageView_;
    std::shared_ptr<Label> favLabel_;
    std::shared_ptr<Label> distLabel_;
    Rect cachedBgFrame_;
};

}  // namespace kelvra

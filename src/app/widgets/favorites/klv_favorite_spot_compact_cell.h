#pragma once
// The favourites widget's row naming one spot or station: a card with an optional shadow, the
// symbol tinted by favourite state, the name (up to three lines) with an optional subtitle, a
// weather block (condition over temperature), a wind block (arrow in a circle over the speed), a
// pin mark on pinned favourites and a spinner in place of both blocks while data load.
//
// Two rows are equal for the list's diffing only when they are one object, or share the
// identifier and both are loading: every publish redraws the rows except those that stay loading.
//
// A long press sends "longPress" once, when the press is recognised. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/styles/favorite_spot_compact_cell_style.h"
#include "platform/foundation/date.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVBackgroundContentView;
class KLVFormSectionControllerBuilder;

struct KLVFavoriteSpotCompactViewModel : KLVBaseViewModel, KLVSelectableViewModelInterface {
    std::optional<std::string> title;
    // A station's reading age; none for spots.
    std::optional<std::string> subtitle;
    // None hides the wind block.
    std::optional<std::string> wind;
    // None hides the weather block.
    std::optional<std::string> temperature;
    std::optional<Image> conditionImage;
    std::optional<Image> windImage;
    bool isFavorite = false;
    bool isMeteostation = false;
    bool isPinned = false;
    bool isLoading = false;
    // When the station reading on show was taken; none for spots.
    std::optional<Date> meteostationDataObtainDate;
    // Rounded corners of the card: 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right.
    std::uint64_t contentBGCornerType = 0;
    KLVFavoriteSpotCompactCellStyle::Ref style;

    bool isEqualToDiffableObject(const ListDiffable& other) const override;
    CellClass defaultCellClass() const override;
};

using KLVFavoriteSpotCompactViewModelPtr = std::shared_ptr<KLVFavoriteSpotCompactViewModel>;

class KLVFavoriteSpotCompactCell
    : public KLVFormCell<KLVFavoriteSpotCompactViewModel, KLVFavoriteSpotCompactCellStyle> {
public:
    // The spinner's size and its distance from the right content edge.
    static constexpr double kSpinnerSize = 35;
    static constexpr double kSpinnerRightOffset = 45;

    KLVFavoriteSpotCompactCell();

    static void registerRow(KLVFormSectionControllerBuilder& builder);

    const std::shared_ptr<View>& shadowView() const { return shadowView_; }
    const std::shared_ptr<KLVBackgroundContentView>& bgContentView() const { return bgContentView_; }
    const std::shared_ptr<ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<Label>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<Label>& subtitleLabel() const { return subtitleLabel_; }
    const std::shared_ptr<View>& weatherContainer() const { return weatherContainer_; }
    const std::shared_ptr<ImageView>& conditionImageView() const { return conditionImageView_; }
    const std::shared_ptr<Label>& temperatureLabel() const { return temperatureLabel_; }
    const std::shared_ptr<View>& windContainer() const { return windContainer_; }
    const std::shared_ptr<ImageView>& windImageView() const { return windImageView_; }
    const std::shared_ptr<Label>& windLabel() const { return windLabel_; }
    const std::shared_ptr<ActivityIndicator>& spinner() const { return spinner_; }
    const std::shared_ptr<ImageView>& pinImageView() const { return pinImageView_; }
    Rect cachedBgViewFrame() const { return cachedBgViewFrame_; }
    // The pin's tint: 0x76A8BC in the light theme, else the main tint at 50 %.
    static std::optional<Color> pinTintColor();

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void setSelected(bool selected) override;
    void prepareForReuse() override;
    std::string debugName() const override { return "KLVFavoriteSpotCompactCell"; }

protected:
    void reload() override;

private:
    void p_configureLayout();

    std::shared_ptr<View> shadowView_;
    std::shared_ptr<KLVBackgroundContentView> bgContentView_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<ImageView> iconImageView_;
    std::shared_ptr<View> labelsContainer_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<Label> subtitleLabel_;
    std::shared_ptr<View> weatherContainer_;
    std::shared_ptr<ImageView> conditionImageView_;
    std::shared_ptr<Label> temperatureLabel_;
    std::shared_ptr<View> windContainer_;
    std::shared_ptr<ImageView> windImageView_;
    std::shared_ptr<Label> windLabel_;
    std::shared_ptr<ActivityIndicator> spinner_;
    std::shared_ptr<ImageView> pinImageView_;
    Rect cachedBgViewFrame_;
};

}  // namespace kelvra

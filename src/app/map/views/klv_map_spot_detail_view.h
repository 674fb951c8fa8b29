#pragma once
// The callout of a pinned point of the map: a balloon with an arrow (KLVMapDetailView) holding the
// place's name, its value line (wind speed, unit, direction and age, or a precipitation rate),
// its coordinates, a favourite or add-spot button and a hint line. The map screen creates one
// callout, gives it a view model as data arrives and places it 230 points wide above or below
// the point. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/styles/style_values.h"
#include "app/ui_foundation/image_and_label_view.h"
#include "app/ui_foundation/new_button.h"
#include "platform/geometry/geometry.h"
#include "platform/services/location_source.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

// A balloon image with the arrow at the bottom (or, flipped, at the top) around a content view.
class KLVMapDetailView : public View {
public:
    explicit KLVMapDetailView(const Rect& frame = Rect());

    const std::shared_ptr<ImageView>& backgroundImageView() const { return backgroundImageView_; }
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    bool arrowToBottom() const { return arrowToBottom_; }
    // Turns the balloon image by 0 (true) or by π (false) and lays out again; no change, no work.
    void setArrowToBottom(bool arrowToBottom);
    // Margins of the content inside the balloon for an arrow at the bottom; the top and bottom
    // margins change places while the arrow points up.
    EdgeInsets contentInset() const { return contentInset_; }
    void setContentInset(const EdgeInsets& inset);
    // The insets as laid out now (top and bottom swapped while the arrow points up).
    EdgeInsets effectiveContentInset() const;

    // The content's size for the room inside the insets, plus the insets.
    Size sizeThatFits(Size size) const override;
    // The content's size for the given room; nothing in the balloon itself.
    virtual Size contentSizeThatFits(Size size) const;
    // Shows the data again after a change outside the view model (a favourite changed).
    virtual void update() {}

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapDetailView"; }

private:
    std::shared_ptr<ImageView> backgroundImageView_;
    std::shared_ptr<View> contentView_;
    bool arrowToBottom_ = true;
    EdgeInsets contentInset_ = EdgeInsets(10, 10, 25, 10);
};

// The value line's content. A missing direction or date leaves its part and the comma out.
struct KLVMapDetailWindViewModel {
    std::string value;
    std::string units;
    std::optional<std::string> directionString;
    std::optional<Image> directionImage;
    std::optional<std::string> dateStr;
};

struct KLVMapDetailWindViewStyle {
    TextAttributesRef speedAttributes;
    TextAttributesRef unitsAttributes;
    TextAttributesRef directionAttributes;
    TextAttributesRef dateAttributes;
    double imageToTitleGap = 0;
    Size imageSize;
};

// "<value> <units>, <direction>, <date>" beside the direction picture.
class KLVMapDetailWindView : public View {
public:
    explicit KLVMapDetailWindView(const Rect& frame = Rect());

    const std::shared_ptr<KLVMapDetailWindViewModel>& viewModel() const { return viewModel_; }
    void setViewModel(std::shared_ptr<KLVMapDetailWindViewModel> viewModel);
    const std::shared_ptr<KLVMapDetailWindViewStyle>& style() const { return style_; }
    void setStyle(std::shared_ptr<KLVMapDetailWindViewStyle> style);
    const std::shared_ptr<KLVImageAndLabelView>& dataLabel() const { return dataLabel_; }

    // The data label's size for the width and an unlimited height.
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapDetailWindView"; }

    // The value line's text as the view model and style give it.
    static AttributedString textFor(const KLVMapDetailWindViewModel& viewModel, const KLVMapDetailWindViewStyle& style);

private:
    void reload();

    std::shared_ptr<KLVMapDetailWindViewModel> viewModel_;
    std::shared_ptr<KLVMapDetailWindViewStyle> style_;
    std::shared_ptr<KLVImageAndLabelView> dataLabel_;
};

// What the callout shows, filled by the map's view-models builder.
struct KLVMapSpotDetailViewModel {
    // Values of `dataType`; any other shows an empty value line.
    static constexpr std::size_t kDataTypeWind = 1;
    static constexpr std::size_t kDataTypePrecipitation = 2;

    LocationCoordinate2D coordinate;
    std::optional<std::string> coordinates;
    std::optional<std::string> spotTitle;
    // None for a free point of the map.
    std::optional<std::string> spotId;
    bool isFavorited = false;
    bool isLoading = false;
    // Metres per second.
    double windSpeed = 0;
    // Degrees towards which the wind blows; may pass 360.
    double windDirectionTo = 0;
    double precipitationsMM = 0;
    std::optional<std::string> dateStr;
    std::size_t dataType = 0;
    std::optional<std::string> hintString;
    std::optional<Image> hintImage;
};

struct KLVMapSpotDetailStyle {
    TextAttributesRef spotTitleAttributes;
    TextAttributesRef coordinateAttributes;
    TextAttributesRef hintTitleAttributes;
    std::shared_ptr<KLVMapDetailWindViewStyle> windStyle;
    double spotTitleToDataGap = 0;
    double dataToCoordinateGap = 0;

    // A new style from the themes in force.
    static std::shared_ptr<KLVMapSpotDetailStyle> defaultStyle();
};

class KLVMapSpotDetailView : public KLVMapDetailView {
public:
    using Block = std::function<void()>;

    explicit KLVMapSpotDetailView(const Rect& frame = Rect());

    const std::shared_ptr<KLVMapSpotDetailViewModel>& viewModel() const { return viewModel_; }
    // A different object reloads.
    void setViewModel(std::shared_ptr<KLVMapSpotDetailViewModel> viewModel);
    const std::shared_ptr<KLVMapSpotDetailStyle>& style() const { return style_; }
    void setStyle(std::shared_ptr<KLVMapSpotDetailStyle> style);
    void setTapOnFavoriteBlock(Block block) { tapOnFavoriteBlock_ = std::move(block); }
    void setTapOnDetailBlock(Block block) { tapOnDetailBlock_ = std::move(block); }
    // Read once at creation from the A/B testing service.
    bool favButtonTitleABTest() const { return favButtonTitleABTest_; }

    const std::shared_ptr<View>& dataButtonAndHintContainer() const { return dataButtonAndHintContainer_; }
    const std::shared_ptr<View>& dataAndButtonContainer() const { return dataAndButtonContainer_; }
    const std::shared_ptr<View>& dataContentView() const { return dataContentView_; }
    const std::shared_ptr<View>& hintContainerView() const { return hintContainerView_; }
    const std::shared_ptr<Label>& spotTitleLabel() const { return spotTitleLabel_; }
    const std::shared_ptr<KLVMapDetailWindView>& windView() const { return windView_; }
    const std::shared_ptr<ActivityIndicator>& activityIndicator() const { return activityIndicator_; }
    const std::shared_ptr<Label>& nCoordinateLabel() const { return nCoordinateLabel_; }
    const std::shared_ptr<KLVNewButton>& favoriteButton() const { return favoriteButton_; }
    const std::shared_ptr<ImageView>& hintImageView() const { return hintImageView_; }
    const std::shared_ptr<Label>& hintLabel() const { return hintLabel_; }

    // Flips the button's selected state, then runs the favourite block.
    void didTapFavoriteButton();
    // Runs the detail block.
    void didTapOnDetail();

    Size contentSizeThatFits(Size size) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KLVMapSpotDetailView"; }

private:
    void setupLayout();
    void reload();
    std::shared_ptr<KLVMapDetailWindViewModel> windViewModel() const;

    std::shared_ptr<KLVMapSpotDetailViewModel> viewModel_;
    std::shared_ptr<KLVMapSpotDetailStyle> style_;
    Block tapOnFavoriteBlock_;
    Block tapOnDetailBlock_;
    bool favButtonTitleABTest_ = false;

    std::shared_ptr<View> dataButtonAndHintContainer_;
    std::shared_ptr<View> dataAndButtonContainer_;
    std::shared_ptr<View> dataContentView_;
    std::shared_ptr<View> hintContainerView_;
    std::shared_ptr<Label> spotTitleLabel_;
    std::shared_ptr<KLVMapDetailWindView> windView_;
    std::shared_ptr<ActivityIndicator> activityIndicator_;
    std::shared_ptr<Label> nCoordinateLabel_;
    std::shared_ptr<KLVNewButton> favoriteButton_;
    std::shared_ptr<ImageView> hintImageView_;
    std::shared_ptr<Label> hintLabel_;
};

}  // namespace kelvra

/*
 * Builds a horizontally scrolling strip of tappable profile chips and wraps it in a table cell
 * that passes the taps to a weakly held delegate. The profiles and the selection arrive through
 * separate setters, in either order, since both compare the chips' profiles with the stored
 * selection. Measuring and layout share layoutSubviewsWithWidth, which places chips and buttons
 * and leaves the total height in maxHeight_, from which the cell's height is read. A chip first
 * shows a built-in picture and swaps it when the download succeeds.
 */
#include "app/settings/cells/klv_color_profile_select_view.h"

#include <algorithm>
#include <limits>

#include "app/analytics/klv_event_logger.h"
#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "app/styles/style_values.h"
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/foundation/text.h"
#include "platform/ui/gesture_recognizer.h"

namespace kelvra {
namespace {

constexpr double kChipFontSize = 12;
constexpr double kChipInset = 5;
// Used as the height when measuring, so that the width alone limits the text.
constexpr double kChipUnbounded = std::numeric_limits<double>::max();

// Opaque white stands in when the theme has no tint. The accent below falls back to this tint, so
// without an accent colour a selected chip differs by its font alone.
Color chipTintColor() { return colorOf(KLVAppTheme::colorTheme()->mainTintColor).value_or(Color(1, 1, 1, 1)); }
Color chipAccentColor() { return colorOf(KLVAppTheme::colorTheme()->mainAccentColor).value_or(chipTintColor()); }

Font chipFont(bool selected) {
    const auto font = selected ? ztmSemiboldFontOfSize(kChipFontSize) : ztmFontOfSize(kChipFontSize);
    return font.value_or(Font::systemFont(kChipFontSize));
}

double chipLabelHeight(const Label& label, double width) { return label.sizeThatFits(Size(width, kChipUnbounded)).height; }

}  // namespace

// The result can still be empty when the generic picture is missing too, so callers have to accept
// no image.
std::optional<Image> KLVColorProfileBuiltInIcon(const std::optional<std::string>& iconURL) {
    if (auto own = imageNamed(KLVForecastTableProfile::builtInIconName(iconURL), std::nullopt)) return own;
    return imageNamed("spot_details_select_profile_logo", std::nullopt);
}

// The address goes first and the built-in picture second, as its fallback. The built-in picture is
// looked up right here, even if the download later succeeds.
std::shared_ptr<KLVImageRefI> KLVColorProfileIconRef(const std::optional<std::string>& iconURL) {
    return std::make_shared<KLVImageRefMulticast>(std::vector<std::shared_ptr<KLVImageRefI>>{
        std::make_shared<KLVImageRefUrl>(iconURL), std::make_shared<KLVImageRefImage>(KLVColorProfileBuiltInIcon(iconURL))});
}

// --- Chips -----------------------------------------------------------------------------------------

KLVColorProfileView::KLVColorProfileView(TapBlock tapBlock)
    : tapBlock_(std::move(tapBlock)), imageView_(std::make_shared<ImageView>()), label_(std::make_shared<Label>()) {
    label_->setFont(chipFont(false));
    label_->setTextColor(chipTintColor());
    label_->setNumberOfLines(3);
    label_->setLineBreakMode(LineBreakMode::WordWrapping);
    label_->setTextAlignment(TextAlignment::Center);
    imageView_->setContentMode(View::ContentMode::ScaleAspectFit);
    addSubview(imageView_);
    addSubview(label_);
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureRecognizerState::Ended) didTap();
    }));
}

// The protected constructor makes the subviews and the tap handling; this one fills them. With a
// null profile the chip stays blank and loads nothing, but a tap still calls the block, with null.
KLVColorProfileView::KLVColorProfileView(Profile profile, TapBlock tapBlock) : KLVColorProfileView(std::move(tapBlock)) {
    profile_ = std::move(profile);
    if (!profile_) return;
    label_->setText(profile_->name.value_or(""));
    // As a template the picture takes its colour from the tint, so setSelected can recolour it
    // without a new image.
    imageView_->setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    imageView_->setTintColor(chipTintColor());
    // Copied because the profile object is shared and its address may change later; shows()
    // compares the copy with the current address to notice that.
    iconURL_ = profile_->iconURL;
    // Must come before the load starts, or a result delivered at once would be replaced by the
    // built-in picture.
    imageView_->setImage(KLVColorProfileBuiltInIcon(profile_->iconURL));
    webImage_ = std::make_shared<KLVImageRefUrl>(profile_->iconURL);
    // Held weakly, so a load that ends after the chip is gone neither touches the image view nor
    // keeps it alive.
    std::weak_ptr<ImageView> weakImage = imageView_;
    webImage_->imageWithSuccessBlock(
        [weakImage](const std::optional<Image>& image) {
            // An empty result leaves the built-in picture in place, as does a failed load, whose
            // block does nothing.
            if (auto view = weakImage.lock(); view && image && !image->isNull()) view->setImage(image);
        },
        [](const Error&) {});
}

// If the same profile object changes its address from A to B, this turns false and setProfiles
// makes a new chip that loads B. A null profile never matches.
bool KLVColorProfileView::shows(const Profile& profile) const {
    return profile && profile == profile_ && profile->iconURL == iconURL_;
}

KLVColorProfileView::~KLVColorProfileView() {
    if (webImage_) webImage_->cancelLoading();
}

// Semibold text can wrap into more lines and so change the chip's height. The strip therefore
// needs a new layout afterwards, which both of its setters request.
void KLVColorProfileView::setSelected(bool selected) {
    selected_ = selected;
    const Color color = selected ? chipAccentColor() : chipTintColor();
    imageView_->setTintColor(color);
    label_->setTextColor(color);
    label_->setFont(chipFont(selected));
}

void KLVColorProfileView::didTap() {
    if (tapBlock_) tapBlock_(profile_);
}

// The offered size is ignored. The width is fixed at 90, so the text is measured at 90 - 2 * 5 =
// 80; a label 15 high gives a chip of 15 + 50 + 5 = 70.
Size KLVColorProfileView::sizeThatFits(Size) const {
    return Size(kWidth, chipLabelHeight(*label_, kWidth - 2 * kChipInset) + kImageHeight + kChipInset);
}

// Mirrors the sums in sizeThatFits: the icon takes 0 to 50 and the text starts at 55. Change both
// methods together, or the text no longer fits the measured height.
void KLVColorProfileView::layoutSubviews() {
    View::layoutSubviews();
    const double w = bounds().width();
    imageView_->setFrame(Rect(kChipInset, 0, w - 2 * kChipInset, kImageHeight));
    label_->setFrame(Rect(kChipInset, kImageHeight + kChipInset, w - 2 * kChipInset,
                          chipLabelHeight(*label_, w - 2 * kChipInset)));
}

KLVColorProfilePlusView::KLVColorProfilePlusView(std::function<void()> tapBlock)
    : KLVColorProfileView([tapBlock = std::move(tapBlock)](const Profile&) {
          if (tapBlock) tapBlock();
      }) {
    label().setText("");
    imageView().setImage(imageNamed("icon_plus", chipTintColor()));
}

// --- The strip -------------------------------------------------------------------------------------

KLVColorProfileSelectView::KLVColorProfileSelectView(ProfileBlock tapBlock, ProfileBlock deleteBlock,
                                                     ProfileBlock renameBlock, std::function<void()> plusBlock)
    : tapBlock_(std::move(tapBlock)),
      deleteBlock_(std::move(deleteBlock)),
      renameBlock_(std::move(renameBlock)),
      plusBlock_(std::move(plusBlock)),
      eventLogger_([](const std::string& event) {
          // Looked up for each event, so a logger that appears after construction is still used;
          // without one the event is dropped.
          if (auto logger = KLVEventLogger::logger()) logger->logEvent(event);
      }),
      scrollView_(std::make_shared<ScrollView>()),
      deleteButton_(std::make_shared<Button>()),
      renameButton_(std::make_shared<Button>()) {
    scrollView_->setBounces(true);
    scrollView_->setShowsHorizontalScrollIndicator(false);
    addSubview(scrollView_);
    // The handler is passed as a member pointer and called on this view. shared_from_this turns
    // the reference back into the shared pointer that addSubview takes, which works because both
    // buttons come from make_shared.
    const auto setUpButton = [this](Button& button, const char* image, void (KLVColorProfileSelectView::*action)()) {
        button.setImage(imageNamed(image, chipTintColor()), ControlState::Normal);
        button.setImageEdgeInsets(EdgeInsets{4, 4, 4, 4});
        button.addAction([this, action](Control&, unsigned) { (this->*action)(); }, ControlEvent::TouchUpInside);
        addSubview(button.shared_from_this());
    };
    // Added to this view and not to the scroll view, so the buttons stay in place while the chips
    // scroll.
    setUpButton(*deleteButton_, "deleteProfile", &KLVColorProfileSelectView::didTapDeleteButton);
    setUpButton(*renameButton_, "renameProfile", &KLVColorProfileSelectView::didTapRenameButton);
}

// "Dark Blue" becomes "profile_click_dark_blue"; a missing name leaves just "profile_click_". Type
// 2 is the same test that shows the buttons in layoutSubviewsWithWidth.
std::string KLVColorProfileSelectView::eventNameForProfile(const KLVForecastTableProfile& profile) {
    if (profile.type == 2) return "profile_click_custom";
    std::string name = text::lowercase(profile.name.value_or(""));
    std::replace(name.begin(), name.end(), ' ', '_');
    return "profile_click_" + name;
}

void KLVColorProfileSelectView::setProfiles(std::vector<Profile> profiles) {
    profiles_ = std::move(profiles);
    // A chip whose profile and icon address stay is kept, with the icon it shows or is loading: the
    // table hands the same profiles over when it measures the row and again when it shows it, and
    // a new chip would ask for its icon once more.
    std::vector<std::shared_ptr<KLVColorProfileView>> previous;
    std::shared_ptr<KLVColorProfileView> plus;
    // The add chip is made on the first call and kept from then on, always at the front. Until
    // that call the strip has no chips at all.
    if (!profileViews_.empty()) {
        plus = profileViews_.front();
        previous.assign(profileViews_.begin() + 1, profileViews_.end());
    } else {
        plus = std::make_shared<KLVColorProfilePlusView>([this] {
            if (plusBlock_) plusBlock_();
        });
        scrollView_->addSubview(plus);
    }
    profileViews_ = {plus};
    for (const auto& profile : profiles_) {
        const auto kept = std::find_if(previous.begin(), previous.end(),
                                       [&](const auto& chip) { return chip->shows(profile); });
        std::shared_ptr<KLVColorProfileView> chip;
        if (kept != previous.end()) {
            chip = *kept;
            // Taken out so that a profile listed twice gets two chips, and so that the chips left
            // at the end are the ones to remove.
            previous.erase(kept);
            chip->label().setText(profile->name.value_or(""));  // a renamed profile is the same object
        } else {
            // The logger and the tap block are read at tap time, so setEventLogger also reaches
            // chips that already exist. A null profile is passed on but not logged.
            chip = std::make_shared<KLVColorProfileView>(profile, [this](const Profile& tapped) {
                if (tapped && eventLogger_) eventLogger_(eventNameForProfile(*tapped));
                if (tapBlock_) tapBlock_(tapped);
            });
            scrollView_->addSubview(chip);
        }
        // Without the null check, an empty entry would equal an empty selection and look selected.
        chip->setSelected(profile && profile == selectedProfile_);
        profileViews_.push_back(chip);
    }
    // When the last reference to such a chip goes, its destructor cancels a load still under way.
    for (const auto& gone : previous) gone->removeFromSuperview();
    setNeedsLayout();
}

// The profile may be null or have no chip here; then no chip looks selected. The buttons follow
// selectedProfile_ itself, not the chips.
void KLVColorProfileSelectView::setSelectedProfile(Profile profile) {
    selectedProfile_ = std::move(profile);
    // Starts at 1 to skip the add chip, which has no profile.
    for (std::size_t i = 1; i < profileViews_.size(); ++i)
        profileViews_[i]->setSelected(selectedProfile_ && profileViews_[i]->profile() == selectedProfile_);
    setNeedsLayout();
}

void KLVColorProfileSelectView::didTapDeleteButton() {
    if (deleteBlock_) deleteBlock_(selectedProfile_);
}

void KLVColorProfileSelectView::didTapRenameButton() {
    if (renameBlock_) renameBlock_(selectedProfile_);
}

// With the tallest chip at 85 and a user-made selection, the buttons take 95 to 120 and maxHeight_
// ends at 130 with the bottom gap. Without such a selection it ends at 95.
void KLVColorProfileSelectView::layoutSubviewsWithWidth(double width) {
    maxHeight_ = 0;
    scrollView_->setFrame(bounds());
    double x = 0;
    for (const auto& view : profileViews_) {
        const Size size = view->sizeThatFits(Size(width, kChipUnbounded));
        maxHeight_ = std::max(maxHeight_, size.height);
        view->setFrame(Rect(x, 0, size.width, size.height));
        x += size.width;
    }
    const bool userMade = selectedProfile_ && selectedProfile_->type == 2;
    deleteButton_->setHidden(!userMade);
    renameButton_->setHidden(!userMade);
    if (userMade) {
        // For a width of 320 the delete button starts at 320 - 10 - 25 = 285 and the rename button
        // at 285 - 10 - 25 = 250.
        const Rect deleteFrame(width - kGap - kButtonSize, maxHeight_ + kGap, kButtonSize, kButtonSize);
        deleteButton_->setFrame(deleteFrame);
        renameButton_->setFrame(Rect(deleteFrame.minX() - kGap - kButtonSize, deleteFrame.minY(), kButtonSize, kButtonSize));
        maxHeight_ = renameButton_->frame().maxY();
    }
    maxHeight_ += kGap;
    scrollView_->setContentSize(Size(x, maxHeight_));
    // When the height is asked for before the view has a size, there is no visible area to scroll
    // to.
    if (scrollView_->frame().width() > 0) {
        for (const auto& view : profileViews_)
            if (view->isSelected()) scrollView_->scrollRectToVisible(view->frame(), true);
    }
}

// Measuring is a real layout pass: despite const it moves the subviews for the given width and
// rewrites maxHeight_. The frames hold for that width until layoutSubviews runs with the actual
// one.
Size KLVColorProfileSelectView::sizeThatFits(Size size) const {
    const_cast<KLVColorProfileSelectView*>(this)->layoutSubviewsWithWidth(size.width);
    return Size(size.width, maxHeight_);
}

void KLVColorProfileSelectView::layoutSubviews() {
    View::layoutSubviews();
    layoutSubviewsWithWidth(bounds().width());
}

// --- The row ---------------------------------------------------------------------------------------

ProfileTableViewCell::ProfileTableViewCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    setBackgroundColor(Color(0, 0, 0, 0));
    setClipsToBounds(true);
    // Turns a delegate call into a block of whatever arguments the strip passes. The delegate is
    // locked at each call, so it can be set after construction, and once it is gone taps do
    // nothing.
    const auto withDelegate = [this](auto call) {
        return [this, call](auto&&... args) {
            if (auto delegate = delegate_.lock()) call(*delegate, args...);
        };
    };
    // Deleting and renaming drop the profile argument, so the delegate has to know the selection
    // itself.
    selectView_ = std::make_shared<KLVColorProfileSelectView>(
        withDelegate([](ProfileProtocol& d, const Profile& p) { d.didTapOnProfile(p); }),
        withDelegate([](ProfileProtocol& d, const Profile&) { d.deleteProfile(); }),
        withDelegate([](ProfileProtocol& d, const Profile&) { d.renameProfile(); }),
        withDelegate([](ProfileProtocol& d) { d.didTapOnPlusButton(); }));
    contentView().addSubview(selectView_);
}

// Set the profiles and the selection first, as wrapped names and the button row both change the
// result.
double ProfileTableViewCell::cellHeightForWidth(double width) const {
    return selectView_->sizeThatFits(Size(width, kChipUnbounded)).height;
}

void ProfileTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    selectView_->setFrame(bounds());
}

}  // namespace kelvra

#pragma once
// The spot screen: a container whose navigation bar shows the spot's title (with a small image
// beside it), a favourite button and a more button, and which embeds the forecast module's screen
// as a child that fills it. Until the spot is known the bar shows the more button alone.
//
// The favourite button wobbles (or shows its one-time tip) after the screen appeared, until the
// user pressed it once. In the "favourite to sharing" variant a favourited spot shows a share
// button in place of the filled star. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/spot/detail/klv_spot_environment.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVNewButton;
class KLVTip;
class KlvSpotTitleViewModel;
class TapGestureRecognizer;
struct Notification;

class KlvSpotViewDelegate {
public:
    virtual ~KlvSpotViewDelegate() = default;
    virtual void setupForecastSubmodule() = 0;
    virtual void loadSpot() = 0;
    virtual void toggleFavorite() = 0;
    virtual void shareSpot() = 0;
    virtual void showMenu() = 0;
    virtual void showSpotInfo() = 0;
};

// Keeps the module alive through the screen.
class KlvSpotModuleInput {
public:
    virtual ~KlvSpotModuleInput() = default;
};

class KlvSpotViewInput {
public:
    virtual ~KlvSpotViewInput() = default;
    virtual void setTitleViewModel(std::shared_ptr<KlvSpotTitleViewModel> model) = 0;
    virtual void setIsShowFavoriteButton(bool show) = 0;
    virtual bool isFavorited() const = 0;
    virtual void setIsFavorited(bool favorited) = 0;
    virtual void setFavoriteTip(std::shared_ptr<KLVTip> tip) = 0;
    virtual void setFullsizeSubmodule(std::shared_ptr<ViewController> submodule) = 0;
    virtual void setupNavigationBar() = 0;
    virtual void updateFavoriteButton() = 0;
    virtual void showFavoriteTipIfNeeded() = 0;
};

class KlvSpotViewController final : public KLVBaseViewController, public KlvSpotViewInput {
public:
    // How the runtime names this screen's class (the key of the favourite hint).
    static constexpr const char* kRuntimeClassName = "KelvraPRO.KlvSpotViewController";
    static constexpr const char* kFavButtonClassName = "KLVNewButton";
    static constexpr const char* kTappedSuffix = "Tapped";
    static constexpr const char* kPhotoGalleryLoadedEvent = "eventSpotPhotoGalleryLoaded";

    KlvSpotViewController() = default;
    ~KlvSpotViewController() override;

    std::weak_ptr<KlvSpotViewDelegate> delegate;
    std::shared_ptr<KlvSpotModuleInput> moduleInput;
    KlvSpotEnvironment environment;

    // The user-defaults key that tells the favourite button was pressed in the star mode.
    static std::string favoriteTappedKey();

    // --- View input.
    void setTitleViewModel(std::shared_ptr<KlvSpotTitleViewModel> model) override;
    void setIsShowFavoriteButton(bool show) override { isShowFavoriteButton_ = show; }
    bool isFavorited() const override { return isFavorited_; }
    void setIsFavorited(bool favorited) override { isFavorited_ = favorited; }
    void setFavoriteTip(std::shared_ptr<KLVTip> tip) override { favoriteTip_ = std::move(tip); }
    void setFullsizeSubmodule(std::shared_ptr<ViewController> submodule) override;
    void setupNavigationBar() override;
    void updateFavoriteButton() override;
    void showFavoriteTipIfNeeded() override;

    // --- Targets.
    void didPressFavoriteButton();
    void didPressMoreButton();
    void didPressOnTitle();
    // "eventSpotPhotoGalleryLoaded" with the user information {"firstPhoto": {"previewUrl": URL}}:
    // the photo, when it loads, replaces the title image (only http(s) addresses are fetched).
    void spotPhotoGalleryLoadedWithNotification(const Notification& notification);

    // --- Inspection.
    const std::shared_ptr<KLVNewButton>& favButton() const { return favButton_; }
    const std::shared_ptr<ViewController>& fullsizeSubmodule() const { return fullsizeSubmodule_; }
    const std::shared_ptr<KlvSpotTitleViewModel>& titleViewModel() const { return titleViewModel_; }
    const std::shared_ptr<KLVTip>& favoriteTip() const { return favoriteTip_; }
    bool isShowFavoriteButton() const { return isShowFavoriteButton_; }
    bool isDidAppear() const { return isDidAppear_; }
    const std::shared_ptr<TapGestureRecognizer>& titleTapRecognizer() const { return titleTapRecognizer_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    std::string debugName() const override { return "KlvSpotViewController"; }

private:
    void updateTitle();
    void addTitleTapRecognizer();
    void setTitleImage(const std::string& previewUrl);

    std::shared_ptr<ViewController> fullsizeSubmodule_;
    std::shared_ptr<KLVNewButton> favButton_;
    bool isDidAppear_ = false;
    std::shared_ptr<TapGestureRecognizer> titleTapRecognizer_;
    std::shared_ptr<KlvSpotTitleViewModel> titleViewModel_;
    bool isFavorited_ = false;
    std::shared_ptr<KLVTip> favoriteTip_;
    bool isShowFavoriteButton_ = false;
    bool observing_ = false;
};

}  // namespace kelvra

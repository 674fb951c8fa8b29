#pragma once
// One row of the side menu: a 60-point row with an 18-point icon, a title, an optional red dot on
// the icon, an optional hairline at the bottom, and a pressed look (`KLVMenuCellStyle`).
//
// The row's icon is the view model's local image, replaced by the image downloaded from `iconURL`
// when one arrives (tinted like the local one). A reused row cancels its running download first,
// so it never shows a late image of its former item. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_form_cell.h"
#include "app/form/klv_form_section_controller_builder.h"
#include "app/onboarding/klv_web_link.h"
#include "app/styles/menu_cell_style.h"
#include "app/ui_foundation/badge.h"
#include "app/ui_foundation/title_views.h"
#include "platform/graphics/image.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace kelvra {

class KLVMenuCell;

struct KLVMenuViewModel : KLVBaseViewModel {
    using DidPressCallback = std::function<void(const std::shared_ptr<KLVMenuViewModel>& viewModel, KLVMenuCell* cell)>;

    std::optional<std::string> displayedUniqueKey;  // the badge key
    std::string title;
    std::optional<Image> icon;
    std::optional<KlvWebLink> webLink;
    std::optional<std::string> iconURL;
    bool showBadge = false;
    bool forceBadge = false;
    std::shared_ptr<KLVMenuCellStyle> style;
    DidPressCallback didPressCallback;

    // identifier (the title lower-cased when none is given), the title upper-cased, the named
    // image and the default style.
    static std::shared_ptr<KLVMenuViewModel> menuWithID(const std::optional<std::string>& identifier,
                                                        const std::string& iconName, const std::string& title);
};

class KLVSideMenuItemView : public View {
public:
    static constexpr double kIconInset = 15;
    static constexpr double kIconTop = 9;
    static constexpr double kIconSize = 18;
    static constexpr double kTitleGap = 20;
    static constexpr double kRightMargin = 15;
    static constexpr double kBadgeSize = 10;
    static constexpr double kTapAnimationDuration = 0.1;

    KLVSideMenuItemView();
    ~KLVSideMenuItemView() override;

    const std::shared_ptr<KLVMenuCellStyle>& style() const { return style_; }
    void setStyle(std::shared_ptr<KLVMenuCellStyle> style);
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title);
    const std::optional<Image>& icon() const { return icon_; }
    void setIcon(std::optional<Image> icon);
    const std::optional<std::string>& iconPath() const { return iconPath_; }
    void setIconPath(std::optional<std::string> path);
    bool showBottomLine() const { return showBottomLine_; }
    void setShowBottomLine(bool show);
    bool showBadge() const { return showBadge_; }
    void setShowBadge(bool show);
    bool selected() const { return selected_; }
    void setSelected(bool selected);
    std::function<void()> tapBlock;

    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<ImageView>& iconImageView() const { return iconImageView_; }
    const std::shared_ptr<Label>& label() const { return label_; }
    const std::shared_ptr<View>& bottomLineView() const { return bottomLineView_; }
    const std::shared_ptr<Button>& button() const { return button_; }
    const std::shared_ptr<KLVRedDotView>& badge() const { return badge_; }
    KLVBadgeCoordinator& badgeCoordinator() { return badgeCoordinator_; }

    // How many times the content's look (background, border, corners) was applied: once per new
    // style, never by a layout.
    int contentStyleApplications() const { return contentStyleApplications_; }

    // Skips downloads (sizing copies of the row).
    void setDownloadsIcons(bool downloads) { downloadsIcons_ = downloads; }

    void layoutSubviews() override;
    std::string debugName() const override { return "KLVSideMenuItemView"; }

    // The touch handlers of the button.
    void didTap();

private:
    void p_updateImageColor();
    void p_applyContentStyle();
    void p_setupSubviews();

    std::shared_ptr<KLVMenuCellStyle> style_;
    std::optional<std::string> title_;
    std::optional<Image> icon_;
    std::optional<std::string> iconPath_;
    bool showBottomLine_ = false;
    bool showBadge_ = false;
    bool selected_ = false;
    bool downloadsIcons_ = true;
    int contentStyleApplications_ = 0;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<ImageView> iconImageView_;
    std::shared_ptr<Label> label_;
    std::shared_ptr<View> bottomLineView_;
    std::shared_ptr<Button> button_;
    std::shared_ptr<KLVRedDotView> badge_;
    KLVBadgeCoordinator badgeCoordinator_;
};

class KLVMenuCell : public KLVFormCell<KLVMenuViewModel, KLVMenuCellStyle> {
public:
    static constexpr double kHeight = 60;

    KLVMenuCell();

    const std::shared_ptr<KLVSideMenuItemView>& itemView() const { return view_; }

    Size sizeThatFits(Size size) const override { return {size.width, kHeight}; }
    void layoutSubviews() override;
    void setIsPrototypeCell(bool isPrototype) override;
    std::string debugName() const override { return "KLVMenuCell"; }

protected:
    void reload() override;

private:
    std::shared_ptr<KLVSideMenuItemView> view_;
};

// One 60-point row per section at the list's width; a view model without a style of its own gets the
// default style on the cell.
class KLVMenuSectionController : public KLVBaseSectionController {
public:
    using KLVBaseSectionController::KLVBaseSectionController;
    Size sizeForItemAtIndex(long index) override;
    std::shared_ptr<CollectionViewCell> cellForItemAtIndex(long index) override;
};

// Adds the menu row (cell and section controller) to a registry.
void KLVMenuRegisterRows(KLVFormSectionControllerBuilder& builder);

}  // namespace kelvra

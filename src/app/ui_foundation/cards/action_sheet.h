#pragma once
// A list of tappable actions, each a row with an icon and a title, shown on the card screen (a
// bottom sheet on phones, a centred alert on tablets). A feature asks a router for the sheet with
// the actions and a completion; a tapped row closes the card and hands the completion the
// action's id. Tapping outside the card or dragging it away closes it without a call. A second
// router shows the same actions, by title, as the platform's system choice. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_foundation/screens/klv_image_ref.h"
#include "platform/graphics/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace kelvra {

class ViewController;
class KlvCardViewController;

class KlvActionSheetAction {
public:
    virtual ~KlvActionSheetAction() = default;
    // Handed back when the row is tapped.
    virtual std::string id() const = 0;
    virtual std::string title() const = 0;
    // Loaded when the row is made.
    virtual std::shared_ptr<KLVImageRefI> icon() const = 0;
};

using KlvActionSheetActionPtr = std::shared_ptr<KlvActionSheetAction>;
using KlvActionSheetCompletion = std::function<void(const std::string& actionId)>;

class KlvActionSheetActionDefault : public KlvActionSheetAction {
public:
    KlvActionSheetActionDefault(std::string id, std::string title, std::shared_ptr<KLVImageRefI> icon)
        : id_(std::move(id)), title_(std::move(title)), icon_(std::move(icon)) {}

    std::string id() const override { return id_; }
    std::string title() const override { return title_; }
    std::shared_ptr<KLVImageRefI> icon() const override { return icon_; }
    void setId(std::string id) { id_ = std::move(id); }
    void setTitle(std::string title) { title_ = std::move(title); }
    void setIcon(std::shared_ptr<KLVImageRefI> icon) { icon_ = std::move(icon); }

private:
    std::string id_;
    std::string title_;
    std::shared_ptr<KLVImageRefI> icon_;
};

class KlvActionSheetView;

// One row: the action's icon and title, a 1-point separator at the bottom unless it is the last.
class KlvActionSheetButton : public Button {
public:

    // The only way to make a row.
    static std::shared_ptr<KlvActionSheetButton> create(const KlvActionSheetAction& action,
                                                        std::function<void(KlvActionSheetButton&)> target,
                                                        std::shared_ptr<const class KlvActionSheetViewStyle> style,
                                                        bool hasSeparator);
    KlvActionSheetButton() = default;

    const std::string& identifier() const { return identifier_; }
    View* separator() const { return separator_.get(); }

    // Scales the image to the style's icon size and shows it as a template in the tint.
    void applyLoadedImage(const std::optional<Image>& image);

    // Without an icon (none given, or it failed to load) the title keeps the place it has beside
    // an icon, so the titles of all rows line up.
    Rect titleRectForContentRect(const Rect& contentRect) const override;
    void layoutSubviews() override;
    std::string debugName() const override { return "KlvActionSheetButton"; }

private:
    std::string identifier_;
    std::shared_ptr<View> separator_;
    std::shared_ptr<const KlvActionSheetViewStyle> style_;
};

// The look of the rows; shared by reference.
class KlvActionSheetViewStyle {
public:
    std::optional<TextAttributes> titleAttributes;
    // Insets of the row's image; the title uses them too, its left inset widened by the gap.
    std::optional<EdgeInsets> buttonContentInsets;
    double buttonHeight = 0;
    Size iconSize;
    std::optional<Color> iconTintColor;
    std::optional<double> titleToIconGap;
    std::optional<Color> separatorColor;

    // Font 16, black, left aligned; insets 5, 20, 6, 20; rows 55; icons 24 x 24 tinted black; gap
    // 15; separators 0xDFDFDF. Made once and shared.
    static std::shared_ptr<KlvActionSheetViewStyle> defaultStyle();
};

class KlvActionSheetView : public View {
public:
    using Style = KlvActionSheetViewStyle;

    // The only way to make the view: zero frame, the rows built.
    static std::shared_ptr<KlvActionSheetView> create(std::optional<std::vector<KlvActionSheetActionPtr>> actions,
                                                      std::shared_ptr<Style> style);
    KlvActionSheetView(std::optional<std::vector<KlvActionSheetActionPtr>> actions, std::shared_ptr<Style> style);

    const std::shared_ptr<Style>& style() const { return style_; }
    const std::optional<std::vector<KlvActionSheetActionPtr>>& actions() const { return actions_; }
    const KlvActionSheetCompletion& completion() const { return completion_; }
    void setCompletion(KlvActionSheetCompletion completion) { completion_ = std::move(completion); }
    const std::optional<std::vector<std::shared_ptr<KlvActionSheetButton>>>& actionButtons() const {
        return actionButtons_;
    }

    // (width, number of actions × row height).
    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void didPressOnButtonWithSender(KlvActionSheetButton& sender);
    void reloadButtons();

    std::string debugName() const override { return "KlvActionSheetView"; }

private:
    std::shared_ptr<Style> style_;
    std::optional<std::vector<KlvActionSheetActionPtr>> actions_;
    KlvActionSheetCompletion completion_;
    std::optional<std::vector<std::shared_ptr<KlvActionSheetButton>>> actionButtons_;
};

class KlvActionSheetRouter {
public:
    virtual ~KlvActionSheetRouter() = default;
    virtual void presentActionSheet(const std::vector<KlvActionSheetActionPtr>& actions,
                                    KlvActionSheetCompletion completion) = 0;
};

// Shows the actions over a screen. The screen is held weakly: it belongs to the module that owns
// this router, so a strong hold would keep the module alive through its own router.
class KlvScreenActionSheetRouter : public KlvActionSheetRouter {
public:
    explicit KlvScreenActionSheetRouter(std::weak_ptr<ViewController> viewController = {})
        : viewController_(std::move(viewController)) {}

    std::shared_ptr<ViewController> viewController() const { return viewController_.lock(); }
    void setViewController(std::weak_ptr<ViewController> controller) { viewController_ = std::move(controller); }

private:
    std::weak_ptr<ViewController> viewController_;
};

// Shows the actions on a card screen.
class KlvCardActionSheetRouter : public KlvScreenActionSheetRouter {
public:
    using KlvScreenActionSheetRouter::KlvScreenActionSheetRouter;

    // A card with the actions' view; a tapped row dismisses the card, animated, and calls the
    // completion at once. Nothing happens when the screen is gone.
    void presentActionSheet(const std::vector<KlvActionSheetActionPtr>& actions,
                            KlvActionSheetCompletion completion) override;
};

// Shows the actions, by title, through the platform's alert controller: an action sheet on phones,
// an alert on tablets, with a cancel action that calls nothing.
class KlvActionSheetRouterUIKit : public KlvScreenActionSheetRouter {
public:
    using KlvScreenActionSheetRouter::KlvScreenActionSheetRouter;

    void presentActionSheet(const std::vector<KlvActionSheetActionPtr>& actions,
                            KlvActionSheetCompletion completion) override;
};

}  // namespace kelvra

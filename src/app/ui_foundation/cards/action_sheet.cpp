/*
 * Offers a list of actions and reports the id of the chosen one, either as rows in a card or
 * through a system alert. In the card form a tap travels from the row to the sheet view, then to
 * the completion set by the router, which dismisses the card and passes the id on. In the system
 * form the router turns the actions into alert entries and adds a cancel entry. Null actions are
 * skipped in both forms, and without a presenter neither router shows anything or calls the
 * completion.
 */
#include "app/ui_foundation/cards/action_sheet.h"

#include <algorithm>

#include "app/styles/app_theme.h"
#include "app/styles/color_theme.h"
#include "app/ui_foundation/cards/card_view_controller.h"
#include "app/styles/fonts.h"
#include "app/styles/images.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/alert_controller.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

// --- Style

std::shared_ptr<KlvActionSheetViewStyle> KlvActionSheetViewStyle::defaultStyle() {
    // Built on the first call and shared from then on. The object can be changed through the
    // returned pointer, and such a change reaches other sheets that use the default style.
    static const std::shared_ptr<KlvActionSheetViewStyle> style = [] {
        auto s = std::make_shared<KlvActionSheetViewStyle>();
        TextAttributes attributes;
        attributes.font = ztmFontOfSize(16);
        attributes.foregroundColor = Color::blackColor();
        ParagraphStyle paragraph;
        paragraph.alignment = TextAlignment::Left;
        attributes.paragraphStyle = paragraph;
        s->titleAttributes = attributes;
        s->buttonContentInsets = EdgeInsets(5, 20, 6, 20);
        s->buttonHeight = 55;
        s->iconSize = Size(24, 24);
        s->iconTintColor = Color::blackColor();
        s->titleToIconGap = 15;
        s->separatorColor = Color::fromHex(0xDFDFDF);
        return s;
    }();
    return style;
}

// --- Row

std::shared_ptr<KlvActionSheetButton> KlvActionSheetButton::create(const KlvActionSheetAction& action,
                                                                   std::function<void(KlvActionSheetButton&)> target,
                                                                   std::shared_ptr<const KlvActionSheetViewStyle> style,
                                                                   bool hasSeparator) {
    auto button = std::make_shared<KlvActionSheetButton>();
    button->identifier_ = action.id();
    button->style_ = style;
    if (target) {
        button->addAction(
            [target = std::move(target)](Control& sender, unsigned) {
                // The cast holds because this block is only ever added to a KlvActionSheetButton,
                // which is the sender.
                target(static_cast<KlvActionSheetButton&>(sender));
            },
            ControlEvent::TouchUpInside);
    }
    button->titleLabel().setAdjustsFontSizeToFitWidth(true);
    // A 16 point title may shrink to 4.8 points to fit its row.
    button->titleLabel().setMinimumScaleFactor(0.3);
    const TextAttributes attributes = style && style->titleAttributes ? *style->titleAttributes : TextAttributes();
    button->setAttributedTitle(AttributedString(action.title(), attributes), ControlState::Normal);
    button->setContentHorizontalAlignment(ContentHorizontalAlignment::Left);

    const EdgeInsets insets = style && style->buttonContentInsets ? *style->buttonContentInsets : EdgeInsets();
    button->setImageEdgeInsets(insets);
    // The title starts from the same insets as the icon and adds the gap on the left: 20 + 15 = 35
    // in the default style. The icon's own width is not part of this.
    EdgeInsets titleInsets = insets;
    if (style && style->titleToIconGap) titleInsets.left += *style->titleToIconGap;
    button->setTitleEdgeInsets(titleInsets);
    button->setTintColor(style ? style->iconTintColor : std::nullopt);

    if (auto icon = action.icon()) {
        // The block keeps the row alive until the icon arrives.
        icon->imageWithSuccessBlock([button](const std::optional<Image>& image) { button->applyLoadedImage(image); },
                                    nullptr);
    }

    // The sheet view asks for no separator on its last action, so no line is drawn along the
    // bottom of the list.
    if (hasSeparator) {
        button->separator_ = View::create();
        button->separator_->setBackgroundColor(style ? style->separatorColor : std::nullopt);
        button->addSubview(button->separator_);
    }
    return button;
}

void KlvActionSheetButton::applyLoadedImage(const std::optional<Image>& image) {
    // An icon that fails to arrive leaves the row with its title alone.
    if (!image || image->isNull()) return;
    const Size size = style_ ? style_->iconSize : image->size();
    // As a template the icon keeps only its shape and takes the row's tint colour, black in the
    // default style.
    imageView().setRenderingMode(ImageRenderingMode::AlwaysTemplate);
    setImage(resize(*image, size), ControlState::Normal);
}

// Keeps the icon's place free while the row has no image, so the title does not jump when one
// arrives and rows without an icon line up with the others.
Rect KlvActionSheetButton::titleRectForContentRect(const Rect& contentRect) const {
    Rect rect = Button::titleRectForContentRect(contentRect);
    const double iconWidth = style_ ? style_->iconSize.width : 0;
    if (currentImage() || iconWidth <= 0 || rect.size.width <= 0) return rect;
    const double maxX = contentRect.maxX() - titleEdgeInsets().right;
    // With a content width of 320, insets of 35 and 20 and an icon 24 wide, a title of 265 at x 35
    // moves to 59 and is cut to 300 − 59 = 241. A title of 100 moves but keeps its width.
    rect.origin.x += iconWidth;
    rect.size.width = std::max(0.0, std::min(rect.size.width, maxX - rect.origin.x));
    return rect;
}

void KlvActionSheetButton::layoutSubviews() {
    Button::layoutSubviews();
    if (separator_) separator_->setFrame(Rect(0, bounds().size.height - 1, bounds().size.width, 1));
}

// --- View

std::shared_ptr<KlvActionSheetView> KlvActionSheetView::create(std::optional<std::vector<KlvActionSheetActionPtr>> actions,
                                                               std::shared_ptr<Style> style) {
    auto view = std::make_shared<KlvActionSheetView>(std::move(actions), std::move(style));
    // Has to follow construction: the rows get a pointer from weak_from_this, which is still empty
    // while the constructor runs.
    view->reloadButtons();
    return view;
}

KlvActionSheetView::KlvActionSheetView(std::optional<std::vector<KlvActionSheetActionPtr>> actions,
                                       std::shared_ptr<Style> style)
    : View(Rect()), style_(std::move(style)), actions_(std::move(actions)) {}

void KlvActionSheetView::reloadButtons() {
    if (actionButtons_) {
        // The old rows leave the screen first; dropping them from the list alone would keep them
        // as subviews.
        for (auto& button : *actionButtons_) button->removeFromSuperview();
    }
    if (!actions_) {
        actionButtons_ = std::nullopt;
        setNeedsLayout();
        return;
    }
    std::vector<std::shared_ptr<KlvActionSheetButton>> buttons;
    // The view owns its rows and the rows own their blocks, so a strong pointer here would keep
    // the view alive for good.
    std::weak_ptr<View> weak = weak_from_this();
    const std::size_t count = actions_->size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto& action = (*actions_)[i];
        if (!action) continue;
        auto button = KlvActionSheetButton::create(
            *action,
            [weak](KlvActionSheetButton& sender) {
                if (auto self = std::static_pointer_cast<KlvActionSheetView>(weak.lock())) {
                    self->didPressOnButtonWithSender(sender);
                }
            },
            style_, i + 1 < count);
        addSubview(button);
        buttons.push_back(std::move(button));
    }
    actionButtons_ = std::move(buttons);
    setNeedsLayout();
}

Size KlvActionSheetView::sizeThatFits(Size size) const {
    const double rows = actions_ ? static_cast<double>(actions_->size()) : 0;
    // Takes the width offered and ignores the height: three actions at 55 points each ask for 165.
    // Without a style the height is 0.
    return Size(size.width, rows * (style_ ? style_->buttonHeight : 0));
}

void KlvActionSheetView::layoutSubviews() {
    View::layoutSubviews();
    if (!actionButtons_) return;
    const double height = style_ ? style_->buttonHeight : 0;
    // Rows are stacked from the top at the style's height, so in the default style the third one
    // starts at y 110.
    for (std::size_t i = 0; i < actionButtons_->size(); ++i) {
        (*actionButtons_)[i]->setFrame(Rect(0, static_cast<double>(i) * height, bounds().size.width, height));
    }
}

void KlvActionSheetView::didPressOnButtonWithSender(KlvActionSheetButton& sender) {
    if (completion_) {
        // A copy: the completion may replace itself.
        auto completion = completion_;
        completion(sender.identifier());
    }
}

// --- Routers

void KlvCardActionSheetRouter::presentActionSheet(const std::vector<KlvActionSheetActionPtr>& actions,
                                                  KlvActionSheetCompletion completion) {
    auto presenter = viewController();
    if (!presenter) return;
    auto card = KlvCardViewController::create();
    auto sheet = KlvActionSheetView::create(actions, KlvActionSheetViewStyle::defaultStyle());
    // The card keeps the sheet and the sheet its completion: the completion holds the card weakly.
    std::weak_ptr<KlvCardViewController> weakCard = card;
    sheet->setCompletion([weakCard, completion = std::move(completion)](const std::string& actionId) {
        // The dismissal is started before the completion runs, so the completion is called with
        // the card already on its way out. It still gets the id if the card no longer exists.
        if (auto c = weakCard.lock()) c->dismissViewControllerAnimated(true);
        if (completion) completion(actionId);
    });
    card->setContentView(sheet);
    presenter->presentViewController(card, true);
}

void KlvActionSheetRouterUIKit::presentActionSheet(const std::vector<KlvActionSheetActionPtr>& actions,
                                                   KlvActionSheetCompletion completion) {
    auto presenter = viewController();
    if (!presenter) return;
    // One completion shared by the blocks of the alert entries, so any state it holds is common to
    // them instead of being copied into each.
    auto shared = std::make_shared<KlvActionSheetCompletion>(std::move(completion));
    std::vector<std::shared_ptr<AlertAction>> alertActions;
    for (const auto& action : actions) {
        if (!action) continue;
        // Copied by value, because the block runs long after the loop and its reference to the
        // action are gone.
        const std::string id = action->id();
        alertActions.push_back(AlertAction::create(action->title(), AlertAction::Style::Default, [shared, id](AlertAction&) {
            if (*shared) (*shared)(id);
        }));
    }
    // On an iPad an action sheet appears as a popover and needs an anchor; none is given here, so
    // an alert is used there instead.
    const auto style = DeviceProfile::current().isPad() ? AlertController::Style::Alert
                                                        : AlertController::Style::ActionSheet;
    auto alert = AlertController::create(std::string(), std::string(), style);
    auto theme = KLVAppTheme::colorTheme();
    // Only the light theme forces an appearance; under the others the alert keeps the one it would
    // have anyway.
    if (theme && theme->type == KLVColorThemeType::Light) {
        alert->setOverrideUserInterfaceStyle(UserInterfaceStyle::Light);
    }
    for (auto& a : alertActions) alert->addAction(a);
    // This entry has no block, so cancelling never calls the completion. A caller must not rely on
    // being told that the sheet has closed.
    alert->addAction(
        AlertAction::create(LocalizedStrings::shared()->string("title_cancel"), AlertAction::Style::Cancel));
    presenter->presentViewController(alert, true);
}

}  // namespace kelvra

/*
 * Connects the rows of the offer details screen to what happens when they are pressed: opening a
 * link, writing a mail, showing photos or a full map. Injection stores blocks in the view models
 * that refer to the handler weakly, so a press after the handler is gone does nothing. The handler
 * also holds its view controller weakly and looks it up at each press before presenting or pushing
 * a screen. Pin selections and banner actions are passed on to optional callbacks set on the
 * handler.
 */
#include "app/offers/klv_offer_details_callbacks_handler.h"

#include <algorithm>
#include <cctype>

#include "app/data/klv_services_config.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/images/klv_photos_cell.h"
#include "app/ui_foundation/screens/klv_map_pins_details_view_controller.h"
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra {
// Compares the text before the first colon, in lower case: "HTTPS:" followed by an address gives
// "https" and passes, while "tel:" or "mailto:" fails. Without a colon the whole text is compared.
bool KLVOfferURLIsWebAddress(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" || scheme == "https";
}

std::shared_ptr<KLVOfferDetailsCallbacksHandler> KLVOfferDetailsCallbacksHandler::initWithViewController(
    std::weak_ptr<ViewController> viewController) {
    // The handler has to be owned by a shared pointer, because the injected blocks and the mail
    // delegate come from weak_from_this.
    auto handler = std::make_shared<KLVOfferDetailsCallbacksHandler>();
    handler->viewController = std::move(viewController);
    return handler;
}

// Picks the callbacks by the row's dynamic type and leaves other kinds untouched. Injecting again
// simply replaces the earlier blocks, so it can run for every new list of rows.
void KLVOfferDetailsCallbacksHandler::injectHandlersToViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels) {
    std::weak_ptr<KLVOfferDetailsCallbacksHandler> weak = weak_from_this();
    for (const auto& viewModel : viewModels) {
        if (auto link = std::dynamic_pointer_cast<KLVLinkViewModel>(viewModel)) {
            // The pressed row comes in as an argument instead of being captured, so the row does
            // not hold a reference to itself.
            link->didPressCallback = [weak](const std::shared_ptr<KLVLinkViewModel>& pressed, KLVLinkCell&) {
                if (auto self = weak.lock(); self && pressed) self->didPressOnLink(*pressed);
            };
        } else if (auto map = std::dynamic_pointer_cast<KLVMapPinsViewModel>(viewModel)) {
            map->tapCallback = [weak](const std::shared_ptr<KLVMapPinsViewModel>& tapped, KLVMapPinsCell&) {
                if (auto self = weak.lock()) self->presentFullMapForViewModel(tapped);
            };
            map->didSelectPinCallback = [weak](const std::shared_ptr<KLVMapPinsViewModel>& tapped, std::nullptr_t,
                                               const std::shared_ptr<KLVMapPinViewModel>& pin) {
                auto self = weak.lock();
                if (self && self->didSelectPinCallback) self->didSelectPinCallback(tapped, pin);
            };
        } else if (auto banner = std::dynamic_pointer_cast<KLVInfoBannerViewModel>(viewModel)) {
            banner->actionCallback = [weak](const std::shared_ptr<KLVInfoBannerViewModel>& pressed, KLVInfoBannerCell&) {
                auto self = weak.lock();
                if (self && self->didPressOnActionInInfoBanner) self->didPressOnActionInInfoBanner(pressed);
            };
        }
    }
}

// Photos need this separate call, since the general injection above does not handle their view
// model.
void KLVOfferDetailsCallbacksHandler::injectHandlerToPhotos(const std::shared_ptr<KLVPhotosViewModel>& photos) {
    if (!photos) return;
    std::weak_ptr<KLVOfferDetailsCallbacksHandler> weak = weak_from_this();
    photos->didPressOnImage = [weak](const std::shared_ptr<KLVPhotosViewModel>& pressed, KLVPhotosCell& cell, long) {
        auto self = weak.lock();
        auto presenter = self ? self->viewController.lock() : nullptr;
        if (!presenter || !pressed) return;
        auto viewer = std::make_shared<KLVPhotosViewerViewController>();
        // The list is read at the moment of the press, so the viewer shows the images the row
        // holds then.
        viewer->setImageURLs(pressed->imageURLs);
        viewer->referenceView = cell.imageView().shared_from_this();
        presenter->presentViewController(viewer, true);
    };
}

void KLVOfferDetailsCallbacksHandler::didPressOnLink(const KLVLinkViewModel& link) {
    // Must come before the other checks: this row carries the offer's identifier in its url field,
    // not something to open. A missing identifier becomes empty text and the mail is still
    // offered.
    if (link.identifier() == KLVOfferDetailsContactUsAboutBusinessIdentifier) {
        presentContactUsMailForOfferID(link.url.value_or(""));
        return;
    }
    if (!link.url) return;
    // Only the row identified as "web" is held to http and https; links under other identifiers go
    // straight to the check in openURL.
    if (link.identifier() == "web" && !KLVOfferURLIsWebAddress(*link.url)) return;
    openURL(*link.url);
}

void KLVOfferDetailsCallbacksHandler::openURL(const std::string& url) {
    // An address the platform cannot open is dropped without a message.
    if (!Application::canOpenURL(url)) return;
    Application::shared().openExternalURL(url);
}

void KLVOfferDetailsCallbacksHandler::presentContactUsMailForOfferID(const std::string& offerID) {
    auto presenter = viewController.lock();
    // With no live view controller, or no way to send mail, the press has no effect.
    if (!presenter || !MailComposeController::canSendMail()) return;
    // Kept in a member so the composer outlives this call; the next request replaces it.
    composer_ = std::make_shared<MailComposeController>();
    composer_->setMailComposeDelegate(weak_from_this());
    composer_->setSubject(localizedString("flea_offer_contact_us_title"));
    // The localised body comes first, then a space and the offer's identifier, as plain text.
    composer_->setMessageBody(stringWithFormat("%@ %@", {localizedString("flea_offer_contact_us_body"), offerID}), false);
    composer_->setToRecipients({KLVServicesConfig::value("feedbackEmail")});
    composer_->presentFrom(*presenter);
}

void KLVOfferDetailsCallbacksHandler::mailComposeControllerDidFinish(MailComposeController&, MailComposeResult) {
    // The desktop composer is the user's mail program: nothing of ours stays on screen to dismiss.
}

void KLVOfferDetailsCallbacksHandler::presentFullMapForViewModel(const std::shared_ptr<KLVMapPinsViewModel>& map) {
    auto presenter = viewController.lock();
    // The navigation controller is a raw pointer; the local shared pointer to the view controller
    // keeps the latter alive while it is used.
    auto* navigation = presenter ? presenter->navigationController() : nullptr;
    if (!navigation || !map) return;
    // The full map shows its own pin records; a tapped one is reported as the row's pin.
    auto details = std::make_shared<KLVMapPinsDetailsModel>();
    details->minAutoZoom = map->minAutoZoom;
    details->maxAutoZoom = map->maxAutoZoom;
    for (const auto& pin : map->pins) {
        // An empty place keeps the two lists in step; the full map skips it.
        details->pins.push_back(pin ? std::make_shared<KLVMapPinsDetailsPin>(
                                          KLVMapPinsDetailsPin{pin->coordinate, pin->title, pin->snippet})
                                    : nullptr);
    }
    // The full map's model refers to the row weakly, so an open map does not keep an old row
    // alive; once the row is gone, taps are ignored.
    std::weak_ptr<KLVMapPinsViewModel> weakMap = map;
    details->didSelectPinCallback = [weakMap](const std::shared_ptr<KLVMapPinsDetailsModel>& model,
                                              const std::shared_ptr<void>&,
                                              const std::shared_ptr<KLVMapPinsDetailsPin>& tapped) {
        auto row = weakMap.lock();
        if (!row || !model || !row->didSelectPinCallback) return;
        // Finds the tapped record by pointer identity and uses its place to pick the row's pin.
        // With row pins A, none, C, a tap on C gives index 2 and so C; without the empty place it
        // would give 1 and miss it.
        const auto found = std::find(model->pins.begin(), model->pins.end(), tapped);
        const auto index = static_cast<std::size_t>(found - model->pins.begin());
        // The row's list may have changed since the map opened, so the index is checked against
        // its present size.
        if (!tapped || found == model->pins.end() || index >= row->pins.size()) return;
        // Goes through the row's own callback, so a pin chosen on the full map takes the same path
        // as one chosen on the small map.
        row->didSelectPinCallback(row, nullptr, row->pins[index]);
    };
    auto screen = std::make_shared<KLVMapPinsDetailsViewController>();
    screen->configureWithViewModel(details);
    navigation->pushViewController(screen, true);
}

}  // namespace kelvra

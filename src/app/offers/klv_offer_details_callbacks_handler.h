#pragma once
// The actions of the rows that show offers: links (opened through the system opener; the contact-us
// link writes a mail to the support address), the small map of pins (a tap opens the pins on a full
// map whose information windows report back through `didSelectPinCallback`), photos (the full-screen
// photo viewer) and info banners (their action reported through `didPressOnActionInInfoBanner`).
// Used by the offer details screen and by the offers list. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "platform/ui/system_facilities.h"

namespace kelvra {

class ViewController;
struct KLVMapPinsViewModel;
struct KLVMapPinViewModel;
struct KLVInfoBannerViewModel;
struct KLVLinkViewModel;
struct KLVPhotosViewModel;

// The identifier of the offer details' contact-us link.
inline constexpr const char* KLVOfferDetailsContactUsAboutBusinessIdentifier =
    "KLVOfferDetailsContactUsAboutBusinessIdentifier";

// Whether the address's scheme is http or https (any case): the only ones a business's web link
// and its photos may use.
bool KLVOfferURLIsWebAddress(const std::string& url);

class KLVOfferDetailsCallbacksHandler final : public MailComposeDelegate,
                                              public std::enable_shared_from_this<KLVOfferDetailsCallbacksHandler> {
public:
    using SelectPinCallback =
        std::function<void(const std::shared_ptr<KLVMapPinsViewModel>& map, const std::shared_ptr<KLVMapPinViewModel>& pin)>;
    using InfoBannerCallback = std::function<void(const std::shared_ptr<KLVInfoBannerViewModel>& banner)>;

    static std::shared_ptr<KLVOfferDetailsCallbacksHandler> initWithViewController(std::weak_ptr<ViewController> viewController);

    std::weak_ptr<ViewController> viewController;
    // Read when the full map reports a tapped information window.
    SelectPinCallback didSelectPinCallback;
    // Read when a banner's action is pressed.
    InfoBannerCallback didPressOnActionInInfoBanner;

    // Attaches the handlers to the links, maps and banners of a freshly built list; other rows are
    // left as they are.
    void injectHandlersToViewModels(const std::vector<KLVBaseViewModelPtr>& viewModels);
    // The photos row is not a list view model of its own kind: its handler is attached here.
    void injectHandlerToPhotos(const std::shared_ptr<KLVPhotosViewModel>& photos);

    // What a link's press does: the contact-us mail for the contact-us link, the link's URL otherwise.
    void didPressOnLink(const KLVLinkViewModel& link);
    // Opens the URL when the system opener takes it; otherwise nothing happens.
    static void openURL(const std::string& url);
    // The mail to the support address about the offer; nothing when no composer can be made.
    void presentContactUsMailForOfferID(const std::string& offerID);
    // Pushes the full map of the row's pins on the navigation controller of `viewController`.
    void presentFullMapForViewModel(const std::shared_ptr<KLVMapPinsViewModel>& map);

    // The last contact-us composer (none before the first).
    const std::shared_ptr<MailComposeController>& composer() const { return composer_; }
    void mailComposeControllerDidFinish(MailComposeController& controller, MailComposeResult result) override;

private:
    std::shared_ptr<MailComposeController> composer_;
};

}  // namespace kelvra

/*
 * Turns one special offer into the ordered row models of a details list.
 * buildViewModelsForSpecialOffer walks the offer's fields from top to bottom, skips the texts,
 * links and tag rows that have nothing to show, and leaves the plain rows to the small helpers
 * above it. Rows about the offer come first; the contacts flag then decides between an early
 * return with a single button and the full block of links, map and closing button. The builder
 * changes none of its own state while building, and the buttons carry copies of its callbacks.
 */
#include "app/offers/klv_offer_details_view_model_builder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/form/cells/components/klv_link_cell.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/cells/images/klv_map_pins_cell.h"
#include "app/form/cells/labels_buttons/klv_button_cell.h"
#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/offers/klv_offer_details_callbacks_handler.h"
#include "app/offers/klv_tags_cell.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/styles/images.h"
#include "app/styles/images_cell_styles.h"
#include "platform/foundation/format.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {
namespace {

std::shared_ptr<KLVDetailedLabelViewModel> detailsLabelRow(const std::string& identifier,
                                                           std::optional<std::string> title,
                                                           std::optional<std::string> details,
                                                           std::shared_ptr<KLVDetailedLabelCellStyle> style) {
    auto row = std::make_shared<KLVDetailedLabelViewModel>();
    row->setIdentifier(identifier);
    row->title = std::move(title);
    row->details = std::move(details);
    row->style = std::move(style);
    return row;
}

std::shared_ptr<KLVTagsViewModel> detailsTagsRow(const std::string& identifier, const std::string& titleKey,
                                                 const std::set<std::string>& codes) {
    auto row = std::make_shared<KLVTagsViewModel>();
    row->setIdentifier(identifier);
    row->title = localizedString(titleKey);
    row->tags = KLVOfferDetailsViewModelBuilder::sortedCodes(codes);
    return row;
}

// Both contacts buttons get the same identifier, which stays unique because a built list holds
// just one of them. The action is called without a check, so it must not be empty; the callers
// pass lambdas that test their own callback first.
std::shared_ptr<KLVButtonViewModel> detailsContactsButton(std::string title, std::function<void()> action) {
    auto row = std::make_shared<KLVButtonViewModel>();
    row->setIdentifier("button");
    row->title = std::move(title);
    row->didPressCallback = [action = std::move(action)](const auto&, const auto&) { action(); };
    return row;
}

// Photos are loaded only over http or https.
bool detailsPhotoURLIsLoadable(const std::string& url) { return KLVIsValidAbsoluteURL(url) && KLVOfferURLIsWebAddress(url); }

// A field that is set to an empty string counts as absent, so it adds no row.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

std::optional<std::string> KLVOfferDetailsViewModelBuilder::discountText(double discountPro) {
    // Out-of-range values would make the conversion undefined: they show no row.
    if (!std::isfinite(discountPro) || std::fabs(discountPro) >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    if (discountPro == 0) return std::nullopt;
    // The fraction is dropped towards zero, so 7.9 gives 7 and -7.9 gives -7; the doubled percent
    // sign in the format prints a single one, as in "7%".
    return stringWithFormat("%i%%", {static_cast<int>(std::trunc(discountPro))});
}

// The set arrives in byte order, where capitals precede small letters: "Run", "Yoga", "bike"
// becomes "bike", "Run", "Yoga". The lowered text serves the comparison alone, and the returned
// codes keep their case.
std::vector<std::string> KLVOfferDetailsViewModelBuilder::sortedCodes(const std::set<std::string>& codes) {
    std::vector<std::string> sorted(codes.begin(), codes.end());
    auto folded = [](const std::string& text) {
        std::string lower = text;
        // std::tolower is undefined for negative values other than EOF, and a plain char can hold
        // them for non-ASCII bytes, hence the unsigned char parameter.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        return lower;
    };
    // Codes that differ only in case compare equal, and the stable sort leaves them in the set's
    // order, "Ski" before "ski".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&](const std::string& a, const std::string& b) { return folded(a) < folded(b); });
    return sorted;
}

std::vector<KLVBaseViewModelPtr> KLVOfferDetailsViewModelBuilder::buildViewModelsForSpecialOffer(
    const KLVSpecialOffer& offer, const std::optional<std::string>& address, bool contactsIsOpen) const {
    std::vector<KLVBaseViewModelPtr> rows;

    if (!offer.imageUrls().empty()) {
        auto photos = std::make_shared<KLVImagesViewModel>();
        photos->setIdentifier("photos");
        for (const std::string& url : offer.imageUrls()) {
            if (detailsPhotoURLIsLoadable(url)) photos->images.push_back(KLVImageRef_Deprecated::refWithURL(url));
        }
        photos->style = KLVImagesCellStyle::spotInfoStyle();
        rows.push_back(photos);
    }
    if (hasText(offer.name)) {
        rows.push_back(detailsLabelRow("title", offer.name, std::nullopt, KLVDetailedLabelCellStyle::offerTitleStyle()));
    }
    if (auto discount = discountText(offer.discount_pro)) {
        rows.push_back(detailsLabelRow("pro_discount", localizedString("flea_add_special_offer_pro_discount_hint"),
                                       discount, KLVDetailedLabelCellStyle::discountStyle()));
    }
    if (hasText(offer.offerDetails)) {
        rows.push_back(
            detailsLabelRow("description", std::nullopt, offer.offerDetails, KLVDetailedLabelCellStyle::verticalStyle()));
    }
    if (!offer.types().empty()) rows.push_back(detailsTagsRow("bussiness-types", "special_offer_business_type", offer.types()));
    if (!offer.sports().empty()) rows.push_back(detailsTagsRow("sport-types", "special_offer_sport_type", offer.sports()));

    if (!contactsIsOpen) {
        // The button can be pressed long after this call, so it captures copies instead of the
        // builder itself. Setting another callback on the builder later does not reach rows
        // already built.
        const auto logger = eventLogger;
        const auto openContacts = open;
        rows.push_back(detailsContactsButton(localizedString("flea_add_offer_button_contacts"), [logger, openContacts] {
            if (logger) {
                logger("special_offers_contacts");
            } else {
                KLVEventLoggerNew::logger()->logEvent(std::string("special_offers_contacts"));
                KLVEventLogger::logger()->logEvent("special_offers_contacts");
            }
            if (openContacts) openContacts();
        }));
        // With the contacts closed the list ends at the button, so no contact data gets into the
        // row models.
        return rows;
    }

    if (hasText(offer.phone)) rows.push_back(KLVLinkViewModel::phoneLink(*offer.phone, "phone"));
    if (hasText(offer.url)) rows.push_back(KLVLinkViewModel::webLink(*offer.url, "web"));
    if (hasText(offer.publicEmail)) rows.push_back(KLVLinkViewModel::emailLink(*offer.publicEmail, "email"));
    if (hasText(address)) {
        rows.push_back(KLVLinkViewModel::navigateLink(offer.businessLat, offer.businessLon, *address, "address"));
    }

    // With the contacts open the map is added even when no address is known, since its pin needs
    // just the business coordinate. A missing offer ID or name becomes an empty string.
    auto map = std::make_shared<KLVMapPinsViewModel>();
    auto pin = std::make_shared<KLVMapPinViewModel>();
    pin->identifier = offer.offerID.value_or("");
    pin->coordinate = {offer.businessLat, offer.businessLon};
    pin->title = offer.name.value_or("");
    map->pins.push_back(pin);
    map->maxAutoZoom = 10;
    map->allowScroll = true;
    map->openDetailsOnTap = false;
    rows.push_back(map);

    auto contactUs = std::make_shared<KLVLinkViewModel>();
    contactUs->setIdentifier(KLVOfferDetailsContactUsAboutBusinessIdentifier);
    contactUs->iconImage = imageNamed("offer_email_link_icon", std::nullopt);
    contactUs->title = localizedString("business_contact_us");
    // The url field carries the offer's ID here, not an address. The identifier set above is what
    // makes the callbacks handler write a mail for this link instead of opening its URL, so the
    // two must stay together.
    contactUs->url = offer.offerID.value_or("");
    rows.push_back(contactUs);

    const auto closeContacts = close;
    rows.push_back(detailsContactsButton(localizedString("flea_full_offer_button_hide_contacts"), [closeContacts] {
        if (closeContacts) closeContacts();
    }));
    return rows;
}

}  // namespace kelvra

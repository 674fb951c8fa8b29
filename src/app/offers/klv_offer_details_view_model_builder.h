#pragma once
// The rows of the offer details screen: photos, name, discount, description, business types and
// sports; with the contacts open the phone, web, e-mail and address links, the small map, the
// contact-us link and the hide-contacts button; with them closed only the show-contacts button.
// A row without content is left out. Main thread only.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/offers/klv_special_offer.h"

namespace kelvra {

class KLVOfferDetailsViewModelBuilder {
public:
    // Logs one analytics event; none: to both event loggers.
    using EventLogger = std::function<void(const std::string& name)>;

    // Run by the show-contacts and hide-contacts buttons (copied into the rows when they are built).
    std::function<void()> open;
    std::function<void()> close;
    EventLogger eventLogger;

    std::vector<KLVBaseViewModelPtr> buildViewModelsForSpecialOffer(const KLVSpecialOffer& offer,
                                                                     const std::optional<std::string>& address,
                                                                     bool contactsIsOpen) const;

    // "%i%%" of the discount truncated towards zero ("12%" for 12.7); none when that is 0.
    static std::optional<std::string> discountText(double discountPro);
    // The codes in the order of a case-insensitive comparison.
    static std::vector<std::string> sortedCodes(const std::set<std::string>& codes);
};

}  // namespace kelvra

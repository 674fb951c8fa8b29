#pragma once
// The rows of the spot information screen: the content built from a spot's attributes (photos,
// name, trail-map button, slopes, lifts, altitudes, tickets, season, contacts), and the rows of the
// loading, error and no-information states. Stateless; any thread (rows are handed to the view on
// the main thread).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_view_model.h"
#include "app/spot_info/model/klv_spot_attributes_storage.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVAttributesCollectionViewModel;
class KLVDetailedLabelCellStyle;
class KLVDetailedLabelViewModel;
struct KLVImagesViewModel;

namespace KLVSpotInfoIdentifiers {
inline constexpr const char* kImages = "KLVSpotInfoImagesID";
inline constexpr const char* kSpotName = "KLVSpotInfoSpotNameID";
inline constexpr const char* kTrailMapButton = "KLVSpotInfoTrailMapButtonID";
inline constexpr const char* kContacts = "KLVSpotInfoContactsID";
inline constexpr const char* kContactsPhoneNumber = "KLVSpotInfoContactsPhoneNumberID";
inline constexpr const char* kContactsSiteLink = "KLVSpotInfoContactsSiteLinkID";
inline constexpr const char* kContactsEmail = "KLVSpotInfoContactsEmailID";
inline constexpr const char* kError = "KLVSpotInfoErrorID";
inline constexpr const char* kThrobber = "KLVSpotInfoThrobberID";
inline constexpr const char* kFreeSpace = "KLVSpotInfoFreeSpaceViewModelID";
inline constexpr const char* kFeedbackButton = "KLVSpotInfoFeedbackButtonViewModelID";
}  // namespace KLVSpotInfoIdentifiers

class KLVSpotInfoViewModelsBuilder {
public:
    using Rows = std::vector<KLVBaseViewModelPtr>;
    using Block = std::shared_ptr<KLVAttributesCollectionViewModel>;

    Rows viewModelsForSpotInfo(const KLVSpotAttributesStorage& spotInfo) const;
    Rows viewModelsForNoInfo() const;
    Rows viewModelsForError(const Error& error) const;
    Rows throbberViewModel() const;

    // Each block, or none when it would have no items.
    Block p_slopesAttributesForSpotInfo(const KLVSpotAttributesStorage& spotInfo) const;
    Block p_liftsAttributesForSpotInfo(const KLVSpotAttributesStorage& spotInfo) const;
    Block p_liftsWorkingHoursForSpotInfo(const KLVSpotAttributesStorage& spotInfo) const;
    Block p_heightAttributesForSpotInfo(const KLVSpotAttributesStorage& spotInfo) const;
    Block p_ticketAttributesForSpotInto(const KLVSpotAttributesStorage& spotInfo) const;
    Block p_seasonAttributesWithSpotInfo(const KLVSpotAttributesStorage& spotInfo) const;
    Block p_contactsAttributesForSpotInfo(const KLVSpotAttributesStorage& spotInfo) const;
    // The photos that form URLs; the built-in "default_spot_photo" when the list is empty or absent.
    std::shared_ptr<KLVImagesViewModel> p_imagesViewModelForImagesUrls(
        const std::optional<std::vector<std::string>>& urls) const;

    // Columns of the ticket block: 1 on a tablet; on a phone 3 when the screen's long side is at
    // least 736 points, else 1.
    static long ticketColumnsForCurrentDevice();

private:
    std::shared_ptr<KLVDetailedLabelViewModel> p_labelWithIdentifier(
        const std::optional<std::string>& identifier, const std::optional<std::string>& title,
        const std::optional<std::string>& details, std::shared_ptr<KLVDetailedLabelCellStyle> style) const;
    KLVBaseViewModelPtr p_separatorViewModel() const;
    KLVBaseViewModelPtr p_sectionTitle(const std::string& key) const;
    KLVBaseViewModelPtr p_freeSpaceViewModel() const;
};

}  // namespace kelvra

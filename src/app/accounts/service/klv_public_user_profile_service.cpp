/*
 * Turns replies about any user into a user record or a list of stored spots. Each load builds a
 * request, sends it through the client, parses the reply on the queue that answers and posts the
 * outcome to the main queue. Favourites arrive as ids only, so the spot lookup supplies the actual
 * spots. Calls share no mutable state, so several loads can run side by side.
 */
#include "app/accounts/service/klv_public_user_profile_service.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_spot_data_source.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

namespace {

// The data source takes its key as text, so id 42 is looked up as "42". A record of another type
// under that key counts as not found.
std::optional<KLVSpotViewModel> storedSpotOnly(std::int64_t spotID) {
    auto spot = KLVSpotDataSource::sharedDataSource().spotByID(std::to_string(spotID));
    if (!spot || spot->type != KLVSpotViewModelTypeSpot) return std::nullopt;
    return spot;
}

void onMain(std::function<void()> task) { MainQueue::shared().async(std::move(task)); }

}  // namespace

std::shared_ptr<KLVPublicUserProfileService> KLVPublicUserProfileService::sharedInstance() {
    static const auto instance = std::make_shared<KLVPublicUserProfileService>(nullptr, nullptr, nullptr);
    return instance;
}

// An empty builder or lookup is replaced here for good, while an empty client stays empty and is
// resolved by p_api() at each request.
KLVPublicUserProfileService::KLVPublicUserProfileService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder,
                                                         std::shared_ptr<KLVAPI> api, SpotLookup spotLookup)
    : requestBuilder_(requestBuilder ? std::move(requestBuilder) : KLVAPIRequestBuilder::sharedInstance()),
      api_(std::move(api)),
      spotLookup_(spotLookup ? std::move(spotLookup) : SpotLookup(storedSpotOnly)) {}

KLVAPI& KLVPublicUserProfileService::p_api() const { return api_ ? *api_ : KLVAPI::sharedApi(); }

void KLVPublicUserProfileService::loadUserForUserID(const std::string& userID, UserCompletion completion) {
    p_api().sendRequestWithParsingError(
        requestBuilder_->loadUserDataForUserID(userID),
        [completion](const std::optional<nlohmann::json>& response) {
            const auto* user = response ? klvValueForKey(*response, "userData") : nullptr;
            // No reply, no "userData" and a "userData" that is not an object all end in the same
            // error, so initWithDict only ever sees an object.
            if (!user || !user->is_object()) {
                auto error = Error::make(kUnknownErrorDomain, kUnknownErrorCode, localizedString("unknown_error"));
                onMain([completion, error] {
                    if (completion) completion(nullptr, error);
                });
                return;
            }
            // The record is built before the hop, which leaves the main thread only the completion
            // to run.
            auto record = KLVUser::initWithDict(*user);
            onMain([completion, record] {
                if (completion) completion(record, std::nullopt);
            });
        },
        [completion](const Error& error) {
            onMain([completion, error] {
                if (completion) completion(nullptr, error);
            });
        });
}

void KLVPublicUserProfileService::loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion) {
    // The blocks capture copies of the completion and the lookup, not `this`, so a reply can
    // arrive after the service is gone.
    p_api().sendRequestWithParsingError(
        requestBuilder_->getFavoriteSpotsForUserID(userID),
        [completion, lookup = spotLookup_](const std::optional<nlohmann::json>& response) {
            std::vector<KLVSpotViewModel> spots;
            const auto* favorites = response ? klvValueForKey(*response, "favorites") : nullptr;
            if (favorites && favorites->is_array()) {
                for (const auto& favorite : *favorites) {
                    // Ids without a stored spot drop out and repeated ones stay: 7, 9, 7 with 9
                    // unknown gives two entries for 7.
                    if (auto spot = lookup(integerValueSafe(klvValueForKey(favorite, "itemID")))) {
                        spots.push_back(std::move(*spot));
                    }
                }
            }
            onMain([completion, spots = std::move(spots)] {
                if (completion) completion(spots, std::nullopt);
            });
        },
        [completion](const Error& error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Failed to load user spots with error %@", error.description);
            onMain([completion, error] {
                if (completion) completion(std::nullopt, error);
            });
        });
}

}  // namespace kelvra

#pragma once
// What a profile screen shows of any user: the user record ("syncUserData" for that user) and the
// user's favourite spots ("getUserFavorites"). No cache: every call is a backend request. The
// backend client answers on a background queue; both completions run on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/accounts/klv_user.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVAPI;
class KLVAPIRequestBuilder;

class KLVPublicUserProfileServiceInterface {
public:
    using UserCompletion = std::function<void(std::shared_ptr<KLVUser> user, const std::optional<Error>& error)>;
    using SpotsCompletion =
        std::function<void(const std::optional<std::vector<KLVSpotViewModel>>& spots, const std::optional<Error>& error)>;

    virtual ~KLVPublicUserProfileServiceInterface() = default;
    virtual void loadUserForUserID(const std::string& userID, UserCompletion completion) = 0;
    virtual void loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion) = 0;
};

class KLVPublicUserProfileService final : public KLVPublicUserProfileServiceInterface {
public:
    // The stored spot (never a station) with that primary key.
    using SpotLookup = std::function<std::optional<KLVSpotViewModel>(std::int64_t spotID)>;

    // The error of an unusable user reply.
    static constexpr const char* kUnknownErrorDomain = "NSCocoaErrorDomain";
    static constexpr long kUnknownErrorCode = 2147483647;

    // Made on the first call, over the shared builder, client and spots; any thread.
    static std::shared_ptr<KLVPublicUserProfileService> sharedInstance();

    // Empty members: the shared builder, the shared client, the shared spot data source.
    KLVPublicUserProfileService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder, std::shared_ptr<KLVAPI> api,
                                SpotLookup spotLookup);

    const std::shared_ptr<KLVAPIRequestBuilder>& requestBuilder() const { return requestBuilder_; }

    // (record, none) for a "response" holding an object under "userData"; (none, "unknown_error")
    // for any other reply; (none, the client's error) for a failed request.
    void loadUserForUserID(const std::string& userID, UserCompletion completion) override;
    // The stored spots named by "favorites" in reply order (unknown ones skipped); a reply without
    // a "favorites" array gives an empty list.
    void loadUserFavoriteSpotsForUserID(const std::string& userID, SpotsCompletion completion) override;

private:
    KLVAPI& p_api() const;

    std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    std::shared_ptr<KLVAPI> api_;
    SpotLookup spotLookup_;
};

}  // namespace kelvra

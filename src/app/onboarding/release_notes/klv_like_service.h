#pragma once
// The likes of the application version on the backend ("likeAppVersion", "getAppVersionLikes").
// The version and the user are those every request of the backend client names. Replies arrive on
// the client's background queue, and so does the count's completion; a reply that is not a
// success envelope with a "response" object calls no completion at all.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/error.h"

namespace kelvra {

class KLVAPI;
class KLVAPIRequestBuilder;

class KLVLikeService {
public:
    using CountCompletion = std::function<void(const std::optional<std::string>& count, const std::optional<Error>& error)>;

    static KLVLikeService& sharedInstance();
    // Null members: the shared client and request builder.
    explicit KLVLikeService(std::shared_ptr<KLVAPIRequestBuilder> requestBuilder = nullptr,
                            std::shared_ptr<KLVAPI> api = nullptr);

    // Likes this version; the outcome is only logged.
    void increaseVersionLikesCount();
    void getVersionLikesCountWithCompletion(CountCompletion completion);

    std::string likeVersionURL() const;
    std::string getVersionLikesURL() const;

private:
    KLVAPI& api() const;

    std::shared_ptr<KLVAPIRequestBuilder> requestBuilder_;
    std::shared_ptr<KLVAPI> api_;
};

}  // namespace kelvra

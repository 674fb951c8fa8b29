#pragma once
// The backend calls that features ask for by name: adding a spot, favourite counters, images,
// push registration, e-mail and social sign-in, user data, activities, colour profiles, wind-alert
// settings, server-side analytics and the consent record. Each builds its request, runs it on one
// of the two operation kinds through a KLVAPI and hands the result back through blocks.
//
// `KLVAPIFeatures::shared()` works over the shared client; the class-level forms of these calls
// go through it.
//
// Result kinds and where the blocks run:
//  - E (envelope check, priority 0.3): success gets "response"; blocks on the URL session's
//    delegate queue.
//  - P (plain send, priority 0.5): success gets the parsed reply; same queue.
//  - R (older operation, result check): success gets "response"; blocks on the operation's queue.
//  - A (older operation, legacy adapter): blocks on the main queue, KLVAppErrorDomain 1000 errors.
// An error block always receives an Error: where there is no better one, the backend's unknown
// error (klvAPIUnknownError). Cancelled requests call no block. Every value put into a URL is
// percent-encoded once; a body that cannot be written as JSON is an error and nothing is sent.

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/search/model/klv_spot_view_model.h"

namespace kelvra {

class KLVAPIFeatures {
public:
    using JSONBlock = KLVAPI::JSONBlock;
    using ErrorBlock = KLVAPI::ErrorBlock;
    using ProgressBlock = KLVAPI::ProgressBlock;
    using SpotBlock = std::function<void(const KLVSpotViewModel& spot)>;

    // The text of "pushTokenType", agreed with the backend.
    static constexpr const char* kPushTokenType = "apns";

    explicit KLVAPIFeatures(std::shared_ptr<KLVAPI> api) : api_(std::move(api)) {}
    // Over KLVAPI::sharedApi().
    static KLVAPIFeatures& shared();

    KLVAPI& api() const { return *api_; }

    // What makes a newly added spot a favourite (the favourites manager installs it); nothing
    // until one is installed. Called on the operation's queue.
    using FavoriteToggler = std::function<void(KLVSpotViewModel& spot)>;
    static void setFavoriteToggler(FavoriteToggler toggler);

    // "addNewSpot" with the name and coordinate. A reply whose "response" holds an "ID" stores the
    // spot (id, name, coordinate) in the spots database, makes it a favourite and hands its view
    // model to the success block; anything else, or a failed store, goes to the error block.
    // Blocks on the operation's queue.
    std::shared_ptr<KLVAPIOperation> addNewSpotWithName(const std::string& name, KLVCoordinate2D coordinate,
                                                        SpotBlock success, ErrorBlock error,
                                                        ProgressBlock progress = {});

    // "setFavoriteToSpot" when `count` is above 0, else "removeFavoriteToSpot", with "spotID";
    // E without blocks. An empty id sends nothing.
    void increaseOrDecreaseFavoriteCountForSpot(int count, const std::string& spotID);
    // "setFavoriteToMeteostation" / "removeFavoriteToMeteostation" with "meteostationID".
    void increaseOrDecreaseFavoriteCountForMeteostation(int count, const std::string& meteostationID);
    // The sends above, returning their operation (none when nothing was sent).
    std::shared_ptr<KLVAPI2Operation> p_favoriteCount(const char* addMethod, const char* removeMethod,
                                                      const char* key, int count, const std::string& identifier);

    // "getMenulistByPosition" {"lat", "lon", "lang"}; E.
    std::shared_ptr<KLVAPI2Operation> loadCustomMenuForPosition(KLVCoordinate2D position, const std::string& language,
                                                                JSONBlock success, ErrorBlock error);
    // "saveUserFavorites", form field "favorites" = the favourites' dictionary representations;
    // R.
    std::shared_ptr<KLVAPIOperation> synchronizeUserFavorites(const nlohmann::json& favoriteDicts, JSONBlock success,
                                                              ErrorBlock error);
    // "uploadImage" (+ "&type=..." when the type is not empty) with the multipart image body.
    // Without data the error block is called at once and nothing is sent. Success gets
    // "response"; a body that is not JSON, an error envelope or a missing "response" go to the
    // error block. The upload progress block runs on the main queue.
    std::shared_ptr<KLVAPIOperation> uploadImageData(const std::optional<net::Data>& imageData,
                                                     const std::string& type, ProgressBlock uploadProgress,
                                                     JSONBlock success, ErrorBlock error);
    std::shared_ptr<KLVAPIOperation> uploadImageData(const std::optional<net::Data>& imageData,
                                                     ProgressBlock uploadProgress, JSONBlock success,
                                                     ErrorBlock error);
    // What turns a picture into PNG bytes: pictures belong to the drawing layer, which this layer
    // does not see, so the encoder is installed from above (the application's entry). None for a
    // picture it cannot encode. Thread-safe.
    using PictureEncoder = std::function<std::optional<net::Data>(const std::any& picture)>;
    static void setPictureEncoder(PictureEncoder encoder);
    // "uploadImage" with the picture's PNG encoding, as `uploadImageData` without a type. A picture
    // that cannot be encoded (or no encoder installed) calls the error block at once and sends
    // nothing.
    std::shared_ptr<KLVAPIOperation> uploadImage(const std::any& picture, ProgressBlock uploadProgress,
                                                 JSONBlock success, ErrorBlock error);
    // "registerPushToken", fields "userID", "userDisplayName", "pushToken" (empty texts when
    // absent), "pushTokenType", "locale"; the outcome is not reported.
    std::shared_ptr<KLVAPIOperation> registerPushTokenForUserID(const std::optional<std::string>& userID,
                                                                const std::optional<std::string>& userDisplayName,
                                                                const std::optional<std::string>& pushToken);
    // "loginViaFacebook", field "facebookData" = compact JSON of `fbInfo`; A. Data that cannot be
    // written calls the error block on the main queue and sends nothing.
    std::shared_ptr<KLVAPIOperation> registerUser(const nlohmann::json& fbInfo, JSONBlock success, ErrorBlock error);
    // "remindPassword&email=..."; A.
    std::shared_ptr<KLVAPIOperation> remindPassword(const std::string& email, JSONBlock success, ErrorBlock error);
    // "signUp" / "signIn" with form fields "email" and "password"; A.
    std::shared_ptr<KLVAPIOperation> signUpWithEmail(const std::string& email, const std::string& password,
                                                     JSONBlock success, ErrorBlock error);
    std::shared_ptr<KLVAPIOperation> signInWithEmail(const std::string& email, const std::string& password,
                                                     JSONBlock success, ErrorBlock error);
    // "syncUserData", form body {"userData": the dictionary} (no field without one); E.
    std::shared_ptr<KLVAPI2Operation> syncUserData(const std::optional<nlohmann::json>& userData, JSONBlock success,
                                                   ErrorBlock error);
    // "activitiesList"; E.
    std::shared_ptr<KLVAPI2Operation> loadActivities(JSONBlock success, ErrorBlock error);
    // "getColorProfilesList"; E.
    std::shared_ptr<KLVAPI2Operation> getColorProfilesList(JSONBlock success, ErrorBlock error);
    // "syncUserColorProfiles", form body {"colorProfiles": the list}; E.
    std::shared_ptr<KLVAPI2Operation> syncUserColorProfilesList(const nlohmann::json& profiles, JSONBlock success,
                                                                ErrorBlock error);
    // "syncNotificationSettings", field "notificationSettings" = compact JSON of the settings.
    // Status "success": the success block gets "response"; any other reply calls the error block
    // (the envelope's error, the JSON reader's error, or the unknown error). Settings that cannot
    // be written call the error block on the main queue and send nothing.
    std::shared_ptr<KLVAPIOperation> syncWindAlerts(const nlohmann::json& settings, JSONBlock success,
                                                    ErrorBlock error);
    // "analyticsLogEvent", form body {"eventData": {"eventName", "eventParams" when given}}; E.
    // Nothing is sent without a name.
    std::shared_ptr<KLVAPI2Operation> analyticsLogEvent(const std::optional<std::string>& name,
                                                        const std::optional<nlohmann::json>& params,
                                                        JSONBlock success, ErrorBlock error);
    // "analyticsSetUserIdentity" / "analyticsSetUserIdentityAdd" (and the client's own
    // "...Once") with "identityName" and "identityValue"; E. Nothing is sent unless both are given.
    std::shared_ptr<KLVAPI2Operation> analyticsSetUserIdentity(const std::optional<std::string>& name,
                                                               const std::optional<std::string>& value,
                                                               JSONBlock success, ErrorBlock error);
    std::shared_ptr<KLVAPI2Operation> analyticsSetUserIdentityAdd(const std::optional<std::string>& name,
                                                                  const std::optional<std::string>& value,
                                                                  JSONBlock success, ErrorBlock error);
    // "saveUserGDPRagreement&userID=..."; P.
    std::shared_ptr<KLVAPI2Operation> sendGDPRAcceptedForUserID(const std::string& userID, JSONBlock success,
                                                                ErrorBlock error);

    // Requests as they leave (before the operation's decoration), for the calls above.
    // Q-GET: "<RPC>?method=<name>" and the parameters, escaped, in order.
    static net::URLRequest queryGETRequest(const std::string& method, const nlohmann::ordered_json& params);
    // Q-POST: "<RPC>?method=<name>", a form body whose object and list values are compact JSON.
    static Result<net::URLRequest> queryPOSTRequest(const std::string& method, const nlohmann::ordered_json& params);

private:
    // Runs an older operation with the result check (R); `fields`: a form POST when not null.
    std::shared_ptr<KLVAPIOperation> p_runWithResultCheck(net::URLRequest request,
                                                          const nlohmann::ordered_json& fields, JSONBlock success,
                                                          ErrorBlock error);
    // Runs an older operation with the legacy adapter (A).
    std::shared_ptr<KLVAPIOperation> p_runWithAdapter(net::URLRequest request, const nlohmann::ordered_json& fields,
                                                      JSONBlock success, ErrorBlock error);
    std::shared_ptr<KLVAPIOperation> p_enqueue(const std::shared_ptr<KLVAPIOperation>& operation);
    std::shared_ptr<KLVAPI2Operation> p_sendQueryPOST(const std::string& method, const nlohmann::ordered_json& params,
                                                      JSONBlock success, ErrorBlock error);

    std::shared_ptr<KLVAPI> api_;
};

}  // namespace kelvra

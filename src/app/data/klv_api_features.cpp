/*
 * Turns the application's feature calls (spots, favourites, image upload, accounts, alerts,
 * analytics) into backend requests and hands the replies to the caller's blocks. Requests run on
 * one of two roads: some methods build a KLVAPIOperation, attach its reply blocks and queue it
 * through p_enqueue, while the others pass a request to the send calls of `api_`, which return a
 * KLVAPI2Operation. Parameters that must be JSON are checked before a request is sent, and where
 * that check fails the method returns null and posts the error to the main queue. The replaceable
 * favourite toggler and picture encoder are process-wide, each behind its own mutex, and are
 * copied out under the lock before use.
 */
#include "app/data/klv_api_features.h"

#include <mutex>

#include "app/categories/safe_values.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_web_request.h"
#include "app/search/model/klv_search_spot_engine_interface.h"
#include "platform/foundation/format.h"
#include "platform/foundation/json_value.h"
#include "platform/foundation/locale.h"

namespace kelvra {

namespace {

// Guards gToggler alone. Readers copy the function under the lock and call the copy after
// releasing it, so the lock is held only for a copy or an assignment.
std::mutex gTogglerMutex;
KLVAPIFeatures::FavoriteToggler gToggler;
std::mutex gPictureEncoderMutex;
KLVAPIFeatures::PictureEncoder gPictureEncoder;


// Posts the error block to the main queue (the calls that fail before sending).
void failOnMain(const KLVAPI::ErrorBlock& error, const Error& e) {
    // The block and the error are captured by value because the caller's frame may be gone when
    // the queue runs them. A caller on the main thread therefore gets its null return before its
    // error block runs. With an empty block nothing is posted.
    if (error) MainQueue::shared().async([error, e] { error(e); });
}

// `parseError` is written only when the result is none; after a successful parse it keeps whatever
// the caller put there. A caller must therefore look at the result first and read the error only
// when there is no tree.
std::optional<nlohmann::json> parseBody(const net::Data& body, Error& parseError) {
    auto parsed = parseJson(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
    if (!parsed.ok()) {
        parseError = Error::make("NSCocoaErrorDomain", 3840, "The data couldn't be read because it isn't in the correct format.");
        return std::nullopt;
    }
    // Moves the tree out of the parse result, since a large reply would otherwise be copied whole.
    return std::move(*parsed);
}

// The reply of a call that answers in the backend's envelope; none after `error` (when set) got the
// parse failure or the envelope's error.
std::optional<nlohmann::json> replyOrError(const net::Data& body, const KLVAPI::ErrorBlock& error) {
    // Two gates in order: the body must parse, then the envelope's "status" must be "success". At
    // most one of them reports, so a caller that gets none has to return without calling `error`
    // again. The tree returned is the whole envelope, from which the caller still has to pick
    // "response".
    Error parseError;
    auto reply = parseBody(body, parseError);
    if (!reply) {
        if (error) error(parseError);
        return std::nullopt;
    }
    if (auto envelope = extractDefaultKelvraError(*reply)) {
        if (error) error(*envelope);
        return std::nullopt;
    }
    return reply;
}

}  // namespace

KLVAPIFeatures& KLVAPIFeatures::shared() {
    // The instance is built on first use and holds a shared pointer to the API object, which keeps
    // that object alive as long as this one. shared_from_this requires the shared API to be owned
    // by a shared_ptr already; otherwise it throws.
    static KLVAPIFeatures features(KLVAPI::sharedApi().shared_from_this());
    return features;
}

// Replaces the previous toggler. An empty function switches the step off, because
// addNewSpotWithName tests its copy before calling it.
void KLVAPIFeatures::setFavoriteToggler(FavoriteToggler toggler) {
    std::lock_guard lock(gTogglerMutex);
    gToggler = std::move(toggler);
}

// --- Requests ------------------------------------------------------------------------------------

net::URLRequest KLVAPIFeatures::queryGETRequest(const std::string& method, const nlohmann::ordered_json& params) {
    // Appends each parameter as "&key=value", which relies on the URL from requestWithMehod
    // already having its query part. For example {"spotID": "12"} adds "&spotID=12". The ordered
    // object keeps the parameters in the order the caller wrote them; params that are not an
    // object add nothing.
    net::URLRequest request = KLVAPI::requestWithMehod(method);
    if (params.is_object()) {
        for (const auto& [key, value] : params.items()) {
            // A string is taken as it is, while other values go through stringValueSafe. Dumping a
            // string as JSON instead would put quotation marks into the query.
            const std::string text = value.is_string() ? value.get<std::string>() : stringValueSafe(value);
            request.url += "&" + KLVEscapedString(key) + "=" + KLVEscapedString(text);
        }
    }
    return request;
}

Result<net::URLRequest> KLVAPIFeatures::queryPOSTRequest(const std::string& method,
                                                         const nlohmann::ordered_json& params) {
    // A trial serialisation: the text is dropped and only its failure matters. The form body below
    // is set without an error result to test, so params that cannot be written as JSON have to
    // stop here, before a request exists.
    if (auto check = KLVCompactJSONString(params); !check) return check.error();
    net::URLRequest request = KLVAPI::requestWithMehod(method);
    request.httpMethod = "POST";
    request.setBody(KLVFormBody(params));
    request.setValue("application/x-www-form-urlencoded", "Content-Type");
    return request;
}

// --- Running ---------------------------------------------------------------------------------------

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::p_enqueue(const std::shared_ptr<KLVAPIOperation>& operation) {
    // The handler has to be set before addOperation, since the queue may start the operation as
    // soon as it has it. It is fetched anew for each operation at the moment of queueing.
    operation->setGlobalErrorHandler(api_->globalErrorHandler());
    api_->apiQueue().addOperation(operation);
    return operation;
}

// Runs a request under the older result check: success depends on the reply having a "response",
// not on its "status". A body of {"status": "error", "response": null} thus still reaches
// `success`, with a JSON null. Null `fields` mean that no post data is set and the request goes
// out as it was passed in.
std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::p_runWithResultCheck(net::URLRequest request,
                                                                      const nlohmann::ordered_json& fields,
                                                                      JSONBlock success, ErrorBlock error) {
    auto operation = std::make_shared<KLVAPIOperation>(request);
    if (!fields.is_null()) operation->setPostData(fields);
    operation->setCompletionBlockWithSuccess(
        [success, error](KLVAPIOperationBase&, const net::Data& body) {
            const auto check = klvCheckResult(net::stringFromData(body));
            if (check.ok()) {
                if (success) success(*check.response);
            } else if (error) {
                // The check gives a parse error only for a body that is not JSON. A body that
                // parsed but has no "response" comes with no error of its own, so the unknown
                // error stands in for it.
                error(check.parseError.value_or(klvAPIUnknownError()));
            }
        },
        [error](KLVAPIOperationBase&, const Error& e) {
            // A cancelled operation calls neither block, so a caller that waits for one of them
            // must do its own clean-up when it cancels.
            if (error && !klvIsCancellation(e)) error(e);
        },
        {});
    return p_enqueue(operation);
}

// Differs from p_runWithResultCheck in who reads the reply: api_->addToOperation attaches the
// handling of both blocks. That has to happen before p_enqueue, as the operation may run once it
// is queued.
std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::p_runWithAdapter(net::URLRequest request,
                                                                  const nlohmann::ordered_json& fields,
                                                                  JSONBlock success, ErrorBlock error) {
    auto operation = std::make_shared<KLVAPIOperation>(request);
    if (!fields.is_null()) operation->setPostData(fields);
    api_->addToOperation(operation, std::move(success), std::move(error));
    return p_enqueue(operation);
}

// Joins queryPOSTRequest to the API's own sending, so p_enqueue is not involved. A null result
// means the params could not be serialised and nothing was sent; `error` then arrives later on the
// main queue.
std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::p_sendQueryPOST(const std::string& method,
                                                                  const nlohmann::ordered_json& params,
                                                                  JSONBlock success, ErrorBlock error) {
    auto request = queryPOSTRequest(method, params);
    if (!request) {
        failOnMain(error, request.error());
        return nullptr;
    }
    return api_->sendRequestWithParsingError(*request, KLVAPI::kBackgroundPriority, std::move(success),
                                             std::move(error));
}

// --- Spots and favourites ------------------------------------------------------------------------

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::addNewSpotWithName(const std::string& name,
                                                                    KLVCoordinate2D coordinate, SpotBlock success,
                                                                    ErrorBlock error, ProgressBlock progress) {
    // The name is free text and must be escaped; the coordinates consist of digits, a point and
    // perhaps a minus sign, which a query takes as they are. "%f" writes six decimals, so a
    // latitude of 55.7558 goes out as 55.755800.
    net::URLRequest request(KLVAPI::kelvraBaseURLString() + "?method=addNewSpot&name=" + KLVEscapedString(name) +
                            "&lat=" + formatNumber("%f", coordinate.latitude) +
                            "&lon=" + formatNumber("%f", coordinate.longitude));
    auto operation = std::make_shared<KLVAPIOperation>(request);
    operation->setCompletionBlockWithSuccess(
        [name, coordinate, success, error](KLVAPIOperationBase&, const net::Data& body) {
            Error parseError;
            const auto reply = parseBody(body, parseError);
            // Each lookup runs only if the one before it gave something, so a null `id` covers
            // three cases: a body that is not JSON, a reply without "response", and a "response"
            // without "ID". The envelope's "status" is not consulted here.
            const nlohmann::json* response = reply ? klvValueForKey(*reply, "response") : nullptr;
            const nlohmann::json* id = response ? klvValueForKey(*response, "ID") : nullptr;
            if (!id) {
                // `parseError` was filled only if there is no reply tree; for a tree that lacks
                // the ID it is still the default error, hence the choice.
                if (error) error(reply ? klvAPIUnknownError() : parseError);
                return;
            }
            KLVSpot spot;
            // The local spot is put together from the ID the backend assigned and the name and
            // position the caller sent; nothing else is read from the reply.
            spot.spotID = intValueSafe(id);
            spot.name = name;
            // The stored position is coarser than the one sent: between 128 and 256 degrees
            // neighbouring floats lie about 0.000015 degrees apart. Comparing a stored spot with
            // the original double for equality can therefore fail.
            spot.lat = static_cast<float>(coordinate.latitude);
            spot.lon = static_cast<float>(coordinate.longitude);
            auto db = KLVRealmManager::realm();
            // A realm that did not open is turned into the same kind of result as a failed write,
            // so the single check below handles both. In either case the spot already exists on
            // the backend although `error` is called.
            Result<void> stored = db ? db->write([&](store::WriteTransaction& tx) { return tx.addOrUpdate(spot); })
                                     : Result<void>(db.error());
            if (!stored) {
                if (error) error(stored.error());
                return;
            }
            // Comes after the write has succeeded, so that the search engine is told of an ID that
            // is already in the store. A failed write returns above and announces nothing.
            KLVSearchSpotEngineInterface::noteStoredSpotsChanged({spot.spotID}, {});
            KLVSpotViewModel viewModel = spot.spotViewModel();
            FavoriteToggler toggler;
            {
                // The lock covers the copy only. Calling the toggler while holding it would
                // deadlock if the toggler called setFavoriteToggler, because std::mutex is not
                // recursive.
                std::lock_guard lock(gTogglerMutex);
                toggler = gToggler;
            }
            // Runs before `success`, so by the time the caller hears of the new spot the toggler
            // has already been called for it.
            if (toggler) toggler(viewModel);
            if (success) success(viewModel);
        },
        [error](KLVAPIOperationBase&, const Error& e) {
            if (error && !klvIsCancellation(e)) error(e);
        },
        std::move(progress));
    return p_enqueue(operation);
}

// Only the sign of `count` matters: 1 and 3 both send a single call of `addMethod`, while 0 and -1
// send a single call of `removeMethod`. The amount itself is not transmitted. An empty identifier
// sends nothing and returns null. Both blocks are empty, so the caller is not told of the outcome.
std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::p_favoriteCount(const char* addMethod, const char* removeMethod,
                                                                  const char* key, int count,
                                                                  const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    return api_->sendRequestWithParsingError(queryGETRequest(count > 0 ? addMethod : removeMethod, {{key, identifier}}),
                                             KLVAPI::kBackgroundPriority, {}, {});
}

// The operation is dropped, which leaves the caller no handle to cancel the call with.
void KLVAPIFeatures::increaseOrDecreaseFavoriteCountForSpot(int count, const std::string& spotID) {
    p_favoriteCount("setFavoriteToSpot", "removeFavoriteToSpot", "spotID", count, spotID);
}

void KLVAPIFeatures::increaseOrDecreaseFavoriteCountForMeteostation(int count, const std::string& meteostationID) {
    p_favoriteCount("setFavoriteToMeteostation", "removeFavoriteToMeteostation", "meteostationID", count,
                    meteostationID);
}

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::loadCustomMenuForPosition(KLVCoordinate2D position,
                                                                            const std::string& language,
                                                                            JSONBlock success, ErrorBlock error) {
    // The coordinates are passed as numbers, so queryGETRequest has stringValueSafe write them,
    // not the "%f" format that addNewSpotWithName uses. The two calls may therefore show different
    // decimals for the same position.
    return api_->sendRequestWithParsingError(
        queryGETRequest("getMenulistByPosition",
                        {{"lat", position.latitude}, {"lon", position.longitude}, {"lang", language}}),
        KLVAPI::kBackgroundPriority, std::move(success), std::move(error));
}

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::synchronizeUserFavorites(const nlohmann::json& favoriteDicts,
                                                                          JSONBlock success, ErrorBlock error) {
    // Anything but an array, a JSON null included, is sent as an empty list, so "favorites" is an
    // array in every request.
    const nlohmann::ordered_json list = favoriteDicts.is_array() ? nlohmann::ordered_json(favoriteDicts)
                                                                 : nlohmann::ordered_json::array();
    // p_runWithResultCheck takes the fields as a tree and has no way to return a serialisation
    // failure, so the list is tried out here first and the text thrown away.
    if (auto check = KLVCompactJSONString(list); !check) {
        failOnMain(error, check.error());
        return nullptr;
    }
    return p_runWithResultCheck(KLVAPI::requestWithMehod("saveUserFavorites"), {{"favorites", list}},
                                std::move(success), std::move(error));
}

// --- Images and push -----------------------------------------------------------------------------

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::uploadImageData(const std::optional<net::Data>& imageData,
                                                                 const std::string& type,
                                                                 ProgressBlock uploadProgress, JSONBlock success,
                                                                 ErrorBlock error) {
    // Unlike the failures that go through failOnMain, this one calls `error` directly, on the
    // caller's thread and before the method returns. The caller must be ready for its block to run
    // inside the call. Data that is present but empty passes this test.
    if (!imageData) {
        if (error) error(klvAPIUnknownError());
        return nullptr;
    }
    net::URLRequest request = KLVAPI::requestWithMehod("uploadImage");
    // The body carries the image, so the type travels in the query. An empty type leaves the
    // parameter out altogether.
    if (!type.empty()) request.url += "&type=" + KLVEscapedString(type);
    KLVAddImagePostDataToRequest(request, imageData);
    auto operation = std::make_shared<KLVAPIOperation>(request);
    operation->setCompletionBlockWithSuccess(
        [success, error](KLVAPIOperationBase&, const net::Data& body) {
            // This upload checks the envelope's "status" as well as the "response", so it is
            // stricter than p_runWithResultCheck. When replyOrError gives none it has already
            // reported, and a second call of `error` would break the rule of one outcome per
            // request.
            const auto reply = replyOrError(body, error);
            if (!reply) return;
            const auto* response = klvValueForKey(*reply, "response");
            if (response) {
                if (success) success(*response);
            } else if (error) {
                error(klvAPIUnknownError());
            }
        },
        [error](KLVAPIOperationBase&, const Error& e) {
            if (error && !klvIsCancellation(e)) error(e);
        },
        {}, std::move(uploadProgress));
    return p_enqueue(operation);
}

// The empty type makes the longer overload send no "type" parameter.
std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::uploadImageData(const std::optional<net::Data>& imageData,
                                                                 ProgressBlock uploadProgress, JSONBlock success,
                                                                 ErrorBlock error) {
    return uploadImageData(imageData, std::string(), std::move(uploadProgress), std::move(success), std::move(error));
}

// The encoder takes a std::any, so this code does not depend on the picture type; whoever installs
// the encoder must know what callers of uploadImage put inside.
void KLVAPIFeatures::setPictureEncoder(PictureEncoder encoder) {
    std::lock_guard lock(gPictureEncoderMutex);
    gPictureEncoder = std::move(encoder);
}

// Encodes on the calling thread, before anything is queued, so a large picture holds up the caller
// for that time. The copy taken under the lock lets the encoder run unlocked, and lets another
// thread replace it meanwhile.
std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::uploadImage(const std::any& picture, ProgressBlock uploadProgress,
                                                             JSONBlock success, ErrorBlock error) {
    PictureEncoder encoder;
    {
        std::lock_guard lock(gPictureEncoderMutex);
        encoder = gPictureEncoder;
    }
    std::optional<net::Data> png;
    if (encoder && picture.has_value()) png = encoder(picture);
    // Empty output counts as a failed encoding. No encoder, an empty `picture` and zero bytes thus
    // all end as none, which uploadImageData answers with the unknown error and a null return.
    if (png && png->empty()) png.reset();
    return uploadImageData(png, std::move(uploadProgress), std::move(success), std::move(error));
}

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::registerPushTokenForUserID(
    const std::optional<std::string>& userID, const std::optional<std::string>& userDisplayName,
    const std::optional<std::string>& pushToken) {
    const auto languages = Locale::preferredLanguages();
    // Missing values are sent as empty strings, so all five fields are present in each
    // registration. The locale is the first preferred language, or empty when the list is empty;
    // calling front() on an empty list would be undefined behaviour.
    const nlohmann::ordered_json fields{{"userID", userID.value_or("")},
                                        {"userDisplayName", userDisplayName.value_or("")},
                                        {"pushToken", pushToken.value_or("")},
                                        {"pushTokenType", kPushTokenType},
                                        {"locale", languages.empty() ? std::string() : languages.front()}};
    auto operation = std::make_shared<KLVAPIOperation>(KLVAPI::requestWithMehod("registerPushToken"));
    operation->setPostData(fields);
    // Both blocks do nothing, so the caller learns of neither outcome from them. The operation
    // still gets the global error handler in p_enqueue.
    operation->setCompletionBlockWithSuccess([](KLVAPIOperationBase&, const net::Data&) {},
                                             [](KLVAPIOperationBase&, const Error&) {}, {});
    return p_enqueue(operation);
}

// --- Accounts ------------------------------------------------------------------------------------

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::registerUser(const nlohmann::json& fbInfo, JSONBlock success,
                                                              ErrorBlock error) {
    // The field holds JSON text, not a nested object: for {"id": "5"} the value of "facebookData"
    // is the string {"id":"5"}. The serialised text is therefore kept and sent, where
    // synchronizeUserFavorites only tests it and sends the tree.
    auto text = KLVCompactJSONString(fbInfo);
    if (!text) {
        failOnMain(error, text.error());
        return nullptr;
    }
    return p_runWithAdapter(KLVAPI::requestWithMehod("loginViaFacebook"), {{"facebookData", *text}},
                            std::move(success), std::move(error));
}

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::remindPassword(const std::string& email, JSONBlock success,
                                                                ErrorBlock error) {
    net::URLRequest request(KLVAPI::kelvraBaseURLString() + "?method=remindPassword&email=" + KLVEscapedString(email));
    // The null stands for JSON null fields, which makes p_runWithAdapter set no post data; the
    // email is already in the URL.
    return p_runWithAdapter(std::move(request), nullptr, std::move(success), std::move(error));
}

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::signUpWithEmail(const std::string& email,
                                                                 const std::string& password, JSONBlock success,
                                                                 ErrorBlock error) {
    // Email and password go as post data, so neither is part of the URL, in contrast to the email
    // in remindPassword.
    return p_runWithAdapter(KLVAPI::requestWithMehod("signUp"), {{"email", email}, {"password", password}},
                            std::move(success), std::move(error));
}

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::signInWithEmail(const std::string& email,
                                                                 const std::string& password, JSONBlock success,
                                                                 ErrorBlock error) {
    return p_runWithAdapter(KLVAPI::requestWithMehod("signIn"), {{"email", email}, {"password", password}},
                            std::move(success), std::move(error));
}

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::syncUserData(const std::optional<nlohmann::json>& userData,
                                                               JSONBlock success, ErrorBlock error) {
    // Starts as an object so that a call without user data still sends {} and not a JSON null. An
    // absent value and a JSON null are treated alike: the "userData" key is left out.
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    if (userData && !userData->is_null()) params["userData"] = nlohmann::ordered_json(*userData);
    return p_sendQueryPOST("syncUserData", params, std::move(success), std::move(error));
}

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::loadActivities(JSONBlock success, ErrorBlock error) {
    return api_->sendRequestWithParsingError(queryGETRequest("activitiesList", nlohmann::ordered_json::object()),
                                             KLVAPI::kBackgroundPriority, std::move(success), std::move(error));
}

// --- Colour profiles and wind alerts -------------------------------------------------------------

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::getColorProfilesList(JSONBlock success, ErrorBlock error) {
    return api_->sendRequestWithParsingError(queryGETRequest("getColorProfilesList", nlohmann::ordered_json::object()),
                                             KLVAPI::kBackgroundPriority, std::move(success), std::move(error));
}

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::syncUserColorProfilesList(const nlohmann::json& profiles,
                                                                            JSONBlock success, ErrorBlock error) {
    // The profiles are nested as a tree, in contrast to syncWindAlerts, which sends its settings
    // as JSON text in a string field. queryPOSTRequest does the serialisation check for them.
    return p_sendQueryPOST("syncUserColorProfiles", {{"colorProfiles", nlohmann::ordered_json(profiles)}},
                           std::move(success), std::move(error));
}

std::shared_ptr<KLVAPIOperation> KLVAPIFeatures::syncWindAlerts(const nlohmann::json& settings, JSONBlock success,
                                                                ErrorBlock error) {
    // Serialised once, for both the check and the field below, so the text that passed is exactly
    // the text handed to the operation.
    auto text = KLVCompactJSONString(settings);
    if (!text) {
        failOnMain(error, text.error());
        return nullptr;
    }
    auto operation = std::make_shared<KLVAPIOperation>(KLVAPI::requestWithMehod("syncNotificationSettings"));
    operation->setPostData({{"notificationSettings", *text}});
    operation->setCompletionBlockWithSuccess(
        [success, error](KLVAPIOperationBase&, const net::Data& body) {
            const auto reply = replyOrError(body, error);
            if (!reply) return;
            const auto* response = klvValueForKey(*reply, "response");
            // A success envelope without "response" is still a success here and yields a JSON
            // null, whereas uploadImageData reports the unknown error for it. The caller must
            // accept a null value.
            if (success) success(response ? *response : nlohmann::json());
        },
        [error](KLVAPIOperationBase&, const Error& e) {
            if (error && !klvIsCancellation(e)) error(e);
        },
        {});
    return p_enqueue(operation);
}

// --- Analytics and consent -----------------------------------------------------------------------

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::analyticsLogEvent(const std::optional<std::string>& name,
                                                                    const std::optional<nlohmann::json>& params,
                                                                    JSONBlock success, ErrorBlock error) {
    // An event without a name is dropped silently: null is returned and neither block runs, unlike
    // a serialisation failure, which reaches `error`.
    if (!name) return nullptr;
    // The event is wrapped under one "eventData" key. A name of "open" without params gives
    // {"eventData": {"eventName": "open"}}; "eventParams" appears only for a value that is present
    // and not JSON null.
    nlohmann::ordered_json eventData{{"eventName", *name}};
    if (params && !params->is_null()) eventData["eventParams"] = nlohmann::ordered_json(*params);
    return p_sendQueryPOST("analyticsLogEvent", {{"eventData", eventData}}, std::move(success), std::move(error));
}

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::analyticsSetUserIdentity(const std::optional<std::string>& name,
                                                                           const std::optional<std::string>& value,
                                                                           JSONBlock success, ErrorBlock error) {
    // An absent name or value is passed on as it is; unlike analyticsLogEvent, this method does
    // not test for it. analyticsSetUserIdentityAdd differs only in the backend method it names.
    return api_->p_analyticsIdentity("analyticsSetUserIdentity", name, value, std::move(success), std::move(error));
}

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::analyticsSetUserIdentityAdd(const std::optional<std::string>& name,
                                                                              const std::optional<std::string>& value,
                                                                              JSONBlock success, ErrorBlock error) {
    return api_->p_analyticsIdentity("analyticsSetUserIdentityAdd", name, value, std::move(success),
                                     std::move(error));
}

std::shared_ptr<KLVAPI2Operation> KLVAPIFeatures::sendGDPRAcceptedForUserID(const std::string& userID,
                                                                            JSONBlock success, ErrorBlock error) {
    // The user ID is part of the query and so must be escaped; a raw "&" in it would start a new
    // parameter and cut the ID short.
    net::URLRequest request(KLVAPI::kelvraBaseURLString() + "?method=saveUserGDPRagreement&userID=" + KLVEscapedString(userID));
    return api_->sendRequest(request, std::move(success), std::move(error));
}

}  // namespace kelvra

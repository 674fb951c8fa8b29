/*
 * Turns a link's loosely typed parameters into navigation. The attribution is logged first, then
 * the action picks one branch, which checks its ids before anything opens. Spots, stations and
 * reports go through the root router and need a living delegate, while chats and maps are posted
 * as notifications and do not. Whatever matches no named action is offered to report sharing
 * before it is ignored.
 */
#include "app/entry/klv_deep_link_handler.h"

#include <algorithm>

#include "app/analytics/device_model_name.h"
#include "app/analytics/klv_analytic_events.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_event_logger.h"
#include "app/analytics/klv_event_logger_new.h"
#include "app/analytics/klv_log.h"
#include "app/categories/safe_values.h"
#include "app/core/klv_chat_room_ref.h"
#include "app/core/klv_spot_id.h"
#include "app/core/yq_session.h"
#include "app/reports/klv_weather_report_sharing_service.h"
#include "app/root/klv_app_link.h"
#include "platform/foundation/device_profile.h"
#include "platform/foundation/format.h"
#include "platform/foundation/notification_center.h"
#include "platform/services/location_source.h"

namespace kelvra {

namespace {

// Text of a parameter: a string or a number's text; null reads as the empty text; absent stays
// absent.
std::optional<std::string> textParam(const nlohmann::json& params, const char* key) {
    if (!params.is_object()) return std::nullopt;
    auto it = params.find(key);
    if (it == params.end()) return std::nullopt;
    // Arrays and objects have no text form here and read as absent, so such a value is handled
    // like a missing parameter.
    if (it->is_string() || it->is_number() || it->is_boolean() || it->is_null()) return stringValueSafe(*it);
    return std::nullopt;
}

// Zero stands for missing, of another type or not a number, so callers cannot tell these from a
// real 0. A boolean counts as text above but not as a number here.
double numberParam(const nlohmann::json& params, const char* key) {
    if (!params.is_object()) return 0;
    auto it = params.find(key);
    if (it == params.end() || !(it->is_string() || it->is_number())) return 0;
    const double v = doubleValueSafe(*it);
    // NaN is the one value that differs from itself; it becomes 0.
    return v == v ? v : 0;
}

std::string pixelSizeString() {
    const auto device = DeviceProfile::current();
    // Points times scale gives pixels: a 390 by 844 screen at scale 3 is 1170 by 2532.
    const double width = device.screenWidth * device.scale;
    const double height = device.screenHeight * device.scale;
    return stringWithFormat("{%@, %@}", {FormatArg(stringValueSafe(nlohmann::json(width))),
                                         FormatArg(stringValueSafe(nlohmann::json(height)))});
}

}  // namespace

// The reference is weak, so the handler does not keep the delegate alive.
KLVDeepLinkHandler::KLVDeepLinkHandler(std::weak_ptr<KLVRootRouterProvider> appDelegate)
    : appDelegate_(std::move(appDelegate)) {}

double KLVDeepLinkMapZoom(double zoom) {
    // NaN must be caught before the clamp, which would hand it back unchanged. Zero is kept as "no
    // zoom" instead of being raised to 1. Otherwise 0.5 and -3 become 1, 12 stays 12 and 25
    // becomes 20.
    if (zoom == 0 || zoom != zoom) return 0;
    return std::clamp(zoom, kKLVDeepLinkMinMapZoom, kKLVDeepLinkMaxMapZoom);
}

void KLVDeepLinkHandler::handleDeepLinkParameters(const nlohmann::json& params) {
    // Runs before any routing, so links that are later ignored are logged too.
    p_logNewUser(params);
    const auto action = textParam(params, "action");
    const auto spotID = textParam(params, "spotID");
    const auto chatID = textParam(params, "chatID");
    // Locked once, so the delegate stays alive for the whole call. If it is gone, the router
    // branches open nothing and write no "Ignored" line.
    auto delegate = appDelegate_.lock();
    // A link that opens nothing leaves one line; the sink escapes what the link's text holds.
    auto ignore = [&](const char* why) {
        KLVLogMessage(KlgLogLevel::info, __func__, nullptr, "Ignored deep link with action %@: %@", action.value_or("(none)"), why);
    };

    // The spot id of a link is a whole number or the link opens nothing.
    auto spotNumber = [&]() -> std::optional<std::string> {
        // Reads both spotID and action without a test, so call it only in a branch that has
        // matched an action and found a spotID. The parsed number is turned back into text, so
        // what is passed on is the number's own form and not the link's wording.
        const auto id = KLVSpotIDFromText(*spotID, "deep link with action " + *action, "spotID");
        return id ? std::optional<std::string>(std::to_string(*id)) : std::nullopt;
    };

    // An absent action equals none of these names, so it falls through to the report check at the
    // end.
    if (action == "openSpot") {
        if (!spotID) return ignore("no spotID");
        const auto spot = spotNumber();
        if (spot && delegate) delegate->rootRouter().pushEntityDetails(KLVAppLinkBuilder::appLinkForSpotID(*spot));
        return;
    }
    if (action == "openMeteoStation") {
        auto meteoID = textParam(params, "meteoID");
        if (!meteoID) return ignore("no meteoID");
        if (delegate) delegate->rootRouter().pushEntityDetails(KLVAppLinkBuilder::appLinkForMeteostationID(*meteoID));
        return;
    }
    if (action == "openChat") {
        // Both ids must be present before the spot id is parsed, since the parsing helper
        // dereferences it.
        if (!chatID || !spotID) return ignore("no chatID or spotID");
        const auto spot = spotNumber();
        if (!spot) return;
        auto room = std::make_shared<KLVChatRoomRef>();
        room->roomID = *chatID;
        room->spotID = *spot;
        NotificationCenter::defaultCenter().post(kEventShouldShowChat, room);
        return;
    }
    if (action == "map") {
        const double lat = numberParam(params, "lat");
        const double lon = numberParam(params, "lon");
        // Clamped here, so that no stored zoom lies outside what the map can show.
        const double zoom = KLVDeepLinkMapZoom(numberParam(params, "zoom"));
        std::shared_ptr<Location> location;
        // Missing and unreadable coordinates arrive as 0 as well, so one absent coordinate is
        // enough to open the map without a position.
        if (lat != 0 && lon != 0) location = std::make_shared<Location>(lat, lon);
        // Stored before the notification is posted: observers run synchronously and can already
        // read the new zoom. A zoom without a position is dropped, so it does not replace the
        // stored one.
        if (location && zoom != 0) YQSession::session()->setLastMapZoom(zoom);
        const auto event = KLVAnalyticsEventsDeeplinks::deeplinkOpenMap();
        KLVLogEventOnBothLoggers(event);
        if (location) {
            NotificationCenter::defaultCenter().post(kEventShouldOpenMap, location);
        } else {
            // The notification carries no object, which is how this case differs for observers
            // from a link with a position.
            NotificationCenter::defaultCenter().post(Notification{kEventShouldOpenMap, {}, nullptr, nullptr});
        }
        return;
    }
    const auto& reports = KLVWeatherReportSharingService::sharedInstance();
    // The parameters themselves decide whether this is a report link; the action is not compared
    // here.
    if (auto report = reports.extractSharingParametersFromLinkParameters(params)) {
        // The parsed number serves only as a check: the report is passed on with its spot id as
        // extracted.
        if (!KLVSpotIDFromText(report->spotID, "deep link with action openReport", "spot")) return;
        const auto event = KLVAnalyticEventsReports::openFromShare();
        KLVLogEventOnBothLoggers(event);
        if (delegate) delegate->rootRouter().openReportWithParameters(*report);
        return;
    }
    // Reached when no report could be extracted. "openReport" itself then lacks its parameters;
    // any other action, or none, is unknown.
    ignore(action == "openReport" ? "no spot or reportId" : "unknown action");
}

void KLVDeepLinkHandler::p_logNewUser(const nlohmann::json& params) {
    std::string tags;
    if (params.is_object()) {
        // Tags may come as one text, taken as it is, or as a list, joined with commas: "a" and "b"
        // give "a, b". Any other type leaves the tags empty.
        if (auto it = params.find("~tags"); it != params.end()) {
            if (it->is_string()) {
                tags = it->get<std::string>();
            } else if (it->is_array()) {
                for (const auto& tag : *it) {
                    // The test looks at the text built so far, not at the position, so empty tags
                    // at the start of the list add no separator.
                    if (!tags.empty()) tags += ", ";
                    tags += stringValueSafe(tag);
                }
            }
        }
    }
    const auto channel = textParam(params, "~channel");
    const auto creationSource = textParam(params, "~creation_source");
    const auto campaign = textParam(params, "~campaign");
    const auto feature = textParam(params, "~feature");
    const auto resolution = pixelSizeString();
    const auto device = UIDeviceModel::modelName();
    // Both loggers get the same values. Absent parameters are passed on as absent, while missing
    // tags are passed as the empty text.
    KLVEventLogger::logger()->logNewUserWithTags(tags, channel, campaign, feature, creationSource, resolution, device);
    KLVEventLoggerNew::logger()->logNewUserWithTags(tags, channel, campaign, feature, creationSource, resolution,
                                                    device);
}

}  // namespace kelvra

/*
 * Turns the backend's getStories reply into story cards and keeps the record of which story ids
 * were marked hidden. A load builds a query from the current locale and hands it to an executor
 * that puts a memory cache in front of the web; parseResponse then makes one KlvStoryJson per
 * element of the reply. Reading is lenient inside a story, where unusable fields fall back to
 * defaults, and strict for the list, where one element of the wrong type empties it. The load does
 * not consult the hidden record, so its callers receive hidden stories too.
 */
#include "app/onboarding/klv_story.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/core/klv_push_open_web_context.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/kqs_executors.h"
#include "app/data/kws_request.h"
#include "app/data/kws_web_service.h"
#include "app/forecast/color_utils.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/user_defaults.h"

namespace kelvra {

namespace {

// Finding a key in JSON that is not an object gives end(), and the type check keeps get from
// throwing, so a number such as "id": 7 reads as an empty string.
std::string storyTextAt(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::optional<std::string> storyURLAt(const nlohmann::json& object, const char* key) {
    auto text = storyTextAt(object, key);
    if (!KLVPushOpenWebContext::isWebURL(text)) return std::nullopt;
    return text;
}

// The colour of `key`, or `fallback` when the value is missing, not text or empty.
Color storyColorAt(const nlohmann::json& object, const char* key, Color fallback) {
    auto text = storyTextAt(object, key);
    return text.empty() ? fallback : colorFromHexString(text);
}

std::string hiddenStoryKey(const std::string& storyID) { return "hideStoryID_" + storyID; }

}  // namespace

KlvStory::Style KlvStory::Style::defaultStyle() { return Style(); }

std::string KlvStory::debugDescription() const {
    std::ostringstream out;
    out << *this;
    return out.str();
}

std::ostream& operator<<(std::ostream& os, const KlvStory& story) {
    return os << "<KlvStory id=" << story.id << " title=" << story.title << ">";
}

KlvStoryJson::StyleJson::StyleJson(const nlohmann::json& json) {
    // The base class has already set the default colours when this body runs, so passing each
    // field as its own fallback leaves it unchanged when the key is unusable.
    bgColor = storyColorAt(json, "bg_color", bgColor);
    titleColor = storyColorAt(json, "title_color", titleColor);
    subtitleColor = storyColorAt(json, "subtitle_color", subtitleColor);
    closeColor = storyColorAt(json, "close_color", closeColor);
}

KlvStoryJson::KlvStoryJson(const nlohmann::json& json) {
    auto styleIt = json.find("style");
    // The assignment copies only the Style part, which loses nothing because StyleJson adds no
    // fields; without a style object the defaults stay.
    if (styleIt != json.end() && styleIt->is_object()) style = StyleJson(*styleIt);
    id = storyTextAt(json, "id");
    title = storyTextAt(json, "title");
    subtitle = storyTextAt(json, "subtitle");
    url = storyURLAt(json, "url");
    bgImageUrl = storyURLAt(json, "bg_image");
}

void KlvMarkStoryHidden(const std::string& storyID, UserDefaults* defaults) {
    if (storyID.empty()) return;
    (void)(defaults ? *defaults : UserDefaults::standard()).setBool(hiddenStoryKey(storyID), true);
}

bool KlvIsStoryHidden(const std::string& storyID, UserDefaults* defaults) {
    if (storyID.empty()) return false;
    // An id that was never marked has no stored value and counts as visible.
    return (defaults ? *defaults : UserDefaults::standard()).boolValue(hiddenStoryKey(storyID)).value_or(false);
}

std::string KlvStoriesQuery::Response::debugDescription() const {
    std::ostringstream out;
    out << "<KlvStoriesQuery.Response stories=(";
    for (std::size_t i = 0; i < stories.size(); ++i) out << (i ? ", " : "") << *stories[i];
    out << ")>";
    return out.str();
}

KwsRequestRef KlvStoriesQuery::request() const {
    auto rpc = std::make_shared<KwsKelvraAPIRequest>(KLVAPIInstanceConfig::defaultConfig()->kelvraBaseURL(),
                                                     "getStories", KwsParams{{"locale", locale}});
    return std::make_shared<KwsRequestInjectKelvraParams>(std::move(rpc));
}

Result<KqsObjectRef> KlvStoriesQuery::parseResponse(const net::Data& data) const {
    auto response = KqsKelvraAPIResponseFromData(data).result();
    if (!response) return response.error();
    std::vector<KlvStoryRef> stories;
    if (response->is_object()) {
        auto it = response->find("stories");
        const bool allObjects = it != response->end() && it->is_array() &&
                                std::all_of(it->begin(), it->end(), [](const nlohmann::json& e) { return e.is_object(); });
        // One element that is not an object rejects the whole list: [{"id": "a"}, 5] gives no
        // stories, not one. An empty array passes the check and also gives an empty list. Neither
        // case is an error, so the caller gets a normal completion.
        if (allObjects) {
            for (const auto& element : *it) stories.push_back(std::make_shared<const KlvStoryJson>(element));
        }
    }
    return KqsObjectRef(std::make_shared<const Response>(std::move(stories)));
}

std::shared_ptr<KlvStoriesService> KlvStoriesService::shared() {
    static const auto service = std::make_shared<KlvStoriesService>();
    return service;
}

KlvStoriesService::KlvStoriesService(std::shared_ptr<KwsWebService> webService)
    : executor_(KqsMakeMemoryCachedWebExecutor(std::move(webService))) {}

void KlvStoriesService::loadStoriesWithCompletionBlock(CompletionBlock completion, ErrorBlock error) {
    auto query = std::make_shared<const KlvStoriesQuery>(Locale::current().identifier());
    executor_->execute(query)
        .then(MainQueue::shared(),
              [completion](const KqsObjectRef& object) {
                  auto reply = std::dynamic_pointer_cast<const KlvStoriesQuery::Response>(object);
                  // Static, so the reference passed to the block does not point at a temporary; an
                  // object of another type reads as an empty list.
                  static const std::vector<KlvStoryRef> none;
                  if (completion) completion(reply ? reply->stories : none);
              })
        .catchError(MainQueue::shared(), [error](const Error& failure) {
            if (error) error(failure);
        });
}

}  // namespace kelvra

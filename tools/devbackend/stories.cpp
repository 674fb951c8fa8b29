// The home screen's stories and the popup notes:
//
//   getStories     "locale"  {"stories": [{"id", "title", "subtitle", "url", "bg_image", "style"}, ...]}
//   getPopupNotes  "locale"  [{"id", "target_event", "url", "title", "forced_browser"}, ...]
//
// The same on every call. The stories hold one without "style" (the default colours), one whose
// "url" is no web address (a card without page) and one without "id"; the notes hold one note
// that lacks "forced_browser" (skipped by the reader). Pages are the maker's menu pages of this
// server, pictures its seascape cards. Texts are English unless the locale's language is "ru".

#include <string>

#include "devbackend/backend.h"

namespace kelvra::devbackend {
namespace {

nlohmann::json storyStyle(const char* bg, const char* title, const char* subtitle, const char* close) {
    return {{"bg_color", bg}, {"title_color", title}, {"subtitle_color", subtitle}, {"close_color", close}};
}

nlohmann::json stories(const std::string& host, bool ru) {
    const std::string base = "http://" + host;
    return {{"stories",
             nlohmann::json::array(
                 {{{"id", "story-welcome"},
                   {"title", ru ? "Сезон открыт" : "The season is open"},
                   {"subtitle", ru ? "Лучшие споты недели" : "This week's best spots"},
                   {"url", base + "/CustomMenuItems/1/" + (ru ? "ru" : "en")},
                   {"bg_image", base + "/images/cards/3.png"},
                   {"style", storyStyle("#0b4f6c", "#ffffff", "#d6ecf3", "#ffffff")}},
                  {{"id", "story-plain"},
                   {"title", ru ? "Ветер на неделю" : "Wind for the week"},
                   {"subtitle", ru ? "Прогноз семи моделей" : "Seven models compared"},
                   {"url", base + "/CustomMenuItems/2/" + (ru ? "ru" : "en")}},
                  {{"id", "story-bad-url"},
                   {"title", ru ? "Скоро" : "Coming soon"},
                   {"subtitle", ru ? "Без страницы" : "No page yet"},
                   {"url", "not a url"},
                   {"style", storyStyle("#ff8000", "#000000", "#3a3a3a", "#000000")}},
                  {{"title", ru ? "Без id" : "A story without id"},
                   {"subtitle", ru ? "Закрывается до следующей загрузки" : "Closes until the next load"},
                   {"bg_image", base + "/images/cards/7.png"}}})}};
}

nlohmann::json popupNotes(const std::string& host, bool ru) {
    const std::string page = "http://" + host + "/CustomMenuItems/3/" + (ru ? "ru" : "en");
    return nlohmann::json::array(
        {{{"id", "note-chat"}, {"target_event", "chat_send_text_message"}, {"url", page},
          {"title", ru ? "Правила чата" : "Chat rules"}, {"forced_browser", false}},
         {{"id", "note-story"}, {"target_event", "story_click_story-welcome"}, {"url", page},
          {"title", ru ? "Новое" : "What's new"}, {"forced_browser", false}},
         {{"id", "note-malformed"}, {"target_event", "launch"}, {"url", page}, {"title", "Malformed"}}});
}

bool russian(const RpcCall& call) { return call.param("locale").rfind("ru", 0) == 0; }

const Family kStories("stories", [](Registry& r) {
    r.method("getStories", [](const RpcCall& call) {
        return RpcReply::success(stories(call.request().get_header_value("Host"), russian(call)));
    });
    r.method("getPopupNotes", [](const RpcCall& call) {
        return RpcReply::success(popupNotes(call.request().get_header_value("Host"), russian(call)));
    });
});

}  // namespace
}  // namespace kelvra::devbackend

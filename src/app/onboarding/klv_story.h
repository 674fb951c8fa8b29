#pragma once
// Stories: the short cards the backend publishes for the home screen, and their query and service.
//
//   KlvStory              a card: id, title, subtitle, page and background picture (http(s)
//                         addresses only; anything else reads as none) and four colours.
//   KlvStoryJson          a story read from one object of the reply; every field falls back to its
//                         default, so a story is never dropped.
//   KlvStoriesQuery       GET method=getStories&locale=<identifier> at the lowest priority with the
//                         common decoration; kept in memory under "/stories" for the process.
//   KlvStoriesService     the one chain, outermost first: the in-memory cache, the web, the
//                         failing end.
//
// The hidden-story record is a user-defaults boolean "hideStoryID_<id>"; an empty id is never
// recorded and never counts as hidden.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/data/kqs_query.h"
#include "platform/foundation/error.h"
#include "platform/geometry/color.h"

namespace kelvra {

class KwsWebService;
class UserDefaults;

class KlvStory {
public:
    class Style {
    public:
        virtual ~Style() = default;
        // White background, black title, dark grey subtitle and close mark.
        static Style defaultStyle();

        Color bgColor = Color::whiteColor();
        Color titleColor = Color::blackColor();
        Color subtitleColor = Color::darkGrayColor();
        Color closeColor = Color::darkGrayColor();
    };

    virtual ~KlvStory() = default;

    std::string id;
    std::string title;
    std::string subtitle;
    std::optional<std::string> url;
    std::optional<std::string> bgImageUrl;
    Style style;

    // "<KlvStory id=... title=...>".
    std::string debugDescription() const;
};
using KlvStoryRef = std::shared_ptr<const KlvStory>;
std::ostream& operator<<(std::ostream& os, const KlvStory& story);

class KlvStoryJson final : public KlvStory {
public:
    class StyleJson final : public Style {
    public:
        // A colour key that is missing, not text or empty keeps the default style's colour.
        explicit StyleJson(const nlohmann::json& json);
    };
    explicit KlvStoryJson(const nlohmann::json& json);
};

// The hidden-story record (see above); `defaults` nullptr: the standard user defaults.
void KlvMarkStoryHidden(const std::string& storyID, UserDefaults* defaults = nullptr);
bool KlvIsStoryHidden(const std::string& storyID, UserDefaults* defaults = nullptr);

class KlvStoriesQuery final : public KqsWebQuery, public KqsCacheableQueryI {
public:
    class Response final : public KqsObject {
    public:
        explicit Response(std::vector<KlvStoryRef> stories_) : stories(std::move(stories_)) {}
        const std::vector<KlvStoryRef> stories;
        std::string debugDescription() const;
    };

    explicit KlvStoriesQuery(std::string locale_) : locale(std::move(locale_)) {}
    const std::string locale;

    bool isResponse(const KqsObjectRef& object) const override {
        return std::dynamic_pointer_cast<const Response>(object) != nullptr;
    }
    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::low; }
    // The envelope's errors as they come; "stories" of the response read when it is an array of
    // objects, else an empty list.
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    std::vector<std::string> loadKeys() const override { return {"/stories"}; }
    std::vector<std::string> saveKeys() const override { return {"/stories"}; }
    std::string description() const override { return "KlvStoriesQuery(" + locale + ")"; }
};

class KlvStoriesServiceI {
public:
    using CompletionBlock = std::function<void(const std::vector<KlvStoryRef>& stories)>;
    using ErrorBlock = std::function<void(const Error& error)>;
    virtual ~KlvStoriesServiceI() = default;
    // Either block may be empty; both run on the main queue.
    virtual void loadStoriesWithCompletionBlock(CompletionBlock completion, ErrorBlock error) = 0;
};

class KlvStoriesService final : public KlvStoriesServiceI {
public:
    static std::shared_ptr<KlvStoriesService> shared();
    // `webService` none: the shared one.
    explicit KlvStoriesService(std::shared_ptr<KwsWebService> webService = nullptr);

    const std::shared_ptr<KqsQueryExecutorI>& executor() const { return executor_; }
    // The query is made with the current locale; later loads of the process answer from memory.
    void loadStoriesWithCompletionBlock(CompletionBlock completion, ErrorBlock error) override;

private:
    const std::shared_ptr<KqsQueryExecutorI> executor_;
};

}  // namespace kelvra

#include "app/search/klv_search_spot_engine.h"

#include <algorithm>
#include <mutex>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "platform/foundation/dispatch.h"

namespace kelvra {

using store::field;

namespace {

struct Token {
    std::vector<std::string> forms;  // the token and its transliteration
};

std::vector<Token> queryTokens(const std::string& query) {
    std::vector<Token> out;
    for (const auto& t : KLVSpot::getTokensFromString(query)) {
        if (t.empty()) continue;
        out.push_back(Token{KLVSpot::extendTokensWithDiactricIntensitiveTokens({t})});
    }
    return out;
}

// The weight one token adds to a hit, 0 when it does not match.
int tokenWeight(const Token& token, const std::string& searchName, const std::string& aliases) {
    int best = 0;
    for (const auto& form : token.forms) {
        const std::string start = " " + form;
        for (std::size_t at = searchName.find(start); at != std::string::npos; at = searchName.find(start, at + 1)) {
            const std::size_t end = at + start.size();
            best = std::max(best, end < searchName.size() && searchName[end] == ' ' ? 3 : 2);
            if (best == 3) return best;
        }
        if (best == 0 && aliases.find(form) != std::string::npos) best = 1;
    }
    return best;
}

struct Hit {
    KLVSearchResultsItem item;
    std::int32_t favoriteCount;
};

// Rows whose search name holds the first token's first form at a word start, or whose aliases
// hold it; the weights settle the rest.
store::Predicate candidates(const Token& token) {
    store::Predicate any = field("searchName").contains(" " + token.forms.front()) ||
                           field("searchAliases").contains(token.forms.front());
    for (std::size_t i = 1; i < token.forms.size(); ++i) {
        any = any || field("searchName").contains(" " + token.forms[i]) || field("searchAliases").contains(token.forms[i]);
    }
    return any;
}

template <class Entity, class Identify>
void collect(store::ObjectDatabase& db, const std::vector<Token>& tokens, std::int32_t spotType, Identify identify,
             std::vector<Hit>& hits) {
    db.objects<Entity>().filter(candidates(tokens.front())).forEach([&](Entity&& e) {
        const std::string& name = e.searchName ? *e.searchName : std::string();
        const std::string& aliases = e.searchAliases ? *e.searchAliases : std::string();
        std::int64_t weight = 0;
        for (const auto& t : tokens) {
            const int w = tokenWeight(t, name, aliases);
            if (w == 0) return true;
            weight += w;
        }
        hits.push_back(Hit{KLVSearchResultsItem{identify(e), spotType, weight}, e.favoriteCount});
        return true;
    });
}

// The engine is the data layer's engine as soon as this library is part of the program.
[[maybe_unused]] const bool kInstalled = (KLVSearchSpotEngine::sharedInstance(), true);

}  // namespace

std::shared_ptr<KLVSearchSpotEngine> KLVSearchSpotEngine::sharedInstance() {
    static OnceToken once;
    static std::shared_ptr<KLVSearchSpotEngine> engine;
    std::call_once(once, [] {
        engine = std::make_shared<KLVSearchSpotEngine>();
        KLVSearchSpotEngineInterface::setShared(engine);
    });
    return engine;
}

KLVSearchResults KLVSearchSpotEngine::search(const std::string& query) {
    KLVSearchResults results;
    const auto tokens = queryTokens(query);
    if (tokens.empty()) return results;
    auto db = KLVRealmManager::realm();
    if (!db) return results;
    std::vector<Hit> hits;
    collect<KLVSpot>(*db, tokens, 0, [](const KLVSpot& s) { return s.ID(); }, hits);
    collect<KLVMeteostation>(*db, tokens, 1, [](const KLVMeteostation& s) { return s.meteostationID.value_or(""); }, hits);
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.item.weight != b.item.weight) return a.item.weight > b.item.weight;
        return a.favoriteCount > b.favoriteCount;
    });
    results.items.reserve(hits.size());
    for (auto& h : hits) results.items.push_back(std::move(h.item));
    return results;
}

void KLVSearchSpotEngine::markClearedIndex() { KLVSearchIndexFlag::markCleared(defaults_); }

void KLVSearchSpotEngine::indexingInNeeded() {
    if (!KLVSearchIndexFlag::isCleared(defaults_)) return;
    auto db = KLVRealmManager::realm();
    if (!db) return;
    auto spots = db->objects<KLVSpot>().all();
    auto stations = db->objects<KLVMeteostation>().all();
    if (!spots || !stations) return;
    auto written = db->write([&](store::WriteTransaction& tx) -> Result<void> {
        for (auto& s : *spots) {
            s.searchName = KLVSpot::getNameForSearchFromName(s.name);
            if (auto r = tx.addOrUpdate(s); !r) return r;
        }
        // A station's search name comes from its unsimplified name, which only the backend
        // object holds: a stored one is kept.
        for (auto& s : *stations) {
            if (s.searchName) continue;
            s.searchName = KLVSpot::getNameForSearchFromName(s.name);
            if (auto r = tx.addOrUpdate(s); !r) return r;
        }
        return {};
    });
    if (written) KLVSearchIndexFlag::markBuilt(defaults_);
}

}  // namespace kelvra

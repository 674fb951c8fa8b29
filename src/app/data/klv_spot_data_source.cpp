/*
 * Answers lookups of spots and stations with view models: by identifier, text, popularity, map box
 * or nearness from the local database, plus a single spot fetched from the backend. Identifier
 * reads run on the caller's thread. The block-taking searches run on two serial queues, one for
 * popular lists and one shared by text, box and nearest lookups, and call their blocks from there.
 * A text search takes hits from an engine, then reads the entities in batches while keeping the
 * order of the hits; the nearest lookups build on the box query. The replaceable dependencies are
 * shared state behind a mutex and are copied out before use.
 */
#include "app/data/klv_spot_data_source.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app/analytics/klv_log.h"
#include "app/categories/localized_string.h"
#include "app/categories/safe_values.h"
#include "app/data/klv_api.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"

namespace kelvra {

using store::field;

namespace {

// Counted in view models after the database reads, so a hit whose entity is not stored does not
// use up a place. Both ways through textSearch keep to this cap.
constexpr std::size_t kGroupedResultsLimit = 300;

// Spot ids travel as text but are stored as integers; wrapping the text in a JSON string lets the
// converter for backend values take it.
std::int32_t spotIDFromText(const std::string& text) { return intValueSafe(nlohmann::json(text)); }

// A type unknown to both this test and takesStations takes nothing, which leaves the popular list
// empty instead of raising an error.
bool takesSpots(std::int64_t type) { return type == KLVSearchTypeAll || type == KLVSearchTypeSpots; }
bool takesStations(std::int64_t type) { return type == KLVSearchTypeAll || type == KLVSearchTypeMeteostations; }

std::optional<KLVSpotViewModel> storedSpot(const std::string& id) {
    auto db = KLVRealmManager::realm();
    if (!db) return std::nullopt;
    auto spot = db->object<KLVSpot>(spotIDFromText(id));
    // A failed read and a read that found no spot both end as none, so callers cannot tell them
    // apart.
    if (!spot || !*spot) return std::nullopt;
    return (*spot)->spotViewModel();
}

std::optional<KLVSpotViewModel> storedStation(const std::string& id) {
    auto db = KLVRealmManager::realm();
    if (!db) return std::nullopt;
    auto station = db->object<KLVMeteostation>(id);
    if (!station || !*station) return std::nullopt;
    return (*station)->spotViewModel();
}

// The nearest lookups: the box query around a point, filtered and sorted.
std::vector<KLVSpotViewModel> around(KLVCoordinate2D p, double span, std::int64_t type) {
    // The span is in degrees to each side: with 1.5, the point 50, 10 gives latitudes 48.5 to 51.5
    // and longitudes 8.5 to 11.5. Sorting is left to the callers.
    auto list = KLVSpotDataSource::spotsInBox({p.latitude - span, p.longitude - span},
                                              {p.latitude + span, p.longitude + span});
    return KLVSpotViewModel::filterSpots(list, type).value_or(std::vector<KLVSpotViewModel>{});
}

}  // namespace

// Stands for a reply that is missing or holds no readable spot; a spot that the backend refuses or
// does not find gets klv_spotNotFoundError instead.
Error klv_spotSyncUndefinedError() {
    return Error::make("KLVSpotSyncErrorDomain", 2147483647L, YQLocalizedString::stringForKey("unknown_error"));
}

Error klv_spotNotFoundError() {
    return Error::make("KLVSpotSyncErrorDomain", kKLVSpotNotFoundErrorCode, YQLocalizedString::stringForKey("spot_not_found"));
}

KLVSpotDataSource& KLVSpotDataSource::sharedDataSource() {
    // Created on first use, which the language makes thread-safe for a local static, and never
    // deleted, so the waits in the destructor do not run for this instance at program exit.
    static auto* instance = [] {
        // The shared source fetches the spots it does not store from the backend.
        Dependencies dependencies;
        dependencies.loadSpot = [](const std::string& spotID, std::function<void(const nlohmann::json&)> success,
                                   std::function<void(const Error&)> failure) {
            KLVAPI::sharedApi().sendRequest(
                KLVAPIRequestBuilder::sharedInstance()->loadSpotWithSpotID(spotID),
                [success, failure](const std::optional<nlohmann::json>& reply) {
                    // A request can succeed without a body; turning that into a failure here means
                    // the success callback can count on a reply.
                    if (reply) {
                        success(*reply);
                    } else {
                        failure(klv_spotSyncUndefinedError());
                    }
                },
                [failure](const Error& error) { failure(error); });
        };
        return new KLVSpotDataSource(std::move(dependencies));
    }();
    return *instance;
}

KLVSpotDataSource::KLVSpotDataSource(Dependencies dependencies)
    : dependencies_(std::move(dependencies)),
      searchSpotQueue_("KLVSpotDataSource.search"),
      popularSpotQueue_("KLVSpotDataSource.popular") {
    // One operation at a time on each queue, so two text searches never deliver side by side. A
    // text search and a popular list still can, as their queues differ.
    searchSpotQueue_.setMaxConcurrentOperationCount(1);
    popularSpotQueue_.setMaxConcurrentOperationCount(1);
}

// Cancels both queues before waiting on either, to keep the wait short. The wait itself is needed
// because a popular-list operation holds a bare this pointer and reads the dependencies through
// it.
KLVSpotDataSource::~KLVSpotDataSource() {
    searchSpotQueue_.cancelAllOperations();
    popularSpotQueue_.cancelAllOperations();
    searchSpotQueue_.waitUntilAllOperationsAreFinished();
    popularSpotQueue_.waitUntilAllOperationsAreFinished();
}

// A text search already queued keeps the copy it took when it was added, while a popular list
// reads the dependencies only when it starts to run.
void KLVSpotDataSource::setDependencies(Dependencies dependencies) {
    std::lock_guard lock(mutex_);
    dependencies_ = std::move(dependencies);
}

// Returns a copy so that the lock is released before a callback is called; a callback may then use
// setDependencies without blocking on the same mutex.
KLVSpotDataSource::Dependencies KLVSpotDataSource::dependencies() const {
    std::lock_guard lock(mutex_);
    return dependencies_;
}

// ---- By identifier

std::optional<KLVSpotViewModel> KLVSpotDataSource::spotByID(const std::string& spotID) const { return storedSpot(spotID); }

std::optional<KLVSpotViewModel> KLVSpotDataSource::meteostationByID(const std::string& meteostationID) const {
    return storedStation(meteostationID);
}

// ---- Text search

namespace {

// The order within a weight that the engine can give by itself, from what its index holds: its
// own (no descriptors) or the favourite counts (`KLVSpotSortByFavCount` alone). None for any
// other descriptors, which need the entities.
std::optional<bool> rankingByFavoriteCount(const std::vector<KLVSpotViewModelSortDescriptor>& descriptors) {
    using Compare = bool (*)(const KLVSpotViewModel&, const KLVSpotViewModel&);
    // False is a usable answer here, the engine's own order; only an empty optional says that the
    // engine cannot rank. Callers must test for a value, not for true.
    if (descriptors.empty()) return false;
    if (descriptors.size() != 1) return std::nullopt;
    // The target is found only if the descriptor holds the plain function pointer. A lambda that
    // merely calls KLVSpotSortByFavCount is not recognised and goes through groupedSearchResults.
    const auto* compare = descriptors.front().target<Compare>();
    if (compare && *compare == &KLVSpotSortByFavCount) return true;
    return std::nullopt;
}

// The view models of the hits' stored entities, in the hits' order (one lookup per kind);
// hits whose entity is not stored are left out.
std::vector<KLVSpotViewModel> storedInOrder(const std::vector<const KLVSearchResultsItem*>& hits,
                                            const KLVSpotDataSource::BatchLookup& spotLookup,
                                            const KLVSpotDataSource::BatchLookup& stationLookup) {
    std::vector<std::string> spotIDs, stationIDs;
    for (const auto* h : hits) (h->spotType == 0 ? spotIDs : stationIDs).push_back(h->identifier);
    // A lookup must answer with one entry per id, in the order of the ids and empty where nothing
    // is stored, because the loop below pairs hits and entries by position alone.
    auto spots = spotIDs.empty() ? std::vector<std::optional<KLVSpotViewModel>>{} : spotLookup(spotIDs);
    auto stations = stationIDs.empty() ? std::vector<std::optional<KLVSpotViewModel>>{} : stationLookup(stationIDs);
    std::vector<KLVSpotViewModel> models;
    models.reserve(hits.size());
    std::size_t nextSpot = 0, nextStation = 0;
    for (const auto* h : hits) {
        auto& source = h->spotType == 0 ? spots : stations;
        auto& next = h->spotType == 0 ? nextSpot : nextStation;
        if (next < source.size() && source[next]) models.push_back(std::move(*source[next]));
        // Moves on even past an empty entry, or later hits would get the wrong entity. For hits
        // spot A, station S, spot B with A not stored, spots is [none, B] and stations is [S]; the
        // result is S, B.
        ++next;
    }
    return models;
}

}  // namespace

// Expects hits of equal weight to stand next to each other, since a group closes as soon as the
// weight changes. Weight thus outranks the sort descriptors, which order models only inside their
// group. With a first group of 200 models and a second of 150, the second is sorted whole and its
// first 100 are kept.
std::vector<KLVSpotViewModel> KLVSpotDataSource::groupedSearchResults(
    const std::vector<KLVSearchResultsItem>& hits, const std::vector<KLVSpotViewModelSortDescriptor>& sortDescriptors,
    std::int64_t type, const BatchLookup& spotLookup, const BatchLookup& stationLookup) {
    std::vector<KLVSpotViewModel> finished;
    // The hits taken into the current group, in order; their entities are read when it closes.
    std::vector<const KLVSearchResultsItem*> group;
    auto flush = [&] {
        auto models = storedInOrder(group, spotLookup, stationLookup);
        KLVSortSpotViewModels(models, sortDescriptors);
        for (auto& m : models) {
            if (finished.size() == kGroupedResultsLimit) break;
            finished.push_back(std::move(m));
        }
        group.clear();
    };
    std::optional<std::int64_t> previousWeight;
    for (const auto& hit : hits) {
        // The group can be empty at a change of weight when the type filter took none of the
        // previous hits; there is then nothing to read or sort.
        if (previousWeight && hit.weight != *previousWeight && !group.empty()) flush();
        if (finished.size() >= kGroupedResultsLimit) break;
        previousWeight = hit.weight;
        if ((hit.spotType == 0 && takesSpots(type)) || (hit.spotType == 1 && takesStations(type))) group.push_back(&hit);
    }
    // Closes the last group, which no change of weight follows. After the early exit the group is
    // already empty and this adds nothing.
    flush();
    return finished;
}

// Adapts lookups that read one id at a time: each id is asked in turn, so the answers keep the
// order and count on which the batch version relies.
std::vector<KLVSpotViewModel> KLVSpotDataSource::groupedSearchResults(
    const std::vector<KLVSearchResultsItem>& hits, const std::vector<KLVSpotViewModelSortDescriptor>& sortDescriptors,
    std::int64_t type, const std::function<std::optional<KLVSpotViewModel>(const std::string&)>& spotLookup,
    const std::function<std::optional<KLVSpotViewModel>(const std::string&)>& stationLookup) {
    auto each = [](const std::function<std::optional<KLVSpotViewModel>(const std::string&)>& one) {
        return [one](const std::vector<std::string>& ids) {
            std::vector<std::optional<KLVSpotViewModel>> out;
            for (const auto& id : ids) out.push_back(one(id));
            return out;
        };
    };
    return groupedSearchResults(hits, sortDescriptors, type, BatchLookup(each(spotLookup)),
                                BatchLookup(each(stationLookup)));
}

namespace {

// The view models of the entities that `each` visits, put at the places of their keys in `keys`
// (a key listed twice gets a copy at its second place).
template <class Key, class Visit>
std::vector<std::optional<KLVSpotViewModel>> byKeyOrder(const std::vector<Key>& keys, Visit each) {
    std::vector<std::optional<KLVSpotViewModel>> out(keys.size());
    std::unordered_map<Key, std::size_t> placeOf;
    placeOf.reserve(keys.size());
    // An existing key is left alone by emplace, so placeOf keeps the first place of a repeated
    // key: for keys 7, 3, 7 it holds 7 at 0 and 3 at 1.
    for (std::size_t i = 0; i < keys.size(); ++i) placeOf.emplace(keys[i], i);
    each([&](const Key& key, KLVSpotViewModel&& model) {
        if (auto it = placeOf.find(key); it != placeOf.end()) out[it->second] = std::move(model);
    });
    // Fills the later places of repeated keys, so for 7, 3, 7 place 2 gets a copy of place 0. It
    // must run after the visit, and it has to copy because storedInOrder moves each entry out.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (const auto first = placeOf.at(keys[i]); first != i) out[i] = out[first];
    }
    return out;
}

}  // namespace

std::vector<std::optional<KLVSpotViewModel>> KLVSpotDataSource::storedSpots(const std::vector<std::string>& ids) {
    auto db = KLVRealmManager::realm();
    // One empty entry per id keeps the positions matched to the ids when the database cannot be
    // opened.
    if (!db) return std::vector<std::optional<KLVSpotViewModel>>(ids.size());
    std::vector<std::int32_t> keys;
    keys.reserve(ids.size());
    for (const auto& id : ids) keys.push_back(spotIDFromText(id));
    // A single query reads the whole batch. Its order need not be that of the ids, so byKeyOrder
    // puts each model at the place of its key and leaves the others empty.
    return byKeyOrder(keys, [&](const auto& put) {
        db->objects<KLVSpot>().filter(field("spotID").in(keys)).forEach([&](KLVSpot&& s) {
            put(s.spotID, s.spotViewModel());
            return true;
        });
    });
}

std::vector<std::optional<KLVSpotViewModel>> KLVSpotDataSource::storedStations(const std::vector<std::string>& ids) {
    auto db = KLVRealmManager::realm();
    if (!db) return std::vector<std::optional<KLVSpotViewModel>>(ids.size());
    return byKeyOrder(ids, [&](const auto& put) {
        db->objects<KLVMeteostation>().filter(field("meteostationID").in(ids)).forEach([&](KLVMeteostation&& s) {
            put(s.meteostationID.value_or(""), s.spotViewModel());
            return true;
        });
    });
}

std::vector<KLVSpotViewModel> KLVSpotDataSource::textSearch(const std::string& query,
                                                            const std::vector<KLVSpotViewModelSortDescriptor>& sortDescriptors,
                                                            std::int64_t type, const Dependencies& dependencies) {
    const auto engine = dependencies.engine ? dependencies.engine : KLVSearchSpotEngineInterface::shared();
    const auto byFavoriteCount = rankingByFavoriteCount(sortDescriptors);
    // The engine may rank and cut the hits itself only when no replacement search is installed and
    // it can produce the wanted order by itself.
    if (!dependencies.search && engine && byFavoriteCount) {
        KLVSearchRanking ranking{takesSpots(type), takesStations(type), *byFavoriteCount, kGroupedResultsLimit};
        // An empty answer from the engine ends the loop and leaves the work to the unranked search
        // below.
        while (auto ranked = engine->rankedSearch(query, ranking)) {
            std::vector<const KLVSearchResultsItem*> hits;
            hits.reserve(ranked->items.size());
            for (const auto& h : ranked->items) hits.push_back(&h);
            auto models = storedInOrder(hits, BatchLookup(storedSpots), BatchLookup(storedStations));
            // Done when there are enough models, or when the engine gave fewer hits than asked for
            // and so has no more. With 300 hits of which 290 are stored neither holds: the limit
            // becomes 600 and the search starts again from the first hit. If 580 of 600 are then
            // stored, the list is cut to 300.
            if (models.size() >= kGroupedResultsLimit || ranked->items.size() < ranking.limit) {
                if (models.size() > kGroupedResultsLimit) models.resize(kGroupedResultsLimit);
                return models;
            }
            // Hits whose entity is no longer stored left room for more.
            ranking.limit *= 2;
        }
    }
    // An installed search replaces the engine. With neither, the hits stay empty and the result is
    // an empty list, not an error.
    KLVSearchResults hits;
    if (dependencies.search) {
        hits = dependencies.search(query);
    } else if (engine) {
        hits = engine->search(query);
    }
    return groupedSearchResults(hits.items, sortDescriptors, type, BatchLookup(storedSpots), BatchLookup(storedStations));
}

void KLVSpotDataSource::searchSpotsByQuery(const std::string& query,
                                           const std::vector<KLVSpotViewModelSortDescriptor>& sortDescriptors,
                                           std::int64_t type, SearchBlock successBlock) {
    // Must come before the new operation is added, or it would cancel that one too. Box and
    // nearest lookups share this queue, so the call covers them as well.
    searchSpotQueue_.cancelAllOperations();
    // The operation owns copies of all it needs and does not use this. The block gets the query
    // back, so the receiver can match the results to the text it asked for.
    searchSpotQueue_.addOperation(
        [query, sortDescriptors, type, deps = dependencies(), block = std::move(successBlock)] {
            auto results = textSearch(query, sortDescriptors, type, deps);
            if (block) block(results, query);
        });
}

// ---- Popular list

std::vector<KLVSpotViewModel> KLVSpotDataSource::popularList(std::int64_t type, std::size_t limit) const {
    const auto deps = dependencies();
    std::vector<KLVSpotViewModel> list;
    // A limit of 0 means no limit.
    auto full = [&] { return limit != 0 && list.size() >= limit; };
    auto db = KLVRealmManager::realm();
    if (!db) return list;

    if (takesSpots(type)) {
        // Read once and walked several times below, so each pass keeps the order of this query. A
        // spot with exactly 500 favourites is not a candidate.
        auto candidates = db->objects<KLVSpot>().filter(field("favoriteCount") > 500).sorted("favoriteCount", false).all();
        if (candidates) {
            // A spot can match several passes; the set keeps it at its first place and stops a
            // second entry.
            std::unordered_set<std::int32_t> added;
            auto add = [&](const KLVSpot& s) {
                if (added.insert(s.spotID).second) list.push_back(s.spotViewModel());
            };
            auto addWithBits = [&](std::int32_t bits) {
                for (const auto& s : *candidates) {
                    if (full()) return;
                    // One common bit is enough: mask 24 takes spots tagged 8, 16 or both.
                    if (s.tags & bits) add(s);
                }
            };
            // Callbacks that are not installed count as 0 or false. A non-zero mask goes before
            // the first-launch order, which needs its flag plus either a launch count of 1 or the
            // forced flag. Both only bring matching spots to the front; the loop after them adds
            // the remaining candidates.
            const std::int32_t mask = deps.activityMask ? deps.activityMask() : 0;
            if (mask != 0) {
                addWithBits(mask);
            } else if (deps.abPopularFirstLaunch && deps.abPopularFirstLaunch() &&
                       ((deps.numberOfLaunches && deps.numberOfLaunches() == 1) ||
                        (deps.abPopularFirstLaunchForced && deps.abPopularFirstLaunchForced()))) {
                // One pass per tag makes the tags rank in this order, fishing first. A spot tagged
                // kite and surf, 24, is added by the kite pass and skipped by the surf pass.
                for (std::int32_t bit : {KLVSpotTagFishing, KLVSpotTagMarina, KLVSpotTagKite, KLVSpotTagSurf}) addWithBits(bit);
            }
            for (const auto& s : *candidates) {
                if (full()) break;
                add(s);
            }
        }
    }
    // Stations get the room that the spots leave: when both kinds are wanted, limit 10 and 7 spots
    // allow at most 3 stations.
    if (takesStations(type) && !full()) {
        auto stations =
            db->objects<KLVMeteostation>().filter(field("favoriteCount") > 5000).sorted("favoriteCount", false).all();
        if (stations) {
            for (const auto& s : *stations) {
                if (full()) break;
                list.push_back(s.spotViewModel());
            }
        }
    }
    return list;
}

void KLVSpotDataSource::searchPopularWithType(std::int64_t type, std::size_t limit, ListBlock successBlock) {
    popularSpotQueue_.cancelAllOperations();
    // Captures this, which stays valid because the destructor waits for the queue.
    popularSpotQueue_.addOperation([this, type, limit, block = std::move(successBlock)] {
        auto list = popularList(type, limit);
        if (block) block(list);
    });
}

// ---- Box and nearest

KLVSpotDataSource::Box KLVSpotDataSource::boxFromCoords(KLVCoordinate2D fromCoord, KLVCoordinate2D toCoord) {
    Box b{};
    b.south = fromCoord.latitude;
    b.north = toCoord.latitude;
    // Longitudes past 180 degrees are cut at the edge, not wrapped to the other side; latitudes
    // pass unchanged.
    b.west = std::clamp(fromCoord.longitude, -180.0, 180.0);
    b.east = std::clamp(toCoord.longitude, -180.0, 180.0);
    const float spread = static_cast<float>(b.west) - static_cast<float>(b.east);
    // Corners more than 180 degrees apart are read as a box across the antimeridian. For -170 and
    // 170 the difference is -340, and spotsInBox then takes longitudes up to -170 or from 170 on,
    // the two outer strips instead of the wide middle. Exactly 180 still counts as an ordinary
    // box.
    b.crossesAntimeridian = std::fabs(spread) > 180.0f;
    return b;
}

std::vector<KLVSpotViewModel> KLVSpotDataSource::spotsInBox(KLVCoordinate2D fromCoord, KLVCoordinate2D toCoord) {
    const Box b = boxFromCoords(fromCoord, toCoord);
    std::vector<KLVSpotViewModel> list;
    auto db = KLVRealmManager::realm();
    if (!db) return list;

    const store::Predicate spotBox =
        b.crossesAntimeridian
            ? (field("lat") >= b.south && field("lat") <= b.north && (field("lon") <= b.west || field("lon") >= b.east))
            : (field("lat") >= b.south && field("lon") >= b.west && field("lat") <= b.north && field("lon") <= b.east);
    if (auto spots = db->objects<KLVSpot>().filter(spotBox).all()) {
        for (const auto& s : *spots) {
            // Spots with fewer than two favourites stay out of the box result, and so out of the
            // nearest lookups too.
            if (s.favoriteCount >= 2) list.push_back(s.spotViewModel());
        }
    }
    // Stations must be enabled but need no favourites. They follow the spots in the list, and if
    // one of the two queries fails the results of the other are still returned.
    const store::Predicate stationBox =
        b.crossesAntimeridian ? (field("latitude") >= b.south && field("latitude") <= b.north &&
                                 (field("longitude") <= b.west || field("longitude") >= b.east) && field("disabled") == 0)
                              : (field("latitude") >= b.south && field("longitude") >= b.west &&
                                 field("latitude") <= b.north && field("longitude") <= b.east && field("disabled") == 0);
    if (auto stations = db->objects<KLVMeteostation>().filter(stationBox).all()) {
        for (const auto& s : *stations) list.push_back(s.spotViewModel());
    }
    return list;
}

void KLVSpotDataSource::spotsByFromCoord(KLVCoordinate2D fromCoord, KLVCoordinate2D toCoord, BoxBlock successBlock) {
    // Adds without cancelling earlier work. The corners go back to the block, so the receiver can
    // match the answer to its region.
    searchSpotQueue_.addOperation([fromCoord, toCoord, block = std::move(successBlock)] {
        auto list = spotsInBox(fromCoord, toCoord);
        if (block) block(list, fromCoord, toCoord);
    });
}

void KLVSpotDataSource::findNearbySmartSpot(KLVCoordinate2D location, SpotBlock successBlock) {
    searchSpotQueue_.addOperation([location, block = std::move(successBlock)] {
        // Only spots within 1.5 degrees to each side are considered, so the block gets none when
        // that box is empty, even if a spot lies just outside it.
        auto sorted = KLVSpotViewModel::sortSpotsBySmartWithDistanceFromLocation(around(location, 1.5, KLVSearchTypeSpots),
                                                                                 location);
        if (block) block(sorted.empty() ? std::nullopt : std::optional<KLVSpotViewModel>(sorted.front()));
    });
}

void KLVSpotDataSource::findNearbySpot(KLVCoordinate2D location, SpotBlock successBlock) {
    searchSpotQueue_.addOperation([location, block = std::move(successBlock)] {
        auto sorted =
            KLVSpotViewModel::sortSpotsByDistanceFromLocation(around(location, 1.5, KLVSearchTypeSpots), location);
        if (block) block(sorted.empty() ? std::nullopt : std::optional<KLVSpotViewModel>(sorted.front()));
    });
}

void KLVSpotDataSource::findNearbyMeteostationsFromCoordinate(KLVCoordinate2D coordinate, ListBlock successBlock) {
    searchSpotQueue_.addOperation([coordinate, block = std::move(successBlock)] {
        // Uses a smaller box than the spot lookups, 0.5 degrees to each side, and delivers the
        // whole sorted list, not just its first entry.
        auto sorted = KLVSpotViewModel::sortSpotsByDistanceFromLocation(
            around(coordinate, 0.5, KLVSearchTypeMeteostations), coordinate);
        if (block) block(sorted);
    });
}

// ---- Single spot from the backend

std::optional<KLVSpotViewModel> KLVSpotDataSource::spotViewModelFromReply(const nlohmann::json& reply) {
    const auto* response = klvValueForKey(reply, "response");
    if (!response || !response->is_object()) return std::nullopt;
    const auto* spots = klvValueForKey(*response, "spots");
    // The emptiness test must come before the access to element 0, because an index past the end
    // of a const JSON array is undefined behaviour. Elements after the first are ignored.
    if (!spots || !spots->is_array() || spots->empty() || !(*spots)[0].is_object()) return std::nullopt;
    const auto& element = (*spots)[0];
    KLVSpotViewModel m;
    // Passing the id through an integer gives the same decimal form as the id of a stored spot.
    m.ID = std::to_string(intValueSafe(klvValueForKey(element, "id")));
    m.name = stringValueSafe(klvValueForKey(element, "name"));
    m.lat = doubleValueSafe(klvValueForKey(element, "lat"));
    m.lon = doubleValueSafe(klvValueForKey(element, "lon"));
    m.type = KLVSpotViewModelTypeSpot;
    m.favoriteCount = intValueSafe(klvValueForKey(element, "favoriteCount"));
    m.tags = KLVSpot::tagsFromBackendObject(element);
    m.simplifiedName = KLVSpotViewModel::simplifyName(m.name);
    return m;
}

void KLVSpotDataSource::loadSpotWithSpotID(const std::string& spotID,
                                           std::function<void(const KLVSpotViewModel&)> successBlock,
                                           std::function<void(const Error&)> errorBlock) {
    KLVLogMessage(KlgLogLevel::debug, __func__, nullptr, "Start loading spot with ID %@", spotID);
    auto request = dependencies().loadSpot;
    // Without a loader the error is reported at once, before this method returns.
    if (!request) {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't load spot with ID %@", spotID);
        if (errorBlock) errorBlock(Error::make("KLVSpotDataSource", 1, "No backend client is installed"));
        return;
    }
    request(
        spotID,
        [spotID, successBlock, errorBlock](const nlohmann::json& reply) {
            // A readable spot wins; the status is looked at only when there is none.
            if (auto spot = spotViewModelFromReply(reply)) {
                if (successBlock) successBlock(*spot);
                return;
            }
            const auto* status = klvValueForKey(reply, "status");
            // A missing or non-text status is not a refusal; such a reply counts as unreadable
            // unless its spot list is empty.
            const bool refused = status && status->is_string() && status->get<std::string>() != "success";
            // A readable reply whose spot list is empty: the backend found no spot under that id.
            const auto* response = klvValueForKey(reply, "response");
            const auto* spots = response && response->is_object() ? klvValueForKey(*response, "spots") : nullptr;
            const bool noneFound = !refused && spots && spots->is_array() && spots->empty();
            const char* why = refused     ? "the backend does not know it"
                              : noneFound ? "the backend found no spot"
                                          : "the reply holds no readable spot";
            KLVLogMessage(KlgLogLevel::error, "loadSpotWithSpotID", nullptr, "Spot %@ not shown: %@", spotID,
                          std::string(why));
            // Status "success" with an empty list gives the not-found error, as does any other
            // status text without a readable spot. Status "success" with a first element that is
            // no object gives the undefined error.
            if (errorBlock) errorBlock(refused || noneFound ? klv_spotNotFoundError() : klv_spotSyncUndefinedError());
        },
        [spotID, errorBlock](const Error& error) {
            KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Can't load spot with ID %@", spotID);
            // The request's own error is passed on unchanged, so callers must expect errors beyond
            // those built in this class.
            if (errorBlock) errorBlock(error);
        });
}

}  // namespace kelvra

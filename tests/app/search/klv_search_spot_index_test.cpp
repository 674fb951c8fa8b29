// The index-backed engine against the field queries of the spots database: for every query, the
// same identifiers with the same weights in the same order, while typing, after rows changed and
// after a rebuild, and for texts that are not plain words.

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/data/klv_realm_manager.h"
#include "app/data/klv_spot.h"
#include "app/data/klv_spot_data_source.h"
#include "app/search/klv_search_spot_engine.h"
#include "platform/foundation/dispatch.h"
#include "search_scan_reference.h"
#include "temp_dir.h"

namespace kelvra {
namespace {

// ---- A catalogue with the shapes that matter: accents, "snowkite", aliases (also empty, upper
// case and of several words), names in other scripts, names with empty tokens, rows without a
// search name, many equal favourite counts, stations stored out of id order.

const char* const kSyllables[] = {"ka", "lo", "mi", "ra", "ve", "sun", "tor", "bel", "mar", "vin", "do", "sel",
                                  "an", "ri", "ko", "ta", "nel", "sa", "gu", "fen", "or", "li", "bra", "zo",
                                  "pe", "wen", "cal", "dru", "hal", "ny", "qui", "es", "lé", "mü", "æ", "kite"};
const char* const kKinds[] = {"Bay", "Point", "Beach", "Reef", "Cove", "Lagoon", "Flats", "Kite Spot", "Sands",
                              "Head", "Harbour", "Snowkite Park", "Surf Break", "-- Rock", "Lère"};
const char* const kAliases[] = {"mallorca", "kitesville", "Sóller bay", "", "la kite-beach", "harbour of ka", "lère"};
const char* const kOtherScripts[] = {"Москва Река", "北京 Kite", "Ελλάδα Beach", "Lac d'Été"};

using testing::Rng;

std::string catalogueName(Rng& r) {
    if (r.below(40) == 0) return kOtherScripts[r.below(std::size(kOtherScripts))];
    std::string w;
    for (int i = 0, n = 1 + r.below(3); i < n; ++i) w += kSyllables[r.below(std::size(kSyllables))];
    return w + " " + kKinds[r.below(std::size(kKinds))];
}

std::optional<std::string> catalogueAliases(Rng& r) {
    if (r.below(8) != 0) return std::nullopt;
    return " " + std::string(kAliases[r.below(std::size(kAliases))]);
}

// Each prefix of each phrase, as a search field sends them while the user types.
std::vector<std::string> keystrokes(const std::vector<std::string>& phrases) {
    std::vector<std::string> out;
    for (const auto& p : phrases) {
        for (std::size_t n = 1; n <= p.size(); ++n) out.push_back(p.substr(0, n));
    }
    return out;
}

const std::vector<std::string> kBenchPhrases = {"kite beach", "malo", "snowkite", "torvin cove",
                                                "lé", "sunbel", "quiet", "harbour ka"};

const std::vector<std::string> kQueryTable = {
    // accents, both ways, and folded letters
    "lé", "le", "lère", "lere", "Lère", "ÉTÉ", "ete", "mü", "mu", "æ", "ae", "sóller",
    // aliases: anywhere in them, never lower-cased
    "mal", "llor", "ma", "kitesv", "ville", "soller", "Sóller", "bay", "of ka", "kite-beach", "a k",
    // several words, repeated words, word order, case
    "kite beach", "beach kite", "kite kite", "snow kite", "KITE SPOT", "harbour ka", "kalo bay", "  kite   ",
    // other scripts and transliterations, texts that are no plain word
    "Москва", "moskva", "мос", "北京", "bei", "Ελλάδα", "ellada", "\xcc\x81", "-- rock", "rock", "d'été", "",
    "   ", "zzzz", "k", "i", "e"};

class KLVSearchSpotIndexTest : public ::testing::Test {
protected:
    testing::TempDir tmp;
    UserDefaults defaults{tmp / "ud.json"};
    Rng rng{11};

    // Spots and stations in the catalogue; more than 10,001 of them make the limits of the field
    // queries bite.
    int spotCount = 2500;
    int stationCount = 300;
    // Appended to every other spot's name, so that a long token can match more than 3,001 spots.
    std::string commonWord;

    void SetUp() override {
        KLVRealmManager::setEnvironment({tmp / "documents", "1.0", "/nonexistent", &defaults});
        auto db = KLVRealmManager::realm();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->write([&](store::WriteTransaction& tx) -> Result<void> {
            for (int i = 0; i < spotCount; ++i) {
                KLVSpot s;
                s.spotID = 1 + (i * 7919) % (2 * spotCount);  // stored out of id order
                s.name = catalogueName(rng) + (i % 2 == 0 ? commonWord : "");
                if (rng.below(50) != 0) s.searchName = KLVSpot::getNameForSearchFromName(s.name);
                s.searchAliases = catalogueAliases(rng);
                s.favoriteCount = rng.below(4);
                if (auto r = tx.addOrUpdate(s); !r) return r;
            }
            for (int i = 0; i < stationCount; ++i) {
                KLVMeteostation m;
                m.meteostationID = "st" + std::to_string((i * 37) % stationCount);
                m.name = catalogueName(rng);
                m.searchName = KLVSpot::getNameForSearchFromName(m.name);
                m.searchAliases = catalogueAliases(rng);
                m.favoriteCount = rng.below(4);
                if (auto r = tx.addOrUpdate(m); !r) return r;
            }
            return {};
        }));
    }
    void TearDown() override { KLVRealmManager::setEnvironment({}); }

    // Every query in turn through one engine (so that typing narrows earlier hits).
    void expectSameAsScan(KLVSearchSpotEngine& engine, const std::vector<std::string>& queries) {
        for (const auto& q : queries) {
            const auto expected = testing::scanSearch(q);
            const auto got = engine.search(q).items;
            ASSERT_EQ(got.size(), expected.size()) << "query '" << q << "'";
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i], expected[i]) << "query '" << q << "', hit " << i;
            }
        }
    }

    std::vector<std::string> allQueries() const {
        auto queries = keystrokes(kBenchPhrases);
        queries.insert(queries.end(), kQueryTable.begin(), kQueryTable.end());
        return queries;
    }
};

TEST_F(KLVSearchSpotIndexTest, EveryKeystrokeAndEveryTableQueryAnswersAsTheScan) {
    KLVSearchSpotEngine engine(&defaults);
    auto queries = allQueries();
    expectSameAsScan(engine, queries);
    // Backwards (deleting letters) and shuffled: nothing carried over from an unrelated query.
    std::reverse(queries.begin(), queries.end());
    expectSameAsScan(engine, queries);
    for (std::size_t i = queries.size(); i > 1; --i) std::swap(queries[i - 1], queries[rng.below(static_cast<int>(i))]);
    expectSameAsScan(engine, queries);
    // Typing on after a space, and a word typed into the middle of the query.
    expectSameAsScan(engine, keystrokes({"kite beach kite b", "snow k", "harbour ka bay"}));
    expectSameAsScan(engine, {"kite beach", "kite b beach", "kite be beach"});
}

TEST_F(KLVSearchSpotIndexTest, ReportedChangesAreFoundByTheNextQueryAsTheScanFindsThem) {
    auto builds = SerialQueue::create("search-index-build");
    KLVSearchSpotEngine engine(&defaults, builds.get());
    engine.setAliasFile(tmp / "spots_alias.json");
    const auto queries = allQueries();
    expectSameAsScan(engine, queries);

    std::vector<std::int32_t> spotIDs;
    std::vector<std::string> stationIDs;
    auto db = KLVRealmManager::realm();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->write([&](store::WriteTransaction& tx) -> Result<void> {
        auto stored = [&](std::int32_t id) { return **db->object<KLVSpot>(id); };
        auto put = [&](KLVSpot s) {
            s.searchName = KLVSpot::getNameForSearchFromName(s.name);
            spotIDs.push_back(s.spotID);
            return tx.addOrUpdate(s);
        };
        KLVSpot added;
        added.spotID = 7000;
        added.name = "Kite Beach Malo";
        added.searchAliases = " mallorca";
        if (auto r = put(added); !r) return r;
        KLVSpot renamed = stored(1);
        renamed.name = "Quiet Torvin Cove";
        if (auto r = put(renamed); !r) return r;
        KLVSpot favoured = stored(7920 % 5000);
        favoured.favoriteCount = 1000;  // moves to the front of its weight
        if (auto r = put(favoured); !r) return r;
        KLVSpot unaliased = stored(2 * 7919 % 5000 + 1);
        unaliased.searchAliases = std::nullopt;
        if (auto r = put(unaliased); !r) return r;
        for (std::int32_t gone : {3 * 7919 % 5000 + 1, 4 * 7919 % 5000 + 1}) {
            if (auto r = tx.removeObject<KLVSpot>(gone); !r) return r.error();
            spotIDs.push_back(gone);
        }
        spotIDs.push_back(99999);  // reported, never stored
        KLVMeteostation station;
        station.meteostationID = "new-station";
        station.name = "Harbour Kite";
        station.searchName = KLVSpot::getNameForSearchFromName(station.name);
        stationIDs.push_back(*station.meteostationID);
        if (auto r = tx.addOrUpdate(station); !r) return r;
        auto first = **db->object<KLVMeteostation>(std::string("st0"));
        first.searchName = " lère snow kite ";
        stationIDs.push_back("st0");
        return tx.addOrUpdate(first);
    }));
    engine.spotsDidChange(spotIDs, stationIDs);
    expectSameAsScan(engine, queries);

    // Rows written without a report are seen once the engine indexes again.
    ASSERT_TRUE(db->write([&](store::WriteTransaction& tx) -> Result<void> {
        if (auto r = tx.removeObject<KLVSpot>(7000); !r) return r.error();
        return {};
    }));
    // The build takes its aliases from the table.
    std::ofstream(tmp / "spots_alias.json") << R"({"1": "mallorca", "st1": "kite-beach bay", "2": ""})";
    engine.markClearedIndex();
    engine.indexingInNeeded();
    builds->sync([] {});
    EXPECT_FALSE(KLVSearchIndexFlag::isCleared(&defaults));
    expectSameAsScan(engine, queries);
}

// Enough spots that the field queries of short and long tokens stop at their limits (10,001 and
// 3,001 in storage order), with many small word lists and a few long ones to pick from.
class KLVSearchSpotIndexLimitsTest : public KLVSearchSpotIndexTest {
protected:
    void SetUp() override {
        spotCount = 12000;
        stationCount = 3200;
        commonWord = " Kitesurf";
        KLVSearchSpotIndexTest::SetUp();
    }
};

TEST_F(KLVSearchSpotIndexLimitsTest, ShortAndLongTokensStopAtTheirLimitsAsTheScanDoes) {
    KLVSearchSpotEngine engine(&defaults);
    const std::vector<std::string> queries = {"k", "a", "ka", "an", "kite", "bay", "lo", "beach", "kite beach",
                                              "a k", "mal", "harbour", "e a i o", "zzzz kite", "kit", "itesurf",
                                              "surf kite"};
    expectSameAsScan(engine, queries);
    // The first letter alone brings more than 10,001 hits of a kind.
    EXPECT_GT(engine.search("a").items.size(), 10001u);
}

// ---- The data source's text search over the engine: the first 300 of the engine's hits that the
// search type takes, by weight, each weight ordered by the caller's descriptors (ties in the
// engine's order), whether the engine ranks them in its index or the data source reads and sorts
// them.

class KLVSpotDataSourceTextSearchTest : public KLVSearchSpotIndexTest {
protected:
    void SetUp() override {
        // Few enough to read, enough that one letter finds more than 300; favourite counts of
        // 0 to 3 make many ties.
        spotCount = 400;
        stationCount = 150;
        KLVSearchSpotIndexTest::SetUp();
    }

    struct Row {
        std::string id;
        std::int32_t type = 0;
        std::int64_t weight = 0;
        KLVSpotViewModel model;
    };

    // The straightforward order: every hit the type takes whose entity is stored, stably sorted
    // by weight and then by the descriptors, cut at 300.
    static std::vector<std::string> reference(const std::vector<KLVSearchResultsItem>& hits, std::int64_t type,
                                              const std::vector<KLVSpotViewModelSortDescriptor>& descriptors) {
        auto db = KLVRealmManager::realm();
        std::vector<Row> rows;
        for (const auto& h : hits) {
            if ((type == 1 && h.spotType != 0) || (type == 2 && h.spotType != 1)) continue;
            std::optional<KLVSpotViewModel> model;
            if (h.spotType == 0) {
                if (auto s = db->object<KLVSpot>(std::stoi(h.identifier)); s && *s) model = (*s)->spotViewModel();
            } else if (auto m = db->object<KLVMeteostation>(h.identifier); m && *m) {
                model = (*m)->spotViewModel();
            }
            if (model) rows.push_back({h.identifier, h.spotType, h.weight, *model});
        }
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            if (a.weight != b.weight) return a.weight > b.weight;
            for (const auto& d : descriptors) {
                if (d(a.model, b.model)) return true;
                if (d(b.model, a.model)) return false;
            }
            return false;
        });
        std::vector<std::string> out;
        for (const auto& r : rows) {
            if (out.size() == 300) break;
            out.push_back((r.type == 0 ? "spot " : "station ") + r.id);
        }
        return out;
    }

    static std::vector<std::string> keys(const std::vector<KLVSpotViewModel>& models) {
        std::vector<std::string> out;
        for (const auto& m : models) out.push_back((m.type == 0 ? "spot " : "station ") + m.ID);
        return out;
    }

    // Every query of the table, every search type and every kind of descriptors.
    void expectReferenceOrder(const std::shared_ptr<KLVSearchSpotEngine>& engine) {
        KLVSpotDataSource::Dependencies deps;
        deps.engine = engine;
        const std::vector<std::pair<const char*, std::vector<KLVSpotViewModelSortDescriptor>>> orders = {
            {"favourites (ranked in the index)", {KLVSpotSortByFavCount}},
            {"none (the engine's order)", {}},
            {"by name (read and sorted)",
             {[](const KLVSpotViewModel& a, const KLVSpotViewModel& b) { return a.name < b.name; }}},
        };
        const std::vector<std::string> queries = {"k", "a", "e", "l", "ka", "kite", "kite beach", "harbour ka",
                                                  "lé", "mal", "beach kite", "bay", "zzzz", ""};
        for (const auto& q : queries) {
            const auto hits = engine->search(q).items;
            for (std::int64_t type : {0, 1, 2}) {
                for (const auto& [name, descriptors] : orders) {
                    EXPECT_EQ(keys(KLVSpotDataSource::textSearch(q, descriptors, type, deps)),
                              reference(hits, type, descriptors))
                        << "query '" << q << "', type " << type << ", order " << name;
                }
            }
        }
    }
};

TEST_F(KLVSpotDataSourceTextSearchTest, ResultsAndOrderAreTheReferencesForEveryQueryTypeAndOrder) {
    auto engine = std::make_shared<KLVSearchSpotEngine>(&defaults);
    // One letter finds more than the limit, spots and stations mixed in one weight.
    const auto a = engine->search("a").items;
    ASSERT_GT(a.size(), 300u);
    ASSERT_TRUE(std::any_of(a.begin(), a.begin() + 300, [](const auto& h) { return h.spotType == 1; }));
    expectReferenceOrder(engine);

    // Entities gone from the store without a report still sit in the index: they are left out
    // and later hits take their places, up to the limit.
    auto db = KLVRealmManager::realm();
    const auto ranked = KLVSpotDataSource::textSearch("a", {KLVSpotSortByFavCount}, 0, {engine});
    ASSERT_EQ(ranked.size(), 300u);
    ASSERT_TRUE(db->write([&](store::WriteTransaction& tx) -> Result<void> {
        for (std::size_t i = 0; i < 200; ++i) {
            const auto& m = ranked[i];
            auto removed = m.type == 0 ? tx.removeObject<KLVSpot>(std::stoi(m.ID)) : tx.removeObject<KLVMeteostation>(m.ID);
            if (!removed) return removed.error();
        }
        return {};
    }));
    expectReferenceOrder(engine);
    EXPECT_EQ(KLVSpotDataSource::textSearch("a", {KLVSpotSortByFavCount}, 0, {engine}).front().ID, ranked[200].ID);
}

}  // namespace
}  // namespace kelvra

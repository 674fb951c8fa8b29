// Request objects, the request builder's formats, and the pure parts of the spot
// synchronisation (reply parser, retry delays, applying pages).

#include "app/data/klv_web_request.h"

#include <gtest/gtest.h>

#include "app/analytics/klv_log.h"
#include "app/data/klv_api_request_builder.h"
#include "app/data/klv_services_config.h"
#include "app/data/klv_spot_sync.h"
#include "platform/foundation/digest.h"
#include "spots_fixture.h"

namespace kelvra {
namespace {

// Expected URLs below are this base plus a query, so a change to it moves both sides of the
// comparison.
const std::string kRPC = "https://api.example/apiV9.php";

// Builds the request or records a test failure. On failure it returns an empty request, so the
// caller's checks go on without reading a missing value. The error is read just when the
// expectation fails, since the message is streamed only then.
net::URLRequest made(const KLVWebRequestI& request) {
    auto r = request.urlRequest();
    EXPECT_TRUE(r) << r.error();
    return r ? *r : net::URLRequest();
}

TEST(KLVWebRequest, URLFromBasePathAndParameters) {
    using P = KLVWebRequest::Params;
    // Parameters keep the order they were given in. In values a space becomes %20, not a plus, and
    // "&", "=" and "%" are escaped so that they cannot split the query. The path part keeps its
    // slash: "rooms/1 a" becomes "rooms/1%20a". A query already in the base is dropped once
    // parameters are given.
    const struct {
        const char* name;
        std::shared_ptr<KLVWebRequest> request;
        const char* url;
    } cases[] = {
        {"base alone", KLVWebRequest::requestWithURL(kRPC), "https://api.example/apiV9.php"},
        {"one parameter", KLVWebRequest::requestWithURL(kRPC, "", P{{"method", "forecastConstructor"}}),
         "https://api.example/apiV9.php?method=forecastConstructor"},
        {"number and escaped text, in order",
         KLVWebRequest::requestWithURL("https://h.example/api", "rooms/1 a", P{{"limit", 50}, {"q", "a&b=c d%"}}),
         "https://h.example/api/rooms/1%20a?limit=50&q=a%26b%3Dc%20d%25"},
        {"base without a path", KLVWebRequest::requestWithURL("https://h.example", "x"), "https://h.example/x"},
        {"parameters replace the base's query", KLVWebRequest::requestWithURL("https://h.example/a?old=1", "", P{{"n", 1}}),
         "https://h.example/a?n=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = made(*c.request);
        EXPECT_EQ(r.url, c.url);
        // A plain request is a GET with no headers and no body. The decorators in the next test
        // start from this state.
        EXPECT_EQ(r.httpMethod, "GET");
        EXPECT_TRUE(r.headers.empty());
        EXPECT_TRUE(r.httpBody.empty());
    }
}

TEST(KLVWebRequest, DecoratorsNestAndJsonBodies) {
    auto base = KLVWebRequest::requestWithURL(kRPC, "", {{"method", "x"}});
    // Each decorator wraps another request and changes what that one builds, so layers can be
    // stacked in one object.
    auto headers = std::make_shared<KLVWebRequestSetHeaders>(base, std::map<std::string, std::string>{{"X-A", "1"}});
    const auto post = made(KLVWebRequestPOST(headers));
    // The URL from the innermost request and the header from the middle layer both survive the
    // outer change of method.
    EXPECT_EQ(post.url, kRPC + "?method=x");
    EXPECT_EQ(post.httpMethod, "POST");
    EXPECT_EQ(post.value("X-A"), "1");
    // The same base is wrapped again after the POST, which shows that decorating leaves the
    // wrapped request as it was.
    EXPECT_EQ(made(KLVWebRequestDELETE(base)).httpMethod, "DELETE");
    EXPECT_EQ(made(KLVWebRequestPATCH(base)).httpMethod, "PATCH");

    const auto jsonPost = made(KLVWebRequestPOSTJson(base, {{"b", 1}, {"a", {1.0, 2.5}}}));
    EXPECT_EQ(jsonPost.httpMethod, "POST");
    // The keys stay in insertion order, "b" before "a", because the body is an ordered_json. The
    // text is compared exactly, and the whole number 1.0 is written as 1.
    EXPECT_EQ(net::stringFromData(jsonPost.httpBody), R"({"b":1,"a":[1,2.5]})");
    EXPECT_EQ(jsonPost.value("Content-Type"), "application/json");

    // A body that cannot be written fails the request instead of sending it empty.
    for (const auto& bad : {nlohmann::ordered_json{{"t", std::string("\xc3\x28")}},
                            nlohmann::ordered_json{{"n", std::numeric_limits<double>::quiet_NaN()}}}) {
        // The first body holds bytes that are not valid UTF-8, which the JSON library refuses to
        // write. The second holds NaN, which the library by itself would write as null, so it has
        // to be caught separately.
        auto r = KLVWebRequestPOSTJson(base, bad).urlRequest();
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().domain, "kelvra.json");
    }
}

TEST(KLVWebRequest, MultipartBodyIsExactAndNamesCannotBreakOut) {
    auto base = KLVWebRequest::requestWithURL(kRPC);
    // The second part has neither a file name nor a content type, and its name contains a quote
    // and a line break. Either would end the quoted name or the header line if copied unchanged.
    const KLVWebRequestPOSTFormData form(
        base, {{net::dataFromString("PNG"), "image", "a.png", "image/png"},
               {net::dataFromString("v"), "na\"me\r\nX-Evil: 1", std::nullopt, std::nullopt}});
    const auto r = made(form);
    // The quote becomes %22 and the line break is removed, so the rest of the name stays inside
    // the quotes. A missing file name is written as an empty one, and a missing content type
    // leaves its line out. Each part's data follows an empty line, and the final boundary ends in
    // two extra dashes.
    const std::string expected =
        "--unique-consistent-string\r\n"
        "Content-Disposition: form-data; name=\"image\"; filename=\"a.png\"\r\n"
        "Content-Type: image/png\r\n\r\n"
        "PNG\r\n"
        "--unique-consistent-string\r\n"
        "Content-Disposition: form-data; name=\"na%22meX-Evil: 1\"; filename=\"\"\r\n"
        "\r\n"
        "v\r\n"
        "--unique-consistent-string--\r\n";
    EXPECT_EQ(net::stringFromData(r.httpBody), expected);
    // The length counts the whole body, including the closing boundary and its line break.
    EXPECT_EQ(r.value("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(r.value("Content-Type"), "multipart/form-data; boundary=unique-consistent-string");
    EXPECT_EQ(r.httpMethod, "POST");
}

// --- Request builder -----------------------------------------------------------------------------

struct BuilderCase {
    const char* name;
    // Held as a Result so that a builder that fails is reported under its case's name in the loop,
    // not while the table is being filled.
    Result<net::URLRequest> request;
    std::string url;
    const char* method;
    std::string body;
};

// Pins the exact URL, method and body of the builder's requests, parameter order included. A
// renamed or reordered parameter fails here even where a server might accept it.
TEST(KLVAPIRequestBuilder, RequestFormatsByteForByte) {
    const KLVAPIRequestBuilder b(KLVAPIInstanceConfig::configWithMapURL("http://maps.example:88", kRPC));
    // For the reports of one spot the two numbers are written as offset=5 and limit=20. The spot
    // requests in the table write their first number as the page instead.
    const KLVPagination page(5, 20);
    // The checksum joins latitude, longitude, start and end with no separators. The coordinates
    // have six decimals and the dates are whole seconds, the same texts as in the URL, so 10.7
    // enters as "10". Changing the format of one and not the other would break the match.
    const std::string checksum = digest::md5Hex(KLVServicesConfig::value("windStatChecksumPrefix") + "1.000000-2.500000" +
                                        "10" + "20");
    // The expectation above reads the same prefix as the builder and would agree even if it were
    // missing, so its presence is checked separately.
    ASSERT_FALSE(KLVServicesConfig::value("windStatChecksumPrefix").empty());
    // The key is the hash of the map file's name, the box text and the zoom, joined directly. The
    // box goes in unescaped, with its trailing space, and becomes %20 in the URL path alone.
    const std::string setKey = digest::md5Hex("world_v3_z0-13.mbtiles1.5,2,3,4 10");

    // In the list of spot ids "12" becomes 12, "x" becomes 0 and the number 7 is dropped because
    // it is not a text. A missing sync date is sent as 0, and a missing user leaves the userID
    // parameter out. Sync dates lose their fraction, 1704067200.9 giving 1704067200, while the
    // world pack keeps it, as in 1700003600.5. User ids are escaped, so "u-1&x=1" cannot add a
    // parameter.
    const BuilderCase cases[] = {
        {"reports of a spot", b.loadReportsForSpotID("12", page),
         kRPC + "?method=getWeatherReports&spot_id=12&limit=20&offset=5", "GET", ""},
        {"reports of spots", b.loadReportsForSpotIDs(nlohmann::json{"12", "x", 7}, page),
         kRPC + "?method=getWeatherReportsBySpots&limit=20", "POST", R"({"spot_ids":[12,0]})"},
        {"one report", b.loadReportsForReportID("r/1"), kRPC + "?method=getWeatherReport&report_id=r%2F1", "GET", ""},
        {"reports of a user", b.getReportsForUserID("u 1"),
         kRPC + "?method=getUserWeatherReports&requstedUserId=u%201", "GET", ""},
        {"upload report", b.uploadWeatherReport({{"spot_id", 1}, {"text", "ok"}}),
         kRPC + "?method=uploadWeatherReport", "POST", R"({"spot_id":1,"text":"ok"})"},
        {"public spots, no date", b.loadPublicSpotsForLastSyncDate(std::nullopt, KLVPagination(2, 1)),
         kRPC + "?method=getPublicSpots&timestamp=0&page=2", "GET", ""},
        {"user spots", b.loadPrivateSpotsForUserID("u-1&x=1", Date(1704067200.9), KLVPagination(1, 1)),
         kRPC + "?method=getUserSpots&timestamp=1704067200&page=1&userID=u-1%26x%3D1", "GET", ""},
        {"user spots, no user", b.loadPrivateSpotsForUserID(std::nullopt, std::nullopt, KLVPagination(0, 1)),
         kRPC + "?method=getUserSpots&timestamp=0&page=0", "GET", ""},
        {"stations", b.loadMeteostationsForLastSyncDate(Date(5)),
         kRPC + "?method=getMeteostations&modificationTimestamp=5", "GET", ""},
        {"one spot", b.loadSpotWithSpotID("42"), kRPC + "?method=getSpot&spotID=42", "GET", ""},
        {"spot info", b.loadSpotInfoForSpotID("42"), kRPC + "?method=getSpotAttributes&spot_id=42", "GET", ""},
        {"spot info at a point", b.loadSpotInfoForCoordinate(43.5, -16.25),
         kRPC + "?method=getSpotAttributes&lat=43.500000&lon=-16.250000", "GET", ""},
        {"year history", b.loadYearHistoryForCoordinate(1, 2),
         kRPC + "?method=windStat_fullStatistics&lat=1.000000&lon=2.000000", "GET", ""},
        {"year history of a month", b.loadYearHistoryForAllYearsForCoordinate(1, 2, 7),
         kRPC + "?method=windStat_fullStatistics&lat=1.000000&lon=2.000000&month=7", "GET", ""},
        {"month history", b.loadMonthHistoryForCoordinate(1, -2.5, Date(10.7), Date(20)),
         kRPC + "?method=windStat_histData&lat=1.000000&lon=-2.500000&tsFrom=10&tsTo=20&checksum=" + checksum, "GET",
         ""},
        {"user data", net::URLRequest(b.loadUserDataForUserID("u-2")), kRPC + "?method=syncUserData&userID=u-2",
         "GET", ""},
        {"favourites of a user", b.getFavoriteSpotsForUserID("u-2"),
         kRPC + "?method=getUserFavorites&requestUserID=u-2", "GET", ""},
        {"identities", b.setIdentities(nlohmann::ordered_json{{"sport", "kite"}}, "u-3"),
         kRPC + "?method=analyticsSetArrayUserIdentities&userID=u-3", "POST", R"({"sport":"kite"})"},
        {"no identities", b.setIdentities(std::nullopt, "u-3"),
         kRPC + "?method=analyticsSetArrayUserIdentities&userID=u-3", "POST", ""},
        {"version likes", b.getVersionLikes(), kRPC + "?method=getAppVersionLikes", "GET", ""},
        {"like version", b.likeVersion(), kRPC + "?method=likeAppVersion", "GET", ""},
        {"offline map", b.generateOfflineMapForBBoxString("1.5,2,3,4 ", 10),
         "http://maps.example:88/api/mbtiles-set/" + setKey + "/1.5,2,3,4%20/10", "GET", ""},
        {"world pack", b.worldForecastPackForDates({Date(1700000000), Date(1700003600.5)}, "mid", "u 4"),
         kRPC + "?method=mapBulkData&userId=u%204", "POST",
         R"(request={"timestamps":[1700000000,1700003600.5],"type":"mid","parameter":"wind"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A request that failed to build ends the test here, before the lines below dereference
        // it.
        ASSERT_TRUE(c.request) << c.request.error();
        EXPECT_EQ(c.request->url, c.url);
        EXPECT_EQ(c.request->httpMethod, c.method);
        EXPECT_EQ(net::stringFromData(c.request->httpBody), c.body);
    }

    // The flag belongs to the type this builder method returns. The table converts that to a plain
    // URLRequest, so the flag has to be checked on a fresh result.
    EXPECT_FALSE(b.loadUserDataForUserID("u-2").canInjectUserID);
    EXPECT_FALSE(b.uploadWeatherReport({{"a", 1}})->value("Content-Type"));
    // An empty list of dates still builds a request. Its type is a form because the JSON is sent
    // as the value of a "request" field.
    EXPECT_EQ(b.worldForecastPackForDates({}, "mid", "u")->value("content-type"), "application/x-www-form-urlencoded");
    // The key depends on the arguments alone, so asking twice for the same box and zoom leads to
    // the same address.
    EXPECT_EQ(b.generateOfflineMapForBBoxString("1,2", 3).url, b.generateOfflineMapForBBoxString("1,2", 3).url);
    // The byte 0xff cannot occur in UTF-8, so the report cannot be written as JSON and no request
    // comes back.
    EXPECT_FALSE(b.uploadWeatherReport({{"t", std::string("\xff")}}));
}

// --- Synchronisation parser, retry, pages ---------------------------------------------------------

TEST(KLVSpotSyncParser, SpotPagesAndStations) {
    const KLVSpotSyncParser parser;
    // Pages count from 0: page 0 of 3 is followed by 1, and page 2 of 3 is the last. Counts and
    // timestamps may come as numbers or texts. A negative page count means no next page instead of
    // wrapping to a huge unsigned number. Missing members give an empty record, but a missing or
    // wrongly typed "response" gives no record at all.
    const struct {
        const char* name;
        std::optional<nlohmann::json> reply;
        std::uint64_t page;
        bool record;
        std::size_t count;
        std::optional<std::uint64_t> next;
        double date;
    } cases[] = {
        {"first of three", nlohmann::json::parse(R"({"response":{"spots":[{}],"pages":3,"timestamp":100}})"), 0, true,
         1, 1, 100},
        {"last of three", nlohmann::json::parse(R"({"response":{"spots":[],"pages":"3","timestamp":"7"}})"), 2, true,
         0, std::nullopt, 7},
        {"members missing", nlohmann::json::parse(R"({"response":{}})"), 0, true, 0, std::nullopt, 0},
        {"negative pages", nlohmann::json::parse(R"({"response":{"pages":-1}})"), 0, true, 0, std::nullopt, 0},
        {"error envelope", nlohmann::json::parse(R"({"status":"error","description":"x"})"), 0, false, 0,
         std::nullopt, 0},
        {"response not an object", nlohmann::json::parse(R"({"response":[1]})"), 0, false, 0, std::nullopt, 0},
        {"empty body", std::nullopt, 0, false, 0, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = parser.parseSpotsWebResponse(c.reply, KLVPagination(c.page, 1));
        ASSERT_EQ(r.has_value(), c.record);
        // A refused reply has no members left to compare.
        if (!r) continue;
        EXPECT_EQ(r->backendSpots().size(), c.count);
        // The next page keeps the page size of the request, here 1.
        EXPECT_EQ(r->nextPage(), c.next ? std::optional<KLVPagination>(KLVPagination(*c.next, 1)) : std::nullopt);
        EXPECT_EQ(r->syncDate().timeIntervalSince1970(), c.date);
    }
    // Stations come in one reply: "pages" is ignored, so 9 still gives no next page. The date is
    // read from "modificationTimestamp", not from "timestamp" as for spots.
    const auto stations = parser.parseMeteostationsWebResponse(
        nlohmann::json::parse(R"({"response":{"meteostations":[{},{}],"modificationTimestamp":5,"pages":9}})"));
    ASSERT_TRUE(stations);
    EXPECT_EQ(stations->backendSpots().size(), 2u);
    EXPECT_FALSE(stations->nextPage());
    EXPECT_EQ(stations->syncDate(), Date(5));

    const Error e = klv_spotSyncUndefinedError();
    EXPECT_EQ(e.domain, "KLVSpotSyncErrorDomain");
    EXPECT_EQ(e.code, 2147483647);
}

// A reply's lists longer than any real one: the body is read with each list cut at the bound (and
// the rest counted in one line), and a tree handed to the parser is cut there too.
TEST(KLVSpotSyncParser, ListsPastTheBoundAreCutWithOneLine) {
    // The log keeps its records in memory, so the test can read what the parser reported through
    // the default log.
    auto log = std::make_shared<KlgMemoryLog>();
    KlvLog::setDefault(std::make_shared<KlvLog>(log));
    // Resets the default log when the test ends, including when an ASSERT returns early, so later
    // tests do not write into this one's records.
    struct Restore {
        ~Restore() { KlvLog::setDefault(nullptr); }
    } restore;
    constexpr std::size_t kBound = KLVSpotSyncParser::kMaxObjectsPerReply;
    std::string spots;
    // Five more than the bound, separated by commas, which is where the 5 in the expected line
    // comes from.
    for (std::size_t i = 0; i < kBound + 5; ++i) spots += i ? ",{}" : "{}";
    const std::string line = "Skipping 5 objects past the first " + std::to_string(kBound) + " of a list of a reply";
    // Returns the messages and clears the log, so each call sees what was logged since the call
    // before. Leaving one out would carry its lines into the next check.
    const auto lines = [&] {
        std::vector<std::string> all;
        for (const auto& r : log->records()) all.push_back(r.message);
        log->clear();
        return all;
    };

    // "pages" stands before the long list and "timestamp" after it, so reading both shows that the
    // reader skips the surplus and carries on with the object.
    const auto body = KLVSpotSyncAPIService::p_readBody(
        net::dataFromString(R"({"response":{"pages":2,"spots":[)" + spots + R"(],"timestamp":9}})"));
    ASSERT_TRUE(body);
    EXPECT_EQ(lines(), std::vector<std::string>{line});
    // The list is already at the bound here, so the parser has nothing to cut and should log
    // nothing.
    const auto page = KLVSpotSyncParser().parseSpotsWebResponse(*body, KLVPagination(0, 1));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->backendSpots().size(), kBound);
    EXPECT_EQ(page->nextPage(), KLVPagination(1, 1)) << "the members after the list are read all the same";
    EXPECT_EQ(page->syncDate(), Date(9));
    EXPECT_TRUE(lines().empty());

    // Parsed directly, without p_readBody, so the list arrives at full length and the parser has
    // to cut it itself.
    const auto tree = nlohmann::json::parse(R"({"response":{"meteostations":[)" + spots + "]}}");
    const auto stations = KLVSpotSyncParser().parseMeteostationsWebResponse(tree);
    ASSERT_TRUE(stations);
    EXPECT_EQ(stations->backendSpots().size(), kBound);
    EXPECT_EQ(lines(), std::vector<std::string>{line});

    EXPECT_FALSE(KLVSpotSyncAPIService::p_readBody(net::dataFromString("<html>")));
    // An empty body is a successful read with no value, unlike text that is not JSON, which is an
    // error. The parser then turns the missing value into no record.
    const auto empty = KLVSpotSyncAPIService::p_readBody({});
    ASSERT_TRUE(empty);
    EXPECT_FALSE(*empty);
}

TEST(KLVSpotSyncService, RetryStartsAtThirtySecondsAndBacksOffToAnHour) {
    // The wait doubles with each failure: 30, 60, 120 and so on up to 1920 at the seventh. The
    // eighth would be 3840 and is held at 3600. The count of 1000 checks that the cap also holds
    // where plain integer doubling would have overflowed long before.
    const std::pair<int, double> cases[] = {{1, 30}, {2, 60}, {3, 120}, {7, 1920}, {8, 3600}, {1000, 3600}};
    for (const auto& [failures, delay] : cases)
        EXPECT_EQ(KLVSpotSyncService::retryDelayAfterFailures(failures), delay) << failures;
}

// Adds a log kept in memory to the spots database fixture, so tests can check both what was stored
// and what was reported as skipped.
class KLVSpotSyncDBTest : public testing::SpotsDatabaseTest {
protected:
    void SetUp() override {
        SpotsDatabaseTest::SetUp();
        KlvLog::setDefault(std::make_shared<KlvLog>(log));
    }
    // Undoes SetUp in reverse: the default log goes first, then the database.
    void TearDown() override {
        KlvLog::setDefault(nullptr);
        SpotsDatabaseTest::TearDown();
    }
    // Matches the start of a message, so the rest of its wording is not pinned. It looks through
    // everything recorded since the log was last cleared.
    bool logged(std::string_view prefix) const {
        for (const auto& r : log->records())
            if (r.message.starts_with(prefix)) return true;
        return false;
    }
    // Created with the fixture object, so it already exists when SetUp hands it to the default
    // log.
    std::shared_ptr<KlgMemoryLog> log = std::make_shared<KlgMemoryLog>();
};

TEST_F(KLVSpotSyncDBTest, BadObjectsAreSkippedAndTheRestStored) {
    // Stored beforehand, so the first object of the page has to update an existing record and not
    // just insert one.
    addSpot(700001, "Old Name", 1, 2, 0);
    // One page mixes an update, a spot without a name, a value that is not an object, a spot
    // without coordinates and a deletion. The spot without coordinates is still stored, since the
    // name is what it must have.
    const std::vector<nlohmann::json> page{
        {{"id", 700001}, {"name", "New Name"}, {"lat", 1}, {"lon", 2}},
        {{"id", 700002}, {"lat", 1}, {"lon", 2}},
        "not an object",
        {{"id", 700003}, {"name", "Third"}},
        {{"id", 799999}, {"deleted", true}},
    };
    // Bad objects do not fail the call; the rest of the page is written.
    ASSERT_TRUE(KLVSpotSyncDBService::p_addOrUpdateFromBackendSpots(page));
    auto db = spotsDB();
    EXPECT_EQ(db.object<KLVSpot>(700001).value()->name, "New Name");
    EXPECT_FALSE(db.object<KLVSpot>(700002).value());
    EXPECT_TRUE(db.object<KLVSpot>(700003).value());
    EXPECT_TRUE(logged("Skipping spot 700002 without a name"));
    EXPECT_FALSE(logged("Deleting")) << "the deleted spot was never stored";

    // Many objects skipped for one reason make one line for the page.
    log->clear();
    std::vector<nlohmann::json> nameless(1000, nlohmann::json::object());
    // Just the first object gets an id, which is the one the summary line has to name.
    nameless[0]["id"] = 700010;
    // These three stand at the end of the page, yet their line comes first in the log. The line
    // names the JSON type of the first of them, the number 1.
    nameless.insert(nameless.end(), {1, 2, "three"});
    ASSERT_TRUE(KLVSpotSyncDBService::p_addOrUpdateFromBackendSpots(nameless));
    std::vector<std::string> skipped;
    for (const auto& r : log->records())
        if (r.message.starts_with("Skipping")) skipped.push_back(r.message);
    EXPECT_EQ(skipped, (std::vector<std::string>{"Skipping 3 spots that are not objects, the first number",
                                                 "Skipping 1000 spots without a name, the first 700010"}));

    // The station without an id does not fail the call, and the flag true of the other is stored
    // as 1.
    ASSERT_TRUE(KLVSpotSyncDBService::p_addOrUpdateMeteostationsFromBackendSpots(
        {{{"meteostationID", "m1"}, {"name", "Pier"}, {"disabled", true}}, {{"name", "No id"}}}));
    EXPECT_EQ(db.object<KLVMeteostation>(std::string("m1")).value()->disabled, 1);

    KLVSpotSyncDBService service(&defaults);
    // The date is kept in whole seconds, so the fraction .9 is lost on reading back.
    ASSERT_TRUE(service.setLastSyncSpotDate(Date(1704067200.9)));
    EXPECT_EQ(service.lastSyncSpotDate(), Date(1704067200));
    ASSERT_TRUE(service.setLastSyncMeteostationDate(Date(0)));
    EXPECT_EQ(service.lastSyncMeteostationDate(), std::nullopt) << "0 reads back as none";
    ASSERT_TRUE(service.setLastSyncAppVersion("1234"));
    // The app version is kept in the defaults under this key, not in the spots database as the
    // records are. Under another key, a version saved earlier would no longer be found.
    EXPECT_EQ(defaults.string("spots_sync_last_app_version"), "1234");
}

}  // namespace
}  // namespace kelvra

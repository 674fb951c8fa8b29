// The backend's wire contract without a network: escaping, decoration, form and multipart bodies,
// the envelope and result checks, the log descriptions, the instance addresses and the checksum.

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/data/klv_api.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_services_config.h"
#include "app/data/yq_pilot.h"
#include "platform/foundation/digest.h"

namespace kelvra {
namespace {

// Escaping works byte by byte on the UTF-8 text: "é" is the two bytes C3 A9 and becomes "%C3%A9",
// with uppercase hex digits. A space becomes "%20", never "+", and a literal "+" becomes "%2B", so
// the two can't be confused.
TEST(KLVEscapedString, EscapesEverythingButUnreservedCharacters) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a b&c=d/é", "a%20b%26c%3Dd%2F%C3%A9"},
        {"$&+,/:;=?@", "%24%26%2B%2C%2F%3A%3B%3D%3F%40"},
        {" \t#<>\"\n%", "%20%09%23%3C%3E%22%0A%25"},
        {"Az09-._~!*()", "Az09-._~!*()"},
        {"12345", "12345"},  // ordinary ids stay as they are
        {"%41", "%2541"},    // an escaped text is escaped again only when asked twice
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(KLVEscapedString(c.in), c.out) << c.in;
}

// Fixed session values for the tests, so that expected URLs and headers don't depend on the real
// session. Leaving out the position stands for a user whose location is not known.
KLVRequestDecoration decoration(std::optional<std::string> user, std::optional<double> lat = std::nullopt,
                                std::optional<double> lon = std::nullopt) {
    KLVRequestDecoration d;
    d.userID = std::move(user);
    d.latitude = lat;
    d.longitude = lon;
    d.shortVersion = "6.1";
    d.build = "6100";
    d.bundleIdentifier = "com.kelvrapro.app";
    return d;
}

// The added parameters join an existing query with "&" and start one with "?" when the address has
// none, as for "/kvs/read". An unknown position is sent as -1000.000000 for both coordinates, and
// known ones get six decimals, so 52.5 becomes 52.500000. A missing user still sends an empty
// "userID=".
TEST(KLVDecoratedRequest, AddsUserPositionHeadersAndTimeout) {
    const struct {
        const char* url;
        std::optional<std::string> user;
        std::optional<double> lat, lon;
        // False leaves out only the user ID: the third case keeps the userID=9 already in its
        // address and does not gain a second one, while the position is added all the same.
        bool inject;
        const char* expected;
    } cases[] = {
        {"http://h/apiV9.php?method=getSpot&spotID=42", "77", {}, {}, true,
         "http://h/apiV9.php?method=getSpot&spotID=42&userID=77&ulat=-1000.000000&ulon=-1000.000000"},
        {"http://h/kvs/read", "77", 52.5, 13.25, true, "http://h/kvs/read?userID=77&ulat=52.500000&ulon=13.250000"},
        {"http://h/apiV9.php?method=x&userID=9", "77", {}, {}, false,
         "http://h/apiV9.php?method=x&userID=9&ulat=-1000.000000&ulon=-1000.000000"},
        {"http://h/apiV9.php?method=x", "a b&c", {}, {}, true,
         "http://h/apiV9.php?method=x&userID=a%20b%26c&ulat=-1000.000000&ulon=-1000.000000"},
        {"http://h/apiV9.php?method=x", std::nullopt, {}, {}, true,
         "http://h/apiV9.php?method=x&userID=&ulat=-1000.000000&ulon=-1000.000000"},
    };
    for (const auto& c : cases) {
        net::URLRequest original(c.url);
        const auto decorated = KLVDecoratedRequest(original, c.inject, decoration(c.user, c.lat, c.lon));
        EXPECT_EQ(decorated.url, c.expected);
        EXPECT_EQ(original.url, c.url);  // the caller's request is not changed
        // Built from both version fields of the decoration, "6.1" and "6100", with the build in
        // brackets.
        EXPECT_EQ(decorated.value("App-Version"), "6.1 (6100)");
        EXPECT_EQ(decorated.value("App-Platform"), "ios");
        EXPECT_EQ(decorated.value("App-Identifier"), "com.kelvrapro.app");
        EXPECT_EQ(decorated.timeoutInterval, 15.0);
    }
}

// Adding the image sets a longer timeout on the request, and decorating it afterwards must not cut
// that back to the 15 seconds an ordinary request gets.
TEST(KLVDecoratedRequest, ImageUploadKeepsItsSixtySeconds) {
    net::URLRequest request("http://h/apiV9.php?method=uploadImage");
    KLVAddImagePostDataToRequest(request, net::dataFromString("\xff\xd8"));
    EXPECT_EQ(KLVDecoratedRequest(request, true, decoration("1")).timeoutInterval, 60.0);
}

// The wrapper turns user ID injection off unless its second argument says otherwise, whereas a
// request that was never wrapped allows it. Code that wraps a request and still needs the user in
// the address has to pass true.
TEST(KLVAPIRequest, ExtensionRequestDecidesOnTheUserID) {
    const KLVAPIRequest plain(net::URLRequest("http://h/a"));
    const KLVAPIRequest refusing(KLVExtentionURLRequest(net::URLRequest("http://h/a")));
    const KLVAPIRequest allowing(KLVExtentionURLRequest(net::URLRequest("http://h/a"), true));
    EXPECT_TRUE(plain.canInjectUserID);
    EXPECT_FALSE(refusing.canInjectUserID);
    EXPECT_TRUE(allowing.canInjectUserID);
}

TEST(KLVFormBody, EscapesKeysAndValuesInOrder) {
    // The ordered JSON type keeps the order of insertion. The plain nlohmann::json type sorts its
    // keys, and the body could then not be compared as one string in this order.
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["email"] = "a b@c.de";
    // A nested object or array is first written as compact JSON and then escaped as a whole:
    // {"k":"v w"} becomes %7B%22k%22%3A%22v%20w%22%7D, and the list below becomes %5B1%2C2%5D.
    fields["data"] = nlohmann::ordered_json{{"k", "v w"}};
    fields["list"] = nlohmann::ordered_json::array({1, 2});
    fields["a&b"] = "=";
    EXPECT_EQ(KLVFormBody(fields),
              "email=a%20b%40c.de&data=%7B%22k%22%3A%22v%20w%22%7D&list=%5B1%2C2%5D&a%26b=%3D");

    // Setting the form body switches the method to POST and sets the content type, but headers
    // that were already on the request stay.
    net::URLRequest request("http://h/x?q=1");
    request.setValue("1", "X-Kept");
    KLVSetPostData(request, fields);
    EXPECT_EQ(request.httpMethod, "POST");
    EXPECT_EQ(request.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.value("X-Kept"), "1");

    // Null fields mean that there is nothing to post: the request keeps its GET method and gets no
    // body, unlike the image variant, which turns into a POST even without an image.
    net::URLRequest untouched("http://h/x");
    KLVSetPostData(untouched, nullptr);
    EXPECT_EQ(untouched.httpMethod, "GET");
    EXPECT_TRUE(untouched.httpBody.empty());
}

TEST(KLVAddImagePostData, BodyWithAndWithoutImage) {
    net::URLRequest empty("http://h/up");
    KLVAddImagePostDataToRequest(empty, std::nullopt);
    EXPECT_EQ(net::stringFromData(empty.httpBody), "--unique-consistent-string--\r\n");
    // Without an image only the closing boundary is sent: two dashes, the 24 characters of the
    // boundary, two dashes and CRLF, so 2 + 24 + 2 + 2 = 30 bytes. The Content-Length header must
    // give the same number.
    EXPECT_EQ(empty.httpBody.size(), 30u);
    EXPECT_EQ(empty.value("Content-Length"), "30");
    EXPECT_EQ(empty.value("Content-Type"), "multipart/form-data; boundary=unique-consistent-string");
    EXPECT_EQ(empty.httpMethod, "POST");
    EXPECT_FALSE(empty.httpShouldHandleCookies);
    EXPECT_EQ(empty.cachePolicy, net::URLRequestCachePolicy::ReloadIgnoringLocalCacheData);

    net::URLRequest image("http://h/up");
    KLVAddImagePostDataToRequest(image, net::dataFromString("IMG"));
    // The blank line after the part's headers separates them from the image bytes, and the CRLF
    // after "IMG" belongs to the boundary that follows, not to the image. Changing either would
    // break how a multipart reader splits the body.
    const std::string expected =
        "--unique-consistent-string\r\n"
        "Content-Disposition: form-data; name=\"imageFormKey\"; filename=\"imageName.jpg\"\r\n"
        "Content-Type: image/jpeg\r\n\r\nIMG\r\n--unique-consistent-string--\r\n";
    EXPECT_EQ(net::stringFromData(image.httpBody), expected);
    EXPECT_EQ(image.value("Content-Length"), std::to_string(expected.size()));
}

// A missing "response" is not an error at this level as long as the status is "success";
// klvCheckResult is the stricter check that requires one. A description is used only when it is a
// string, so the number 5 falls back to the unknown error's text, as does a reply that is not an
// object.
TEST(ExtractDefaultKelvraError, ReadsTheEnvelope) {
    const std::string unknown = klvAPIUnknownError().description;
    const struct {
        const char* reply;
        bool fails;
        std::string description;
    } cases[] = {
        {R"({"status": "success", "response": 1})", false, ""},
        {R"({"status": "success"})", false, ""},
        {R"({"status": "error", "description": "Spot not found"})", true, "Spot not found"},
        {R"({"status": "fail"})", true, unknown},
        {R"({"response": 1})", true, unknown},
        {R"({"status": 1, "description": 5})", true, unknown},
        {R"([1, 2])", true, unknown},
        {"null", true, unknown},
    };
    for (const auto& c : cases) {
        const auto error = extractDefaultKelvraError(nlohmann::json::parse(c.reply));
        // ASSERT rather than EXPECT, because the loop goes on to skip or read the error depending
        // on whether it is there. The domain and code are the same for each failing reply in the
        // table, so the description is what tells them apart.
        ASSERT_EQ(error.has_value(), c.fails) << c.reply;
        if (!error) continue;
        EXPECT_EQ(error->domain, "KLVAPIErrorDomain");
        EXPECT_EQ(error->code, 2147483647);
        EXPECT_EQ(error->description, c.description) << c.reply;
    }
    EXPECT_EQ(unknown, "Unknown error");
    EXPECT_EQ(klvAPICancelError().code, 100501);
    EXPECT_EQ(klvAPICancelError().description, "Cancelled");
    EXPECT_EQ(klvHTTPStatusError(500).description, "Response code is: 500");
    EXPECT_EQ(klvOperationCancelledError().code, -999);
}

// The envelope read from the text: only a well-formed success with a "response" gives that
// member's text; everything else is left to the tree (which decides errors and odd replies).
TEST(KLVSuccessResponseText, TheResponseOfAWellFormedSuccessOnly) {
    const struct {
        const char* body;
        std::optional<std::string> response;
    } cases[] = {
        {R"({"status":"success","response":{"a":[1,2]}})", R"({"a":[1,2]})"},
        {R"( {"response":[1, 2],"status":"success","description":null,"n":-1.5e3} )", "[1, 2]"},
        {R"({"status":"success","response":null})", "null"},
        {R"({"status":"success","response":{"a":1},"response":{"b":2}})", R"({"b":2})"},
        {R"({"st\u0061tus":"success","resp\u006fnse":{"a":1}})", R"({"a":1})"},
        {R"({"status":"error","status":"success","response":{}})", "{}"},
        // The response is passed over: its reader checks it and declines a fault.
        {R"({"status":"success","response":{"a":tru}})", R"({"a":tru})"},
        {R"({"status":"success"})", std::nullopt},
        {R"({"status":"error","description":"Spot not found","response":{}})", std::nullopt},
        {R"({"status":"success","response":{},"status":1})", std::nullopt},
        {R"({"status":"success","response":{},"meta":{"a":[nul]}})", std::nullopt},
        {R"({"status":"success","response":{},"n":1e400})", std::nullopt},
        {R"({"status":"success","response":{}} x)", std::nullopt},
        {R"({"status":"success","response":{})", std::nullopt},
        {R"([{"status":"success","response":{}}])", std::nullopt},
        {"<html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto response = klvSuccessResponseText(c.body);
        // The result is copied into an optional string so that both sides compare by content, and
        // so that "no response" stays distinct from a response whose text is "null".
        EXPECT_EQ(response ? std::optional<std::string>(*response) : std::nullopt, c.response) << c.body;
    }
    // The 40 nested arrays are well formed and lie outside "response", so their depth alone makes
    // the read decline.
    const std::string deep = R"({"status":"success","response":{},"deep":)" + std::string(40, '[') + std::string(40, ']') + "}";
    EXPECT_FALSE(klvSuccessResponseText(deep)) << "an envelope member deeper than the text road reads";
}

// The usual reply's "response" found from the envelope's two ends; any other shape is left to the
// full envelope read.
TEST(KLVSuccessResponseText, TheUsualShapeFromItsEnds) {
    // An empty result here is not a verdict on the reply, only a sign that the shortcut does not
    // apply. The body with the extra "n" and the one with the escaped key are both successes to
    // the full read, yet they are declined here. In the first case the "}" inside a string must
    // not be taken for the end of the object. Blanks around the value are trimmed, so "{} ,"
    // yields "{}".
    const struct {
        const char* body;
        std::optional<std::string> response;
    } cases[] = {
        {R"({"response":{"a":[1,"}"]},"status":"success"})", R"({"a":[1,"}"]})"},
        {"\n{ \"status\" :\t\"success\" ,\r\"response\": [1, 2] }\n", "[1, 2]"},
        {R"({"response": {} , "status":"success"})", "{}"},
        // Not the usual shape: the full read decides.
        {R"({"response":{},"status":"error"})", std::nullopt},
        {R"({"response":{},"status":"success","n":1})", std::nullopt},
        {R"({"st\u0061tus":"success","response":{}})", std::nullopt},
        {R"({"response":,"status":"success"})", std::nullopt},
        {R"({"status":"success"})", std::nullopt},
        {R"([{"response":{},"status":"success"}])", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto response = klvUsualSuccessResponseText(c.body);
        EXPECT_EQ(response ? std::optional<std::string>(*response) : std::nullopt, c.response) << c.body;
    }
}

// What the reader is handed: the usual reply's middle once; when it declines a middle that is not
// the reply's "response", the full read's "response"; a body that is no success, nothing.
TEST(KLVSuccessResponseText, ReadResponseTextHandsTheReaderTheResponse) {
    // In the second case the text between the two ends is {"a":1},"response":{"b":2}, which is not
    // one JSON value. The reader refuses it, the full read then finds the last "response",
    // {"b":2}, and the reader accepts that. In the third case both reads would give the same text,
    // so the reader sees it once and the result is false.
    const struct {
        const char* body;
        std::vector<std::string> handed;
        bool read;
    } cases[] = {
        {R"({"response":{"a":1},"status":"success"})", {R"({"a":1})"}, true},
        // A middle that is no single value, declined; then the last "response", as the tree has it.
        {R"({"response":{"a":1},"response":{"b":2},"status":"success"})",
         {R"({"a":1},"response":{"b":2})", R"({"b":2})"}, true},
        // A middle declined for itself is not handed again.
        {R"({"response":{"a":tru},"status":"success"})", {R"({"a":tru})"}, false},
        {R"({"response":{"a":1},"status":"error"})", {}, false},
    };
    for (const auto& c : cases) {
        std::vector<std::string> handed;
        // The reader's return value steers the process: false asks for the next candidate, if
        // there is one, and true ends it. Each text is copied as it arrives, so the comparison
        // below does not depend on how long the view stays valid. The accept call checks the
        // syntax without building a tree and without throwing.
        const bool read = KLVAPI::readResponseText(c.body, [&](std::string_view text) {
            handed.emplace_back(text);
            return nlohmann::json::accept(text);
        });
        EXPECT_EQ(handed, c.handed) << c.body;
        EXPECT_EQ(read, c.read) << c.body;
    }
}

// The status plays no part in this check: a reply marked "error" is fine as long as it has a
// "response", and a null "response" counts as present. A caller that cares about the status needs
// extractDefaultKelvraError as well.
TEST(KLVCheckResult, NeedsAnObjectWithResponse) {
    EXPECT_EQ(klvCheckResult(R"({"response": null})").response, nlohmann::json());
    EXPECT_TRUE(klvCheckResult(R"({"status": "error", "response": 3})").ok());
    // Two kinds of failure are kept apart. Here the text is good JSON that lacks the member, so
    // parseError stays false and the parsed tree remains available; "<html>" below is not JSON at
    // all and sets parseError.
    const auto missing = klvCheckResult(R"({"status": "success"})");
    EXPECT_FALSE(missing.ok());
    EXPECT_FALSE(missing.parseError);
    EXPECT_TRUE(missing.parsed);
    const auto array = klvCheckResult("[1]");
    EXPECT_FALSE(array.ok());
    EXPECT_FALSE(array.parseError);
    const auto garbage = klvCheckResult("<html>");
    EXPECT_FALSE(garbage.ok());
    EXPECT_TRUE(garbage.parseError);
}

TEST(RequestDescriptions, RedactedOneKeepsIdentityAndBodiesOut) {
    net::URLRequest request("http://h/apiV9.php?method=signIn&userID=u-77&email=a%40b.c&x=1");
    request.setValue("ios", "App-Platform");
    request.setValue("Bearer t0k3n", "Authorization");
    request.httpMethod = "POST";
    request.setBody("password=hunter2&secret=s3");

    // The full description repeats the credentials and the body word for word, so it and the
    // redacted one are not interchangeable in a log.
    const std::string full = klv_debugDescription(request);
    EXPECT_EQ(full,
              " POST http://h/apiV9.php?method=signIn&userID=u-77&email=a%40b.c&x=1 headers: App-Platform: ios; "
              "Authorization: Bearer t0k3n body: password=hunter2&secret=s3");

    const std::string redacted = klv_redactedDescription(request);
    // The values are searched for as they are written in the request, which is why the address
    // appears in its escaped form, a%40b.c. Harmless parameters such as the method name and x=1
    // must survive, or the log line would be of little use.
    for (const char* secret : {"u-77", "a%40b.c", "t0k3n", "hunter2", "s3"})
        EXPECT_EQ(redacted.find(secret), std::string::npos) << secret << " in " << redacted;
    EXPECT_NE(redacted.find("method=signIn"), std::string::npos);
    EXPECT_NE(redacted.find("x=1"), std::string::npos);
    // The body is reduced to its length: "password=hunter2" is 16 characters, "&" one and
    // "secret=s3" nine, 26 in all.
    EXPECT_NE(redacted.find("body: <26 bytes>"), std::string::npos);
}

TEST(KLVAPIInstanceConfig, NamedInstancesAndTheOverride) {
    // The port given here applies to the API address only; the map address gets 88. A port of 0,
    // as in the production case below, leaves the port out of the address.
    const auto dev1 = KLVAPIInstanceConfig::makeNamedConfig("http", "dev1.example", 82, "maps.example", std::nullopt);
    EXPECT_EQ(dev1->kelvraBaseURL(), "http://dev1.example:82/apiV9.php");
    EXPECT_EQ(dev1->mapBaseURL(), "http://maps.example:88");
    const auto production = KLVAPIInstanceConfig::makeNamedConfig("https", "www.example", 0, "maps.example", std::nullopt);
    EXPECT_EQ(production->kelvraBaseURL(), "https://www.example/apiV9.php");

    // The override replaces scheme, host and port for both addresses, so the map address loses its
    // 88 as well. Only the API path is still appended.
    const auto local = KLVAPIInstanceConfig::makeNamedConfig("https", "www.example", 0, "maps.example",
                                                             std::string("http://127.0.0.1:9"));
    EXPECT_EQ(local->kelvraBaseURL(), "http://127.0.0.1:9/apiV9.php");
    EXPECT_EQ(local->mapBaseURL(), "http://127.0.0.1:9");

    const auto parsed = KLVAPIInstanceConfig::configWithMapAddress("http://m.example:88", "https://r.example/apiV9.php");
    EXPECT_EQ(parsed->kelvraBaseURL(), "https://r.example/apiV9.php");
    EXPECT_EQ(parsed->kelvraBaseURL() + "?method=x", "https://r.example/apiV9.php?method=x");
    // Addresses that can't be used yield empty strings instead of an exception. The ftp one is
    // well formed, but its scheme is not accepted.
    const auto invalid = KLVAPIInstanceConfig::configWithMapAddress("not a url", "ftp://r.example");
    EXPECT_TRUE(invalid->mapBaseURL().empty());
    EXPECT_TRUE(invalid->kelvraBaseURL().empty());
}

// Both threads ask for the default at about the same time and must get one and the same object,
// since comparing shared pointers compares addresses, not contents. The joins have to come before
// the comparisons, because each thread writes its own pointer without a lock.
TEST(KLVAPIInstanceConfig, DefaultIsTheProductionObjectFromAnyThread) {
    std::shared_ptr<const KLVAPIInstanceConfig> a, b;
    std::thread t1([&] { a = KLVAPIInstanceConfig::defaultConfig(); });
    std::thread t2([&] { b = KLVAPIInstanceConfig::defaultConfig(); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, KLVAPIInstanceConfig::klv_productionConfig());
    EXPECT_NE(a, KLVAPIInstanceConfig::klv_dev1Config());
    const std::string base = KLVAPI::kelvraBaseURLString();
    EXPECT_TRUE(base.ends_with("/apiV9.php")) << base;
    // requestWithMehod appends "?method=" directly to this base, so a base that already had a
    // query would give a broken address.
    EXPECT_EQ(base.find('?'), std::string::npos);
    EXPECT_EQ(KLVAPI::requestWithMehod("signIn").url, base + "?method=signIn");
}

TEST(KLVAPIInstanceConfig, MakerSiteFollowsTheBackendOverride) {
    const char* before = std::getenv("KELVRA_BACKEND_URL");
    // Copied at once, because the pointer from getenv may no longer be valid after the environment
    // is changed. Later on "before" serves only to tell whether the variable was set, which an
    // empty string alone could not show.
    const std::string saved = before ? before : "";
    ::unsetenv("KELVRA_BACKEND_URL");
    EXPECT_EQ(KLVMakerSiteBaseURLString(), "https://" + KLVServicesConfig::value("makerSiteHost"));
    ::setenv("KELVRA_BACKEND_URL", "http://127.0.0.1:9/", 1);
    // The trailing slash of the override is dropped, so that a path starting with "/" can be
    // appended. The changed value shows up at once, so the environment is read on each call and
    // not kept from the first one.
    EXPECT_EQ(KLVMakerSiteBaseURLString(), "http://127.0.0.1:9");
    if (before) ::setenv("KELVRA_BACKEND_URL", saved.c_str(), 1);
    else ::unsetenv("KELVRA_BACKEND_URL");
}

TEST(KLVServicesConfig, EnvironmentOverridesTheFile) {
    // The variable name is the entry name in capitals, with an underscore before each inner
    // capital and KELVRA_ in front: kvsChecksumPrefix gives KVS_CHECKSUM_PREFIX and then the full
    // name.
    EXPECT_EQ(KLVServicesConfig::environmentVariableForName("kvsChecksumPrefix"), "KELVRA_KVS_CHECKSUM_PREFIX");
    EXPECT_EQ(KLVServicesConfig::environmentVariableForName("userSettingsSecretPrefix"),
              "KELVRA_USER_SETTINGS_SECRET_PREFIX");
    EXPECT_FALSE(KLVServicesConfig::value("kvsHost").empty());
    ::setenv("KELVRA_KVS_HOST", "kvs.test", 1);
    EXPECT_EQ(KLVServicesConfig::value("kvsHost"), "kvs.test");
    ::setenv("KELVRA_KVS_HOST", "", 1);
    // A variable that is set but empty does not override anything; the value from the file is
    // used, just as if the variable were not set.
    EXPECT_NE(KLVServicesConfig::value("kvsHost"), "");
    ::unsetenv("KELVRA_KVS_HOST");
    // An unknown entry gives an empty string rather than an error, so a misspelled name goes
    // unnoticed unless the caller checks for it.
    EXPECT_EQ(KLVServicesConfig::value("noSuchEntry"), "");
}

TEST(YQPilot, ChecksumIsTheWrappedSha256) {
    const std::string prefix = KLVServicesConfig::value("kvsChecksumPrefix");
    const std::string suffix = KLVServicesConfig::value("kvsChecksumSuffix");
    // These stop the test early: with an empty prefix or suffix, the comparison below could not
    // show that the text is wrapped on that side before it is hashed.
    ASSERT_FALSE(prefix.empty());
    ASSERT_FALSE(suffix.empty());
    EXPECT_EQ(YQPilot::checksumForString("k1v"), digest::sha256Hex(prefix + "k1v" + suffix));
    // The result has 64 characters whatever the input, two hex digits for each of the 32 bytes of
    // a SHA-256. In UTF-8 "é" and "è" share their first byte and differ only in the second.
    EXPECT_EQ(YQPilot::checksumForString("é").size(), 64u);
    EXPECT_NE(YQPilot::checksumForString("é"), YQPilot::checksumForString("è"));  // every byte counts
}

// A request sent from a background queue carries the session values of where it was made; its
// operation goes out with those, whatever the session holds by then.
TEST(KLVAPI2Operation, ARequestsOwnDecorationWinsOverTheSessionsCurrentOne) {
    KLVAPIRequest request(net::URLRequest("http://h/apiV9.php?method=getSpot"));
    request.decoration = decoration("made-here", 52.5, 13.25);
    const KLVAPI2Operation taken(request);
    // The address is already complete once the operation has been constructed, so decoration takes
    // place then and not when the request is sent.
    EXPECT_EQ(taken.request().url, "http://h/apiV9.php?method=getSpot&userID=made-here&ulat=52.500000&ulon=13.250000");

    request.decoration.reset();
    const KLVAPI2Operation current(request);
    // Only the absence of the earlier user is checked, because the session's own values are not
    // set by this test and so can't be compared.
    EXPECT_EQ(current.request().url.find("made-here"), std::string::npos) << "without one, the session decides";
}

// The fraction is scaled to 10000 steps and cut off, not rounded: 0.33339 gives 3333.9 and so
// 3333. The first and last values are the same for each fraction tried here.
TEST(KLVAPI2Operation, ProgressValuesOfAFraction) {
    using T = std::tuple<std::uint64_t, std::int64_t, std::int64_t>;
    EXPECT_EQ(KLVAPI2Operation::progressValuesForFraction(0.5), T(10, 5000, 10000));
    EXPECT_EQ(KLVAPI2Operation::progressValuesForFraction(0.33339), T(10, 3333, 10000));
    EXPECT_EQ(KLVAPI2Operation::progressValuesForFraction(1.0), T(10, 10000, 10000));
    // Converting NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion; it counts as no progress.
    EXPECT_EQ(KLVAPI2Operation::progressValuesForFraction(std::nan("")), T(10, 0, 10000));
}

}  // namespace
}  // namespace kelvra

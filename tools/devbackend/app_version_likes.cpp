// The release notes' likes of an application version:
//
//   likeAppVersion      (none)  the version's count goes up by one; {"status": "success"}
//   getAppVersionLikes  (none)  {"cntLikes": "<count>"}
//
// The version is the request's "App-Version" header (the client names it on every request); a
// request without it counts for the version "". Counts live as long as the server.

#include <map>
#include <mutex>
#include <string>

#include "devbackend/backend.h"

namespace kelvra::devbackend {
namespace {

struct VersionLikes {
    std::mutex mutex;
    std::map<std::string, long long> counts;
};

VersionLikes& versionLikes() {
    static VersionLikes likes;
    return likes;
}

std::string appVersionOf(const RpcCall& call) { return call.request().get_header_value("App-Version"); }

const Family kAppVersionLikes("app-version-likes", [](Registry& r) {
    r.method("likeAppVersion", [](const RpcCall& call) {
        auto& likes = versionLikes();
        std::lock_guard lock(likes.mutex);
        ++likes.counts[appVersionOf(call)];
        return RpcReply::successWithoutResponse();
    });
    r.method("getAppVersionLikes", [](const RpcCall& call) {
        auto& likes = versionLikes();
        std::lock_guard lock(likes.mutex);
        const auto it = likes.counts.find(appVersionOf(call));
        const long long count = it == likes.counts.end() ? 0 : it->second;
        return RpcReply::success({{"cntLikes", std::to_string(count)}});
    });
});

}  // namespace
}  // namespace kelvra::devbackend

#pragma once
// The network and disk half of image loading: the bytes behind an image URL, from a disk cache
// or the network, shared by every caller asking for the same URL at the same time. Decoding and
// the memory cache of decoded images are `ImageLoader` (image_loader.h), which the drawing layer
// instantiates with its own image type.
//
// The disk cache keeps one file per URL (named by the SHA-256 of the URL) for `maxAge` seconds
// of the foundation's clock. Only replies with a 2xx status and a body are kept; any other status
// fails the load with kURLErrorBadServerResponse.
//
// A URL whose transfer failed is not asked for again before its retry time: until then a load of
// it fails at once with the same error. The wait is `failureRetryInterval` after the first failure
// and doubles with each further failure in a row, up to `maxFailureRetryInterval`; a success
// forgets the failures. Cancelled transfers count as nothing. The record lives in memory only.
//
// Threads: `load` and `cancel` may be called from any thread. A completion runs on the queue its
// caller named, at most once; after `cancel(token)` returns, that completion never starts. When
// every caller of a URL has cancelled, its transfer is cancelled too.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/error.h"
#include "platform/net/url_session.h"

namespace kelvra::net {

// The most encoded bytes of one picture taken from the network; a larger reply fails the load with
// kURLErrorDataLengthExceedsMaximum (and counts as a failed transfer).
inline constexpr std::int64_t kMaxImageBytes = 16 * 1024 * 1024;

class ImageDataLoader {
public:
    using Bytes = std::shared_ptr<const Data>;
    using Token = std::uint64_t;  // 0 is never a token
    using Completion = std::function<void(Result<Bytes>)>;

    struct Options {
        std::filesystem::path diskDirectory;  // empty: no disk cache
        double maxAge = 7 * 24 * 3600.0;
        double timeoutInterval = URLRequest::kDefaultTimeoutInterval;
        std::int64_t maximumBytes = kMaxImageBytes;  // of one reply; 0 or less: no bound
        double failureRetryInterval = 60.0;
        double maxFailureRetryInterval = 3600.0;
    };

    // The wait before a URL is asked for again after `failures` failed transfers in a row.
    static double retryDelayAfterFailures(int failures, const Options& options);

    // Over the shared URL session, caching in <caches>/images.
    static ImageDataLoader& shared();

    ImageDataLoader(URLSession& session, Options options);
    ~ImageDataLoader();
    ImageDataLoader(const ImageDataLoader&) = delete;
    ImageDataLoader& operator=(const ImageDataLoader&) = delete;

    Token load(const std::string& url, DispatchQueue& queue, Completion completion);
    void cancel(Token token);

    // Fetches of every loader in the process that were asked for but have not yet become a task
    // of their session (nor been answered from disk): what a caller waiting for the network to
    // settle cannot see in the sessions yet.
    static std::size_t startsPendingCount();

    // The cached bytes of a URL, when fresh (reads the disk on the calling thread).
    std::optional<Bytes> cachedData(const std::string& url) const;
    void removeAllCachedData();

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace kelvra::net

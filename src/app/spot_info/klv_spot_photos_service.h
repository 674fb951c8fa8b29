#pragma once
// A spot's photos on the backend.
//
//   KlvSpotPhotoQuery    GET method=getSpotPhotos&spot_id=<id> at the lowest priority, with the
//                        common decoration (user id and application headers); kept in memory under
//                        "/spotPhotos<id>". An empty id makes no request: the query then reaches
//                        the failing end of the chain.
//   KlvSpotPhotosJson    the reply's "response"; its photos are read on first use: every object of
//                        "images" (an array of objects, else none) with a usable "preview_url", in
//                        order, its "original_url" when usable too.
//   KlvSpotPhotosSerivce the one chain, outermost first: the in-memory cache (no expiry, kept for
//                        the life of the service), the web, the failing end.
//
// A URL of a photo is usable when it is an http or https address with a host and nothing that
// cannot stand in a URL (spaces, control characters): the carousel loads only such addresses.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/data/kqs_query.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KqsQueryExecutorI;
class KwsWebService;

class KlvSpotPhoto {
public:
    KlvSpotPhoto(std::string previewUrl_, std::optional<std::string> originalUrl_)
        : previewUrl(std::move(previewUrl_)), originalUrl(std::move(originalUrl_)) {}

    std::string previewUrl;
    std::optional<std::string> originalUrl;

    // {"previewUrl": ..., "originalUrl": ... (only when present)}: how a photo travels in a
    // notification's user information.
    nlohmann::json json() const;
    bool operator==(const KlvSpotPhoto&) const = default;
};

// `text` when it is a usable photo address (see above).
std::optional<std::string> KlvSpotPhotoURLFromString(const std::string& text);

class KlvSpotPhotos {
public:
    virtual ~KlvSpotPhotos() = default;
    virtual const std::vector<KlvSpotPhoto>& spotPhotos() const = 0;
};

class KlvSpotPhotosJson final : public KqsObject, public KlvSpotPhotos {
public:
    explicit KlvSpotPhotosJson(nlohmann::json json);
    ~KlvSpotPhotosJson() override;

    const nlohmann::json& json() const { return *json_; }
    // Parsed on the first read (any thread), then kept.
    const std::vector<KlvSpotPhoto>& spotPhotos() const override;

private:
    const std::unique_ptr<const nlohmann::json> json_;
    mutable std::once_flag parsed_;
    mutable std::vector<KlvSpotPhoto> lazySpotPhotos_;
};

class KlvSpotPhotoQuery final : public KqsQuery<KlvSpotPhotosJson>, public KqsWebQuery, public KqsCacheableQueryI {
public:
    explicit KlvSpotPhotoQuery(std::string spotID_) : spotID(std::move(spotID_)) {}

    const std::string spotID;

    // None for an empty id.
    KwsRequestRef request() const override;
    KqsQueryPriority priority() const override { return KqsQueryPriority::low; }
    // The envelope's "response" object; envelope errors and unreadable data as they come.
    Result<KqsObjectRef> parseResponse(const net::Data& data) const override;
    // Both {"/spotPhotos<id>"}.
    std::vector<std::string> loadKeys() const override;
    std::vector<std::string> saveKeys() const override { return loadKeys(); }
    std::string description() const override { return "KlvSpotPhotoQuery(" + spotID + ")"; }
};

class KlvSpotPhotosSerivce {
public:
    using CompletionBlock = std::function<void(const std::vector<KlvSpotPhoto>& photos)>;
    using ErrorBlock = std::function<void(const Error& error)>;

    // Over the shared transport; made once, kept for the process.
    static std::shared_ptr<KlvSpotPhotosSerivce> shared();
    // `webService` none: the shared one.
    explicit KlvSpotPhotosSerivce(std::shared_ptr<KwsWebService> webService = nullptr);

    const std::shared_ptr<KqsQueryExecutorI>& executor() const { return executor_; }

    // Either block may be empty; both run on the main queue.
    void loadSpotPhotosForSpotIDWithSpotID(const std::string& spotID, CompletionBlock completionBlock,
                                           ErrorBlock errorBlock);

private:
    const std::shared_ptr<KqsQueryExecutorI> executor_;
};

}  // namespace kelvra

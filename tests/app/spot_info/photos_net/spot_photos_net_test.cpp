// The spot photo service over the real transport, against the development backend: what it asks
// and what it makes of the generated photos.
#include <gtest/gtest.h>

#include "app/spot_info/klv_spot_photos_service.h"
#include "devbackend_fixture.h"
#include "pump.h"

namespace kelvra {
namespace {

// Calling programDevBackend() in a namespace-scope initialiser gets it done while the globals are
// set up, ahead of the tests. Nothing here reads the pointer.
[[maybe_unused]] auto* const kSpotPhotosNetBackend = testing::programDevBackend();

// An empty optional means the load failed or gave no answer in time; a spot without photos gives
// an engaged optional holding an empty vector. Both callbacks write to locals by reference, so the
// wait must end with one of them having run.
std::optional<std::vector<KlvSpotPhoto>> load(KlvSpotPhotosSerivce& service, const std::string& spotID) {
    std::optional<std::vector<KlvSpotPhoto>> photos;
    bool failed = false;
    service.loadSpotPhotosForSpotIDWithSpotID(
        spotID, [&](const std::vector<KlvSpotPhoto>& loaded) { photos = loaded; }, [&](const Error&) { failed = true; });
    EXPECT_TRUE(RunLoop::runUntil([&] { return photos.has_value() || failed; }, 10));
    return photos;
}

TEST(KlvSpotPhotosSerivceNet, LoadsEachSpotsPhotosOnceAndSomeSpotsHaveNone) {
    auto& backend = testing::DevBackendEnvironment::backend();
    KlvSpotPhotosSerivce service;
    const std::string cards = backend.baseURL() + "/images/cards/";
    int withPhotos = 0, without = 0;
    for (int id = 1; id <= 12; ++id) {
        SCOPED_TRACE(id);
        const auto photos = load(service, std::to_string(id));
        ASSERT_TRUE(photos);
        (photos->empty() ? without : withPhotos) += 1;
        for (const auto& photo : *photos) {
            // rfind with position 0 can match only at the start, so this is a prefix test.
            EXPECT_EQ(photo.previewUrl.rfind(cards, 0), 0u) << photo.previewUrl;
            if (photo.originalUrl) {
                EXPECT_EQ(*photo.originalUrl, photo.previewUrl);
            }
        }
        EXPECT_EQ(load(service, std::to_string(id)), photos);  // from the cache
    }
    EXPECT_GT(withPhotos, 0);
    EXPECT_GT(without, 0);
    const auto params = backend.receivedParams("getSpotPhotos");
    // Twenty-four loads, two for each of 12 ids, but one request per id, spots without photos
    // included.
    ASSERT_EQ(params.size(), 12u);
    EXPECT_EQ(params.front()["spot_id"], "1");
}

}  // namespace
}  // namespace kelvra

#include "app/styles/favorite_spot_compact_cell_style.h"

#include <mutex>

namespace kelvra {
namespace {

struct SharedStyles {
    std::mutex mutex;
    std::shared_ptr<KLVFavoriteSpotCompactCellStyle> spot;
    std::shared_ptr<KLVFavoriteSpotCompactCellStyle> meteostation;
};

SharedStyles& sharedStyles() {
    static SharedStyles shared;
    return shared;
}

std::shared_ptr<KLVFavoriteSpotCompactCellStyle> kept(std::shared_ptr<KLVFavoriteSpotCompactCellStyle> SharedStyles::*slot) {
    auto& shared = sharedStyles();
    std::lock_guard lock(shared.mutex);
    auto& style = shared.*slot;
    if (!style) style = std::make_shared<KLVFavoriteSpotCompactCellStyle>();
    return style;
}

}  // namespace

std::shared_ptr<KLVFavoriteSpotCompactCellStyle> KLVFavoriteSpotCompactCellStyle::sharedSpotStyle() { return kept(&SharedStyles::spot); }

std::shared_ptr<KLVFavoriteSpotCompactCellStyle> KLVFavoriteSpotCompactCellStyle::sharedMeteostationStyle() { return kept(&SharedStyles::meteostation); }

void KLVFavoriteSpotCompactCellStyle::resetSharedSpotStyles() {
    auto& shared = sharedStyles();
    std::lock_guard lock(shared.mutex);
    shared.spot.reset();
    shared.meteostation.reset();
}

}  // namespace kelvra

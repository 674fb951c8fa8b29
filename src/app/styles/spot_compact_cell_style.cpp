#include "app/styles/spot_compact_cell_style.h"

#include <mutex>

namespace kelvra {
namespace {

struct SharedStyles {
    std::mutex mutex;
    std::shared_ptr<KLVSpotCompactCellStyle> spot;
    std::shared_ptr<KLVSpotCompactCellStyle> meteostation;
};

SharedStyles& sharedStyles() {
    static SharedStyles shared;
    return shared;
}

std::shared_ptr<KLVSpotCompactCellStyle> kept(std::shared_ptr<KLVSpotCompactCellStyle> SharedStyles::*slot) {
    auto& shared = sharedStyles();
    std::lock_guard lock(shared.mutex);
    auto& style = shared.*slot;
    if (!style) style = std::make_shared<KLVSpotCompactCellStyle>();
    return style;
}

}  // namespace

std::shared_ptr<KLVSpotCompactCellStyle> KLVSpotCompactCellStyle::sharedSpotStyle() { return kept(&SharedStyles::spot); }

std::shared_ptr<KLVSpotCompactCellStyle> KLVSpotCompactCellStyle::sharedMeteostationStyle() { return kept(&SharedStyles::meteostation); }

void KLVSpotCompactCellStyle::resetSharedSpotStyles() {
    auto& shared = sharedStyles();
    std::lock_guard lock(shared.mutex);
    shared.spot.reset();
    shared.meteostation.reset();
}

}  // namespace kelvra

#pragma once

#include <memory>

namespace kelvra {

class KLVFavoriteSpotCompactCellStyle {
public:
    static std::shared_ptr<KLVFavoriteSpotCompactCellStyle> sharedSpotStyle();
    static std::shared_ptr<KLVFavoriteSpotCompactCellStyle> sharedMeteostationStyle();
    static void resetSharedSpotStyles();
};

}  // namespace kelvra

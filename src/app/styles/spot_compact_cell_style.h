#pragma once

#include <memory>

namespace kelvra {

class KLVSpotCompactCellStyle {
public:
    static std::shared_ptr<KLVSpotCompactCellStyle> sharedSpotStyle();
    static std::shared_ptr<KLVSpotCompactCellStyle> sharedMeteostationStyle();
    static void resetSharedSpotStyles();
};

}  // namespace kelvra

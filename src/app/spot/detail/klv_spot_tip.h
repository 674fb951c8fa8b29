#pragma once
// The one-time tips of the spot screen.

#include <memory>
#include <string>

#include "app/onboarding/klv_tips_queue.h"

namespace kelvra {

class KLVSpotTip : public KLVTip {
public:
    static constexpr const char* kFavButtonTipID = "spot_fav_button";
    static constexpr const char* kFavButtonTextKey = "tips_spot_fav_button";

    KLVSpotTip(std::string tipId, std::string spotID) : KLVTip(std::move(tipId)), spotID_(std::move(spotID)) {}
    const std::string& spotID() const { return spotID_; }

    // The tip of the favourite button of a spot's screen.
    static std::shared_ptr<KLVSpotTip> klv_favButtonTipForSpotWithId(const std::string& spotID) {
        return std::make_shared<KLVSpotTip>(kFavButtonTipID, spotID);
    }

private:
    std::string spotID_;
};

}  // namespace kelvra

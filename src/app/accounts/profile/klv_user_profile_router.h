#pragma once
// The profile module's router: the business-profile explanation popup, the preview of the own
// profile, the business position picker, the phone call and leaving the screen. Main thread only.

#include <memory>
#include <string>

#include "app/accounts/profile/klv_user_profile_protocols.h"

namespace kelvra {

class KLVSelectLocationValue;

class KLVUserProfileRouter final : public KLVUserProfileRouterInput {
public:
    static constexpr double kPickerZoomWithPosition = 14;
    static constexpr double kPickerZoomWithoutPosition = 3;

    std::weak_ptr<ViewController> transitionHandler;

    void presentBusinessInfo() override;
    void presentProfilePreview() override;
    void presentSelectLocationWithSelectionHadler(std::shared_ptr<KLVSelectLocationViewControllerDelegate> delegate,
                                                  KLVBusinessCoordinate inputCoordinate) override;
    void callPhoneNumber(const std::string& phone) override;
    void dismiss() override;

    // Where the picker opens: on the position at zoom 14 when both latitude and longitude are
    // set, else at zoom 3; the position is also the selection.
    static std::shared_ptr<KLVSelectLocationValue> selectLocationValueForCoordinate(KLVBusinessCoordinate coordinate);
    // "tel://" and the number, percent-encoded.
    static std::string phoneURL(const std::string& phone);

private:
    void p_push(std::shared_ptr<ViewController> screen);
};

}  // namespace kelvra

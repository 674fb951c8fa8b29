#pragma once
// The full map module. So far its screen is a titled page that keeps the spot, the selected
// date and the forecast model it was opened with; the map itself is still to come. Main thread
// only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/search/model/klv_spot_view_model.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/foundation/date.h"

namespace kelvra {

class KLVNewMapModuleInput {
public:
    virtual ~KLVNewMapModuleInput() = default;
    virtual void configureSelectedDate(std::optional<Date> date, std::uint64_t forecastModel) = 0;
};

class KLVNewMapViewController : public KLVBaseViewController, public KLVNewMapModuleInput {
public:
    KLVNewMapViewController();
    void configureSelectedDate(std::optional<Date> date, std::uint64_t forecastModel) override;
    std::string debugName() const override { return "KLVNewMapViewController"; }

    std::optional<KLVSpotViewModel> spot;
    std::optional<Date> selectedDate;
    std::uint64_t forecastModel = 0;
    // The forecast dates the map's time items show, and the item selected when it appears.
    std::vector<Date> dates;
    std::int64_t selectedTimeColumnIndex = 0;
};

class KLVNewMapAssembly {
public:
    std::shared_ptr<KLVNewMapViewController> viewNewMap();
    void setSpotViewModel(const KLVSpotViewModel& spot);
    KLVNewMapModuleInput* moduleInput() const { return view_.get(); }

private:
    std::shared_ptr<KLVNewMapViewController> view_;
};

}  // namespace kelvra

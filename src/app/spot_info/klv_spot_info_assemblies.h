#pragma once
// The assemblies of the spot history, native spot information and web spot information modules.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "app/spot_info/history/klv_spot_history_view_controller.h"
#include "app/spot_info/klv_spot_info_module.h"
#include "app/spot_info/klv_spot_info_web_module.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

// The spot history screen (its view: app/spot_info/history). Each screen made here gets the
// module that start-up installed (KLVInstallSpotHistoryModuleWiring); without one it stays empty.
class KLVSpotHistoryAssembly {
public:
    using ModuleWiring = std::function<void(const std::shared_ptr<KLVSpotHistoryViewController>& view)>;
    static void setModuleWiring(ModuleWiring wiring);

    std::shared_ptr<KLVSpotHistoryViewController> viewSpotHistory();
    // The history of a spot by its id, or of a point on the map by its coordinate.
    std::shared_ptr<KLVSpotHistoryViewController> viewSpotHistoryForSpot(const KLVSpotViewModel& spot);
    KLVSpotHistoryViewController* moduleInput() const { return view_.get(); }

private:
    std::shared_ptr<KLVSpotHistoryViewController> view_;
};

// The spot information screen (klv_spot_info_module.h). A new assembly per screen.
class KLVSpotInfoAssembly {
public:
    // `service` null: the shared spot info service.
    explicit KLVSpotInfoAssembly(std::shared_ptr<KLVSpotInfoServiceInterface> service = nullptr)
        : service_(std::move(service)) {}

    std::shared_ptr<KLVSpotInfoViewController> viewSpotInfo();
    // The presenter of the last screen made (held by its view controller).
    KLVSpotInfoModuleInput* moduleInput() const { return view_ ? view_->moduleInput() : nullptr; }

private:
    std::shared_ptr<KLVSpotInfoServiceInterface> service_;
    std::shared_ptr<KLVSpotInfoViewController> view_;
};

// The spot's page of the maker's web site (klv_spot_info_web_module.h).
class KlvSpotInfoWebAssembly {
public:
    std::shared_ptr<KlvSpotInfoWebViewController> moduleWithSpotId(const std::string& spotID);
};

}  // namespace kelvra

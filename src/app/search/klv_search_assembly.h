#pragma once
// The search screen, so far its frame: the assembly makes the screen, whose module input takes
// the module output (the caller that hears what the user picked); the screen can close itself.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class KLVSearchModuleInput;

// Who hears the search screen's choice.
class KLVSearchModuleOutput {
public:
    virtual ~KLVSearchModuleOutput() = default;
    virtual void didSelectSpot(const KLVSpotViewModel& /*spot*/) {}
    virtual void searchModuleDidSelectSpotID(KLVSearchModuleInput& /*module*/, const std::string& /*spotID*/) {}
    virtual void searchModuleDidSelectMeteostationID(KLVSearchModuleInput& /*module*/,
                                                     const std::string& /*meteostationID*/) {}
    virtual void searchModuleDidSelectLocation(KLVSearchModuleInput& /*module*/, double /*lat*/, double /*lon*/,
                                               const std::string& /*name*/) {}
};

class KLVSearchModuleInput {
public:
    virtual ~KLVSearchModuleInput() = default;
    std::shared_ptr<KLVSearchModuleOutput> moduleOutput() const { return moduleOutput_.lock(); }
    void setModuleOutput(std::weak_ptr<KLVSearchModuleOutput> output) { moduleOutput_ = std::move(output); }
    // What the screen lists: 0 spots and stations, 1 spots, 2 stations.
    std::int32_t allowedSearchType() const { return allowedSearchType_; }
    void setAllowedSearchType(std::int32_t type) { allowedSearchType_ = type; }

private:
    std::weak_ptr<KLVSearchModuleOutput> moduleOutput_;
    std::int32_t allowedSearchType_ = 0;
};

class KLVSearchViewController : public KLVBaseViewController {
public:
    KLVSearchViewController();
    const std::shared_ptr<KLVSearchModuleInput>& moduleInput() const { return moduleInput_; }
    // Closes the screen (its navigation controller when it is the root of a modal one).
    void dismiss() { KLVBaseViewController::dismiss(); }
    std::string debugName() const override { return "KLVSearchViewController"; }

private:
    std::shared_ptr<KLVSearchModuleInput> moduleInput_ = std::make_shared<KLVSearchModuleInput>();
};

class KLVSearchAssembly {
public:
    std::shared_ptr<KLVSearchViewController> viewSearch();
};

}  // namespace kelvra

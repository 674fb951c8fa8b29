#pragma once
// The report screen, so far its frame: the assembly makes the screen, whose module input takes the
// report to show and two switches (sharing, the reporter's profile). Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/ui_foundation/base_view_controller.h"

namespace kelvra {

class KLVViewReportModuleInput {
public:
    virtual ~KLVViewReportModuleInput() = default;
    void setSharingEnabled(bool enabled) { sharingEnabled_ = enabled; }
    bool sharingEnabled() const { return sharingEnabled_; }
    void setProfileViewDisabled(bool disabled) { profileViewDisabled_ = disabled; }
    bool profileViewDisabled() const { return profileViewDisabled_; }
    void configureForReportID(const std::string& reportID) { reportID_ = reportID; }
    const std::optional<std::string>& reportID() const { return reportID_; }

private:
    bool sharingEnabled_ = false;
    bool profileViewDisabled_ = false;
    std::optional<std::string> reportID_;
};

class KLVViewReportViewController : public KLVBaseViewController {
public:
    KLVViewReportViewController();
    const std::shared_ptr<KLVViewReportModuleInput>& moduleInput() const { return moduleInput_; }
    std::string debugName() const override { return "KLVViewReportViewController"; }

private:
    std::shared_ptr<KLVViewReportModuleInput> moduleInput_ = std::make_shared<KLVViewReportModuleInput>();
};

class KLVViewReportAssembly {
public:
    std::shared_ptr<KLVViewReportViewController> viewViewReport();
};

}  // namespace kelvra

#pragma once
// The report pager: the reports of one spot, newest first as the server gives them, one report
// screen per page, turned like the faces of a cube. Reports load in pages of 20 (each request asks
// for 21 to learn whether more exist) when a report among the last three loaded is shown; while
// more may exist the last page is a loading page. Callers build it with KLVCubeReportsAssembly,
// call `configureForSpotID` on `moduleInput()` and present it in a navigation controller (closed
// by a downward pan, see the latest-report widget). Main thread only.
//
// Ownership: the screen holds the presenter (strongly as `output`, weakly as `moduleInput`); the
// presenter holds the view weakly and the interactor and router strongly; the interactor holds
// the presenter weakly.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/reports/model/klv_weather_report.h"
#include "app/ui_foundation/base_view_controller.h"
#include "platform/ui/cube_container.h"

namespace kelvra {

class KLVViewReportModuleInput;
class KLVWeatherReportServiceInterface;

class KLVCubeReportsModuleInput {
public:
    virtual ~KLVCubeReportsModuleInput() = default;
    virtual void configureForSpotID(const std::string& spotID) = 0;
};

class KLVCubeReportsViewInput {
public:
    virtual ~KLVCubeReportsViewInput() = default;
    virtual void reloadWithReportsCount(long reportsCount, bool nextPageExists) = 0;
};

class KLVCubeReportsViewOutput {
public:
    virtual ~KLVCubeReportsViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    virtual void configureReportsModuleInput(KLVViewReportModuleInput& moduleInput, long index) = 0;
};

class KLVCubeReportsInteractorOutput {
public:
    virtual ~KLVCubeReportsInteractorOutput() = default;
    virtual void didLoadNewReports(const std::vector<KLVWeatherReportPtr>& reports, bool nextPageExists) = 0;
};

class KLVCubeReportsInteractorInput {
public:
    virtual ~KLVCubeReportsInteractorInput() = default;
    virtual void configureWithSpotID(const std::string& spotID) = 0;
    virtual void loadNextReports() = 0;
    virtual const std::string& spotID() const = 0;
    virtual const std::vector<KLVWeatherReportPtr>& reports() const = 0;
    virtual bool nextPageExists() const = 0;
};

class KLVCubeReportsRouterInput {
public:
    virtual ~KLVCubeReportsRouterInput() = default;
};

class KLVCubeReportsInteractor final : public KLVCubeReportsInteractorInput,
                                       public std::enable_shared_from_this<KLVCubeReportsInteractor> {
public:
    static constexpr std::uint64_t kPageSize = 20;

    std::weak_ptr<KLVCubeReportsInteractorOutput> output;
    std::shared_ptr<KLVWeatherReportServiceInterface> reportsService;

    bool isLoading() const { return isLoading_; }

    void configureWithSpotID(const std::string& spotID) override { spotID_ = spotID; }
    // Nothing while a load runs. Answers are applied on the main thread.
    void loadNextReports() override;
    const std::string& spotID() const override { return spotID_; }
    const std::vector<KLVWeatherReportPtr>& reports() const override { return reports_; }
    bool nextPageExists() const override { return nextPageExists_; }

private:
    void p_apply(std::vector<KLVWeatherReportPtr> received);

    std::string spotID_;
    std::vector<KLVWeatherReportPtr> reports_;
    bool isLoading_ = false;
    bool nextPageExists_ = false;
};

class KLVCubeReportsPresenter final : public KLVCubeReportsModuleInput,
                                      public KLVCubeReportsViewOutput,
                                      public KLVCubeReportsInteractorOutput,
                                      public std::enable_shared_from_this<KLVCubeReportsPresenter> {
public:
    // A page this close to the end of the loaded reports asks for the next ones.
    static constexpr long kLoadAheadPages = 3;

    std::weak_ptr<KLVCubeReportsViewInput> view;
    std::shared_ptr<KLVCubeReportsInteractorInput> interactor;
    std::shared_ptr<KLVCubeReportsRouterInput> router;

    bool didInit() const { return didInit_; }

    void configureForSpotID(const std::string& spotID) override;
    void didTriggerViewReadyEvent() override;
    void configureReportsModuleInput(KLVViewReportModuleInput& moduleInput, long index) override;
    void didLoadNewReports(const std::vector<KLVWeatherReportPtr>& reports, bool nextPageExists) override;

private:
    void p_loadNext();

    bool didInit_ = false;
};

class KLVCubeReportsRouter final : public KLVCubeReportsRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;
};

class KLVCubeReportsViewController : public KLVBaseViewController,
                                     public KLVCubeReportsViewInput,
                                     public CubeContainerDataSource,
                                     public CubeContainerDelegate {
public:
    std::shared_ptr<KLVCubeReportsViewOutput> output;
    std::shared_ptr<KLVCubeReportsModuleInput> moduleInput() const { return moduleInput_.lock(); }
    void setModuleInput(std::weak_ptr<KLVCubeReportsModuleInput> input) { moduleInput_ = std::move(input); }

    long reportsCount() const { return reportsCount_; }
    bool nextPageExists() const { return nextPageExists_; }
    const std::shared_ptr<CubeContainerViewController>& cubeContainer() const { return cube_; }

    void reloadWithReportsCount(long reportsCount, bool nextPageExists) override;

    long numberOfPagesInCubeContainer(CubeContainerViewController& container) override;
    std::shared_ptr<ViewController> cubeContainerPageAtIndex(CubeContainerViewController& container,
                                                            long index) override;
    void cubeContainerDidChangeCurrentIndex(CubeContainerViewController& container, long index) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
    std::string debugName() const override { return "KLVCubeReportsViewController"; }

private:
    void p_disableSideGestures();

    std::weak_ptr<KLVCubeReportsModuleInput> moduleInput_;
    std::shared_ptr<CubeContainerViewController> cube_;
    long reportsCount_ = 0;
    bool nextPageExists_ = false;
};

class KLVCubeReportsAssembly {
public:
    // Null service: the shared report service.
    std::shared_ptr<KLVCubeReportsViewController> viewCubeReports(
        std::shared_ptr<KLVWeatherReportServiceInterface> reportsService = nullptr);
};

}  // namespace kelvra

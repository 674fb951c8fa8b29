#pragma once
// The spot screen's latest-report widget: the spot's newest weather report as one compact row, or
// a button for adding one when the spot has none (or the load failed). The row opens the spot's
// report pager, the row's button and the add button open the add-report screen with the spot and
// its loaded forecast. A small module without a view of its own: its host (a form widget manager)
// shows its rows. It loads once it is both configured and started; a load in flight when it is
// stopped still updates it. Main thread only; answers are moved to the main thread.
//
// Ownership: the host holds the presenter; the presenter holds the interactor and router; the
// interactor holds the presenter weakly, the router the parent screen weakly.

#include <memory>
#include <optional>
#include <string>

#include "app/forecast/gfs_data_storage.h"
#include "app/reports/model/klv_weather_report.h"
#include "app/reports/screens/klv_report_view_model_builder.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/klv_form_widget.h"
#include "platform/foundation/error.h"
#include "platform/ui/presentation_controller.h"

namespace kelvra {

class KLVPanDismissAnimator;
class KLVPanDismissAnimatorInteractive;
class KLVWeatherReportServiceInterface;
class ViewController;

struct KLVReportCompactViewModelIdentifiers {
    static const char* latestReportIdentifier() { return "latestReport-lasterReport"; }
    static const char* addButtonIdentifier() { return "latestReport-button"; }
};

struct KLVReportCompactState {
    KLVWeatherReportPtr latestReport;
    std::optional<Error> error;
};
using KLVReportCompactMutableState = KLVReportCompactState;

class KLVReportCompactViewModelsBuilder {
public:
    // Always one row: the report's compact row, or the add button.
    KLVViewModelArray viewStateForState(const KLVReportCompactState& state) const;

private:
    KLVReportViewModelBuilder reportViewModelBuilder_;
};

class KLVReportCompactModuleInput : public KLVFormWidgetInput {
public:
    virtual void configureWithSpot(const KLVSpotViewModel& spot, const GFSDataStoragePtr& forecast) = 0;
    virtual bool isConfigured() const = 0;
};

class KLVReportCompactInteractorOutput {
public:
    virtual ~KLVReportCompactInteractorOutput() = default;
    virtual void didLoadReport(const KLVWeatherReportPtr& report) = 0;
    virtual void didFailLoadingWithError(const Error& error) = 0;
};

class KLVReportCompactInteractorInput {
public:
    virtual ~KLVReportCompactInteractorInput() = default;
    virtual void configureWithSpotID(const std::string& spotID) = 0;
    virtual void loadLatestReport() = 0;
    virtual const std::string& spotID() const = 0;
};

class KLVReportCompactRouterInput {
public:
    virtual ~KLVReportCompactRouterInput() = default;
    virtual void showAddReportForSpot(const KLVSpotViewModel& spot, const GFSDataStoragePtr& forecast) = 0;
    virtual void showReportsForSpotID(const std::string& spotID) = 0;
};

class KLVReportCompactInteractor final : public KLVReportCompactInteractorInput,
                                         public std::enable_shared_from_this<KLVReportCompactInteractor> {
public:
    std::weak_ptr<KLVReportCompactInteractorOutput> output;
    // Held strongly, so that a service made for one widget lives as long as the widget.
    std::shared_ptr<KLVWeatherReportServiceInterface> reportsService;

    void configureWithSpotID(const std::string& spotID) override { spotID_ = spotID; }
    // Offset 0, limit 1 (the service may answer from its cache); the last report of the answer.
    void loadLatestReport() override;
    const std::string& spotID() const override { return spotID_; }

private:
    std::string spotID_;
};

class KLVReportCompactRouter final : public KLVReportCompactRouterInput,
                                     public ViewControllerTransitioningDelegate,
                                     public std::enable_shared_from_this<KLVReportCompactRouter> {
public:
    std::weak_ptr<ViewController> transitionHandler;
    const std::shared_ptr<KLVPanDismissAnimatorInteractive>& interactive() const { return interactive_; }

    void showAddReportForSpot(const KLVSpotViewModel& spot, const GFSDataStoragePtr& forecast) override;
    void showReportsForSpotID(const std::string& spotID) override;

    std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<ViewController>& dismissed) override;
    std::shared_ptr<InteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<AnimatedTransitioning>& animator) override;

private:
    std::shared_ptr<KLVPanDismissAnimator> animator_;
    std::shared_ptr<KLVPanDismissAnimatorInteractive> interactive_;
};

class KLVReportCompactPresenter final : public KLVReportCompactModuleInput,
                                        public KLVReportCompactInteractorOutput,
                                        public std::enable_shared_from_this<KLVReportCompactPresenter> {
public:
    std::shared_ptr<KLVReportCompactInteractorInput> interactor;
    std::shared_ptr<KLVReportCompactRouterInput> router;

    const KLVReportCompactState& state() const { return state_; }
    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }

    void configureWithSpot(const KLVSpotViewModel& spot, const GFSDataStoragePtr& forecast) override;
    bool isConfigured() const override { return isConfigured_; }
    void start() override;
    void stop() override;
    bool isActive() const override { return isActive_; }
    void setWidgetOutput(std::weak_ptr<KLVFormWidgetOutput> output) override { widgetOutput_ = std::move(output); }
    std::shared_ptr<KLVFormWidgetOutput> widgetOutput() const override { return widgetOutput_.lock(); }
    KLVViewModelArray viewModels() const override;

    void didLoadReport(const KLVWeatherReportPtr& report) override;
    void didFailLoadingWithError(const Error& error) override;

private:
    void p_loadIfNeeded();
    void p_reloadWithState(KLVReportCompactState state);
    void p_showAddReport();

    bool isConfigured_ = false;
    bool isActive_ = false;
    std::weak_ptr<KLVFormWidgetOutput> widgetOutput_;
    std::optional<KLVSpotViewModel> spot_;
    GFSDataStoragePtr forecast_;
    KLVViewModelArray viewModels_;
    KLVReportCompactState state_;
    std::shared_ptr<KLVReportCompactViewModelsBuilder> builder_;
};

class KLVReportCompactAssembly {
public:
    // Null service: the shared report service.
    std::shared_ptr<KLVReportCompactModuleInput> reportCompactWidgetWithParentViewController(
        const std::shared_ptr<ViewController>& parent,
        std::shared_ptr<KLVWeatherReportServiceInterface> reportsService = nullptr);
};

}  // namespace kelvra

#pragma once
// The report screen: one weather report over the whole screen (its photo, its values in rows at
// the bottom, a share button), as one module: the view controller draws it, the presenter turns
// the report into rows and answers share and the author's profile, the interactor loads a report
// by id, finds its spot and makes its share link, the router opens the profile and the share
// sheet. Callers make it with KLVViewReportAssembly and configure it through `moduleInput()`
// before showing it. Main thread only.
//
// Ownership: the view controller holds the presenter (strongly as `output`, weakly as
// `moduleInput`); the presenter holds the view weakly and the interactor and router strongly; the
// interactor holds the presenter weakly; the router holds the view controller weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/cells/attributes/klv_collection_view_layouts.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/reports/klv_view_report_view_models_builder.h"
#include "app/reports/model/klv_weather_report.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

namespace kelvra {

class ActivityIndicator;
class ImageView;
class KLVButtonCell;
class KLVWeatherReportServiceInterface;
class KLVWeatherReportSharingServiceInterface;

using KLVViewReportImageBlock = std::function<void(const Image& image)>;

class KLVViewReportModuleInput {
public:
    virtual ~KLVViewReportModuleInput() = default;
    // Shows the report; nothing is loaded. A null report leaves the screen on its spinner.
    virtual void configureForReport(const KLVWeatherReportPtr& report) = 0;
    // Loads the report at once; the screen shows its spinner until it arrives.
    virtual void configureForReportID(const std::string& reportID) = 0;
    virtual bool sharingEnabled() const = 0;
    virtual void setSharingEnabled(bool enabled) = 0;
    virtual bool profileViewDisabled() const = 0;
    virtual void setProfileViewDisabled(bool disabled) = 0;
    // Called with the shared picture right after the share sheet was asked for.
    virtual const KLVViewReportImageBlock& onShare() const = 0;
    virtual void setOnShare(KLVViewReportImageBlock block) = 0;
    // Called with the same picture when the sheet finished with a completed action.
    virtual const KLVViewReportImageBlock& onShareDidComplete() const = 0;
    virtual void setOnShareDidComplete(KLVViewReportImageBlock block) = 0;
};

class KLVViewReportViewInput {
public:
    virtual ~KLVViewReportViewInput() = default;
    // The list-screen operations (rows and their actions).
    virtual KLVBaseFormViewInput& form() = 0;
    virtual void setImage(const std::optional<Image>& image) = 0;
    virtual void setImageURL(const std::string& url) = 0;
    virtual Image generateSnapshot() = 0;
    virtual Rect shareButtonRect() const = 0;
    virtual void showThrobber() = 0;
    virtual void hideThrobber() = 0;
};

class KLVViewReportViewOutput {
public:
    virtual ~KLVViewReportViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVViewReportInteractorInput {
public:
    virtual ~KLVViewReportInteractorInput() = default;
    virtual void configureWithReportID(const std::string& reportID) = 0;
    virtual void configureWithReport(const KLVWeatherReportPtr& report) = 0;
    virtual void loadReport() = 0;
    virtual std::optional<std::string> generateShareURL() = 0;
    virtual std::optional<std::string> spotName() = 0;
};

class KLVViewReportInteractorOutput {
public:
    virtual ~KLVViewReportInteractorOutput() = default;
    virtual void didLoadReport(const KLVWeatherReportPtr& report) = 0;
    virtual void didFailLoadWithError(const Error& error) = 0;
};

class KLVViewReportRouterInput {
public:
    virtual ~KLVViewReportRouterInput() = default;
    virtual void presentProfileScreenForUser(const std::string& userID) = 0;
    virtual void presentShareForImage(const std::optional<Image>& image, const std::optional<std::string>& url,
                                      std::function<void()> completionBlock) = 0;
};

class KLVViewReportViewController : public KLVBaseFormViewController,
                                    public KLVViewReportViewInput,
                                    public KLVFormCellActionsDelegate,
                                    public KLVFullscreenCollectionViewLayoutDelegate {
public:
    static constexpr double kShadowFadeHeight = 40;

    KLVViewReportViewController();
    ~KLVViewReportViewController() override;

    std::shared_ptr<KLVViewReportViewOutput> output;
    std::shared_ptr<KLVViewReportModuleInput> moduleInput() const { return moduleInput_.lock(); }
    void setModuleInput(std::weak_ptr<KLVViewReportModuleInput> input) { moduleInput_ = std::move(input); }

    // --- Parts (after the view has loaded).
    const std::shared_ptr<View>& containerView() const { return containerView_; }
    const std::shared_ptr<ImageView>& bgImageView() const { return bgImageView_; }
    const std::shared_ptr<View>& gradientShadowLayer() const { return gradientShadowLayer_; }
    const std::shared_ptr<KLVButtonCell>& bottomButton() const { return bottomButton_; }
    const std::shared_ptr<ActivityIndicator>& throbber() const { return throbber_; }
    Size filledSpaceSize() const { return filledSpaceSize_; }

    // --- KLVViewReportViewInput
    KLVBaseFormViewInput& form() override { return *this; }
    // Takes the share row out for the share button and hands the others to the list.
    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels) override;
    void setImage(const std::optional<Image>& image) override;
    // Only http and https addresses load; any other leaves the photo view empty.
    void setImageURL(const std::string& url) override;
    // The container (photo, shadow, rows) at the screen's scale; without share button and spinner.
    Image generateSnapshot() override;
    Rect shareButtonRect() const override;
    void showThrobber() override;
    void hideThrobber() override;

    // --- The share button's actions reach the handlers of the list's action bus.
    void sendAction(const std::string& action, const std::shared_ptr<CollectionViewCell>& cell,
                    const KLVBaseViewModelPtr& viewModel, std::any userData) override;

    // --- Full-screen layout: the first row is the free space; the rows report their height.
    bool isFreeSpaceForIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                 const IndexPath& indexPath) override;
    void filledSpaceSize(CollectionView& collectionView, CollectionViewLayout& layout, Size size) override;

    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    std::string debugName() const override { return "KLVViewReportViewController"; }

private:
    std::weak_ptr<KLVViewReportModuleInput> moduleInput_;
    std::shared_ptr<View> containerView_;
    std::shared_ptr<View> bgContainerGradientLayer_;
    std::shared_ptr<ImageView> bgImageView_;
    std::shared_ptr<View> gradientShadowLayer_;
    std::shared_ptr<KLVButtonCell> bottomButton_;
    std::shared_ptr<ActivityIndicator> throbber_;
    Size filledSpaceSize_;
};

class KLVViewReportPresenter final : public KLVViewReportModuleInput,
                                     public KLVViewReportViewOutput,
                                     public KLVViewReportInteractorOutput,
                                     public std::enable_shared_from_this<KLVViewReportPresenter> {
public:
    ~KLVViewReportPresenter() override;

    std::weak_ptr<KLVViewReportViewInput> view;
    std::shared_ptr<KLVViewReportInteractorInput> interactor;
    std::shared_ptr<KLVViewReportRouterInput> router;

    const KLVWeatherReportPtr& report() const { return report_; }
    bool viewIsReady() const { return viewIsReady_; }

    // --- KLVViewReportModuleInput
    void configureForReport(const KLVWeatherReportPtr& report) override;
    void configureForReportID(const std::string& reportID) override;
    bool sharingEnabled() const override { return sharingEnabled_; }
    void setSharingEnabled(bool enabled) override;
    bool profileViewDisabled() const override { return profileViewDisabled_; }
    void setProfileViewDisabled(bool disabled) override { profileViewDisabled_ = disabled; }
    const KLVViewReportImageBlock& onShare() const override { return onShare_; }
    void setOnShare(KLVViewReportImageBlock block) override { onShare_ = std::move(block); }
    const KLVViewReportImageBlock& onShareDidComplete() const override { return onShareDidComplete_; }
    void setOnShareDidComplete(KLVViewReportImageBlock block) override { onShareDidComplete_ = std::move(block); }

    // --- KLVViewReportViewOutput
    // Also starts following the user's units: a change rebuilds the rows from the report held.
    void didTriggerViewReadyEvent() override;

    // --- KLVViewReportInteractorOutput
    void didLoadReport(const KLVWeatherReportPtr& report) override;
    void didFailLoadWithError(const Error& error) override;

private:
    void p_reloadData();
    void p_reloadRows(KLVViewReportViewInput& shown);
    void p_share();
    void p_showDetails();
    void p_retry();

    KLVWeatherReportPtr report_;
    std::shared_ptr<KLVViewReportViewModelsBuilder> viewModelsBuilder_;
    bool viewIsReady_ = false;
    bool sharingEnabled_ = false;
    bool profileViewDisabled_ = false;
    KLVViewReportImageBlock onShare_;
    KLVViewReportImageBlock onShareDidComplete_;
    const void* unitsToken_ = nullptr;
};

class KLVViewReportInteractor final : public KLVViewReportInteractorInput,
                                      public std::enable_shared_from_this<KLVViewReportInteractor> {
public:
    // Finds a stored spot by its number; the default reads the spots database.
    using SpotLookup = std::function<std::optional<KLVSpotViewModel>(std::int64_t spotID)>;

    std::weak_ptr<KLVViewReportInteractorOutput> output;
    std::shared_ptr<KLVWeatherReportServiceInterface> reportService;
    std::shared_ptr<KLVWeatherReportSharingServiceInterface> weatherReportShareService;
    SpotLookup spotLookup;

    const std::optional<std::string>& reportID() const { return reportID_; }
    const KLVWeatherReportPtr& report() const { return report_; }

    void configureWithReportID(const std::string& reportID) override { reportID_ = reportID; }
    void configureWithReport(const KLVWeatherReportPtr& report) override { report_ = report; }
    // Answers reach the output on the main thread. A load that finds no report (deleted, or an
    // unknown id) is a failure with the localised "unknown_error".
    void loadReport() override;
    // None for a report that was never uploaded.
    std::optional<std::string> generateShareURL() override;
    std::optional<std::string> spotName() override;

    // The report's spot, looked up until found, then kept.
    const std::optional<KLVSpotViewModel>& spot();

private:
    std::optional<std::string> reportID_;
    KLVWeatherReportPtr report_;
    std::optional<KLVSpotViewModel> spot_;
};

class KLVViewReportRouter final : public KLVViewReportRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;

    // The screen start-up installed in KLVScreenRoutes, presented over full screen as the root of a
    // new navigation stack; nothing without one.
    void presentProfileScreenForUser(const std::string& userID) override;
    // The image, then the link; nothing to share shows nothing and never calls the block, which
    // runs only when the sheet completed an action. A tablet anchors the sheet at the share button.
    void presentShareForImage(const std::optional<Image>& image, const std::optional<std::string>& url,
                              std::function<void()> completionBlock) override;
};

class KLVViewReportAssembly {
public:
    // Null services: the shared report service and sharing service.
    std::shared_ptr<KLVViewReportViewController> viewViewReport(
        std::shared_ptr<KLVWeatherReportServiceInterface> reportService = nullptr,
        std::shared_ptr<KLVWeatherReportSharingServiceInterface> sharingService = nullptr);
};

}  // namespace kelvra

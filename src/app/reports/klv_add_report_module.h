#pragma once
// The add-report module: a short form (wind, gust class, kite size, text, one photo, send) over
// the spot's map, with which a user sends a wind report. The interactor keeps the working report,
// prefills it from the forecast step nearest to now and uploads it; the presenter turns it into
// rows, answers the form's actions, reads the form back through the mutator and, after a
// successful upload, pushes the report screen from which the user shares the report; the router
// opens that screen and closes the module. Callers build it with KLVAddReportAssembly, call
// `configureWithGFSData` on `moduleInput()` and present it in a new navigation controller.
// Main thread only; the service's answers are moved to the main thread.
//
// Ownership: the screen holds the presenter (strongly as `output`, weakly as `moduleInput`); the
// presenter holds the view weakly and the interactor and routers strongly; the interactor holds
// the presenter weakly; the router holds the screen weakly.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "app/data/klv_forecast_executors.h"
#include "app/forecast/gfs_data_storage.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/reports/klv_add_report_view_models_builder.h"
#include "app/reports/model/klv_weather_report.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/foundation/date.h"
#include "platform/foundation/error.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVImagePickerRouterInput;
class KLVPopupRouterInput;
class KLVWeatherReportServiceInterface;
class YQSession;

class KLVAddReportModuleInput {
public:
    virtual ~KLVAddReportModuleInput() = default;
    // The module's only entry, called once after creation; the forecast may be absent.
    virtual void configureWithGFSData(const GFSDataStoragePtr& gfsData, const KLVSpotViewModel& spot) = 0;
};

class KLVAddReportViewInput {
public:
    virtual ~KLVAddReportViewInput() = default;
    // The list-screen operations (rows and their actions).
    virtual KLVBaseFormViewInput& form() = 0;
    virtual void setCenterCoordinate(const KLVCoordinate2D& coordinate) = 0;
    // Takes the keyboard away from the comment box (sending closes it).
    virtual void hideKeyboard() = 0;
};

class KLVAddReportViewOutput {
public:
    virtual ~KLVAddReportViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    // The colour theme was switched: the rows are built again, keeping what the user entered.
    virtual void didUpdateColorTheme() {}
    // A unit of the user's changed: the rows are built again in the new units, keeping what the
    // user entered.
    virtual void didChangeUnits() {}
};

class KLVAddReportRouterInput {
public:
    virtual ~KLVAddReportRouterInput() = default;
    virtual void presentViewReportWithReport(const KLVWeatherReportPtr& report,
                                             std::function<void(const Image&)> buttonHandler,
                                             std::function<void()> shareComplete) = 0;
    virtual void dismiss() = 0;
};

class KLVAddReportInteractorOutput {
public:
    virtual ~KLVAddReportInteractorOutput() = default;
    virtual void didUpdateModuleData() = 0;
    virtual void didUploadWeatherReport() = 0;
    virtual void didFailUploadingWithError(const Error& error) = 0;
    virtual bool windSliderValueDidChanged() const = 0;
};

class KLVAddReportInteractorInput {
public:
    virtual ~KLVAddReportInteractorInput() = default;
    virtual void configureWithGFSData(const GFSDataStoragePtr& gfsData, const KLVSpotViewModel& spot) = 0;
    virtual KLVWeatherReportPtr report() = 0;
    virtual void setReport(KLVWeatherReportPtr report) = 0;
    virtual std::int64_t kiteSizeForWindSpeedMS(float windSpeedMS) = 0;
    virtual void saveToCameraRollWeatherReport(const std::optional<Image>& image) = 0;
    virtual void startUploadingWeatherReport() = 0;
};

// Copies the form's values into a copy of the report (createdDate = now).
class KLVAddReportMutator {
public:
    // Null session: the shared one (the wind unit of the slider).
    explicit KLVAddReportMutator(std::shared_ptr<YQSession> session = nullptr);
    // `windUnit`: the speed unit the wind slider's figure is in (a form built before the user
    // changed units); none: the session's.
    std::shared_ptr<KLVMutableWeatherReport> mutateReport(const KLVWeatherReport& report,
                                                         const KLVViewModelArray& viewModels,
                                                         std::optional<std::int32_t> windUnit = std::nullopt) const;

private:
    std::shared_ptr<YQSession> session_;
};

class KLVAddReportInteractor final : public KLVAddReportInteractorInput,
                                     public std::enable_shared_from_this<KLVAddReportInteractor> {
public:
    // Writes a picture to the device's photo album; by default the pictures folder, as the share
    // sheet's "Save Image" does.
    using PhotoAlbumWriter = std::function<void(const Image&)>;

    std::weak_ptr<KLVAddReportInteractorOutput> output;
    KLVForecastExecutorRef forecastExecutor;
    std::shared_ptr<YQSession> userSession;
    std::shared_ptr<KLVWeatherReportServiceInterface> weatherReportService;
    PhotoAlbumWriter photoAlbumWriter;

    const GFSDataStoragePtr& gfsData() const { return gfsData_; }
    const GFSDataItemPtr& nearGfsItem() const { return nearGfsItem_; }
    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }

    void configureWithGFSData(const GFSDataStoragePtr& gfsData, const KLVSpotViewModel& spot) override;
    KLVWeatherReportPtr report() override;
    void setReport(KLVWeatherReportPtr report) override { report_ = std::move(report); }
    // The kite size (3 to 19 m²) suggested for the wind; 0 when the wind is too strong or too weak
    // for any kite.
    std::int64_t kiteSizeForWindSpeedMS(float windSpeedMS) override;
    void saveToCameraRollWeatherReport(const std::optional<Image>& image) override;
    void startUploadingWeatherReport() override;

    // The step whose date is nearest to `now`; the earlier one on a tie; none without steps.
    static GFSDataItemPtr p_findNeabryGFSItem(const GFSDataStorage& gfsData, Date now);
    // The forecast query of a spot opened without a forecast, around `now` in the spot's zone.
    static std::shared_ptr<KLVForecastByCoordinateQuery> forecastQueryForSpot(const KLVSpotViewModel& spot, Date now);

private:
    KLVWeatherReportPtr p_generateReportForGFSDataItem(const GFSDataItem* item, const KLVSpotViewModel* spot);
    void p_handleGFSData(const GFSDataStoragePtr& gfsData);
    YQSession& session();

    KLVWeatherReportPtr report_;
    GFSDataStoragePtr gfsData_;
    GFSDataItemPtr nearGfsItem_;
    std::optional<KLVSpotViewModel> spot_;
};

class KLVAddReportPresenter final : public KLVAddReportModuleInput,
                                    public KLVAddReportViewOutput,
                                    public KLVAddReportInteractorOutput,
                                    public std::enable_shared_from_this<KLVAddReportPresenter> {
public:
    std::weak_ptr<KLVAddReportViewInput> view;
    std::shared_ptr<KLVAddReportInteractorInput> interactor;
    std::shared_ptr<KLVAddReportRouterInput> router;
    std::shared_ptr<KLVPopupRouterInput> popupRouter;
    std::shared_ptr<KLVImagePickerRouterInput> imagePickerRouter;
    // Null: the shared session (wind unit, date texts).
    std::shared_ptr<YQSession> session;

    const std::optional<KLVSpotViewModel>& spot() const { return spot_; }
    const std::optional<Image>& thumnail() const { return thumnail_; }
    const std::optional<Date>& imageDate() const { return imageDate_; }

    // --- KLVAddReportModuleInput
    void configureWithGFSData(const GFSDataStoragePtr& gfsData, const KLVSpotViewModel& spot) override;
    // --- KLVAddReportViewOutput
    void didUpdateColorTheme() override;
    void didChangeUnits() override;
    void didTriggerViewReadyEvent() override;
    // --- KLVAddReportInteractorOutput
    void didUpdateModuleData() override;
    void didUploadWeatherReport() override;
    void didFailUploadingWithError(const Error& error) override;
    bool windSliderValueDidChanged() const override { return windSliderValueDidChanged_; }

    // The "{TIFF}" "DateTime" of a picked photo's metadata, read in the device's zone.
    static std::optional<Date> dateFromImageMetadata(const std::optional<nlohmann::json>& metadata);

private:
    void p_reloadData();
    void p_configureCallbacks();
    void p_mutateReport();
    void p_mutateReportWithImage(const std::optional<Image>& image);
    void p_didPressOnSend();
    void p_didPressOnPhotoButton();
    void p_didPickImage(const Image& image);
    void p_didPressOnDeleteButton();
    void p_goToShareScreen();
    void p_didShare(const std::optional<Image>& image);

    bool windSliderValueDidChanged_ = false;
    std::optional<KLVSpotViewModel> spot_;
    std::shared_ptr<KLVAddReportViewModelsBuilder> builder_;
    std::shared_ptr<KLVAddReportMutator> mutator_;
    std::optional<Image> thumnail_;
    std::optional<Image> pickedImage_;  // the full picture behind the thumbnail
    std::optional<Date> imageDate_;
    // The speed unit of the wind slider as the form was last built.
    std::optional<std::int32_t> formWindUnit_;
};

class KLVSimpleMapViewController;

// The form sits at the bottom of the screen; the spot's map shows behind its upper part, down to
// the gust selector, under a dark veil, and scrolls up with the form (never down past y 0).
class KLVAddReportViewController : public KLVBaseFormViewController, public KLVAddReportViewInput {
public:
    KLVAddReportViewController();
    ~KLVAddReportViewController() override;

    std::shared_ptr<KLVAddReportViewOutput> output;
    std::shared_ptr<KLVAddReportModuleInput> moduleInput() const { return moduleInput_.lock(); }
    void setModuleInput(std::weak_ptr<KLVAddReportModuleInput> input) { moduleInput_ = std::move(input); }

    const std::shared_ptr<KLVSimpleMapViewController>& mapVC() const { return mapVC_; }
    const std::shared_ptr<View>& gradientShadowLayer() const { return gradientShadowLayer_; }
    double cachedTopSpace() const { return cachedTopSpace_; }
    double cachedMapHeight() const { return cachedMapHeight_; }
    KLVCoordinate2D center() const { return center_; }
    void hideKeyboard() override { becomeFirstResponder(); }
    Size cachedViewSize() const { return cachedViewSize_; }
    // The map's frame for the list's current scroll position (also without a map).
    Rect mapFrame();
    // Places the map and the veil for the list's scroll position.
    void p_layoutMap();

    // --- KLVAddReportViewInput
    KLVBaseFormViewInput& form() override { return *this; }
    void setCenterCoordinate(const KLVCoordinate2D& coordinate) override;
    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels) override;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    InterfaceOrientationMask supportedInterfaceOrientations() const override;
    InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
    std::string debugName() const override { return "KLVAddReportViewController"; }

private:
    double p_calculatedTopSpace();
    KLVViewModelArray p_modifyTopSpaceViewModel(const KLVViewModelArray& viewModels) const;
    void p_calculateTopSpaceAndLayout();
    bool p_measuredForCurrentSize();
    void p_setupMap();
    void p_setupGradientLayer();
    void p_updateBarOverMap();
    void p_updateBarBackdrop(bool force);

    std::weak_ptr<KLVAddReportModuleInput> moduleInput_;
    std::shared_ptr<KLVSimpleMapViewController> mapVC_;
    const void* themeToken_ = nullptr;
    bool barBackdropShown_ = false;
    const void* unitsToken_ = nullptr;
    std::shared_ptr<View> gradientShadowLayer_;
    double cachedTopSpace_ = 0;
    double cachedMapHeight_ = 0;
    KLVCoordinate2D center_{};
    Size cachedViewSize_;
    // The list's height at the last measuring: safe-area changes move it at an unchanged view size.
    double cachedListHeight_ = 0;
};

class KLVAddReportRouter final : public KLVAddReportRouterInput {
public:
    std::weak_ptr<ViewController> transitionHandler;

    void presentViewReportWithReport(const KLVWeatherReportPtr& report, std::function<void(const Image&)> buttonHandler,
                                     std::function<void()> shareComplete) override;
    void dismiss() override;
};

class KLVAddReportAssembly {
public:
    // Null services: the shared report service and the full forecast executor chain.
    std::shared_ptr<KLVAddReportViewController> viewAddReport(
        std::shared_ptr<KLVWeatherReportServiceInterface> reportService = nullptr,
        KLVForecastExecutorRef forecastExecutor = nullptr);
};

}  // namespace kelvra

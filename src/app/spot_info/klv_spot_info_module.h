#pragma once
// The spot information screen: photos under a transparent navigation bar, the spot's name, a
// trail-map button and blocks of ski-resort facts; a loader while loading, an error banner with a
// retry, and a no-information page with a feedback button. The bar background and the title fade
// in as the photos scroll away.
//
// VIPER: the view controller keeps its presenter alive; the presenter owns the interactor (which
// loads through the shared spot info service) and the router. Loads may answer on a background
// thread; rows are built there and reach the view on the main thread. Main thread otherwise.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "app/form/cells/attributes/klv_collection_view_layouts.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/search/model/klv_spot_view_model.h"
#include "app/spot_info/klv_spot_info_view_models_builder.h"
#include "app/spot_info/model/klv_spot_info_service.h"
#include "platform/ui/system_facilities.h"

namespace kelvra {

class KLVGradientView;

class KLVSpotInfoModuleInput {
public:
    virtual ~KLVSpotInfoModuleInput() = default;
    // Before the view loads.
    virtual void configureWithSpotID(const std::string& spotID, KLVCoordinate2D coordinate) = 0;
};

// The list screen's operations the presenter uses (setViewModels replaces the list).
class KLVSpotInfoViewInput {
public:
    virtual ~KLVSpotInfoViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
    virtual void setFullscreenModeEnabled(bool enabled) = 0;
    virtual double imageSectionHeight() const = 0;
    virtual void setImageSectionHeight(double height) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual const std::set<long>& freeSpaceIndexes() const = 0;
    virtual void setFreeSpaceIndexes(std::set<long> indexes) = 0;
};

class KLVSpotInfoViewOutput {
public:
    virtual ~KLVSpotInfoViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
};

class KLVSpotInfoInteractorOutput {
public:
    virtual ~KLVSpotInfoInteractorOutput() = default;
    // Null or an empty storage: nothing is known of the spot.
    virtual void didLoadSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo) = 0;
    virtual void didFailWithError(const Error& error) = 0;
};

class KLVSpotInfoInteractorInput {
public:
    virtual ~KLVSpotInfoInteractorInput() = default;
    virtual void configureWithSpotID(const std::string& spotID, KLVCoordinate2D coordinate) = 0;
    virtual void loadSpotInfo() = 0;
    virtual std::optional<std::string> spotTrailMapUrl() const = 0;
    virtual std::optional<std::string> spotWebsiteUrl() const = 0;
    virtual std::optional<std::string> spotPhoneNumber() const = 0;
    virtual std::optional<std::string> spotEmail() const = 0;
    virtual const std::string& spotID() const = 0;
    virtual KLVCoordinate2D coord() const = 0;
};

class KLVSpotInfoRouterInput {
public:
    virtual ~KLVSpotInfoRouterInput() = default;
    virtual void presentImageViewControllerWithImageUrl(const std::string& url, const std::string& title) = 0;
    virtual void callPhoneNumber(const std::string& phone) = 0;
    virtual void presentWebViewControllerWithUrl(const std::string& url) = 0;
    virtual void presentMailViewControllerWithRecipientEmail(const std::string& email, const std::string& subject) = 0;
};

class KLVSpotInfoViewController final : public KLVBaseFormViewController,
                                        public KLVSpotInfoViewInput,
                                        public KLVFullscreenCollectionViewLayoutDelegate {
public:
    KLVSpotInfoViewController();

    const std::shared_ptr<KLVSpotInfoViewOutput>& output() const { return output_; }
    void setOutput(std::shared_ptr<KLVSpotInfoViewOutput> output) { output_ = std::move(output); }
    KLVSpotInfoModuleInput* moduleInput() const { return moduleInput_.lock().get(); }
    void setModuleInput(std::weak_ptr<KLVSpotInfoModuleInput> input) { moduleInput_ = std::move(input); }

    const std::shared_ptr<KLVGradientView>& topBgGradientView() const { return topBgGradientView_; }
    const std::shared_ptr<KLVGradientView>& navigationBarBgView() const { return navigationBarBgView_; }
    bool isFullscreenModeEnabled() const { return fullscreenMode_; }

    // --- KLVSpotInfoViewInput.
    using KLVBaseFormViewController::setViewModels;
    void setViewModels(const KLVViewModelArray& viewModels) override { KLVBaseFormViewController::setViewModels(viewModels); }
    void setFullscreenModeEnabled(bool enabled) override;
    double imageSectionHeight() const override { return imageSectionHeight_; }
    void setImageSectionHeight(double height) override { imageSectionHeight_ = height; }
    // The title is set with a clear colour: it shows only by scrolling.
    void setTitle(const std::string& title) override;
    const std::set<long>& freeSpaceIndexes() const override { return freeSpaceIndexes_; }
    void setFreeSpaceIndexes(std::set<long> indexes) override { freeSpaceIndexes_ = std::move(indexes); }

    // --- Screen.
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    Rect collectionViewFrameForBounds(const Rect& bounds) override;
    // The scroll distance over which the bar fades in: the photos' height + 52 − the bar's bottom
    // edge (+ the bottom safe-area inset).
    double scrollRange() const;
    bool isFreeSpaceForIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                 const IndexPath& indexPath) override;
    std::string debugName() const override { return "KLVSpotInfoViewController"; }

private:
    void p_configureNavigationBar();
    double p_navigationBarBottom() const;

    std::shared_ptr<KLVSpotInfoViewOutput> output_;
    std::weak_ptr<KLVSpotInfoModuleInput> moduleInput_;
    std::shared_ptr<KLVGradientView> topBgGradientView_;
    std::shared_ptr<KLVGradientView> navigationBarBgView_;
    double imageSectionHeight_ = 0;
    std::set<long> freeSpaceIndexes_;
    bool fullscreenMode_ = false;
};

class KLVSpotInfoInteractor final : public KLVSpotInfoInteractorInput,
                                    public std::enable_shared_from_this<KLVSpotInfoInteractor> {
public:
    explicit KLVSpotInfoInteractor(std::shared_ptr<KLVSpotInfoServiceInterface> spotInfoService)
        : spotInfoService_(std::move(spotInfoService)) {}

    void setOutput(std::weak_ptr<KLVSpotInfoInteractorOutput> output) { output_ = std::move(output); }

    void configureWithSpotID(const std::string& spotID, KLVCoordinate2D coordinate) override;
    // By identifier when there is one, else by coordinate.
    void loadSpotInfo() override;
    std::optional<std::string> spotTrailMapUrl() const override;
    std::optional<std::string> spotWebsiteUrl() const override;
    std::optional<std::string> spotPhoneNumber() const override;
    std::optional<std::string> spotEmail() const override;
    const std::string& spotID() const override { return spotID_; }
    KLVCoordinate2D coord() const override { return coord_; }
    KLVSpotAttributesStoragePtr spotInfo() const;

private:
    void p_handlerSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo);
    void p_handleError(const Error& error);

    std::weak_ptr<KLVSpotInfoInteractorOutput> output_;
    std::shared_ptr<KLVSpotInfoServiceInterface> spotInfoService_;
    std::string spotID_;
    KLVCoordinate2D coord_;
    mutable std::mutex mutex_;
    KLVSpotAttributesStoragePtr spotInfo_;
};

class KLVSpotInfoRouter final : public KLVSpotInfoRouterInput,
                                public MailComposeDelegate,
                                public std::enable_shared_from_this<KLVSpotInfoRouter> {
public:
    std::weak_ptr<ViewController> transitionHandler;

    void presentImageViewControllerWithImageUrl(const std::string& url, const std::string& title) override;
    // "tel://<number>" through the application's opener.
    void callPhoneNumber(const std::string& phone) override;
    void presentWebViewControllerWithUrl(const std::string& url) override;
    void presentMailViewControllerWithRecipientEmail(const std::string& email, const std::string& subject) override;
    void mailComposeControllerDidFinish(MailComposeController& controller, MailComposeResult result) override;

private:
    void p_push(std::shared_ptr<ViewController> controller);
    std::shared_ptr<MailComposeController> mailComposer_;
};

class KLVSpotInfoPresenter final : public KLVSpotInfoModuleInput,
                                   public KLVSpotInfoViewOutput,
                                   public KLVSpotInfoInteractorOutput,
                                   public std::enable_shared_from_this<KLVSpotInfoPresenter> {
public:
    std::weak_ptr<KLVSpotInfoViewInput> view;
    std::shared_ptr<KLVSpotInfoInteractorInput> interactor;
    std::shared_ptr<KLVSpotInfoRouterInput> router;

    void configureWithSpotID(const std::string& spotID, KLVCoordinate2D coordinate) override;
    void didTriggerViewReadyEvent() override;
    void didLoadSpotInfo(const KLVSpotAttributesStoragePtr& spotInfo) override;
    void didFailWithError(const Error& error) override;

    // The subject of the feedback mail: by spot identifier, else by coordinate.
    std::string feedbackSubject() const;

    void p_didPressOnTrailMapButton();
    void p_didPressOnPhoneNumber();
    void p_didPressOnSiteLink();
    void p_didPressOnEmailAdress();
    void p_didPressOnFeedbackButton();
    void p_didPressOnRetryButton();

private:
    void p_showThrobber();
    void p_showRows(KLVSpotInfoViewModelsBuilder::Rows rows, std::function<void(KLVSpotInfoViewInput&)> before);
    void p_injectCallbacksForViewModels(const KLVSpotInfoViewModelsBuilder::Rows& rows);
    void p_processDataInViewModels(const KLVSpotInfoViewModelsBuilder::Rows& rows);
    std::set<long> p_searchFreeSpaceIndexesInViewModels(const KLVSpotInfoViewModelsBuilder::Rows& rows) const;

    std::shared_ptr<KLVSpotInfoViewModelsBuilder> vmBuilder_;
};

}  // namespace kelvra

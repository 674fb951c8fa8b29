#pragma once
// The spot screen's photo gallery widget: a header row and a carousel of the spot's photos.
//
// The assembly wires an interactor (the spot id, the photo service), a router (the parent screen,
// held weakly; it offers no navigation: the spot screen handles the gallery's taps) and the
// presenter, which is the widget. `start` makes the widget active and loads the photos again
// (the service's cache makes a repeated load cheap); `stop` only makes it inactive. A load that
// finishes, even after `stop`, replaces the rows and tells the host: photos give the two rows and
// log "spot_photo_display" to both event loggers, no photos give no rows. A failed load leaves a
// console line and changes nothing. Main thread (the service answers there).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/spot_info/klv_spot_photos_service.h"
#include "app/spot_info/klv_spot_photos_view_models_builder.h"
#include "app/widgets/klv_form_widget.h"

namespace kelvra {

class ViewController;

class KlvSpotPhotoGalleryInteractorOutput {
public:
    virtual ~KlvSpotPhotoGalleryInteractorOutput() = default;
    virtual void didLoadSpotPhotos(const std::vector<KlvSpotPhoto>& photos) = 0;
};

class KlvSpotPhotoGalleryInteractorInput {
public:
    virtual ~KlvSpotPhotoGalleryInteractorInput() = default;
    virtual void loadSpotPhotos() = 0;
};

class KlvSpotPhotoGalleryRouterInput {
public:
    virtual ~KlvSpotPhotoGalleryRouterInput() = default;
};

class KlvSpotPhotoGalleryInteractor final : public KlvSpotPhotoGalleryInteractorInput,
                                            public std::enable_shared_from_this<KlvSpotPhotoGalleryInteractor> {
public:
    // `service` none: the shared one.
    explicit KlvSpotPhotoGalleryInteractor(std::string spotID, std::shared_ptr<KlvSpotPhotosSerivce> service = nullptr)
        : spotID_(std::move(spotID)), service_(std::move(service)) {}

    void loadSpotPhotos() override;

    const std::string& spotID() const { return spotID_; }
    // The last loaded list.
    const std::optional<std::vector<KlvSpotPhoto>>& spotPhotos() const { return spotPhotos_; }
    std::shared_ptr<KlvSpotPhotoGalleryInteractorOutput> output() const { return output_.lock(); }
    void setOutput(std::weak_ptr<KlvSpotPhotoGalleryInteractorOutput> output) { output_ = std::move(output); }

private:
    const std::string spotID_;
    const std::shared_ptr<KlvSpotPhotosSerivce> service_;
    std::optional<std::vector<KlvSpotPhoto>> spotPhotos_;
    std::weak_ptr<KlvSpotPhotoGalleryInteractorOutput> output_;
};

class KlvSpotPhotoGalleryRouter final : public KlvSpotPhotoGalleryRouterInput {
public:
    std::shared_ptr<ViewController> transitionHandler() const { return transitionHandler_.lock(); }
    void setTransitionHandler(std::weak_ptr<ViewController> handler) { transitionHandler_ = std::move(handler); }

private:
    std::weak_ptr<ViewController> transitionHandler_;
};

class KlvSpotPhotoGalleryPresenter final : public KLVBaseFormWidget, public KlvSpotPhotoGalleryInteractorOutput {
public:
    // The identifiers of the gallery's rows.
    static constexpr const char* kCarouselIdentifier = "forecast-spot-photo-gallery-widget-carousel";
    static constexpr const char* kHeaderIdentifier = "forecast-spot-photo-gallery-widget-header";
    static constexpr const char* kDisplayEvent = "spot_photo_display";

    KlvSpotPhotoGalleryPresenter(std::shared_ptr<KlvSpotPhotoGalleryInteractorInput> interactor,
                                 std::shared_ptr<KlvSpotPhotoGalleryRouterInput> router,
                                 KlvSpotPhotoGalleryEnvironment environment = KlvSpotPhotoGalleryEnvironment::standard())
        : interactor_(std::move(interactor)), router_(std::move(router)), environment_(std::move(environment)) {}

    void start() override;
    void didLoadSpotPhotos(const std::vector<KlvSpotPhoto>& photos) override;

    const std::shared_ptr<KlvSpotPhotoGalleryInteractorInput>& interactor() const { return interactor_; }
    const std::shared_ptr<KlvSpotPhotoGalleryRouterInput>& router() const { return router_; }
    // Made on first use.
    const KlvSpotPhotosWidgetViewModelsBuilder& vmBuilder();

private:
    const std::shared_ptr<KlvSpotPhotoGalleryInteractorInput> interactor_;
    const std::shared_ptr<KlvSpotPhotoGalleryRouterInput> router_;
    const KlvSpotPhotoGalleryEnvironment environment_;
    std::optional<KlvSpotPhotosWidgetViewModelsBuilder> vmBuilder_;
};

class KlvSpotPhotoGalleryAssembly {
public:
    // A missing spot id counts as an empty one: the widget then never gets rows.
    static std::shared_ptr<KlvSpotPhotoGalleryPresenter> spotPhotoGalleryWidgetWithParentController(
        ViewController* parent, const std::optional<std::string>& spotID,
        std::shared_ptr<KlvSpotPhotosSerivce> service = nullptr,
        KlvSpotPhotoGalleryEnvironment environment = KlvSpotPhotoGalleryEnvironment::standard());
};

}  // namespace kelvra

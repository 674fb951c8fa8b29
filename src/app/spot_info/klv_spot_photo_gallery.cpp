/*
 * Loads a spot's photos and turns them into the rows of a widget. Starting the presenter asks the
 * interactor, which asks the photo service and passes the reply back to the presenter as its
 * output; the presenter builds the rows and stores them. The presenter owns the interactor, which
 * points back weakly, so the two do not keep each other alive.
 */
#include "app/spot_info/klv_spot_photo_gallery.h"

#include "platform/foundation/diagnostic_log.h"
#include "platform/ui/view_controller.h"

namespace kelvra {

void KlvSpotPhotoGalleryInteractor::loadSpotPhotos() {
    auto service = service_ ? service_ : KlvSpotPhotosSerivce::shared();
    // The callback holds the interactor weakly, so a pending load does not keep a dismissed widget
    // alive. weak_from_this needs the object to be owned by a shared_ptr, as the assembly
    // arranges.
    std::weak_ptr<KlvSpotPhotoGalleryInteractor> weak = weak_from_this();
    service->loadSpotPhotosForSpotIDWithSpotID(
        spotID_,
        [weak](const std::vector<KlvSpotPhoto>& photos) {
            auto self = weak.lock();
            if (!self) return;
            self->spotPhotos_ = photos;
            if (auto output = self->output()) output->didLoadSpotPhotos(photos);
        },
        [](const Error& error) {
            diagnosticLog(DiagnosticLevel::debug, "Spot photos not loaded: " + error.description);
        });
}

void KlvSpotPhotoGalleryPresenter::start() {
    KLVBaseFormWidget::start();
    interactor_->loadSpotPhotos();
}

const KlvSpotPhotosWidgetViewModelsBuilder& KlvSpotPhotoGalleryPresenter::vmBuilder() {
    if (!vmBuilder_) vmBuilder_.emplace(environment_);
    return *vmBuilder_;
}

void KlvSpotPhotoGalleryPresenter::didLoadSpotPhotos(const std::vector<KlvSpotPhoto>& photos) {
    KLVViewModelArray viewModels;
    if (!photos.empty()) {
        viewModels = std::make_shared<const std::vector<KLVBaseViewModelPtr>>(vmBuilder().viewModelsForPhotos(photos));
        if (environment_.logEvent) environment_.logEvent(kDisplayEvent);
    }
    // With no photos viewModels is still in its initial state here, which clears rows from an
    // earlier load.
    p_storeViewModels(viewModels);
}

std::shared_ptr<KlvSpotPhotoGalleryPresenter> KlvSpotPhotoGalleryAssembly::spotPhotoGalleryWidgetWithParentController(
    ViewController* parent, const std::optional<std::string>& spotID, std::shared_ptr<KlvSpotPhotosSerivce> service,
    KlvSpotPhotoGalleryEnvironment environment) {
    auto interactor = std::make_shared<KlvSpotPhotoGalleryInteractor>(spotID.value_or(""), std::move(service));
    auto router = std::make_shared<KlvSpotPhotoGalleryRouter>();
    if (parent) router->setTransitionHandler(parent->weak_from_this());
    auto presenter = std::make_shared<KlvSpotPhotoGalleryPresenter>(interactor, router, std::move(environment));
    interactor->setOutput(presenter);
    return presenter;
}

}  // namespace kelvra

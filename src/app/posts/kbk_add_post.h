#pragma once
// Composing and publishing one community post: a photo, a description and the spot. The list is
// copied back into the post being composed (the mutator) before every rebuild, so typed text
// survives a photo or spot change. A post without photo needs a description of at least 20
// characters (trimmed). After a publication the screen shows the success rows and stays open.
// Main thread only.
//
// Ownership: the view controller holds the presenter (`moduleInput`); the presenter holds the
// interactor, the router and the picker router; back references are weak.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/cells/attributes/klv_collection_view_layouts.h"
#include "app/form/klv_base_form_view_controller.h"
#include "app/posts/model/kbk_post.h"
#include "app/search/klv_search_assembly.h"

namespace kelvra {

class KbkPostsServiceI;
class KLVImagePickerRouterInput;

struct KbkAddPostModuleConfig {
    // The spot to preselect, in decimal text; none: no spot.
    explicit KbkAddPostModuleConfig(std::optional<std::string> spotId_ = std::nullopt) : spotId(std::move(spotId_)) {}
    static KbkAddPostModuleConfig initWithSpotId(std::optional<std::string> spotId) {
        return KbkAddPostModuleConfig(std::move(spotId));
    }
    std::optional<std::string> spotId;
};

namespace KbkAddPostViewModelID {
inline constexpr const char* photo = "KbkAddPostPhotoViewModelID";
inline constexpr const char* description = "KbkAddPostDescriptionViewModelID";
inline constexpr const char* selectSpot = "KbkAddPostSelectSpotViewModelID";
inline constexpr const char* selectPhoto = "KbkAddPostSelectPhotoViewModelID";
inline constexpr const char* send = "KbkAddPostSendButtonID";
}  // namespace KbkAddPostViewModelID

// A decimal integer: an optional sign and digits only; none otherwise.
std::optional<std::int64_t> KbkParseSpotId(const std::optional<std::string>& text);

class KbkAddPostMutator {
public:
    // The signed-in user's id; empty: the session's.
    std::function<std::optional<std::string>()> currentUserId;
    void mutatePost(KbkMutablePost& post, const std::vector<KLVBaseViewModelPtr>& viewModels) const;
};

class KbkAddPostViewModelsBuilder {
public:
    using SpotNameLookup = std::function<std::optional<std::string>(std::int64_t spotId)>;
    // Empty: the stored spots of the calling thread.
    SpotNameLookup spotNameLookup;

    std::vector<KLVBaseViewModelPtr> viewModelsForPost(const KbkPost& post) const;
    std::vector<KLVBaseViewModelPtr> successViewModels() const;
};

class KbkAddPostInteractorOutput {
public:
    virtual ~KbkAddPostInteractorOutput() = default;
    virtual void didSendPost() = 0;
    virtual void didFailSendPost() = 0;
};

class KbkAddPostInteractor {
public:
    KbkAddPostInteractor(std::shared_ptr<KbkPostsServiceI> postsService_, KbkMutablePost mutablePost_)
        : postsService(std::move(postsService_)), mutablePost(std::move(mutablePost_)) {}

    std::weak_ptr<KbkAddPostInteractorOutput> output;
    const std::shared_ptr<KbkPostsServiceI> postsService;
    KbkMutablePost mutablePost;
    KbkAddPostMutator mutator;

    void sendPost();
};

class KbkAddPostRouterInput {
public:
    virtual ~KbkAddPostRouterInput() = default;
    virtual void showErrorWithMessage(const std::string& message) = 0;
    virtual void openSpotSearchWithOutput(std::weak_ptr<KLVSearchModuleOutput> output) = 0;
};

class KbkAddPostViewInput {
public:
    virtual ~KbkAddPostViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
    virtual KLVViewModelArray viewModels() const = 0;
    virtual void showHUD() = 0;
    virtual void hideHUD() = 0;
};

class KbkAddPostPresenter final : public KbkAddPostInteractorOutput,
                                  public KLVSearchModuleOutput,
                                  public std::enable_shared_from_this<KbkAddPostPresenter> {
public:
    KbkAddPostPresenter(std::shared_ptr<KbkAddPostInteractor> interactor_, std::shared_ptr<KbkAddPostRouterInput> router_,
                        std::weak_ptr<KbkAddPostViewInput> view_, KbkAddPostModuleConfig config_)
        : interactor(std::move(interactor_)), router(std::move(router_)), view(std::move(view_)), config(std::move(config_)) {}

    const std::shared_ptr<KbkAddPostInteractor> interactor;
    const std::shared_ptr<KbkAddPostRouterInput> router;
    std::weak_ptr<KbkAddPostViewInput> view;
    const KbkAddPostModuleConfig config;
    KbkAddPostViewModelsBuilder builder;
    std::shared_ptr<KLVImagePickerRouterInput> imagePickerRouter;

    void viewIsReady();
    void publish();
    void choosePhoto();
    void photoDidChange(const std::optional<Image>& image);
    void searchModuleDidSelectSpotID(KLVSearchModuleInput& module, const std::string& spotID) override;
    void didPressOnDeleteButton() {}

    void didSendPost() override;
    void didFailSendPost() override;

private:
    void p_copyListIntoPost();
    void p_rebuild();
    void p_bindActions(const std::vector<KLVBaseViewModelPtr>& viewModels);
};

class KbkAddPostViewController : public KLVBaseFormViewController,
                                 public KbkAddPostViewInput,
                                 public KLVFullscreenCollectionViewLayoutDelegate {
public:
    std::weak_ptr<KbkAddPostPresenter> output;
    std::shared_ptr<KbkAddPostPresenter> moduleInput;

    void setViewModels(const KLVViewModelArray& viewModels) override { KLVBaseFormViewController::setViewModels(viewModels); }
    KLVViewModelArray viewModels() const override { return KLVBaseFormViewController::viewModels(); }
    void showHUD() override;
    void hideHUD() override;

    // Only the fourth row (the line) takes the free space.
    bool isFreeSpaceForIndexPath(CollectionView& collectionView, CollectionViewLayout& layout,
                                 const IndexPath& indexPath) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::string debugName() const override { return "KbkAddPostViewController"; }
};

class KbkAddPostRouter final : public KbkAddPostRouterInput {
public:
    std::weak_ptr<ViewController> viewController;
    void showErrorWithMessage(const std::string& message) override;
    void openSpotSearchWithOutput(std::weak_ptr<KLVSearchModuleOutput> output) override;
};

class KbkAddPostAssembly {
public:
    std::shared_ptr<KbkAddPostViewController> moduleWithConfig(const KbkAddPostModuleConfig& config);
};

}  // namespace kelvra

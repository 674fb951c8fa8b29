#pragma once
// One community post with its comments: write a comment, open the author's or a commenter's
// profile, open the post's spot, complain about the post. Main thread only.
//
// Ownership: the view controller holds the presenter (`moduleInput`); the presenter holds the
// interactor, the router and the builder; the interactor's output, the presenter's view and
// delegate and the router's view controller are weak, so leaving the screen releases the module
// and late replies are dropped.
//
// The comment input's text lives in its view model; every rebuild carries it over through the
// builder's `cachedCommentText`. While a comment is sending, a tap on the send row does nothing,
// so a failed send brings the typed text back. A post without id sends no request: no loading
// row, and send and complaint do nothing.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/form/klv_base_form_view_controller.h"
#include "app/posts/components/kbk_post_view_models.h"
#include "app/posts/model/kbk_post.h"

namespace kelvra {

class KbkPostsServiceI;
class KLVDetailedLabelViewModel;
struct KLVTextViewViewModel;

struct KbkViewPostModuleConfig {
    explicit KbkViewPostModuleConfig(KbkPostPtr post_) : post(std::move(post_)) {}
    // The post shown; after a sent comment, the copy with the raised `commentsCount`.
    KbkPostPtr post;
};

namespace KbkViewPostViewModelID {
inline constexpr const char* send = "KbkSendPostCommentViewModelID";
inline constexpr const char* commentAuthor = "KbkPostCommentAuthorViewModelID";
inline constexpr const char* errorBanner = "KbkPostCommentErrorBannerViewModelID";
}  // namespace KbkViewPostViewModelID

class KbkViewPostModuleDelegate {
public:
    virtual ~KbkViewPostModuleDelegate() = default;
    // `post` is the post with its comment count raised.
    virtual void didAddComment(const KbkPost& post) = 0;
};

class KbkViewPostViewModelsBuilder {
public:
    KbkViewPostViewModelsBuilder();

    std::optional<std::string> cachedCommentText;
    KbkPostViewModelsBuilder postBuilder;

    std::vector<KLVBaseViewModelPtr> viewModels(const KbkPost& post,
                                                const std::optional<std::vector<KbkPostCommentPtr>>& comments,
                                                std::optional<bool> loading, bool sending) const;

    std::shared_ptr<KLVTextViewViewModel> commentInputViewModel() const;
    std::shared_ptr<KLVDetailedLabelViewModel> sendButtonViewModel() const;
    std::shared_ptr<KLVDetailedLabelViewModel> commentViewModel(const KbkPostComment& comment) const;
    KLVBaseViewModelPtr lineViewModel(bool separator) const;
    KLVBaseViewModelPtr sendingViewModel() const;
    KLVBaseViewModelPtr loadingViewModel() const;
    KLVBaseViewModelPtr loadErrorViewModel() const;
};

class KbkViewPostInteractorOutput {
public:
    virtual ~KbkViewPostInteractorOutput() = default;
    virtual void didLoadComments() = 0;
    virtual void didFailLoadingComments() = 0;
    virtual void didSendComment() = 0;
    virtual void didFailSendingComment() = 0;
    virtual void didSendComplaint() = 0;
    virtual void didFailSendingComplaint() = 0;
};

class KbkViewPostInteractor : public std::enable_shared_from_this<KbkViewPostInteractor> {
public:
    explicit KbkViewPostInteractor(std::shared_ptr<KbkPostsServiceI> postsService_) : postsService(std::move(postsService_)) {}

    std::weak_ptr<KbkViewPostInteractorOutput> output;
    const std::shared_ptr<KbkPostsServiceI> postsService;
    // The post's id; none sends nothing.
    std::optional<std::int64_t> postId;
    std::optional<std::vector<KbkPostCommentPtr>> comments;

    void loadComments();
    void sendComment(const std::string& text);
    void sendComplaint();
};

class KbkViewPostRouterInput {
public:
    virtual ~KbkViewPostRouterInput() = default;
    virtual void openProfile(const std::string& userID) = 0;
    virtual void showRegistration() = 0;
    virtual void showAlert(const std::string& title, const std::optional<std::string>& message) = 0;
    virtual void showComplaintSheet(std::function<void()> onComplain) = 0;
    virtual void openSpot(std::int64_t spotId) = 0;
};

class KbkViewPostViewInput {
public:
    virtual ~KbkViewPostViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
    virtual KLVViewModelArray viewModels() const = 0;
    virtual void endEditing() = 0;
    virtual void showHUD() = 0;
    virtual void hideHUD() = 0;
};

class KbkViewPostPresenter final : public KbkViewPostInteractorOutput,
                                   public std::enable_shared_from_this<KbkViewPostPresenter> {
public:
    KbkViewPostPresenter(std::shared_ptr<KbkViewPostInteractor> interactor, std::shared_ptr<KbkViewPostRouterInput> router,
                         std::weak_ptr<KbkViewPostViewInput> view, KbkViewPostModuleConfig config);

    const std::shared_ptr<KbkViewPostInteractor> interactor;
    const std::shared_ptr<KbkViewPostRouterInput> router;
    std::weak_ptr<KbkViewPostViewInput> view;
    KbkViewPostModuleConfig config;
    std::weak_ptr<KbkViewPostModuleDelegate> delegate;
    KbkViewPostViewModelsBuilder builder;
    std::optional<bool> loadingComments;
    bool sendingComment = false;
    bool failedSendingComment = false;
    // Whether the session's user may comment; empty: the session's user is registered.
    std::function<bool()> userIsRegistered;

    void viewDidLoad();
    void update(const std::optional<std::vector<KbkPostCommentPtr>>& comments, std::optional<bool> loading, bool sending);
    void bindActions(const std::vector<KLVBaseViewModelPtr>& viewModels);
    void sendComment();
    void sendComplaint();
    void openProfile(const std::string& userID);
    void openSpot(std::int64_t spotId);
    std::optional<std::string> takeCommentText();

    void didLoadComments() override;
    void didFailLoadingComments() override;
    void didSendComment() override;
    void didFailSendingComment() override;
    void didSendComplaint() override;
    void didFailSendingComplaint() override;
};

class KbkViewPostViewController : public KLVBaseFormViewController, public KbkViewPostViewInput {
public:
    std::weak_ptr<KbkViewPostPresenter> output;
    std::shared_ptr<KbkViewPostPresenter> moduleInput;
    std::shared_ptr<KbkViewPostRouterInput> router() const;

    void setViewModels(const KLVViewModelArray& viewModels) override { KLVBaseFormViewController::setViewModels(viewModels); }
    KLVViewModelArray viewModels() const override { return KLVBaseFormViewController::viewModels(); }
    void endEditing() override { becomeFirstResponder(); }
    void showHUD() override;
    void hideHUD() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didPressedOnMenuButton();
    void setupNavigationBar();
    std::string debugName() const override { return "KbkViewPostViewController"; }
};

class KbkViewPostRouter final : public KbkViewPostRouterInput {
public:
    std::weak_ptr<ViewController> viewController;

    void openProfile(const std::string& userID) override;
    void showRegistration() override;
    void showAlert(const std::string& title, const std::optional<std::string>& message) override;
    void showComplaintSheet(std::function<void()> onComplain) override;
    void openSpot(std::int64_t spotId) override;
};

class KbkViewPostAssembly {
public:
    std::shared_ptr<KbkViewPostViewController> moduleWithConfig(const KbkViewPostModuleConfig& config);
    static std::shared_ptr<KbkViewPostViewController> module(const KbkViewPostModuleConfig& config) {
        return KbkViewPostAssembly().moduleWithConfig(config);
    }
};

}  // namespace kelvra

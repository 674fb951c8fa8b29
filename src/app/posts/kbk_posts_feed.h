#pragma once
// The community feed: the posts of one spot (or of all spots), 50 a page, each post as photo,
// author, description and like-and-comment rows, with a pull to refresh, the next page asked for
// when the loading row comes into view, and routes to the post's own screen, the author's profile,
// the spot and the add-post screen. Main thread only.
//
// Ownership: the view controller holds the presenter (`moduleInput`); the presenter holds the
// interactor, the router and the builder; the interactor holds the service. The interactor's
// output, the presenter's view and the router's view controller are weak.
//
// Paging: `currentPage` grows only when a page arrives. A pull to refresh sets it to 0 and marks
// the store for a reset; a reply to a page other than 0 that arrives after the pull is dropped and
// page 0 is asked for at once, so the newest posts always come first. A failed page keeps the
// reset pending: the next good page replaces the list.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/form/klv_base_form_view_controller.h"
#include "app/posts/components/kbk_post_view_models.h"
#include "app/posts/kbk_view_post.h"
#include "app/posts/model/kbk_post.h"

namespace kelvra {

class KbkPostsServiceI;
class RefreshControl;
class UserDefaults;

struct KbkPostsFeedModuleConfig {
    // No spot: the posts of all spots.
    explicit KbkPostsFeedModuleConfig(std::optional<std::string> spotId_ = std::nullopt) : spotId(std::move(spotId_)) {}
    static KbkPostsFeedModuleConfig initWithSpotId(std::optional<std::string> spotId) {
        return KbkPostsFeedModuleConfig(std::move(spotId));
    }
    std::optional<std::string> spotId;
};

namespace KbkPostsFeedViewModelID {
inline constexpr const char* loading = "KbkPostFeedLoadingThrobberViewModelID";
inline constexpr const char* noPosts = "KbkPostFeedNoPostsViewModelID";
inline constexpr const char* error = "KbkPostFeedErrorBannerViewModelID";
}  // namespace KbkPostsFeedViewModelID

// Makes the feed's list. Rows of earlier pages are kept and handed out again as the same objects.
class KbkPostsFeedViewModelsBuilder {
public:
    static constexpr std::size_t kMorePostsThreshold = 5;

    KbkPostsFeedViewModelsBuilder();

    KbkPostViewModelsBuilder postBuilder;
    // Every page's rows since the last reset, without the trailing row; none after a reset.
    std::optional<std::vector<KLVBaseViewModelPtr>> cachedViewModels;

    // None: the first-load indicator alone. No cache and no posts: the no-posts banner alone.
    // Otherwise the cache, a separator when there is a cache and the page may be followed by more,
    // the new posts' rows with separators between them, then the loading row (at least 5 posts)
    // or the end line.
    std::vector<KLVBaseViewModelPtr> viewModels(const std::optional<std::vector<KbkPostPtr>>& posts);

    static KLVBaseViewModelPtr firstLoadViewModel();
    static KLVBaseViewModelPtr errorViewModel();
};

class KbkPostsFeedInteractorOutput {
public:
    virtual ~KbkPostsFeedInteractorOutput() = default;
    // The posts new to the list.
    virtual void didLoad(const std::vector<KbkPostPtr>& posts) = 0;
    virtual void didFailLoading() = 0;
};

class KbkPostsFeedInteractor : public std::enable_shared_from_this<KbkPostsFeedInteractor> {
public:
    static constexpr std::int64_t kPageSize = 50;

    explicit KbkPostsFeedInteractor(std::shared_ptr<KbkPostsServiceI> postsService);

    std::weak_ptr<KbkPostsFeedInteractorOutput> output;
    const std::shared_ptr<KbkPostsServiceI>& postsService() const { return postsService_; }

    bool isLoading() const { return loadingPage_.has_value(); }
    // The page of the request in flight.
    std::optional<std::int64_t> loadingPage() const { return loadingPage_; }
    std::optional<std::unordered_map<std::int64_t, KbkPostPtr>> postsById;
    std::int64_t currentPage = 0;
    bool needsResetPosts = false;

    // Asks for page `currentPage` unless a request is in flight.
    void loadNextPage(const std::optional<std::string>& spotId);
    void didLoad(const std::vector<KbkPostPtr>& posts, const std::optional<std::string>& spotId);
    void didFailLoading();
    void store(const std::vector<KbkPostPtr>& posts);

private:
    const std::shared_ptr<KbkPostsServiceI> postsService_;
    std::optional<std::int64_t> loadingPage_;
};

class KbkPostsFeedRouterInput {
public:
    virtual ~KbkPostsFeedRouterInput() = default;
    virtual void openAddPost(const std::optional<std::string>& spotId) = 0;
    virtual void openProfile(const std::string& userID) = 0;
    virtual void openPost(const KbkPostPtr& post, std::weak_ptr<KbkViewPostModuleDelegate> delegate) = 0;
    virtual void showWelcomePopUp() = 0;
    virtual void openSpot(std::int64_t spotId) = 0;
};

class KbkPostsFeedViewInput {
public:
    virtual ~KbkPostsFeedViewInput() = default;
    virtual void setViewModels(const KLVViewModelArray& viewModels) = 0;
    virtual KLVViewModelArray viewModels() const = 0;
    virtual void forcedReloadViewModelWithIdentifier(const std::string& identifier) = 0;
    virtual void endRefreshing() = 0;
};

class KbkPostsFeedPresenter final : public KbkPostsFeedInteractorOutput,
                                    public KbkViewPostModuleDelegate,
                                    public std::enable_shared_from_this<KbkPostsFeedPresenter> {
public:
    static constexpr const char* kWelcomeShownKey = "KbkDidShownWelcomePopUp";

    KbkPostsFeedPresenter(std::shared_ptr<KbkPostsFeedInteractor> interactor,
                          std::shared_ptr<KbkPostsFeedRouterInput> router, std::weak_ptr<KbkPostsFeedViewInput> view,
                          KbkPostsFeedModuleConfig config);

    const std::shared_ptr<KbkPostsFeedInteractor> interactor;
    const std::shared_ptr<KbkPostsFeedRouterInput> router;
    std::weak_ptr<KbkPostsFeedViewInput> view;
    const KbkPostsFeedModuleConfig config;
    KbkPostsFeedViewModelsBuilder builder;
    double openedAt = 0;
    std::set<std::int64_t> viewedPosts;
    // The flag store of the welcome pop-up; null: the standard defaults.
    UserDefaults* defaults = nullptr;
    // Seconds since 1970; empty: the system clock.
    std::function<double()> now;

    // --- View output.
    void viewDidLoad();
    void didPullToRefresh();
    void didPressAddPost();
    void logExit();

    // --- Interactor output.
    void didLoad(const std::vector<KbkPostPtr>& posts) override;
    void didFailLoading() override;

    // --- The post's own screen.
    void didAddComment(const KbkPost& post) override;

    void bindActions(const std::vector<KLVBaseViewModelPtr>& viewModels);
    void openProfile(const std::string& userID);
    void openSpot(std::int64_t spotId);
    void setLiked(bool liked, const KbkPost& post);

private:
    void p_show(const std::vector<KLVBaseViewModelPtr>& viewModels);
    KbkPostPtr p_post(const KLVBaseViewModel& row) const;
    double p_now() const;
};

class KbkPostsFeedViewController : public KLVBaseFormViewController, public KbkPostsFeedViewInput {
public:
    KbkPostsFeedViewController();

    std::weak_ptr<KbkPostsFeedPresenter> output;
    std::shared_ptr<KbkPostsFeedPresenter> moduleInput;
    const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }

    // --- KbkPostsFeedViewInput
    void setViewModels(const KLVViewModelArray& viewModels) override { KLVBaseFormViewController::setViewModels(viewModels); }
    KLVViewModelArray viewModels() const override { return KLVBaseFormViewController::viewModels(); }
    void forcedReloadViewModelWithIdentifier(const std::string& identifier) override {
        KLVBaseFormViewController::forcedReloadViewModelWithIdentifier(identifier);
    }
    void endRefreshing() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didPressedOnAddPostButton();
    void didPresentRefreshControl();
    void setupNavigationBar();
    void setupRefreshControl();
    // Log the exit, then close the screen.
    void dismissScreen();
    void popScreen();
    std::string debugName() const override { return "KbkPostsFeedViewController"; }

private:
    std::shared_ptr<RefreshControl> refreshControl_;
};

class KbkPostsFeedRouter final : public KbkPostsFeedRouterInput {
public:
    std::weak_ptr<ViewController> viewController;

    void openAddPost(const std::optional<std::string>& spotId) override;
    void openProfile(const std::string& userID) override;
    void openPost(const KbkPostPtr& post, std::weak_ptr<KbkViewPostModuleDelegate> delegate) override;
    void showWelcomePopUp() override;
    void openSpot(std::int64_t spotId) override;

    // The welcome text for a locale identifier: Russian when it begins with "ru" in any case.
    static std::string welcomeText(const std::string& localeIdentifier);
};

}  // namespace kelvra

/*
 * Shows stories as a row of cards and reacts to taps on them. The presenter's start checks the
 * launch count and the experiment flag, then has the interactor load the stories; the interactor
 * drops the hidden ones and reports back through its output, and the presenter turns the rest into
 * view models and tells the widget's output. Taps travel the other way, from the card's action
 * through its story id to the router or back to the interactor. The presenter owns the interactor
 * and the router, and the links back to it are weak.
 */
#include "app/onboarding/stories/klv_stories_widget.h"

#include "app/analytics/klv_ab_testing_service.h"
#include "app/analytics/klv_both_loggers.h"
#include "app/analytics/klv_log.h"
#include "app/core/yq_session.h"
#include "app/form/cells/images/klv_images_cell.h"
#include "app/form/klv_form_action.h"
#include "app/ui_foundation/navigation_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/ui/application.h"

namespace kelvra {

namespace {

// A copy of `attributes` in `color`.
TextAttributesRef storyTextAttributes(const TextAttributesRef& attributes, const Color& color) {
    // Works on a copy, because the attributes come from a style that other cards may use as well;
    // null attributes start from the defaults.
    auto copy = std::make_shared<TextAttributes>(attributes ? *attributes : TextAttributes());
    copy->foregroundColor = color;
    return copy;
}

// The base style is copied for each card, so that the colours of one story do not show on another.
std::shared_ptr<KLVCarouselItemCellStyle> storyCardStyle(const KlvStory::Style& colors) {
    auto style = std::make_shared<KLVCarouselItemCellStyle>(*KLVCarouselItemCellStyle::mainStoriesStyle());
    style->titleAttributes = storyTextAttributes(style->titleAttributes, colors.titleColor);
    style->detailAttributes = storyTextAttributes(style->detailAttributes, colors.subtitleColor);
    style->topRightButtonImageColor = makeColor(colors.closeColor);
    style->backgroundColor = makeColor(colors.bgColor);
    return style;
}

// The story id of a card action: its text user data; a card without identifier sends none, and
// then the card's own (empty) identifier stands.
std::optional<std::string> storyIdOfAction(const KLVFormActionOptionsPtr& options) {
    if (!options) return std::nullopt;
    if (const auto* text = options->userDataAs<std::string>()) return *text;
    auto card = std::dynamic_pointer_cast<KLVCarouselItemViewModel>(options->viewModel());
    // A card that has an identifier but sent no text gives none, and the handlers then ignore the
    // action. The empty string is a real answer and can still match a story without an id.
    if (card && card->identifier().empty()) return std::string();
    return std::nullopt;
}

}  // namespace

void KLVStoriesCell::registerRow(KLVFormSectionControllerBuilder& builder) {
    builder.registerCellClass<KLVStoriesCell, KLVStoriesCellViewModel>("KLVStoriesCell");
}

void KLVStoriesCell::registerDefaultRow() {
    KLVFormSectionControllerBuilder::addDefaultRegistration(&KLVStoriesCell::registerRow);
}

// Puts all stories into a single row, one card each, in the order given. The identifier set here
// is what storyWithId later has to find, so it must stay the story's id. The story pointers must
// not be null.
KLVViewModelArray KlvStoriesWidgetViewModelsBuilder::viewModelsForStories(const std::vector<KlvStoryRef>& stories) const {
    auto row = std::make_shared<KLVStoriesCellViewModel>();
    row->style = KLVCarouselCellStyle::mainStoriesStyle();
    for (const auto& story : stories) {
        auto card = std::make_shared<KLVCarouselItemViewModel>();
        card->setIdentifier(story->id);
        card->titleText = story->title;
        card->detailText = story->subtitle;
        card->backgroundImageRef = story->bgImageUrl ? KLVImageRef_Deprecated::initWithURL(*story->bgImageUrl)
                                                     : KLVImageRef_Deprecated::initWithURL(std::string());
        card->style = storyCardStyle(story->style);
        row->itemViewModels.push_back(std::move(card));
    }
    return KLVMakeViewModelArray({row});
}

void KlvStoriesWidgetInteractor::loadStories() {
    // The service outlives the widget; the interactor is reached through the presenter's output.
    storiesService->loadStoriesWithCompletionBlock(
        [this, alive = std::weak_ptr<KlvStoriesWidgetInteractorOutput>(output)](const std::vector<KlvStoryRef>& loaded) {
            // Locked before any member is touched: the presenter owns the interactor, so holding
            // it keeps `this` valid to the end of the block, and without it the interactor may be
            // gone too.
            auto out = alive.lock();
            if (!out) return;
            std::vector<KlvStoryRef> visible;
            for (const auto& story : loaded) {
                // A story without an id is not looked up among the hidden ones and stays visible.
                if (story->id.empty() || !KlvIsStoryHidden(story->id)) visible.push_back(story);
            }
            // Stored before the output is told, so that storyWithId already knows each card that
            // is about to appear.
            stories = visible;
            out->storiesDidLoad(visible);
        },
        [](const Error& error) { KLVLogError(error); });
}

// Finds nothing before the first load; among stories with equal ids the first one wins.
KlvStoryRef KlvStoriesWidgetInteractor::storyWithId(const std::string& storyID) const {
    if (!stories) return nullptr;
    for (const auto& story : *stories) {
        if (story->id == storyID) return story;
    }
    return nullptr;
}

// Marks the story hidden, so that the next load leaves it out. Without `reload` the current list
// and row stay as they are; with it the story is also removed from the list and the output gets
// the rest, which may be empty. An id that is not in the list changes nothing.
void KlvStoriesWidgetInteractor::hideStoryWithId(const std::string& storyID, bool reload) {
    auto story = storyWithId(storyID);
    if (!story) return;
    KlvMarkStoryHidden(story->id);
    if (!reload) return;
    // The list is known to exist here, since storyWithId found the story in it. Entries are
    // compared by pointer, so another story with the same id stays.
    std::erase(*stories, story);
    if (auto out = output.lock()) out->storiesDidLoad(*stories);
}

// The completion goes along with the presentation: if the address cannot be opened or the parent
// is gone, it is not run and the story is not marked hidden.
void KlvStoriesWidgetRouter::openStory(const std::string& url, const std::string& title,
                                       std::function<void()> completion) {
    if (!Application::canOpenURL(url)) return;
    auto parent = transitionHandler.lock();
    if (!parent) return;
    auto page = std::make_shared<WebViewViewController>(url, title);
    parent->presentViewController(YQNavigationController::create(page), true, std::move(completion));
}

KlvStoriesWidgetEnvironment KlvStoriesWidgetEnvironment::application() {
    KlvStoriesWidgetEnvironment env;
    env.numberOfLaunches = [] { return YQSession::session()->numberOfLaunches(); };
    env.showStoriesOnMain = [] { return KLVABTestingService::sharedInstance().showStoriesOnMain(); };
    env.setIdentity = [](const std::string& name, const std::string& value) {
        KLVSetIdentityOnBothLoggers(name, value);
    };
    env.logEvent = [](const std::string& name) {
        KLVLogEventOnBothLoggers(name);
    };
    return env;
}

KlvStoriesWidgetPresenter::KlvStoriesWidgetPresenter(std::shared_ptr<KlvStoriesWidgetInteractorInput> interactor,
                                                     std::shared_ptr<KlvStoriesWidgetRouterInput> router,
                                                     KlvStoriesWidgetEnvironment environment)
    : interactor_(std::move(interactor)), router_(std::move(router)), env_(std::move(environment)) {}

// The order of the checks matters. On launch 1 nothing happens and no experiment value is set;
// from launch 2 on the value is reported for both outcomes, and only "true" goes on to load. The
// active flag is set last, so a start that stopped early can be tried again, while one that got
// through loads just once.
void KlvStoriesWidgetPresenter::start() {
    if (isActive_) return;
    if (env_.numberOfLaunches() < 2) return;
    const bool flag = env_.showStoriesOnMain();
    env_.setIdentity("ab_stories_on_main", flag ? "true" : "false");
    if (!flag) return;
    isActive_ = true;
    interactor_->loadStories();
}

// An empty list becomes null rather than a row without cards. The actions are bound before the
// output is told, so the cards answer taps from the moment they are shown.
void KlvStoriesWidgetPresenter::storiesDidLoad(const std::vector<KlvStoryRef>& stories) {
    if (stories.empty()) {
        viewModels_ = nullptr;
    } else {
        viewModels_ = builder_.viewModelsForStories(stories);
        p_bindActions(viewModels_);
    }
    if (auto output = widgetOutput_.lock()) output->widgetDidReloadViewModels(*this);
}

// The presenter holds the view models and they hold these handlers, so the handlers keep only a
// weak pointer to avoid a cycle.
void KlvStoriesWidgetPresenter::p_bindActions(const KLVViewModelArray& viewModels) {
    std::weak_ptr<KlvStoriesWidgetPresenter> weak = weak_from_this();
    for (const auto& viewModel : *viewModels) {
        viewModel->on(KLVFormActionEnum::carouselDidPressOnItem(), [weak](const KLVFormActionOptionsPtr& options) {
            auto self = weak.lock();
            auto id = storyIdOfAction(options);
            if (self && id) self->openStoryWithId(*id);
        });
        viewModel->on(KLVFormActionEnum::carouselTopRightButtonDidPressed(),
                      [weak](const KLVFormActionOptionsPtr& options) {
                          auto self = weak.lock();
                          auto id = storyIdOfAction(options);
                          if (self && id) self->closeStoryWithId(*id);
                      });
    }
}

// A story without an address ignores the tap and logs nothing. The story is hidden from the
// presentation's completion without a reload, so the row does not change behind the page and the
// card goes at the next load. The click is logged whatever the router did.
void KlvStoriesWidgetPresenter::openStoryWithId(const std::string& storyID) {
    auto story = interactor_->storyWithId(storyID);
    if (!story || !story->url) return;
    std::weak_ptr<KlvStoriesWidgetPresenter> weak = weak_from_this();
    router_->openStory(*story->url, story->title, [weak, storyID] {
        if (auto self = weak.lock()) self->interactor_->hideStoryWithId(storyID, false);
    });
    env_.logEvent("story_click_" + storyID);
}

// Unlike opening, closing reloads: the interactor reports the remaining stories at once and the
// row is rebuilt through storiesDidLoad.
void KlvStoriesWidgetPresenter::closeStoryWithId(const std::string& storyID) {
    interactor_->hideStoryWithId(storyID, true);
    env_.logEvent("story_close_" + storyID);
}

// The caller must keep the returned presenter, because it alone holds the interactor and the
// router. The interactor's output can be set only after the presenter exists. Without a parent the
// widget still shows its stories, but openStory finds nothing to present from.
std::shared_ptr<KlvStoriesWidgetPresenter> KlvStoriesWidgetAssembly::storiesWidgetWithParentController(
    ViewController* parent) {
    auto interactor = std::make_shared<KlvStoriesWidgetInteractor>(KlvStoriesService::shared());
    auto router = std::make_shared<KlvStoriesWidgetRouter>();
    if (parent) router->transitionHandler = parent->weak_from_this();
    auto presenter = std::make_shared<KlvStoriesWidgetPresenter>(interactor, router);
    interactor->output = presenter;
    return presenter;
}

// The maker captures nothing; each call builds a separate widget on the shared stories service.
KLVApplicationWidgetFactory::Maker KlvStoriesWidgetAssembly::homeWidgetMaker() {
    return [](ViewController* parent) -> std::shared_ptr<KLVMainWidgetInput> {
        return storiesWidgetWithParentController(parent);
    };
}

}  // namespace kelvra

#pragma once
// The stories widget: the home screen's carousel row of stories. A tap on a card opens its page in
// the in-app web page screen (and hides the story from the next load on); the close mark hides the
// story for good and takes its card out at once. Shown from the second launch on while the A/B
// flag "ab_stories_on_main" is on; each start records the flag ("true" or "false") on both loggers.
//
//   KlvStoriesWidgetAssembly           wires the module for a parent screen.
//   KlvStoriesWidgetPresenter          the widget: start, stop, the row and the card actions.
//   KlvStoriesWidgetInteractor         the visible stories: loaded, filtered, hidden.
//   KlvStoriesWidgetRouter             presents a story's page over the parent screen.
//   KlvStoriesWidgetViewModelsBuilder  one KLVStoriesCellViewModel with one card per story.
//
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/onboarding/klv_story.h"
#include "app/widgets/klv_carousel_cell.h"
#include "app/widgets/klv_main_widget.h"
#include "app/widgets/spots_list/klv_spots_widget_assembly.h"

namespace kelvra {

class ViewController;

// The stories row: a carousel row of its own class.
struct KLVStoriesCellViewModel : KLVCarouselCellViewModel {};

class KLVStoriesCell : public KLVCarouselCell {
public:
    // Adds the row to every default registry made afterwards (start-up).
    static void registerDefaultRow();
    static void registerRow(KLVFormSectionControllerBuilder& builder);
    std::string debugName() const override { return "KLVStoriesCell"; }
};

class KlvStoriesWidgetViewModelsBuilder {
public:
    KLVViewModelArray viewModelsForStories(const std::vector<KlvStoryRef>& stories) const;
};

class KlvStoriesWidgetInteractorOutput {
public:
    virtual ~KlvStoriesWidgetInteractorOutput() = default;
    virtual void storiesDidLoad(const std::vector<KlvStoryRef>& stories) = 0;
};

class KlvStoriesWidgetInteractorInput {
public:
    virtual ~KlvStoriesWidgetInteractorInput() = default;
    virtual void loadStories() = 0;
    virtual KlvStoryRef storyWithId(const std::string& storyID) const = 0;
    virtual void hideStoryWithId(const std::string& storyID, bool reload) = 0;
};

class KlvStoriesWidgetInteractor final : public KlvStoriesWidgetInteractorInput {
public:
    explicit KlvStoriesWidgetInteractor(std::shared_ptr<KlvStoriesServiceI> storiesService_)
        : storiesService(std::move(storiesService_)) {}

    // Keeps, in reply order, the stories with an empty id or not hidden; a failure goes to the
    // error log and reports nothing.
    void loadStories() override;
    // The first visible story with that id.
    KlvStoryRef storyWithId(const std::string& storyID) const override;
    // Records the first visible story of that id as hidden; with `reload` takes that story out of
    // the visible list and reports the rest.
    void hideStoryWithId(const std::string& storyID, bool reload) override;

    std::weak_ptr<KlvStoriesWidgetInteractorOutput> output;
    const std::shared_ptr<KlvStoriesServiceI> storiesService;
    std::optional<std::vector<KlvStoryRef>> stories;
};

class KlvStoriesWidgetRouterInput {
public:
    virtual ~KlvStoriesWidgetRouterInput() = default;
    // `completion` runs once the page is presented; never when the URL cannot be opened or the
    // parent is gone.
    virtual void openStory(const std::string& url, const std::string& title, std::function<void()> completion) = 0;
};

class KlvStoriesWidgetRouter final : public KlvStoriesWidgetRouterInput {
public:
    void openStory(const std::string& url, const std::string& title, std::function<void()> completion) override;
    std::weak_ptr<ViewController> transitionHandler;
};

// What the widget reads and tells; `application()` is over the shared services.
struct KlvStoriesWidgetEnvironment {
    std::function<std::int64_t()> numberOfLaunches;
    std::function<bool()> showStoriesOnMain;
    // Both to the product-analytics and to the backend logger.
    std::function<void(const std::string& name, const std::string& value)> setIdentity;
    std::function<void(const std::string& name)> logEvent;
    static KlvStoriesWidgetEnvironment application();
};

class KlvStoriesWidgetPresenter final : public KLVMainWidgetInput,
                                        public KlvStoriesWidgetInteractorOutput,
                                        public std::enable_shared_from_this<KlvStoriesWidgetPresenter> {
public:
    KlvStoriesWidgetPresenter(std::shared_ptr<KlvStoriesWidgetInteractorInput> interactor,
                              std::shared_ptr<KlvStoriesWidgetRouterInput> router,
                              KlvStoriesWidgetEnvironment environment = KlvStoriesWidgetEnvironment::application());

    KLVViewModelArray viewModels() const override { return viewModels_; }
    void start() override;
    void stop() override { isActive_ = false; }
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput> output) override { widgetOutput_ = std::move(output); }
    bool isActive() const { return isActive_; }

    void storiesDidLoad(const std::vector<KlvStoryRef>& stories) override;

    // The card actions.
    void openStoryWithId(const std::string& storyID);
    void closeStoryWithId(const std::string& storyID);

private:
    void p_bindActions(const KLVViewModelArray& viewModels);

    const std::shared_ptr<KlvStoriesWidgetInteractorInput> interactor_;
    const std::shared_ptr<KlvStoriesWidgetRouterInput> router_;
    const KlvStoriesWidgetEnvironment env_;
    KlvStoriesWidgetViewModelsBuilder builder_;
    KLVViewModelArray viewModels_;
    bool isActive_ = false;
    std::weak_ptr<KLVMainWidgetOutput> widgetOutput_;
};

class KlvStoriesWidgetAssembly {
public:
    // Over the shared stories service, the router's host `parent`.
    static std::shared_ptr<KlvStoriesWidgetPresenter> storiesWidgetWithParentController(ViewController* parent);
    // The home screen's stories widget.
    static KLVApplicationWidgetFactory::Maker homeWidgetMaker();
};

}  // namespace kelvra

// The spot screen's brand information row and poll card, built by the widgets themselves over
// in-process stand-ins of the spot info and poll services, so the page needs no network.
#include "app/form/klv_base_form_view_controller.h"
#include "app/widgets/brand_info/klv_brand_info_widget.h"
#include "app/widgets/poll/klv_poll_widget.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

Page spotWidgetsPage();

namespace {

// Each request by ID is answered inside the call: the success block runs before
// loadSpotInfoForSpotID returns, whatever ID was asked for. A request by coordinate calls neither
// block.
class SpotWidgetsCatalogueInfo : public KLVSpotInfoServiceInterface {
public:
    void loadSpotInfoForSpotID(const std::string&, KLVSpotInfoSuccessBlock success, KLVSpotInfoErrorBlock) override {
        success(std::make_shared<const KLVSpotAttributesStorage>(std::vector<KLVEntityAttribute>{
            KLVEntityAttribute("brand-spot-line_text", std::string("Your **Kite Shop** on this beach")),
            KLVEntityAttribute("brand-spot-url", std::string("https://kiteshop.kelvrapro.example/"))}));
    }
    void loadSpotInfoForCoordinate(KLVCoordinate2D, KLVSpotInfoSuccessBlock, KLVSpotInfoErrorBlock) override {}
};

// Builds a new poll for each load, so a change made to one poll object does not carry over to the
// next.
class SpotWidgetsCataloguePolls : public KLVPollServiceInterface {
public:
    explicit SpotWidgetsCataloguePolls(bool voted) : voted_(voted) {}
    void loadPollForSpotID(const std::string&, KLVPollSuccessBlock success, KLVPollErrorBlock) override {
        auto poll = std::make_shared<KLVPoll>();
        poll->pollID = "7";
        poll->pollTitle = "Which wind works best here?";
        poll->voteActionTitle = "Vote";
        poll->votesCount = 9;
        poll->pollItems = std::vector<KLVPollItem>{{"21", "Side-shore", 0.5, false}, {"22", "Cross-onshore", 0.5, false}};
        poll->helpActionTitle = "Learn more";
        poll->helpUrl = "https://kelvrapro.example/polls/7";
        // The IDs here must match those in `pollItems`. The vote goes through the poll's own
        // method, so its result is the model's work and not figures typed in here; without a vote,
        // the second option is only selected.
        if (voted_) poll->voteAndRecalculateWithVotePollItemId("21");
        else poll->selectedPollItemIdentifier = "22";
        success(poll);
    }
    // Drops the vote and never calls the failure block, so the widget hears of no error.
    void voteInPollWithIdentifier(const std::optional<std::string>&, const std::string&,
                                  const std::optional<std::string>&, KLVPollVoteFailureBlock) override {}

private:
    const bool voted_;
};

// Serves as the form and as the output of both widgets: they report a reload to it, and it joins
// their rows into one list.
class SpotWidgetsCatalogueViewController : public KLVBaseFormViewController, public KLVFormWidgetOutput {
public:
    explicit SpotWidgetsCatalogueViewController(bool voted) : voted_(voted) {}
    void viewDidLoad() override {
        KLVBaseFormViewController::viewDidLoad();
        KLVSpotViewModel spot;
        spot.ID = "3";
        spot.tags = 4;
        brand_ = KLVBrandInfoWidgetAssembly().brandInfoWidgetWidgetWithParentViewController(
            this, std::make_shared<SpotWidgetsCatalogueInfo>());
        poll_ = KLVPollWidgetAssembly().pollWidgetWithParentViewController(
            this, std::make_shared<SpotWidgetsCataloguePolls>(voted_));
        poll_->logEvent = nullptr;
        for (const std::shared_ptr<KLVFormWidgetInput>& widget : {std::shared_ptr<KLVFormWidgetInput>(brand_),
                                                                  std::shared_ptr<KLVFormWidgetInput>(poll_)}) {
            // shared_from_this works only while a shared_ptr owns the controller, which is why the
            // page and its scene create it with make_shared.
            widget->setWidgetOutput(std::dynamic_pointer_cast<KLVFormWidgetOutput>(shared_from_this()));
        }
        brand_->configureWithSpot(spot);
        poll_->configureWithSpot(spot);
        brand_->start();
        poll_->start();
    }
    // Rebuilds the whole list whichever widget reported, so the brand row stays above the poll
    // card even if the poll answers first. A widget with no view models yet adds no rows.
    void widgetDidReloadViewModels(KLVFormWidgetInput&) override {
        std::vector<KLVBaseViewModelPtr> rows;
        for (const auto& widget : {std::shared_ptr<KLVFormWidgetInput>(brand_), std::shared_ptr<KLVFormWidgetInput>(poll_)}) {
            if (!widget) continue;
            if (auto part = widget->viewModels()) rows.insert(rows.end(), part->begin(), part->end());
        }
        setViewModels(KLVMakeViewModelArray(std::move(rows)));
    }
    std::string debugName() const override { return "SpotWidgetsCatalogueViewController"; }

private:
    const bool voted_;
    std::shared_ptr<KLVBrandInfoWidgetPresenter> brand_;
    std::shared_ptr<KLVPollWidgetPresenter> poll_;
};

}  // namespace

Page spotWidgetsPage() {
    Page page;
    page.name = "spot-widgets";
    page.title = "Spot widgets";
    page.description = "the brand information row and the spot poll card with an option selected";
    page.make = [] {
        return std::make_shared<SpotWidgetsCatalogueViewController>(false);
    };
    // Pushes a second controller with its own poll instead of changing the one on screen. Without
    // a navigation controller the scene does nothing.
    page.scenes.push_back({"voted", "the poll card after the vote: the shares of the options",
                           [](ViewController& controller) {
                               if (auto* nav = controller.navigationController())
                                   nav->pushViewController(std::make_shared<SpotWidgetsCatalogueViewController>(true),
                                                           false);
                           }});
    return page;
}

}  // namespace kelvra::catalogue

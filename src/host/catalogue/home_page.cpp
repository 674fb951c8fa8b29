/*
 * Puts together a home screen that runs on sample content inside the side-menu container. The real
 * assembly gets two replacements: a factory whose widgets show one fixed row each, and an
 * environment that forwards most questions to the services environment but drops identities and
 * events. makeHomeDemo sets up the packaged configuration, then builds from the inside out: home
 * screen, navigation controller, container. The page adds four scenes that are declared at the
 * top.
 */
#include "host/catalogue/home_page.h"

#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/data/klv_app_config_service.h"
#include "app/main_screen/klv_main_assembly.h"
#include "app/side_menu/klv_side_menu_assembly.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/ui_foundation/base_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "host/catalogue/catalogue_kit.h"

namespace kelvra::catalogue {

Scene homeTourScene();
Scene homeCommunityScene();
Scene homeCommunityPostScene();
Scene homeCommunityAddPostScene();

namespace {

// A widget that shows one titled row, styled in the colour theme of its latest start.
class SampleWidget : public KLVSpotsWidgetModuleInput, public KLVWeatherMapWidgetModuleInput {
public:
    // Builds the row at once, so viewModels() has an array to return even before start() is
    // called.
    SampleWidget(std::string id, std::string title, std::string details)
        : id_(std::move(id)), title_(std::move(title)), details_(std::move(details)) {
        makeRows();
    }
    KLVViewModelArray viewModels() const override { return rows_; }
    // Makes a new row instead of restyling the old one, so the style preset is asked for again.
    // The identifier stays the same, which lets a list recognise the row.
    void start() override { makeRows(); }
    // The outputs are dropped, so this widget never reports anything back to the screen.
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput>) override {}
    void setModuleOutput(std::weak_ptr<KLVSpotsWidgetModuleOutput>) override {}
    void prepareForPresentingAnotherMap() override {}
    void forceReloadMapButtonStyle() override {}

private:
    void makeRows() {
        auto row = std::make_shared<KLVDetailedLabelViewModel>();
        row->setIdentifier(id_);
        row->title = title_;
        row->details = details_;
        row->style = KLVDetailedLabelCellStyle::mainStyle();
        rows_ = KLVMakeViewModelArray({row});
    }

    std::string id_;
    std::string title_;
    std::string details_;
    KLVViewModelArray rows_;
};

class SampleFactory : public KLVMainWidgetFactory {
public:
    // The identifiers differ from kind to kind, because the rows can meet in one list. Kinds
    // without a sample get an empty widget, so the caller never receives null.
    std::shared_ptr<KLVMainWidgetInput> makeWidget(KLVMainWidgetKind kind, ViewController*) override {
        switch (kind) {
            case KLVMainWidgetKind::Stories: return std::make_shared<SampleWidget>("stories", "Stories", "3 new");
            case KLVMainWidgetKind::Favorites:
                return std::make_shared<SampleWidget>("favorites", "Favourite spots", "Tarifa · 18 kn");
            case KLVMainWidgetKind::MeetKelvra:
                return std::make_shared<SampleWidget>("meet", "Meet KelvraPRO", "A short tour");
            case KLVMainWidgetKind::Nearby:
                return std::make_shared<SampleWidget>("nearby", "Spots nearby", "4 within 20 km");
            default: return std::make_shared<KLVEmptyWidget>();
        }
    }
    std::shared_ptr<KLVWeatherMapWidgetModuleInput> makeWeatherMapWidget(ViewController*) override {
        // The same class serves here because SampleWidget implements the map widget's interface as
        // well as the spots widget's.
        return std::make_shared<SampleWidget>("map", "Weather map", "Wind now");
    }
};

// The application's environment of the home screen without its backend: the switch of the map
// from the packaged configuration, identities and events dropped.
class OfflineEnvironment final : public KLVMainEnvironment {
public:
    // This and the other forwarding methods ask services_ on each call and keep no copy, so a
    // changed answer shows at the next call.
    bool abMainLiteVersionEnabled() const override { return services_->abMainLiteVersionEnabled(); }
    bool abPopularSpotFirstLaunch() const override { return services_->abPopularSpotFirstLaunch(); }
    bool abSearchIconMain() const override { return services_->abSearchIconMain(); }
    bool abBannerOnMain() const override { return services_->abBannerOnMain(); }
    bool abMapUnderWeatherWidgetEnabled() const override { return services_->abMapUnderWeatherWidgetEnabled(); }
    bool abPopularFirstLaunch() const override { return services_->abPopularFirstLaunch(); }
    bool kelvraCommunityDisabled() const override { return services_->kelvraCommunityDisabled(); }
    bool abPopularFirstLaunchForced() const override { return services_->abPopularFirstLaunchForced(); }
    std::int64_t numberOfLaunches() const override { return services_->numberOfLaunches(); }
    bool showWeatherWidgetOnMain() const override { return services_->showWeatherWidgetOnMain(); }
    int locationStatus() const override { return services_->locationStatus(); }
    std::int64_t favoritedSpotsCount() const override { return services_->favoritedSpotsCount(); }
    bool mapOnMainDisabled() const override {
        // Loaded on the first call and then shared by all instances for the life of the process.
        // If no configuration could be loaded, the answer is false and the map stays enabled.
        static const auto config = KLVAppConfigService::p_loadDefaultAppConfig();
        return config && config->mapOnMainDisabled();
    }
    bool isPad() const override { return services_->isPad(); }
    void setIdentity(const std::string&, const std::string&) override {}
    void logEvent(const std::string&) override {}
    std::string whatIsGuideURL() const override { return services_->whatIsGuideURL(); }

private:
    // Created together with the object and never replaced, so the forwarding methods use it
    // without a check.
    const std::shared_ptr<KLVMainEnvironment> services_ = makeKLVMainServicesEnvironment();
};

}  // namespace

std::shared_ptr<ZTMRevealViewController> makeHomeDemo() {
    // Comes first, so that the packaged configuration is in place before the assemblies below
    // build their screens.
    usePackagedAppConfiguration();
    auto home = KLVMainAssembly::viewMain(std::make_shared<OfflineEnvironment>(), std::make_shared<SampleFactory>());
    auto nav = YQNavigationController::create(home);
    auto reveal = std::make_shared<ZTMRevealViewController>(KLVSideMenuAssembly::build(), nav);
    // The container gets the same navigation controller twice: as its content in the constructor
    // and here under its concrete type. Both have to be the same object, or navigation would act
    // on a stack that is not on screen.
    reveal->setYqNavigationController(nav);
    return reveal;
}

Page homePage() {
    Page page;
    page.name = "home";
    page.title = "Home";
    page.description = "the side-menu container with the home screen (sample widget rows)";
    // The lambda lets the result convert to the type that make returns, and each call builds a
    // fresh set of controllers.
    page.make = [] { return makeHomeDemo(); };
    page.scenes = {homeTourScene(), homeCommunityScene(), homeCommunityPostScene(), homeCommunityAddPostScene()};
    return page;
}

}  // namespace kelvra::catalogue

#include "host/catalogue/home_page.h"

#include "app/form/cells/labels_buttons/klv_detailed_label_cell.h"
#include "app/main_screen/klv_main_assembly.h"
#include "app/styles/detailed_label_cell_style.h"
#include "app/ui_foundation/base_view_controller.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/label.h"

namespace kelvra::catalogue {

namespace {

// A widget that shows one titled row.
class SampleWidget : public KLVSpotsWidgetModuleInput, public KLVWeatherMapWidgetModuleInput {
public:
    SampleWidget(std::string id, std::string title, std::string details) {
        auto row = std::make_shared<KLVDetailedLabelViewModel>();
        row->setIdentifier(id);
        row->title = std::move(title);
        row->details = std::move(details);
        row->style = KLVDetailedLabelCellStyle::mainStyle();
        rows_ = KLVMakeViewModelArray({row});
    }
    KLVViewModelArray viewModels() const override { return rows_; }
    void start() override {}
    void setWidgetOutput(std::weak_ptr<KLVMainWidgetOutput>) override {}
    void setModuleOutput(std::weak_ptr<KLVSpotsWidgetModuleOutput>) override {}
    void prepareForPresentingAnotherMap() override {}
    void forceReloadMapButtonStyle() override {}

private:
    KLVViewModelArray rows_;
};

class SampleFactory : public KLVMainWidgetFactory {
public:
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
        return std::make_shared<SampleWidget>("map", "Weather map", "Wind now");
    }
};

// The side menu's place: a dark screen with its title.
class MenuStandIn : public KLVBaseViewController {
public:
    void viewDidLoad() override {
        KLVBaseViewController::viewDidLoad();
        view()->setBackgroundColor(Color::fromHex(0x142835));
        label_ = View::create<Label>();
        label_->setText("MENU");
        label_->setTextColor(Color::whiteColor());
        view()->addSubview(label_);
    }
    void viewWillLayoutSubviews() override {
        KLVBaseViewController::viewWillLayoutSubviews();
        label_->setFrame(Rect(24, view()->safeAreaInsets().top + 24, 200, 30));
    }

private:
    std::shared_ptr<Label> label_;
};

}  // namespace

std::shared_ptr<ZTMRevealViewController> makeHomeDemo() {
    auto home = KLVMainAssembly::viewMain(nullptr, std::make_shared<SampleFactory>());
    auto nav = YQNavigationController::create(home);
    auto reveal = std::make_shared<ZTMRevealViewController>(std::make_shared<MenuStandIn>(), nav);
    reveal->setYqNavigationController(nav);
    return reveal;
}

Page homePage() {
    Page page;
    page.name = "home";
    page.title = "Home";
    page.description = "the side-menu container with the home screen (sample widget rows)";
    page.make = [] { return makeHomeDemo(); };
    return page;
}

}  // namespace kelvra::catalogue

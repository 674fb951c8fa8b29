// The in-app push banner: a short push and one whose body runs past four lines, each laid out at
// the top of its area as it stands once slid in; a scene shows one over a pushed screen, under its
// navigation bar.

#include <memory>

#include "app/alerts/yq_push_view.h"
#include "catalogue.h"
#include "catalogue_kit.h"
#include "platform/geometry/color.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra::catalogue {

namespace {

std::shared_ptr<View> makePushBannerPage(Size size) {
    auto root = std::make_shared<View>(Rect(0, 0, size.width, size.height));
    root->setBackgroundColor(Color::withWhite(0.93));
    struct Sample {
        const char* title;
        const char* body;
    };
    const Sample samples[] = {
        {"Wind alert", "Tarifa: 22 knots from the east this afternoon."},
        {"Anna in Tarifa chat",
         "Is anyone heading out at the north beach later? The forecast says the wind picks up after three, and the "
         "tide will be low around five, so the lagoon should be flat. I can bring a spare pump and a 9 m kite if "
         "somebody needs one. Meet at the car park?"},
    };
    double top = 0;
    for (const auto& sample : samples) {
        auto area = std::make_shared<View>(Rect(0, top, size.width, size.height / 2));
        auto banner = std::make_shared<YQPushView>();
        banner->titleLabel().setText(sample.title);
        banner->bodyLabel().setText(sample.body);
        area->addSubview(banner);  // sized to the area's width on the way in
        root->addSubview(area);
        top += size.height / 2;
    }
    return root;
}

}  // namespace

Page pushBannerPage() {
    Page page;
    page.name = "pushbanner";
    page.title = "Push banner";
    page.description = "the in-app banner of a push received in the foreground: short, and cut to four lines";
    page.make = [] { return std::make_shared<ViewPageController>(makePushBannerPage); };
    page.scenes = {
        {"over-screen", "a banner shown over a pushed screen: the bar's back button and title stay uncovered",
         [](ViewController& p) {
             auto* navigation = p.navigationController();
             if (!navigation) return;
             auto screen = std::make_shared<ViewController>();
             screen->setTitle("Tarifa");
             screen->view()->setBackgroundColor(Color::withWhite(0.93));
             navigation->setNavigationBarHidden(false, false);
             navigation->pushViewController(screen, false);
             auto window = navigation->view()->window();
             if (!window) return;
             window->layoutIfNeeded();
             auto banner = std::make_shared<YQPushView>();
             banner->titleLabel().setText("Wind alert");
             banner->bodyLabel().setText("Tarifa: 22 knots from the east this afternoon.");
             YQPushView::showView(banner, std::static_pointer_cast<Window>(window->sharedFromThis()));
         }},
    };
    return page;
}

}  // namespace kelvra::catalogue

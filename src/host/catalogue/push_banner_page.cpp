// The in-app push banner: a short push and one whose body runs past four lines, each laid out at
// the top of its area as it stands once slid in.

#include <memory>

#include "app/alerts/yq_push_view.h"
#include "catalogue.h"
#include "catalogue_kit.h"
#include "platform/geometry/color.h"
#include "platform/ui/view.h"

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
    return page;
}

}  // namespace kelvra::catalogue

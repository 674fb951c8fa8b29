/*
 * Builds a page with a status label and a column of buttons, each of which opens a full-screen
 * viewer or calls a router. Loading the page puts an image source in front of the shared one, so
 * that "demo:" addresses are drawn in process while other addresses pass through. Buttons and
 * catalogue scenes share the same show methods; buttons ask for animation and scenes do not. The
 * map pins and the photo picker write their result back into the status label.
 */
#include "host/catalogue/system_screens_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>

#include "app/styles/fonts.h"
#include "app/ui_foundation/screens/klv_image_ref.h"
#include "app/ui_foundation/screens/klv_map_pins_details_view_controller.h"
#include "app/ui_foundation/screens/klv_photos_viewer_view_controller.h"
#include "app/ui_foundation/screens/remote_image_view_controller.h"
#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/percent_encoding.h"
#include "platform/graphics/graphics_context.h"
#include "platform/ui/navigation_controller.h"

namespace kelvra::catalogue {

namespace {

// Answers "demo:" addresses with drawn pictures (on the next turn of the main queue); everything
// else goes to the source that was installed before.
class DemoImageSource final : public KLVWebImageManager {
public:
    explicit DemoImageSource(std::shared_ptr<KLVWebImageManager> next) : next_(std::move(next)) {}
    // Serves one request per target: the earlier one is cancelled first, here or in the next
    // source, so a target never waits in both.
    void loadImage(const void* target, const std::string& url, Completion completion) override {
        cancelLoading(target);
        if (url.rfind("demo:", 0) != 0) {
            next_->loadImage(target, url, std::move(completion));
            return;
        }
        // The token tells requests for the same target apart. If a view asks for photo 0 (token 1)
        // and then photo 1 (token 2) before the queue turns, the first block finds 2 in the map,
        // not 1, and returns without calling its completion.
        const std::uint64_t token = nextToken_++;
        auto live = live_;
        (*live)[target] = token;
        // The block holds the map by shared pointer and not `this`, so it can still run after the
        // source is gone.
        MainQueue::shared().async([live, target, token, url, completion = std::move(completion)] {
            auto it = live->find(target);
            if (it == live->end() || it->second != token) return;
            // The entry goes before the completion runs, since the completion may start another
            // load for the same target. Erasing afterwards would lose that new request.
            live->erase(it);
            completion(systemScreensDemoImage(url));
        });
    }
    // Passes the call on only if no drawn picture was pending for the target. Cancelling erases
    // the entry but leaves the block queued; the block then finds no entry and does nothing.
    void cancelLoading(const void* target) override {
        if (live_->erase(target) == 0) next_->cancelLoading(target);
    }

private:
    std::shared_ptr<KLVWebImageManager> next_;
    // There is no lock, and the queued blocks use this map on the main queue, so loads and cancels
    // belong on the main thread too.
    std::shared_ptr<std::map<const void*, std::uint64_t>> live_ = std::make_shared<std::map<const void*, std::uint64_t>>();
    std::uint64_t nextToken_ = 1;
};

// Runs once per process, however many pages load. A second run would wrap the demo source in
// another one, because the shared manager at that point is already the first.
void installDemoSource() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    KLVWebImageManager::setShared(std::make_shared<DemoImageSource>(KLVWebImageManager::shared()));
}

std::shared_ptr<KLVMapPinsDetailsPin> demoPin(double lat, double lon, std::string title, std::string snippet) {
    return std::make_shared<KLVMapPinsDetailsPin>(KLVMapPinsDetailsPin{{lat, lon}, std::move(title), std::move(snippet)});
}

}  // namespace

// Draws the same scene for any address; only the size and the colours differ. The same address
// gives the same picture each time.
Image systemScreensDemoImage(const std::string& url) {
    const bool landscape = url == "demo:landscape";
    const Size size = landscape ? Size(400, 200) : Size(300, 400);
    int n = 0;
    // Takes the number after the last dash: "demo:photo-2" gives 2. An address without a dash, or
    // with no digits after it, gives 0.
    if (auto dash = url.rfind('-'); dash != std::string::npos) n = std::atoi(url.c_str() + dash + 1);
    ImageContext image(size, true, 1);
    auto& c = image.context();
    // Shifts the gradient so that the photos can be told apart. For n = 2 the shift is 0.24: the
    // first colour's red becomes 0.34 and the second colour's green 0.63.
    const double hue = 0.12 * n;
    c.drawLinearGradient(Gradient{{Color(0.1 + hue, 0.35, 0.7, 1), Color(0.9, 0.75 - hue / 2, 0.45, 1)}, {}}, Point(0, 0),
                         Point(0, size.height));
    c.setFillColor(Color(1, 0.93, 0.6, 1));
    // Both sides come from the width, which keeps the disc round in either format. In the 400 x
    // 200 picture it is 72 across, with its box at (260, 24).
    c.fillEllipse(Rect(size.width * 0.65, size.height * 0.12, size.width * 0.18, size.width * 0.18));
    c.setFillColor(Color(0.12, 0.3, 0.35, 1));
    // Drawn last, so the band covers the lower 28% of the gradient: from 288 down in a picture 400
    // high.
    c.fillRect(Rect(0, size.height * 0.72, size.width, size.height * 0.28));
    return image.image();
}

void SystemScreensPage::viewDidLoad() {
    KLVBaseViewController::viewDidLoad();
    setTitle("System screens");
    // Comes before any button can open a screen, so the first "demo:" request already meets the
    // demo source.
    installDemoSource();
    status_ = View::create<Label>();
    status_->setNumberOfLines(0);
    status_->setTextColor(Color::whiteColor());
    if (auto font = ztmFontOfSize(13)) status_->setFont(*font);
    status_->setText("Screens that show one thing full screen, and the routers that hand over to the system. "
                     "Mail and store links go through the system opener (http, https, mailto and tel only).");
    view()->addSubview(status_);

    // The page owns the buttons and the buttons own their actions, so a strong reference here
    // would form a cycle and keep the page alive for good.
    std::weak_ptr<SystemScreensPage> weak = std::static_pointer_cast<SystemScreensPage>(shared_from_this());
    // The order of these calls is the order on screen, since the layout walks `buttons_` from
    // first to last.
    auto add = [&](const std::string& title, std::function<void(SystemScreensPage&)> action) {
        auto button = Button::withType(Button::Type::Custom);
        button->setTitle(title, ControlState::Normal);
        if (auto font = ztmFontOfSize(15)) button->titleLabel().setFont(*font);
        button->layer().setBorderWidth(1);
        button->layer().setBorderColor(Color(1, 1, 1, 0.5));
        button->layer().setCornerRadius(6);
        button->addAction([weak, action](Control&, unsigned) {
            if (auto self = weak.lock()) action(*self);
        }, ControlEvent::TouchUpInside);
        view()->addSubview(button);
        buttons_.push_back(button);
    };
    add("Web page: privacy policy", [](SystemScreensPage& p) { p.showWebPage(true); });
    add("Remote image", [](SystemScreensPage& p) { p.showRemoteImage(true); });
    add("Photo viewer", [](SystemScreensPage& p) { p.showPhotos(true); });
    add("Map pins", [](SystemScreensPage& p) { p.showMapPins(true); });
    add("Rate us", [](SystemScreensPage& p) { p.rateUs(); });
    add("Choose a photo", [](SystemScreensPage& p) { p.choosePhoto(); });
    add("Write a mail", [](SystemScreensPage& p) { p.writeMail(); });
}

// Stacks the label and the buttons between margins of 20, so a view 375 wide gives them 335. The
// label is measured on each pass because its text changes; buttons are 44 high at a pitch of 54,
// which leaves gaps of 10.
void SystemScreensPage::viewWillLayoutSubviews() {
    KLVBaseViewController::viewWillLayoutSubviews();
    const Rect b = view()->bounds();
    const double x = 20, w = b.size.width - 40;
    double y = view()->safeAreaInsets().top + 16;
    const double h = status_->sizeThatFits(Size(w, 1000)).height;
    status_->setFrame(Rect(x, y, w, h));
    y += h + 16;
    for (auto& button : buttons_) {
        button->setFrame(Rect(x, y, w, 44));
        y += 54;
    }
}

std::string SystemScreensPage::privacyDemoPage() {
    static const char* const kHTML = R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8"><meta name="viewport" content="width=device-width">
<title>Privacy policy</title>
<style>body{font-family:Inter,sans-serif;margin:18px;line-height:1.45;color:#17212b}h1{font-size:24px}</style>
</head><body>
<h1>Privacy policy</h1>
<p>KelvraPRO keeps your spots, favourites and settings on this computer. Forecasts are asked for
the places you choose; your position is used only to find the spots near you.</p>
<p>We never sell what we learn about you. Write to us at
<a href="mailto:team@kelvrapro.example">team@kelvrapro.example</a> to have your account removed.</p>
<p><a href="https://news.example/story" target="_blank">What changed this year</a></p>
</body></html>)";
    // The markup must be encoded: its style holds "#" signs, and a raw "#" would end the data and
    // begin a fragment.
    return "data:text/html;charset=utf-8," + percentEncoded(kHTML);
}

void SystemScreensPage::showWebPage(bool animated) {
    if (auto* nav = navigationController()) {
        // Without an engine the page offers the browser, which takes web addresses only.
        const std::string url = WebView::hasEngineFactory() ? privacyDemoPage() : kPrivacyDemoURL;
        nav->pushViewController(std::make_shared<WebViewViewController>(url, "Privacy policy"), animated);
    }
}

void SystemScreensPage::showRemoteImage(bool animated) {
    if (auto* nav = navigationController()) {
        nav->pushViewController(std::make_shared<RemoteImageViewController>("demo:landscape", "Lake at dusk"), animated);
    }
}

void SystemScreensPage::showPhotos(bool animated) {
    auto viewer = std::make_shared<KLVPhotosViewerViewController>();
    // The index counts from 0, so 1 opens the second of the four photos.
    viewer->setImageURLs({"demo:photo-0", "demo:photo-1", "demo:photo-2", "demo:photo-3"}, 1);
    presentViewController(viewer, animated);
}

void SystemScreensPage::showMapPins(bool animated) {
    auto model = std::make_shared<KLVMapPinsDetailsModel>();
    model->pins = {demoPin(43.70, 7.27, "Nice", "Kite school"), demoPin(43.55, 7.01, "Cannes", "Board rental"),
                   demoPin(43.12, 6.36, "Hyères", "Windsurf centre")};
    model->minAutoZoom = 3;
    model->maxAutoZoom = 14;
    // The callback belongs to the model of another screen, so it holds the label weakly and does
    // nothing once the label is gone. A null pin leaves the text as it was.
    std::weak_ptr<Label> status = status_;
    model->didSelectPinCallback = [status](const auto&, const auto&, const auto& pin) {
        if (auto label = status.lock(); label && pin) label->setText("Selected: " + pin->title);
    };
    auto screen = std::make_shared<KLVMapPinsDetailsViewController>();
    screen->setTitle("Offers");
    screen->configureWithViewModel(model);
    if (auto* nav = navigationController()) nav->pushViewController(screen, animated);
}

void SystemScreensPage::rateUs() { KLVRateUsRouter::presentRateUsShared(); }

void SystemScreensPage::choosePhoto() {
    // The router is made on first use and kept in a member, so it outlives this call while the
    // picker is open, and later calls use it again.
    if (!pickerRouter_) {
        pickerRouter_ = std::make_shared<KLVImagePickerRouter>();
        pickerRouter_->viewController = shared_from_this();
    }
    std::weak_ptr<Label> status = status_;
    pickerRouter_->presentPhotoSelectorWithDeleteAction(true, std::nullopt, [status](const auto& image, const auto&) {
        if (auto label = status.lock(); label && image) {
            // The casts cut off fractions: a width of 300.7 is shown as 300.
            label->setText("Picked an image of " + std::to_string(static_cast<int>(image->size().width)) + " x " +
                           std::to_string(static_cast<int>(image->size().height)) + " points");
        }
    });
}

void SystemScreensPage::writeMail() {
    if (!emailRouter_) {
        emailRouter_ = std::make_shared<KLVEmailRouter>();
        emailRouter_->viewController = shared_from_this();
    }
    emailRouter_->presentFoeBecomeSponsorSpot();
}

Page systemScreensPage() {
    Page page;
    page.name = "system-screens";
    page.title = "System screens";
    page.description = "web page, remote image, photo viewer, map pins, and the rate, photo and mail routers";
    page.make = [] { return std::make_shared<SystemScreensPage>(); };
    // Turns a show method into a scene action. It opens the screen without animation and ignores a
    // controller of another type.
    auto scene = [](void (SystemScreensPage::*action)(bool)) {
        return [action](ViewController& p) {
            if (auto* screens = dynamic_cast<SystemScreensPage*>(&p)) (screens->*action)(false);
        };
    };
    // Only the four show methods have scenes; rating, choosing a photo and writing a mail are
    // reached by their buttons.
    page.scenes = {
        {"web", "a privacy policy page (without a web engine: the browser offer)", scene(&SystemScreensPage::showWebPage)},
        {"image", "a remote landscape image, centred, zoomable", scene(&SystemScreensPage::showRemoteImage)},
        {"photos", "the photo viewer on the second of four photos", scene(&SystemScreensPage::showPhotos)},
        {"pins", "three offer pins framed on the map", scene(&SystemScreensPage::showMapPins)},
    };
    return page;
}

}  // namespace kelvra::catalogue

#pragma once
// The catalogue page of the screens that hand the user over to the system or show one thing full
// screen (`--catalogue system-screens`): the in-app web page (a built-in privacy page when a web
// engine runs, else the maker's address with the browser offer), a remote image with zoom, the photo viewer, the map pins screen, and the rate,
// photo and mail routers. Images of "demo:" addresses are drawn here instead of downloaded.

#include <memory>
#include <string>
#include <vector>

#include "app/ui_foundation/base_view_controller.h"
#include "app/ui_foundation/screens/klv_routers.h"
#include "host/catalogue/catalogue.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace kelvra::catalogue {

class SystemScreensPage : public KLVBaseViewController {
public:
    static constexpr const char* kPrivacyDemoURL = "https://www.kelvrapro.example/CustomMenuItems/26/en";
    // The privacy page that the catalogue shows in a web engine, as a "data:" address (the
    // catalogue asks no server).
    static std::string privacyDemoPage();

    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

    void showWebPage(bool animated);
    void showRemoteImage(bool animated);
    void showPhotos(bool animated);
    void showMapPins(bool animated);
    void rateUs();
    void choosePhoto();
    void writeMail();

private:
    std::vector<std::shared_ptr<Button>> buttons_;
    std::shared_ptr<Label> status_;
    std::shared_ptr<KLVImagePickerRouter> pickerRouter_;
    std::shared_ptr<KLVEmailRouter> emailRouter_;
};

// A drawn picture for a "demo:" address: "demo:landscape" (2:1), "demo:photo-N" (3:4).
Image systemScreensDemoImage(const std::string& url);

Page systemScreensPage();

}  // namespace kelvra::catalogue

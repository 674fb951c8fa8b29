#pragma once
// The spot history screen's view and the interfaces of its module: a list screen whose presenter
// hands it the rows, plus a title in the medium font and a small loading indicator on the right
// of the navigation bar. The screen also remembers what it was opened for (a spot's id or a free
// coordinate) and hands that to its module. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_form_view_controller.h"
#include "app/search/model/klv_spot_view_model.h"
#include "platform/ui/activity_indicator.h"

namespace kelvra {

class KLVSpotHistoryModuleInput {
public:
    virtual ~KLVSpotHistoryModuleInput() = default;
    virtual void configureWithSpotID(const std::string& spotID) = 0;
    virtual void configureWithCoordinate(KLVCoordinate2D coordinate) = 0;
};

// A form screen (virtually: the base form screen is its one implementation).
class KLVSpotHistoryViewInput : public virtual KLVBaseFormViewInput {
public:
    virtual void setTitle(const std::string& title) = 0;
    virtual void showThrobberInNavBar() = 0;
    virtual void hideThrobberInNavBar() = 0;
};

class KLVSpotHistoryViewOutput {
public:
    virtual ~KLVSpotHistoryViewOutput() = default;
    virtual void didTriggerViewReadyEvent() = 0;
    // The navigation bar's back action; false: the screen pops as usual.
    virtual bool handleBackAction() { return false; }
};

class KLVSpotHistoryViewController : public KLVBaseFormViewController, public KLVSpotHistoryViewInput {
public:
    static constexpr double kThrobberFadeDuration = 0.1;

    KLVSpotHistoryViewController();

    std::shared_ptr<KLVSpotHistoryViewOutput> output;
    std::weak_ptr<KLVSpotHistoryModuleInput> moduleInput;
    bool navBarThrobberVisibled() const { return navBarThrobberVisibled_; }
    const std::shared_ptr<ActivityIndicator>& navBarThrobber() const { return navBarThrobber_; }

    // Remembered and handed to the module input (when there is one).
    void configureWithSpotID(const std::string& spotID);
    void configureWithCoordinate(KLVCoordinate2D coordinate);
    const std::optional<std::string>& spotID() const { return spotID_; }
    const std::optional<KLVCoordinate2D>& coordinate() const { return coordinate_; }

    // --- KLVSpotHistoryViewInput
    void setTitle(const std::string& title) override;
    void showThrobberInNavBar() override;
    void hideThrobberInNavBar() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    std::string debugName() const override { return "KLVSpotHistoryViewController"; }

private:
    bool navBarThrobberVisibled_ = false;
    std::shared_ptr<ActivityIndicator> navBarThrobber_;
    std::optional<std::string> spotID_;
    std::optional<KLVCoordinate2D> coordinate_;
};

}  // namespace kelvra

#pragma once
// The system share sheet. The desktop has no share targets of its own: presenting a sheet hands
// its items to the share handler, which by default copies them to the general pasteboard (text
// items, one per line; the host connects it to the desktop clipboard) and says so in a short
// notice over the presenting view ("Link copied to the clipboard", gone after two seconds). A
// handler that returns an empty notice shows none. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kelvra {

class View;
class ProgressHUD;

class ShareSheet {
public:
    static constexpr const char* kCopiedNotice = "Link copied to the clipboard";
    static constexpr double kNoticeDuration = 2.0;

    // Hands the items over; returns the notice to show (empty: none).
    using Handler = std::function<std::string(const std::vector<std::string>& items)>;
    // Replaces the handler; an empty function brings the pasteboard handler back.
    static void setHandler(Handler handler);
    // Hands the items to the handler without showing anything; returns its notice.
    static std::string shareItems(const std::vector<std::string>& items);

    explicit ShareSheet(std::vector<std::string> activityItems) : activityItems_(std::move(activityItems)) {}

    const std::vector<std::string>& activityItems() const { return activityItems_; }
    // Where a tablet's popover points; the notice is shown over it when set.
    std::weak_ptr<View> popoverSourceView;

    // Shares the items and shows the notice over `view` (the presenting screen's view). The
    // notice HUD, when one is shown.
    std::shared_ptr<ProgressHUD> presentOver(View& view, bool animated);

    // Shows `notice` as a short text HUD over `view`, gone after kNoticeDuration.
    static std::shared_ptr<ProgressHUD> showNotice(View& view, const std::string& notice, bool animated);

private:
    std::vector<std::string> activityItems_;
};

}  // namespace kelvra

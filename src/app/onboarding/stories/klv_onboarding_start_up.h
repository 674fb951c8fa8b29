#pragma once
// Start-up wiring of the onboarding features: the stories row joins the default registry, the
// tips queue gets its favourites and search-history sources and draws its tips with the tip
// bubble in the colours of the theme, every navigation controller clears the shown tip when it
// shows another screen, and the backend logger's events go to the popup notes service: those
// logged before the service is attached (KLVAttachPopupNotes; it opens the service's cache, which
// the launch leaves until its first frame is drawn) are kept and handed to it then.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/analytics/klv_event_logger_new.h"

namespace kelvra {

class KLVTipBubble;

// The backend logger's delegate from the start: it keeps the events it is told, in order, until a
// delegate is attached (at most kMostKept of them, for a process that never attaches one), hands
// them to it then, and passes every later event on. Any thread.
class KLVPopupNotesRelay final : public KLVEventLoggerNewDelegate {
public:
    static constexpr std::size_t kMostKept = 1024;

    void eventLoggerDidLoggedEvent(KLVEventLoggerNew& logger, const std::string& eventName) override;
    // Once; later calls do nothing.
    void attach(std::shared_ptr<KLVEventLoggerNewDelegate> target, KLVEventLoggerNew& logger);

private:
    std::mutex mutex_;
    std::shared_ptr<KLVEventLoggerNewDelegate> target_;
    std::vector<std::string> kept_;
};

void KLVInstallOnboarding();
// Makes the popup notes service, once, and hands it the events kept until now.
void KLVAttachPopupNotes();
// A tip bubble over the platform's bubble view, in the current theme's colours.
std::shared_ptr<KLVTipBubble> KLVMakeThemedTipBubble();

}  // namespace kelvra

/*
 * Passes a sheet's strings to one process-wide handler, or joins them onto the general pasteboard
 * when none is set, and turns the returned text into a brief HUD. presentOver runs the whole path;
 * shareItems and showNotice are its two halves, usable alone.
 */
#include "platform/ui/share_sheet.h"


#include "platform/ui/progress_hud.h"
#include "platform/ui/text_input.h"

namespace kelvra {
namespace {

std::string copyToPasteboard(const std::vector<std::string>& items) {
    if (items.empty()) return {};
    std::string text;
    for (const auto& item : items) {
        // The newline waits until text has content, so leading empty items add no blank lines: "",
        // "a", "b" gives "a\nb".
        if (!text.empty()) text += '\n';
        text += item;
    }
    Pasteboard::general().setString(text);
    return ShareSheet::kCopiedNotice;
}

ShareSheet::Handler& handlerSlot() {
    static ShareSheet::Handler handler;
    return handler;
}

}  // namespace

void ShareSheet::setHandler(Handler handler) { handlerSlot() = std::move(handler); }

std::string ShareSheet::shareItems(const std::vector<std::string>& items) {
    const auto& handler = handlerSlot();
    return handler ? handler(items) : copyToPasteboard(items);
}

std::shared_ptr<ProgressHUD> ShareSheet::presentOver(View& view, bool animated) {
    const std::string notice = shareItems(activityItems_);
    if (notice.empty()) return nullptr;
    // A source view that is already gone counts as unset.
    auto source = popoverSourceView.lock();
    return showNotice(source ? *source : view, notice, animated);
}

std::shared_ptr<ProgressHUD> ShareSheet::showNotice(View& view, const std::string& notice, bool animated) {
    auto hud = ProgressHUD::showHUDAddedTo(view, animated);
    hud->setMode(ProgressHUD::Mode::Text);
    hud->label().setText(notice);
    hud->hideAnimated(true, kNoticeDuration);
    return hud;
}

}  // namespace kelvra

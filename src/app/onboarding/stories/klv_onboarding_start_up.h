#pragma once
// Start-up wiring of the onboarding features: the stories row joins the default registry, the
// tips queue gets its favourites and search-history sources and draws its tips with the tip
// bubble in the colours of the theme, every navigation controller clears the shown tip when it
// shows another screen, and the popup notes service becomes the backend logger's delegate.

#include <memory>

namespace kelvra {

class KLVTipBubble;

void KLVInstallOnboarding();
// A tip bubble over the platform's bubble view, in the current theme's colours.
std::shared_ptr<KLVTipBubble> KLVMakeThemedTipBubble();

}  // namespace kelvra

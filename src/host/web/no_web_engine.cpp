// Built without Qt WebEngine: no engine, web pages offer the browser.
#include "host/web/web_engine_host.h"

#include "platform/ui/web_view.h"

namespace kelvra::host {

std::shared_ptr<NativeViewHost> makeWebEngineHost() { return nullptr; }

std::unique_ptr<WebEngine> makeWebEngine(NativeViewHost&, WebView&) { return nullptr; }

QWidget* webEngineWidget(const WebView&) { return nullptr; }

}  // namespace kelvra::host

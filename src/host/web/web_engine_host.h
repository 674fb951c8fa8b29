#pragma once
// The desktop host's web engine: Qt WebEngine pages for the in-app web view (platform/ui/web_view.h).
// Each WebView that loads gets a QWebEngineView, a child of the host's canvas at the view's frame;
// the engine asks the view's navigation delegate about every navigation (new-window links
// included, without a target frame), reports progress, commit, finish and failures, and sends
// the request's headers with the first load.
//
// No engine is made (the web view then offers the browser) on the offscreen platform, or when the
// engine cannot start: as root with Chromium's sandbox on (QTWEBENGINE_DISABLE_SANDBOX=1 turns it
// off), or without its helper process. The engine draws without the GPU.
//
// The program loads this as a module of its own ("kelvrapro-web.so", host/web_engine_loader.h), on
// its first web page; the page tests and the page benchmark link it.
//
// Main thread only.

#include <memory>

#include "host/native_view_host.h"

class QWidget;

namespace kelvra {
class WebEngine;
class WebView;
}  // namespace kelvra

namespace kelvra::host {

// The engine as the host's native views; null when the program was built without Qt WebEngine.
std::shared_ptr<NativeViewHost> makeWebEngineHost();

// An engine for `view` on `host` (one of makeWebEngineHost(), attached); null where none starts.
std::unique_ptr<WebEngine> makeWebEngine(NativeViewHost& host, WebView& view);

// For tests and tools: the QWebEngineView that shows `view`, while one does.
QWidget* webEngineWidget(const WebView& view);

}  // namespace kelvra::host

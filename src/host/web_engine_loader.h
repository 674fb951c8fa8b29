#pragma once
// The web engine as a module of its own. Qt WebEngine takes about a second to load, which every
// start of the program would pay (`--help` included), so the program does not link it: the engine
// lives in "kelvrapro-web.so" next to the program, loaded when the first web view asks for an
// engine. Until then the host's native views are the loader's: before the Qt application is made
// it decides whether an engine may start here (and makes the settings the engine needs then); on
// first use it loads the module and hands everything over to the module's host.
//
// A module that is missing or cannot be loaded is logged once, as
//   "kelvrapro: the web engine module <path> cannot be loaded (<why>); web pages open in the browser"
// and web views then get no engine: their load fails with "The page can't be shown inside the
// app." (WebView::kEngineUnavailableCode) and the web page screen offers the browser.
//
// Main thread only.

#include <filesystem>
#include <memory>
#include <string>

#include "host/native_view_host.h"

namespace kelvra {
class WebEngine;
class WebView;
}  // namespace kelvra

namespace kelvra::host {

// What the module gives, through the C function named kWebEngineModuleEntry that it exports:
// its host of native views, and an engine for a view on that host once attached (null when none
// can start).
struct WebEngineModule {
    std::shared_ptr<NativeViewHost> (*makeHost)();
    std::unique_ptr<WebEngine> (*makeEngine)(NativeViewHost& host, WebView& view);
};
using WebEngineModuleEntry = const WebEngineModule* (*)();
inline constexpr const char* kWebEngineModuleEntry = "kelvraWebEngineModule";
inline constexpr const char* kWebEngineModuleFileName = "kelvrapro-web.so";

// The module next to the running program.
std::filesystem::path defaultWebEngineModulePath();

// Why the web engine cannot start in this process; empty when it can.
std::string webEngineStartProblem();

// Whether a web engine may start: not `offscreen` (no display), and no start problem (which it
// logs). When it may, makes the settings the engine needs before the Qt application is made.
bool prepareWebEngineStart(bool offscreen);

// The host's native views, with the engine loaded from `module` on first use.
std::shared_ptr<NativeViewHost> makeDeferredWebEngineHost(std::filesystem::path module = defaultWebEngineModulePath());

}  // namespace kelvra::host

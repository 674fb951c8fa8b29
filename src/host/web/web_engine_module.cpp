// The entry of the web engine module (kelvrapro-web.so), which the program loads on its first web
// page (host/web_engine_loader.h).
#include "host/web/web_engine_host.h"
#include "host/web_engine_loader.h"
#include "platform/ui/web_view.h"

extern "C" __attribute__((visibility("default"))) const kelvra::host::WebEngineModule* kelvraWebEngineModule() {
    static const kelvra::host::WebEngineModule module{&kelvra::host::makeWebEngineHost, &kelvra::host::makeWebEngine};
    return &module;
}

#pragma once
// The web page that explains the forecast models. Its content comes from the backend's RPC
// endpoint (method "modelsHelp"), asked for in the user's language and for the user's id, with
// the application's identity in the header fields. The address holds the user id, so it is never
// written to the log at info level or above. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/ui_foundation/screens/web_view_view_controller.h"
#include "platform/foundation/error.h"

namespace kelvra {

class Bundle;

class KlvModelsHelperViewController : public WebViewViewController {
public:
    // The request for the program's bundle, locale and session, and the title "models_help_title".
    KlvModelsHelperViewController();

    // What the page is made of.
    struct RequestInputs {
        std::string shortVersion;  // "CFBundleShortVersionString"
        std::string build;         // "CFBundleVersion"
        std::string identifier;    // the bundle identifier
        std::string language;      // the current locale's language code
        std::string userID;        // empty without a user
        std::string baseURL;       // the backend's RPC endpoint
    };
    static RequestInputs currentInputs();
    // "<short> (<build>)"; a missing part is written as empty text.
    static std::string versionText(const std::string& shortVersion, const std::string& build);
    // The web request: GET <base>?method=modelsHelp&language=..&userID=.. with the headers
    // "App-Identifier", "App-Platform" ("ios") and "App-Version".
    static Result<WebRequest> makeRequest(const RequestInputs& inputs);

    std::string debugName() const override { return "KlvModelsHelperViewController"; }

private:
    explicit KlvModelsHelperViewController(const RequestInputs& inputs);
};

}  // namespace kelvra

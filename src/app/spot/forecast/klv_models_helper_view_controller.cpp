/*
 * Builds the request for the models help page and passes it to the web view base class. The inputs
 * are first gathered from the bundle, locale, session and API configuration, then turned into a
 * request by a static function that reads nothing else. That split lets a request be made from any
 * given inputs without the global state.
 */
#include "app/spot/forecast/klv_models_helper_view_controller.h"

#include "app/core/yq_session.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/kws_request.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/localized_strings.h"

namespace kelvra {

namespace {
// The base class needs a request even when none could be built, so a failure becomes an empty one
// and the error is dropped here. It runs before the base is constructed, which works because
// makeRequest is static.
WebRequest requestOrEmpty(const KlvModelsHelperViewController::RequestInputs& inputs) {
    auto request = KlvModelsHelperViewController::makeRequest(inputs);
    return request ? *request : WebRequest{};
}
}  // namespace

KlvModelsHelperViewController::KlvModelsHelperViewController() : KlvModelsHelperViewController(currentInputs()) {}

KlvModelsHelperViewController::KlvModelsHelperViewController(const RequestInputs& inputs)
    : WebViewViewController(requestOrEmpty(inputs), localizedString("models_help_title")) {}

KlvModelsHelperViewController::RequestInputs KlvModelsHelperViewController::currentInputs() {
    const auto& bundle = Bundle::main();
    RequestInputs inputs;
    inputs.shortVersion = bundle.shortVersion();
    inputs.build = bundle.build();
    inputs.identifier = bundle.identifier();
    inputs.language = Locale::current().languageCode();
    inputs.userID = YQSession::session()->userID().value_or("");
    const auto config = KLVAPIInstanceConfig::defaultConfig();
    // Without a default configuration the base address is empty, and makeRequest is still called
    // with it.
    inputs.baseURL = config ? config->kelvraBaseURL() : std::string();
    return inputs;
}

// "5.1" and "204" give "5.1 (204)"; an empty build gives "5.1 ()".
std::string KlvModelsHelperViewController::versionText(const std::string& shortVersion, const std::string& build) {
    return shortVersion + " (" + build + ")";
}

Result<WebRequest> KlvModelsHelperViewController::makeRequest(const RequestInputs& inputs) {
    KwsParams params = KwsParams::object();
    params["language"] = inputs.language;
    params["userID"] = inputs.userID;
    auto api = std::make_shared<KwsKelvraAPIRequest>(inputs.baseURL, "modelsHelp", std::move(params));
    // The wrapper adds the identity headers around the API request, so the address and the headers
    // both have to be read from the wrapper's result.
    const KwsRequestHeader wrapped(api, {{"App-Identifier", inputs.identifier},
                                         {"App-Platform", "ios"},
                                         {"App-Version", versionText(inputs.shortVersion, inputs.build)}});
    auto request = wrapped.urlRequest();
    if (!request) return request.error();
    WebRequest web;
    web.url = request->url;
    web.headers = request->headers.fields();
    return web;
}

}  // namespace kelvra

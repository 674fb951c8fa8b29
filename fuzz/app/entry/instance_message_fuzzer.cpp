// Any bytes as a message on the single-instance channel: the message parser, then what the
// running program does with it (a link, a user activity, a push payload), must end without a crash
// or a sanitizer report.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "app/entry/klv_user_activity.h"
#include "fuzz_input.h"
#include "host/instance_channel.h"
#include "platform/services/app_sdks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool home = [] {
        ::setenv("KELVRA_HOME", kelvra::fuzz::freshScratchFolder("message-home").c_str(), 1);
        return true;
    }();
    (void)home;
    auto message = kelvra::host::parseInstanceMessage(kelvra::fuzz::inputText(data, size));
    if (!message.ok()) return 0;
    (void)kelvra::host::parseInstanceMessage(kelvra::host::encodeInstanceMessage(*message));
    switch (message->kind) {
        case kelvra::host::InstanceMessage::Kind::URL:
            (void)kelvra::DeepLinkAttributionSDK::parametersFromURL(message->url);
            break;
        case kelvra::host::InstanceMessage::Kind::Push:
            kelvra::DeepLinkAttributionSDK::shared()->handlePushNotification(message->payload);
            break;
        case kelvra::host::InstanceMessage::Kind::Activity: {
            kelvra::KLVUserActivityContext context;
            context.storedSpot = [](long long) { return std::optional<kelvra::KLVSpotViewModel>(); };
            context.storedStation = [](const std::string&) { return std::optional<kelvra::KLVSpotViewModel>(); };
            (void)kelvra::KLVUserActivityHandler::handleUserActivity(message->payload, context);
            break;
        }
        case kelvra::host::InstanceMessage::Kind::Activate:
            break;  // brings the window forward: nothing parsed
    }
    return 0;
}

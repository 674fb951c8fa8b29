/*
 * Sends reads and writes of a remote key-value store as form posts and reports the outcome through
 * blocks. Both public calls compute a checksum, fill an ordered field list and hand it to p_run,
 * which wraps it in an operation on the client's own queue. The text that is checksummed must be
 * the same text that goes into the fields, so both are taken from the same variables.
 */
#include "app/data/yq_pilot.h"

#include "app/data/klv_api_errors.h"
#include "app/data/klv_api_instance_config.h"
#include "app/data/klv_api_operation.h"
#include "app/data/klv_services_config.h"
#include "platform/foundation/digest.h"

namespace kelvra {

// The configured addresses are read once, at the first call; later configuration changes do not
// reach this instance.
YQPilot& YQPilot::sharedInstance() {
    static YQPilot shared(KLVKeyValueStoreReadURLString(), KLVKeyValueStoreWriteURLString());
    return shared;
}

YQPilot::YQPilot(std::string readURL, std::string writeURL, std::shared_ptr<net::URLSession> session)
    : readURL_(std::move(readURL)), writeURL_(std::move(writeURL)), session_(std::move(session)),
      apiQueue_("YQPilot", QualityOfService::Default) {
    apiQueue_.setMaxConcurrentOperationCount(kMaxConcurrentOperations);
}

std::string YQPilot::checksumForString(std::string_view text) {
    std::string covered = KLVServicesConfig::value("kvsChecksumPrefix");
    covered += text;
    covered += KLVServicesConfig::value("kvsChecksumSuffix");
    return digest::sha256Hex(covered);
}

// A template because reads and writes pass different callable types; each must be testable as a
// bool, since an empty one is skipped.
template <typename Success>
void YQPilot::p_run(const std::string& url, const nlohmann::ordered_json& fields, Success success, ErrorBlock error) {
    auto operation = std::make_shared<KLVAPIOperation>(net::URLRequest(url), session_);
    operation->setPostData(fields);
    operation->setCompletionBlockWithSuccess(
        [success, error](KLVAPIOperationBase&, const net::Data& body) {
            auto check = klvCheckResult(net::stringFromData(body));
            if (check.ok()) {
                // The value is moved into the closure because the block runs later, when the
                // checked reply no longer exists.
                if (success) MainQueue::shared().async([success, value = std::move(*check.response)] { success(value); });
                return;
            }
            if (error) error(check.parseError);
        },
        [error](KLVAPIOperationBase&, const Error& e) {
            if (error && !klvIsCancellation(e)) MainQueue::shared().async([error, e] { error(e); });
        },
        {});
    apiQueue_.addOperation(operation);
}

void YQPilot::readValue(const std::string& key, const std::optional<std::string>& secret, ReadSuccessBlock success,
                        ErrorBlock error) {
    // A missing secret counts as an empty one, both here and in the field below.
    const std::string checksum = checksumForString(key + secret.value_or(std::string()));
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["key"] = key;
    fields["secret"] = secret.value_or(std::string());
    fields["checksum"] = checksum;
    p_run(readURL_, fields, std::move(success), std::move(error));
}

void YQPilot::writeKey(const std::string& key, const nlohmann::json& value, const std::optional<std::string>& secret,
                       WriteSuccessBlock success, ErrorBlock error) {
    std::string valueText;
    // A text is sent without JSON quotes: the string abc goes out as abc, while the number 5
    // becomes "5" and an object its compact dump.
    if (value.is_string()) {
        valueText = value.get<std::string>();
    } else {
        try {
            // dump throws on strings that are not valid UTF-8.
            valueText = value.dump();
        } catch (const nlohmann::json::exception& e) {
            if (error) error(Error::make("kelvra.json", 2, std::string("The value cannot be written as JSON: ") + e.what()));
            return;
        }
    }
    // The order is key, value, secret, whereas a read covers only key and secret.
    const std::string checksum = checksumForString(key + valueText + secret.value_or(std::string()));
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    fields["key"] = key;
    fields["secret"] = secret.value_or(std::string());
    fields["checksum"] = checksum;
    fields["value"] = valueText;
    std::function<void(const nlohmann::json&)> done;
    // Without a success block done stays empty, so p_run's test skips it instead of calling an
    // empty function.
    if (success) done = [success](const nlohmann::json&) { success(); };
    p_run(writeURL_, fields, std::move(done), std::move(error));
}

}  // namespace kelvra

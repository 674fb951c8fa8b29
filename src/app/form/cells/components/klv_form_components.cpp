/*
 * Turns an error or a loading state into the one-row array that a screen shows in place of its
 * content. An error first becomes text through KLVFormUserTextForError, then the error builder's
 * details, and `build` copies the builder's fields into a new banner. Since `build` clears
 * nothing, the fields keep their values until they are overwritten or `reset` runs.
 */
#include "app/form/cells/components/klv_form_components.h"

#include <nlohmann/json.hpp>

#include "app/analytics/klv_log.h"
#include "app/form/cells/components/klv_info_banner_view_model.h"
#include "platform/foundation/localized_strings.h"
#include "platform/foundation/text.h"

namespace kelvra {

std::string KLVFormUserTextForError(const Error& error) {
    // This key wins over the domain check below, whatever the domain; a value that is not a string
    // is passed over.
    if (const auto key = error.userInfo->find("descriptionForUser"); key != error.userInfo->end() && key->is_string())
        return localizedString(key->get<std::string>());
    // The JSON library's own text quotes bytes of the reply: it goes to the log, not on screen.
    if (error.domain == "kelvra.json") {
        KLVLogMessage(KlgLogLevel::error, __func__, nullptr, "Shown as a user message: %@", error.description);
        return localizedString(error.code == 2 ? "unknown_error" : "cant_parse_server_response");
    }
    return error.description;
}

void KLVFormErrorComponentBuilder::setTitleAndDetailsFromError(const std::optional<Error>& error) {
    // Drops a title left from an earlier use, so it does not stand above the new error's text.
    title_.reset();
    details_ = error ? std::optional<std::string>(KLVFormUserTextForError(*error)) : std::nullopt;
}

void KLVFormErrorComponentBuilder::setDefaultWithRetryFromError(const std::optional<Error>& error) {
    setTitleAndDetailsFromError(error);
    actionTitle_ = text::uppercase(localizedString("title_retry"));
}

void KLVFormErrorComponentBuilder::reset() {
    title_.reset();
    details_.reset();
    actionTitle_.reset();
    actionHandler_ = nullptr;
}

KLVViewModelArray KLVFormErrorComponentBuilder::build() {
    auto vm = std::make_shared<KLVInfoBannerViewModel>();
    vm->style = style_ ? style_ : KLVInfoBannerCellStyle::mainStyle();
    // Being above 0, it makes the cell's `sizeThatFits` return it instead of the measured height.
    vm->style->forcedHeight = 180;
    vm->title = title_;
    vm->details = details_;
    vm->actionTitle = actionTitle_;
    if (identifier_) vm->setIdentifier(*identifier_);
    // Answers the event the cell sends on a press; the view model's `actionCallback` stays unset
    // here.
    if (actionHandler_) vm->on(KLVFormActionEnum::infoBannerButtonDidPress(), actionHandler_);
    return KLVMakeViewModelArray({vm});
}

void KLVFormThrobberComponentBuilder::reset() { details_.reset(); }

KLVViewModelArray KLVFormThrobberComponentBuilder::build() {
    auto vm = std::make_shared<KLVThrobberViewModel>();
    vm->activityDescription = details_;
    vm->style = style_ ? style_ : KLVThrobberCellStyle::defaultWhiteStyle();
    return KLVMakeViewModelArray({vm});
}

}  // namespace kelvra

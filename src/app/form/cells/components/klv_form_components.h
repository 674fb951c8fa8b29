#pragma once
// Builders of the loading row and the error row that screens show in place of their content.
// A presenter keeps a builder, sets its fields, calls `build` (always exactly one view model) and
// `reset` before the next use. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/form/cells/components/klv_throbber_cell.h"
#include "app/form/klv_base_view_model.h"
#include "app/styles/info_banner_cell_style.h"
#include "platform/foundation/error.h"

namespace kelvra {

class KLVFormBaseComponentBuilderInterface {
public:
    virtual ~KLVFormBaseComponentBuilderInterface() = default;
    virtual void reset() = 0;
    virtual KLVViewModelArray build() = 0;
};

// The text an error card shows: the localised "descriptionForUser" key when the error carries
// one, a localised message for errors of the JSON reader (whose own text is logged instead, since
// it quotes the reply), else the error's description.
std::string KLVFormUserTextForError(const Error& error);

class KLVFormErrorComponentBuilderInterface : public KLVFormBaseComponentBuilderInterface {
public:
    // Title none, details the error's user text (none for no error; see KLVFormUserTextForError).
    virtual void setTitleAndDetailsFromError(const std::optional<Error>& error) = 0;
    // As above, and the button titled with the upper-cased "title_retry" text; the handler is
    // the caller's to set.
    virtual void setDefaultWithRetryFromError(const std::optional<Error>& error) = 0;

    virtual const std::optional<std::string>& title() const = 0;
    virtual void setTitle(std::optional<std::string> title) = 0;
    virtual const std::optional<std::string>& details() const = 0;
    virtual void setDetails(std::optional<std::string> details) = 0;
    virtual const std::optional<std::string>& actionTitle() const = 0;
    virtual void setActionTitle(std::optional<std::string> actionTitle) = 0;
    virtual const KLVFormActionBlock& actionHandler() const = 0;
    virtual void setActionHandler(KLVFormActionBlock handler) = 0;
    virtual const KLVInfoBannerCellStyle::Ref& style() const = 0;
    virtual void setStyle(KLVInfoBannerCellStyle::Ref style) = 0;
};

class KLVFormThrobberComponentBuilderInterface : public KLVFormBaseComponentBuilderInterface {
public:
    virtual const std::optional<std::string>& details() const = 0;
    virtual void setDetails(std::optional<std::string> details) = 0;
    virtual const KLVThrobberCellStyle::Ref& style() const = 0;
    virtual void setStyle(KLVThrobberCellStyle::Ref style) = 0;
};

// Builds one info banner: its style is the builder's (or a new mainStyle) with a forced height of
// 180 points, and a set handler is bound on "infoBannerButtonDidPress".
class KLVFormErrorComponentBuilder : public KLVFormErrorComponentBuilderInterface {
public:
    // Set: the banner's identifier (the same for every build, so the row updates in place).
    const std::optional<std::string>& identifier() const { return identifier_; }
    void setIdentifier(std::optional<std::string> identifier) { identifier_ = std::move(identifier); }

    void setTitleAndDetailsFromError(const std::optional<Error>& error) override;
    void setDefaultWithRetryFromError(const std::optional<Error>& error) override;
    // Clears title, details, button title and handler; identifier and style stay.
    void reset() override;
    KLVViewModelArray build() override;

    const std::optional<std::string>& title() const override { return title_; }
    void setTitle(std::optional<std::string> title) override { title_ = std::move(title); }
    const std::optional<std::string>& details() const override { return details_; }
    void setDetails(std::optional<std::string> details) override { details_ = std::move(details); }
    const std::optional<std::string>& actionTitle() const override { return actionTitle_; }
    void setActionTitle(std::optional<std::string> actionTitle) override { actionTitle_ = std::move(actionTitle); }
    const KLVFormActionBlock& actionHandler() const override { return actionHandler_; }
    void setActionHandler(KLVFormActionBlock handler) override { actionHandler_ = std::move(handler); }
    const KLVInfoBannerCellStyle::Ref& style() const override { return style_; }
    void setStyle(KLVInfoBannerCellStyle::Ref style) override { style_ = std::move(style); }

private:
    std::optional<std::string> identifier_;
    std::optional<std::string> title_;
    std::optional<std::string> details_;
    std::optional<std::string> actionTitle_;
    KLVFormActionBlock actionHandler_;
    KLVInfoBannerCellStyle::Ref style_;
};

// Builds one loading row with a new identifier: the builder's text and style (defaultWhiteStyle
// when none).
class KLVFormThrobberComponentBuilder : public KLVFormThrobberComponentBuilderInterface {
public:
    // Clears the text; the style stays.
    void reset() override;
    KLVViewModelArray build() override;

    const std::optional<std::string>& details() const override { return details_; }
    void setDetails(std::optional<std::string> details) override { details_ = std::move(details); }
    const KLVThrobberCellStyle::Ref& style() const override { return style_; }
    void setStyle(KLVThrobberCellStyle::Ref style) override { style_ = std::move(style); }

private:
    std::optional<std::string> details_;
    KLVThrobberCellStyle::Ref style_;
};

}  // namespace kelvra

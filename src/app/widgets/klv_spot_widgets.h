#pragma once
// The spot screen's own form widgets: what the spot screen knows of the brand information widget
// (brand_info/) and the spot poll widget (poll/), and the check both make before opening a page
// the backend named.

#include <optional>
#include <string>

#include "app/search/model/klv_spot_view_model.h"
#include "app/widgets/klv_form_widget.h"

namespace kelvra {

class KLVBrandInfoWidgetModuleInput : public virtual KLVFormWidgetInput {
public:
    // The spot whose brand is shown; configured only by a present spot.
    virtual void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) = 0;
};

class KLVPollWidgetModuleInput : public virtual KLVFormWidgetInput {
public:
    virtual void configureWithSpot(const std::optional<KLVSpotViewModel>& spot) = 0;
};

// Whether a web address sent by the backend may open in the in-app web page: only "http" and
// "https" (any case) with something after the scheme. Anything else ("javascript:", "file:",
// "kelvraapp:") is refused.
bool KLVIsWebPageURL(const std::string& url);

}  // namespace kelvra

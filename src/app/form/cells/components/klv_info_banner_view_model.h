#pragma once
// The info banner row's data: a title, a text and an optional button title (the button hides when
// the title is empty), with its style. A press of the button calls `actionCallback` when set, then
// sends "infoBannerButtonDidPress" with no user data through the row's actions delegate.
//
// Header-only, so that the form kit's error component can build it without linking the widgets.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/styles/info_banner_cell_style.h"

namespace kelvra {

namespace KLVFormActionEnum {
inline std::string infoBannerButtonDidPress() { return "infoBannerButtonDidPress"; }
}  // namespace KLVFormActionEnum

struct KLVInfoBannerViewModel : KLVBaseViewModel {
    std::optional<std::string> title;
    std::optional<std::string> details;
    std::optional<std::string> actionTitle;
    std::shared_ptr<KLVInfoBannerCellStyle> style;
    std::function<void(const std::shared_ptr<KLVInfoBannerViewModel>& viewModel)> actionCallback;
};

}  // namespace kelvra

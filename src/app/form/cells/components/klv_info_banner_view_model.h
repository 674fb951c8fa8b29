#pragma once
// The info banner row's data: a title, a details text, an optional button (hidden when its title
// is missing or empty) and an image under it, with its style. A press of the button calls
// `actionCallback` when set, then sends "infoBannerButtonDidPress" with no user data through the
// row's actions delegate.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"
#include "app/styles/info_banner_cell_style.h"
#include "platform/graphics/image.h"

namespace kelvra {

class KLVInfoBannerCell;

namespace KLVFormActionEnum {
inline std::string infoBannerButtonDidPress() { return "infoBannerButtonDidPress"; }
}  // namespace KLVFormActionEnum

struct KLVInfoBannerViewModel : KLVBaseViewModel {
    using ActionCallback =
        std::function<void(const std::shared_ptr<KLVInfoBannerViewModel>& viewModel, KLVInfoBannerCell& cell)>;

    std::optional<std::string> title;
    std::optional<std::string> details;
    std::optional<std::string> actionTitle;
    ActionCallback actionCallback;
    std::optional<Image> image;
    std::shared_ptr<KLVInfoBannerCellStyle> style;

    // An error banner: the text as details and the upper-cased "title_retry" on the button, with
    // the style; no title, image or callback.
    static std::shared_ptr<KLVInfoBannerViewModel> infoBannerForError(const std::string& errorText,
                                                                      std::shared_ptr<KLVInfoBannerCellStyle> style);
};

}  // namespace kelvra

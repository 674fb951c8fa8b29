#pragma once
// Rows the home screen builds itself besides the widgets' rows: the search field and the "what is"
// banner. Their cells come with the search and banner features; until then the list shows them
// with the kit's fallback.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/form/klv_base_view_model.h"

namespace kelvra {

class View;

class KLVSearchViewModel : public KLVBaseViewModel {
public:
    // The pressed cell.
    std::function<void(View* cell)> onDidPress;
};

class KlvWhatIsBannerViewModel : public KLVBaseViewModel {
public:
    std::optional<std::string> title;
    std::string backgroundImageName;
    int bannerType = 0;
};

}  // namespace kelvra

#include "app/search/klv_search_assembly.h"

#include "platform/foundation/localized_strings.h"

namespace kelvra {

KLVSearchViewController::KLVSearchViewController() { setTitle(localizedString("search_title")); }

std::shared_ptr<KLVSearchViewController> KLVSearchAssembly::viewSearch() {
    return std::make_shared<KLVSearchViewController>();
}

}  // namespace kelvra

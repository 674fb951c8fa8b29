#include "app/offers/klv_offer_list_assembly.h"

namespace kelvra {

std::shared_ptr<KLVOfferListViewController> KLVOfferListAssembly::viewOfferList() {
    if (!view_) view_ = std::make_shared<KLVOfferListViewController>();
    return view_;
}

}  // namespace kelvra

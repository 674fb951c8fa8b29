#pragma once
// The catalogue's profile records: a regular rider and a business (kite school with position,
// address, phone and two social pages), both signed up and showing their favourites.

#include <memory>

#include "app/accounts/klv_user.h"

namespace kelvra::catalogue {

std::shared_ptr<KLVUser> profileCatalogueUser(bool isBusiness);

}  // namespace kelvra::catalogue

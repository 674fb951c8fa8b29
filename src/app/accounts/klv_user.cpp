#include "app/accounts/klv_user.h"

namespace kelvra {

std::string KLVUser::chatName() const { return chatName_.empty() ? fullname : chatName_; }

void KLVUser::setChatName(std::string name) { chatName_ = std::move(name); }

std::shared_ptr<KLVUser> KLVUser::copy() const { return std::make_shared<KLVUser>(*this); }

}  // namespace kelvra

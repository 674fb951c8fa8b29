#include "app/side_menu/klv_side_menu_assembly.h"

namespace kelvra {

struct KLVMenuScreens {};

std::shared_ptr<ViewController> KLVSideMenuAssembly::build() { return build(KLVMenuScreens{}); }

std::shared_ptr<ViewController> KLVSideMenuAssembly::build(KLVMenuScreens /*screens*/) {
    return std::make_shared<ViewController>();
}

}  // namespace kelvra

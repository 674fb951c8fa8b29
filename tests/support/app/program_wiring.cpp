/*
 * Installs the start-up wiring, then requires it under the name "test".
 */
#include "program_wiring.h"

#include "app/entry/klv_start_up_wiring.h"

namespace kelvra::testing {

void wireAsTheProgram() {
    KLVInstallStartUpWiring();
    KLVRequireStartUpWiring("test");
}

}  // namespace kelvra::testing

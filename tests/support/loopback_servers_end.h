#pragma once
// Without the HTTP library's header: for the test environment, which ends every loopback server
// that is still running (a server of static storage would otherwise answer a late request while
// the process takes down the library's own statics).

namespace kelvra::testing {

void stopEveryLoopbackServer();

}  // namespace kelvra::testing

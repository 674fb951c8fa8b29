#pragma once
// The suite server of a test program (see suite_launcher.cpp): when the launcher started this
// process as one, serves the launcher's requests, forking a process for each, and returns only in
// such a process, with `argc` and `argv` set to the request's arguments and the environment,
// working folder and standard streams to the request's. Otherwise returns at once.

namespace kelvra::testing {

void serveSuitesIfAsked(int& argc, char**& argv);

}  // namespace kelvra::testing

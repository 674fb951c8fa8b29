#pragma once
// Everything start-up connects before its first screen, in one place and in its order: the hooks
// the data layer's lower layers leave open, the module wirings, the colour sources and built-in
// profiles, the list rows that features add to the form kit, and the station share and link hooks.
// The program's delegate, the developer catalogue, the benchmarks and the tests' start-up fixture
// all call `KLVInstallStartUpWiring`, so that each runs with the same seams.
//
// A seam that is found missing afterwards (installed by nobody, or reset since) fails loudly:
// `KLVRequireStartUpWiring` stops the program with the names of the missing seams, where a missing
// one would otherwise draw a black wind ring or an empty list row without a word. Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvra {

struct KLVStartUpWiring {
    // Opens the page of a station's link text (the program's root router pushes it); none: a tapped
    // station link opens nothing.
    std::function<void(const std::string& linkText)> openMeteostationLink;
};

// Installs every seam (again on a later call: each install replaces its earlier one; the list rows
// are added once per process), then requires them all.
void KLVInstallStartUpWiring(const KLVStartUpWiring& wiring = {});

// The names of the seams, in the order they are installed.
std::vector<std::string> KLVStartUpSeamNames();
// The names of the seams that are not in place now; empty when start-up wired them all.
std::vector<std::string> KLVMissingStartUpSeams();
// Stops the program (after one line on standard error naming `who` and the missing seams) when a
// seam is missing.
void KLVRequireStartUpWiring(std::string_view who);

}  // namespace kelvra

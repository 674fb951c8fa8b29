#pragma once
// Tests and benchmarks that draw or run as the program does start with the program's own start-up
// wiring (every seam, in its order), never with a hand-picked part of it: a seam that is missing
// stops the run with its name. A test calls it from its fixture's SetUp, a benchmark before its
// loop.

namespace kelvra::testing {

// Installs the program's seams (the list rows once per process) and requires them all.
void wireAsTheProgram();

}  // namespace kelvra::testing

// The main of every test program: run the selected tests, in this process or, when the suite
// launcher started it as its program's suite server, in a process forked for each request.
#include <gtest/gtest.h>

#include "suite_server.h"

int main(int argc, char** argv) {
    kelvra::testing::serveSuitesIfAsked(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A bare case runner with one failing case, run on a second thread with the
// runner's defaults (debugger breaks on). Under a tracer the failure raises
// SIGTRAP on that thread: the tests use it to show that their tracer sees a
// debugger break wherever it is raised.
#define DOCTEST_CONFIG_IMPLEMENT
#include <doctest/doctest.h>

#include <thread>

TEST_CASE("a failing assertion") {
    CHECK_EQ(1, 2);
}

int main(int argc, char** argv) {
    int result = 0;
    std::thread runner([&] {
        doctest::Context context(argc, argv);
        result = context.run();
    });
    runner.join();
    return result;
}

// How the benchmark programs report: the build they run in, the best of a
// few repetitions, and a figure beside its floor. Defined here, in each
// program's own code, so that build_type() tells how that program was built.
#pragma once

#include <algorithm>
#include <cstdio>

namespace bench {

// How the calling program was built, for the first line of its report.
inline const char* build_type() {
#if defined(__OPTIMIZE__) && defined(NDEBUG)
    return "optimised, NDEBUG (release)";
#elif defined(__OPTIMIZE__)
    return "optimised, assertions on";
#else
    return "not optimised (debug): figures are not representative";
#endif
}

// The best of `repeats` runs of measure(): the lowest, or the highest when
// higher is better (a throughput).
template <typename Measure>
double best_of(int repeats, Measure measure, bool is_lower_better = true) {
    double best = measure();
    for (int i = 1; i < repeats; i++) {
        const double value = measure();
        best = is_lower_better ? std::min(best, value) : std::max(best, value);
    }
    return best;
}

// One line of a report: the figure, its floor and their ratio.
inline void print_figure(const char* name, double value, const char* unit, double floor, double ratio) {
    printf("  %-24s %10.3f %-7s floor %10.3f  ratio %5.2f\n", name, value, unit, floor, ratio);
}

} // namespace bench

// Footprint (d): linked into a copy of service-module-checks, reports the
// figures when the program exits (after every case ran, so the heap figure
// is the peak of the whole run).
#include "footprint_report.h"

#include <cstdlib>

namespace {

void report_at_exit() {
    footprint_report("checks");
}

const int registered = std::atexit(report_at_exit);

} // namespace

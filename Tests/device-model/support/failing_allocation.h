// Makes the kernel's next non-throwing allocation fail, to reach its
// out-of-memory paths. The suite replaces the non-throwing operator new.
#pragma once

namespace nimbra::test {

// The next `operator new(size, std::nothrow)` returns null.
void fail_next_nothrow_allocation();

// True while the armed failure has not been used up.
bool nothrow_failure_pending();

} // namespace nimbra::test

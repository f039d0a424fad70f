// Makes non-throwing allocations (new (std::nothrow)) fail on demand. Linking
// this library replaces the non-throwing operator new and operator new[] of
// the whole executable; throwing allocations are never affected.
#pragma once

namespace nimbra::test {

// While alive, the non-throwing allocation number `skip` + 1 from now (and
// every one after it, when `fail_all_after` is set) returns null; the `skip`
// before it succeed.
class FailNothrowAllocation {
public:
    explicit FailNothrowAllocation(int skip = 0, bool fail_all_after = false);
    ~FailNothrowAllocation();
    FailNothrowAllocation(const FailNothrowAllocation&) = delete;
    FailNothrowAllocation& operator=(const FailNothrowAllocation&) = delete;

    // How many non-throwing allocations were refused so far.
    int refused_count() const;
};

} // namespace nimbra::test

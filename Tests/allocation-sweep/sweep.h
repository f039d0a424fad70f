// The operations of the allocation-failure sweep: one row per public
// operation that allocates, with what it needs around it.
#pragma once

#include "nimbra/error.h"

#include <string>
#include <vector>

namespace nimbra::test {

struct SweepOperation {
    const char* name;
    // Puts in place what the operation needs; runs outside the injection window.
    void (*prepare)();
    // The operation itself. A null pointer result reads as ERROR_OUT_OF_MEMORY.
    error_t (*run)();
    // Answers to a refused allocation besides ERROR_OUT_OF_MEMORY.
    std::vector<error_t> answers;
    // A refusal may end the process through the fatal check.
    bool may_end_in_fatal_check;
    // Set for an operation whose documented answer to some refusals is
    // ERROR_NONE with a loss (a notification not delivered, a name not
    // changed): brings the state back to that before `run`.
    void (*undo)();
    // What a caller can observe after a successful run.
    std::string (*state)();
    // Releases everything `prepare` and `run` made, from any state they leave.
    void (*finish)();
};

const std::vector<SweepOperation>& sweep_operations();

} // namespace nimbra::test

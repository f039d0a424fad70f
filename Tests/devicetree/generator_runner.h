// Runs the board generator on a board and its overlays in a fresh output
// folder and gives back how it ended and what it wrote.
#pragma once

#include "child_process.h"

#include <string>
#include <vector>

namespace devicetree_test {

struct Generated {
    nimbra::test::ChildResult run;
    // The generated source ("" when none was written).
    std::string source;
};

// `name` names the output folder under BOARD_OUT and the board's C name;
// `bindings` are searched before the built-in ones. The folder is emptied
// first unless `fresh` is false.
Generated generate(const std::string& name, const std::string& dts, const std::vector<std::string>& overlays = {},
                   const std::vector<std::string>& bindings = {}, bool fresh = true);

// The path of a file of this test folder.
std::string case_path(const std::string& file);

// The number of the first line of `path` that holds `marker`, or 0.
int line_of(const std::string& path, const std::string& marker);

} // namespace devicetree_test

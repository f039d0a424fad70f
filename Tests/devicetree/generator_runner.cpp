/*
 * Builds the generator's command line, runs it under Python as a child process, and returns the
 * result with the source read back from the output folder.
 */
#include "generator_runner.h"

#include "program_runner.h"

#include <filesystem>
#include <fstream>

namespace devicetree_test {

Generated generate(const std::string& name, const std::string& dts, const std::vector<std::string>& overlays,
                   const std::vector<std::string>& bindings, bool fresh) {
    const std::string out = std::string(BOARD_OUT) + "/" + name;
    // Otherwise a source left by an earlier run of the same name could pass for this run's.
    if (fresh) std::filesystem::remove_all(out);
    std::vector<std::string> arguments = {BOARD_GENERATOR, "--name", name, "--dts", dts, "--out-dir", out};
    for (const std::string& overlay : overlays) {
        arguments.push_back("--overlay");
        arguments.push_back(overlay);
    }
    for (const std::string& directory : bindings) {
        arguments.push_back("--bindings");
        arguments.push_back(directory);
    }
    Generated generated;
    generated.run = nimbra::test::run_program(BOARD_PYTHON, arguments);
    generated.source = nimbra::test::read_file(out + "/" + name + ".cpp");
    return generated;
}

std::string case_path(const std::string& file) {
    return std::string(BOARD_CASES) + "/" + file;
}

int line_of(const std::string& path, const std::string& marker) {
    std::ifstream stream(path);
    int number = 0;
    for (std::string line; std::getline(stream, line);) {
        number++;
        if (line.find(marker) != std::string::npos) return number;
    }
    return 0;
}

} // namespace devicetree_test

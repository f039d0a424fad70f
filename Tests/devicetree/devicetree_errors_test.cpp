// Every kind of mistake in a board stops the generator with the file and
// line where it was written and a reason. Each case is a small board under
// bad/ whose line of the mistake carries the marker "ERROR".
#include "generator_runner.h"

#include "program_runner.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using devicetree_test::case_path;
using devicetree_test::generate;
using devicetree_test::line_of;

namespace {

// One row of the table. The file expected in the error message is `holder` when it is set, else
// `overlay` when it is set, else `dts`, so a row fills in just the fields its mistake needs.
struct BadBoard {
    std::string dts;     // paths in this folder
    std::string overlay; // "" for none; else the mistake is in the overlay
    std::string reason;  // a part of the message
    std::string holder = ""; // the file the dts includes that holds the mistake, if any
};

// Each reason is searched for as a substring, so it may stop early: the two shared-resource rows
// end at an opening parenthesis and leave the text after it open. A new row needs the marker in
// the file that holds its mistake.
const std::vector<BadBoard> BAD_BOARDS = {
    {"bad/syntax.dts", "", "syntax error (dtc)"},
    {"bad/unknown-compatible.dts", "", "unknown compatible 'acme,no-such-driver'"},
    {"bad/unknown-property.dts", "", "unknown property 'output-high' for 'gpio-hog'"},
    {"bad/missing-required.dts", "", "missing required property 'mode' of 'gpio-hog'"},
    {"bad/wrong-type.dts", "", "'period' must be one cell"},
    {"bad/out-of-range.dts", "", "'default-brightness' is out of range: 256 is above the maximum 255"},
    {"bad/cell-out-of-range.dts", "", "'gpios' cell 'pin' is out of range: 32 is above the maximum 31"},
    {"bad/not-in-enum.dts", "", "'mode' is \"output\"; allowed: \"output-high\", \"output-low\", \"input\""},
    {"bad/min-not-below-max.dts", "", "'min-brightness' (100) must be below 'max-brightness' (100)"},
    {"bad/wrong-kind.dts", "", "'pwms' needs a pwm provider, but gpio0 ('posix,sim-gpio') is not one"},
    {"bad/wrong-cell-count.dts", "", "adc0 takes 1 cell(s) after the reference (channel), not 0"},
    {"bad/wrong-entry-count.dts", "", "'pwms' needs 3 entries (red, green, blue), not 2"},
    {"bad/same-name.dts", "", "two devices named 'light'"},
    {"bad/no-children.dts", "", "a device cannot sit under wifi0"},
    {"bad/shared-output.dts", "", "'pwms': pwm0 already serves /pwm0/backlight ("},
    {"bad/shared-pin.dts", "", "'gpios': gpio 5 of gpio0 already serves /gpio0/hog ("},
    {"bad/refers-to-disabled.dts", "", "'pwms' refers to pwm1, which is disabled"},
    {"bad/second-root.dts", "", "\"root\" is the compatible of the root node \"/\" only"},
    {"bad/bad-status.dts", "", "status must be \"okay\" or \"disabled\", not \"off\""},
    {"minimal-board.dts", "bad/bad-overlay.overlay", "'raw-readings' has 9 items; at most 8"},
    {"bad/included-mistake.dts", "", "unknown property 'brightness' for 'gpio-backlight'", "bad/lights.dtsi"},
};

} // namespace

TEST_CASE("each bad board stops the generator at the file and line of its mistake, with the reason") {
    // All rows share one test case, so a failing REQUIRE also skips the rows after it, while a
    // failing CHECK lets them run. The captured name tells which row failed.
    for (const BadBoard& bad : BAD_BOARDS) {
        CAPTURE(bad.dts);
        const std::string dts = case_path(bad.dts);
        // For the last row this gives bad/lights.dtsi although bad/included-mistake.dts is the
        // board passed in: the message must name the included file, not the one that includes it.
        const std::string wrong_file = case_path(!bad.holder.empty() ? bad.holder : !bad.overlay.empty() ? bad.overlay : bad.dts);
        const int line = line_of(wrong_file, "ERROR");
        // Without a marker line_of gives 0, and the search below would look for a place ending in
        // ":0:".
        REQUIRE(line > 0);
        // Every row writes to the same folder "bad". That works because generate empties it by
        // default, so an empty source below speaks for this row's run alone.
        const auto generated = generate(
            "bad", dts, bad.overlay.empty() ? std::vector<std::string> {} : std::vector<std::string> {case_path(bad.overlay)});
        REQUIRE(generated.run.exited);
        CHECK(generated.run.exit_code == 1);
        CHECK(generated.source.empty());
        const std::string place = wrong_file + ":" + std::to_string(line) + ":";
        CHECK_MESSAGE(generated.run.err.find(place) != std::string::npos, generated.run.err);
        CHECK_MESSAGE(generated.run.err.find(bad.reason) != std::string::npos, generated.run.err);
    }
}

TEST_CASE("a mistake removes the source an earlier run wrote") {
    // This run has to succeed, or there would be no earlier source and the empty result below
    // would prove nothing.
    REQUIRE(generate("again", case_path("minimal-board.dts")).run.exit_code == 0);
    // The last argument keeps the output folder, so the first run's source is still there when the
    // second run starts.
    const auto generated = generate("again", case_path("minimal-board.dts"), {case_path("bad/bad-overlay.overlay")},
                                    {}, false);
    CHECK(generated.run.exit_code == 1);
    CHECK(generated.source.empty());
}

TEST_CASE("a binding with a mistake stops the generator with the binding's file") {
    const auto generated = generate("bad", case_path("minimal-board.dts"), {}, {case_path("bad-bindings")});
    REQUIRE(generated.run.exited);
    CHECK(generated.run.exit_code == 1);
    CHECK(generated.source.empty());
    // Comparing with 0 requires the message to open the error output. The text stops after "int,
    // ", so the rest of the list of types is not fixed here.
    CHECK_MESSAGE(generated.run.err.find(case_path("bad-bindings/acme,counter.yaml") +
                                         ": error: binding: property 'start': type must be one of int, ") == 0,
                  generated.run.err);
}

TEST_CASE("a board with a mistake stops the build of a project that uses nimbra_add_board") {
    const std::string dts = case_path("bad/unknown-property.dts");
    const std::string build = std::string(BOARD_OUT) + "/bad-project";
    const auto configured = nimbra::test::run_program(
        CMAKE_PROGRAM, {"-S", case_path("bad-project"), "-B", build, "-DNIMBRA_CMAKE_DIR=" NIMBRA_CMAKE_DIR,
                        "-DBAD_DTS=" + dts, "-DPython3_EXECUTABLE=" BOARD_PYTHON});
    // Configuring must still succeed; the mistake is expected to show up in the build step.
    REQUIRE_MESSAGE(configured.exit_code == 0, configured.err);
    const auto built = nimbra::test::run_program(CMAKE_PROGRAM, {"--build", build});
    REQUIRE(built.exited);
    // The code comes from the build command, not straight from the generator, so any nonzero value
    // will do.
    CHECK(built.exit_code != 0);
    const std::string place = dts + ":" + std::to_string(line_of(dts, "ERROR")) + ": error: ";
    // Both streams are joined because a build tool may pass on the generator's error text through
    // either of them.
    const std::string output = built.out + built.err;
    CHECK_MESSAGE(output.find(place) != std::string::npos, output);
}

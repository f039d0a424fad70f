// The thirteen cases as the runner reports them with every assertion shown
// (-s): their names, order, suite, source positions, and for each assertion
// its kind and expression text.
#include "program_runner.h"

#include <doctest/doctest.h>

#include <regex>

using namespace nimbra::test;

namespace {

// Runs the check program and compares its console report with a table written out by hand.
// expected_cases builds the table and parse_report turns the report's text into the same Case
// form, so the first test can walk both lists side by side. The second test needs no parsing: it
// compares two listings of the program, one with a suite filter. The table repeats source line
// numbers and assertion texts literally, so an edit that moves or rewords a test in the checked
// sources must be repeated here.
struct Assertion {
    std::string kind;
    std::string expression;
    bool operator==(const Assertion&) const = default;
};

// Used for both the expected and the reported side. The line is that of the case itself, not of
// its assertions, whose own positions are not kept. Assertions stand in the order in which they
// ran.
struct Case {
    std::string name;
    std::string file;
    int line = 0;
    std::vector<Assertion> assertions;
};

// The directory comes from the build, so the table holds in any checkout. Paths are compared as
// whole strings, so it must be spelled just as the runner prints it.
std::string paths_file() { return std::string(CHECK_SOURCE_DIR) + "/ServicePathsTest.cpp"; }
std::string service_file() { return std::string(CHECK_SOURCE_DIR) + "/ServiceTest.cpp"; }

// Lists the cases by file and then by line, the order in which the runner reports them; since the
// comparison goes by index, a new case must be inserted at its place and not appended. Expressions
// are source text, not values: CHECK_EQ(create_called, 1) is listed as "create_called, 1", and
// string literals keep their quotes, escaped here.
std::vector<Case> expected_cases() {
    return {
        {"paths_get_user_data_path returns a non-empty path", paths_file(), 10,
         {{"CHECK_EQ", "paths_get_user_data_path(buffer, sizeof(buffer)), 0"},
          {"CHECK_GT", "std::strlen(buffer), 0"}}},
        {"paths_get_user_data_path reports overflow for a too-small buffer", paths_file(), 16,
         {{"CHECK_EQ", "paths_get_user_data_path(buffer, sizeof(buffer)), 12"}}},
        {"service_paths_get_user_data_directory includes the service id", paths_file(), 21,
         {{"REQUIRE_EQ", "paths_get_user_data_path(root, sizeof(root)), 0"},
          {"CHECK_EQ", "service_paths_get_user_data_directory(\"my-service\", buffer, sizeof(buffer)), 0"},
          {"CHECK_EQ", "std::string(buffer), expected"}}},
        {"service_paths_get_user_data_path appends the child path", paths_file(), 32,
         {{"REQUIRE_EQ", "service_paths_get_user_data_directory(\"my-service\", directory, sizeof(directory)), 0"},
          {"CHECK_EQ",
           "service_paths_get_user_data_path(\"my-service\", \"settings.properties\", buffer, sizeof(buffer)), 0"},
          {"CHECK_EQ", "std::string(buffer), expected"}}},
        {"service_paths_get_assets_directory is nested under the user data directory", paths_file(), 43,
         {{"REQUIRE_EQ", "service_paths_get_user_data_directory(\"my-service\", directory, sizeof(directory)), 0"},
          {"CHECK_EQ", "service_paths_get_assets_directory(\"my-service\", buffer, sizeof(buffer)), 0"},
          {"CHECK_EQ", "std::string(buffer), expected"}}},
        {"service_paths_get_assets_path appends the child path", paths_file(), 54,
         {{"REQUIRE_EQ", "service_paths_get_assets_directory(\"my-service\", directory, sizeof(directory)), 0"},
          {"CHECK_EQ", "service_paths_get_assets_path(\"my-service\", \"icon.png\", buffer, sizeof(buffer)), 0"},
          {"CHECK_EQ", "std::string(buffer), expected"}}},
        {"service_paths functions report overflow for a too-small buffer", paths_file(), 65,
         {{"CHECK_EQ", "service_paths_get_user_data_directory(\"my-service\", buffer, sizeof(buffer)), 12"},
          {"CHECK_EQ", "service_paths_get_user_data_path(\"my-service\", \"child\", buffer, sizeof(buffer)), 12"},
          {"CHECK_EQ", "service_paths_get_assets_directory(\"my-service\", buffer, sizeof(buffer)), 12"},
          {"CHECK_EQ", "service_paths_get_assets_path(\"my-service\", \"child\", buffer, sizeof(buffer)), 12"}}},
        {"ServiceInstance construction and destruction", service_file(), 46,
         {{"CHECK_EQ", "service_instance_construct(&instance, &manifest), 0"},
          {"CHECK_NE", "instance.internal, nullptr"},
          {"CHECK_EQ", "instance.manifest, &manifest"},
          {"CHECK_EQ", "create_called, 1"},
          {"CHECK_EQ", "last_create_manifest, &manifest"},
          {"CHECK_EQ", "service_instance_get_state(&instance), SERVICE_STATE_STOPPED"},
          {"CHECK_EQ", "service_instance_destruct(&instance), 0"},
          {"CHECK_EQ", "instance.internal, nullptr"},
          {"CHECK_EQ", "destroy_called, 1"},
          {"CHECK_EQ", "last_destroy_manifest, &manifest"}}},
        {"service_manager_add rejects duplicate ids", service_file(), 72,
         {{"CHECK_EQ", "service_manager_add(&manifest, false), 0"},
          {"CHECK_EQ", "service_manager_add(&manifest, false), 3"},
          {"CHECK_EQ", "service_manager_remove(\"duplicate-test\"), 0"}}},
        {"service_registration start/stop lifecycle", service_file(), 87,
         {{"CHECK_EQ", "service_manager_add(&manifest, false), 0"},
          {"CHECK_EQ", "service_manager_get_state(\"lifecycle-test\"), SERVICE_STATE_STOPPED"},
          {"CHECK_EQ", "service_manager_start(\"lifecycle-test\"), 0"},
          {"CHECK_EQ", "on_start_called, 1"},
          {"CHECK_EQ", "service_manager_get_state(\"lifecycle-test\"), SERVICE_STATE_STARTED"},
          {"CHECK_NE", "service_manager_find_instance(\"lifecycle-test\"), nullptr"},
          {"CHECK_EQ", "service_manager_start(\"lifecycle-test\"), 2"},
          {"CHECK_EQ", "service_manager_remove(\"lifecycle-test\"), 2"},
          {"CHECK_EQ", "service_manager_stop(\"lifecycle-test\"), 0"},
          {"CHECK_EQ", "on_stop_called, 1"},
          {"CHECK_EQ", "service_manager_get_state(\"lifecycle-test\"), SERVICE_STATE_STOPPED"},
          {"CHECK_EQ", "service_manager_find_instance(\"lifecycle-test\"), nullptr"},
          {"CHECK_EQ", "service_manager_stop(\"lifecycle-test\"), 5"},
          {"CHECK_EQ", "service_manager_remove(\"lifecycle-test\"), 0"}}},
        {"service_manager_add with auto_start", service_file(), 123,
         {{"CHECK_EQ", "service_manager_add(&manifest, true), 0"},
          {"CHECK_EQ", "on_start_called, 1"},
          {"CHECK_EQ", "service_manager_get_state(\"auto-start-test\"), SERVICE_STATE_STARTED"},
          {"CHECK_EQ", "service_manager_stop(\"auto-start-test\"), 0"},
          {"CHECK_EQ", "service_manager_remove(\"auto-start-test\"), 0"}}},
        {"service_manager_start failure leaves service stopped", service_file(), 142,
         {{"CHECK_EQ", "service_manager_add(&manifest, false), 0"},
          {"CHECK_EQ", "service_manager_start(\"failing-start-test\"), 7"},
          {"CHECK_EQ", "service_manager_get_state(\"failing-start-test\"), SERVICE_STATE_STOPPED"},
          {"CHECK_EQ", "service_manager_find_instance(\"failing-start-test\"), nullptr"},
          {"CHECK_EQ", "service_manager_remove(\"failing-start-test\"), 0"}}},
        {"service_registration lookup functions with unknown id", service_file(), 162,
         {{"CHECK_EQ", "service_manager_get_state(\"unknown-service-id\"), SERVICE_STATE_STOPPED"},
          {"CHECK_EQ", "service_manager_find_manifest(\"unknown-service-id\"), nullptr"},
          {"CHECK_EQ", "service_manager_find_instance(\"unknown-service-id\"), nullptr"},
          {"CHECK_EQ", "service_manager_start(\"unknown-service-id\"), 5"},
          {"CHECK_EQ", "service_manager_stop(\"unknown-service-id\"), 5"},
          {"CHECK_EQ", "service_manager_remove(\"unknown-service-id\"), 5"}}},
    };
}

// Reads the console reporter's -s output: a case starts with its position
// line ("file:line:") and its "TEST CASE:  name" line; every passed
// assertion reads "file:line: SUCCESS: KIND( expression ) is correct!".
std::vector<Case> parse_report(const std::string& out) {
    // The whole line must match, so an assertion line, which has more text after "file:line:", is
    // not taken for a position. The first group is greedy and gives back only the last number, so
    // a path with a colon in it still parses.
    static const std::regex position(R"(^(.*):(\d+):$)");
    // The two spaces after the colon are part of the reporter's format; with one, no case would be
    // recognised.
    static const std::regex test_case(R"(^TEST CASE:  (.*)$)");
    // The expression group runs to the last " ) is correct!", so parentheses inside it do no harm.
    // "CHECK_EQ( on_stop_called, 1 ) is correct!" gives the kind CHECK_EQ and the expression
    // "on_stop_called, 1".
    static const std::regex success(R"(^.*:\d+: SUCCESS: ([A-Z_]+)\( (.*) \) is correct!$)");
    std::vector<Case> cases;
    std::smatch match;
    // The position line comes before the name line, so file and line carry it over to the
    // iteration that opens the case.
    std::string file;
    int line = 0;
    // Lines that fit none of the three patterns, such as separators and printed values, are passed
    // over. The match refers into the current line, so everything kept is copied into strings or
    // numbers within the same iteration.
    for (const auto& text : split_lines(out)) {
        if (std::regex_match(text, match, position)) {
            file = match[1];
            // The pattern admits digits only, so the conversion never meets other text.
            line = std::stoi(match[2]);
        } else if (std::regex_match(text, match, test_case)) {
            // The runner repeats the case header before each assertion it shows.
            if (cases.empty() || cases.back().name != match[1].str() || cases.back().line != line) {
                cases.push_back({match[1], file, line, {}});
            }
        } else if (std::regex_match(text, match, success) && !cases.empty()) {
            // A success line names no case, so it goes to the one opened last. One that came
            // before any header would be dropped.
            cases.back().assertions.push_back({match[1], match[2]});
        }
    }
    return cases;
}

} // namespace

TEST_CASE("the runner reports each case's name, position and assertion texts as written") {
    // Without -s the runner prints only failures, and a passing run would give no cases to parse.
    const ChildResult result = run_program(CHECK_PROGRAM, {"-s"});
    // A failed assertion is not printed as SUCCESS and would show up below only as a missing
    // entry, so a failing run stops the test here.
    REQUIRE_EQ(result.exit_code, 0);

    const std::vector<Case> reported = parse_report(result.out);
    const std::vector<Case> expected = expected_cases();
    // Ends the test on a different count, since the loop indexes both lists up to the expected
    // size. A missing case would also shift every later one and bury the cause in follow-on
    // failures.
    REQUIRE_EQ(reported.size(), expected.size());
    for (size_t index = 0; index < expected.size(); index++) {
        CAPTURE(index);
        CHECK_EQ(reported[index].name, expected[index].name);
        CHECK_EQ(reported[index].file, expected[index].file);
        CHECK_EQ(reported[index].line, expected[index].line);
        // Guards the inner loop in the same way, for the assertions of one case.
        REQUIRE_EQ(reported[index].assertions.size(), expected[index].assertions.size());
        for (size_t at = 0; at < expected[index].assertions.size(); at++) {
            // Together with the outer index, this points a failure at one entry of the table.
            CAPTURE(at);
            CHECK_EQ(reported[index].assertions[at].kind, expected[index].assertions[at].kind);
            CHECK_EQ(reported[index].assertions[at].expression, expected[index].assertions[at].expression);
        }
    }
}

TEST_CASE("every case belongs to the default suite") {
    // The filter on the empty suite name keeps exactly the cases of the default suite.
    const ChildResult all = run_program(CHECK_PROGRAM, {"--list-test-cases"});
    // In the filter "?" stands for one character and "*" for any run of them, so "?*" matches
    // every suite name of at least one character. A case in a suite named "io", for example, would
    // be left out of this listing.
    const ChildResult in_default = run_program(CHECK_PROGRAM, {"--list-test-cases", "--test-suite-exclude=?*"});
    CHECK_EQ(all.exit_code, 0);
    // The outputs are compared whole, so a single case dropped by the filter makes them differ.
    CHECK_EQ(in_default.out, all.out);
}

// What the generator writes for good boards: the same text on every run,
// one commented record per node, and the device list in kernel_init's
// order with each node's state, overlays included.
#include "generator_runner.h"

#include "program_runner.h"

#include <doctest/doctest.h>

#include <string>
#include <vector>

using devicetree_test::case_path;
using devicetree_test::generate;

namespace {

// The entries of the generated device list, one line each.
std::vector<std::string> device_list(const std::string& source) {
    // Collects lines between the one that opens the array, whatever name stands before `_devices`,
    // and the first line that is exactly "};". The closing null entry is a line like the others,
    // so it is part of the result.
    std::vector<std::string> entries;
    bool in_list = false;
    for (const std::string& line : nimbra::test::split_lines(source)) {
        if (line.find("_devices[] = {") != std::string::npos) {
            in_list = true;
        } else if (in_list && line == "};") {
            break;
        } else if (in_list) {
            // Drops the indentation so that tests can compare entries from their opening brace.
            // Each line in the list must hold something other than spaces, since substr throws
            // when nothing is found.
            entries.push_back(line.substr(line.find_first_not_of(' ')));
        }
    }
    return entries;
}

// The source with every record on one line, however it was wrapped.
std::string one_line_records(std::string source) {
    // For example, "x {\n    .a = 1,\n    .b = 2,\n};" becomes "x {.a = 1, .b = 2};": the first
    // pair removes the trailing comma, the second joins the opening brace, the third joins the
    // fields.
    const std::vector<std::pair<std::string, std::string>> joins = {{",\n};", "};"}, {"{\n    ", "{"}, {",\n    ", ", "}};
    for (const auto& [from, to] : joins) {
        // Searches from the start again after each replacement. This ends because every
        // replacement takes one newline out of the text and puts none back.
        for (size_t at; (at = source.find(from)) != std::string::npos;) source.replace(at, from.size(), to);
    }
    return source;
}

} // namespace

TEST_CASE("the posix-sim board gives the same source on every run, one commented record per node") {
    // Different names give the runs separate output folders, so neither can read the other's
    // source.
    const auto first = generate("posix_sim_once", POSIX_SIM_DTS);
    const auto second = generate("posix_sim_twice", POSIX_SIM_DTS);
    REQUIRE(first.run.exit_code == 0);
    CHECK(first.run.err == "");
    // The two differ only in the board's C name.
    std::string renamed = second.source;
    // 15 is the length of "posix_sim_twice". The new name does not contain the old one, so the
    // loop runs out of matches.
    for (size_t at; (at = renamed.find("posix_sim_twice")) != std::string::npos;) renamed.replace(at, 15, "posix_sim_once");
    CHECK(renamed == first.source);
    CHECK(first.source.find("// /gpio0/power-hog (") != std::string::npos);
    // Searched in the joined text, so the check holds whether or not the generator wrapped this
    // record. The wrapping check further down uses the raw source instead, because there the line
    // breaks are what is tested.
    CHECK(one_line_records(first.source).find("const GpioHogConfig power_hog_config {.pin = {.controller = &gpio0_device, .pin = 0, "
                            ".flags = 0}, .mode = GPIO_HOG_MODE_OUTPUT_HIGH};") != std::string::npos);
    // A record too long for one line gets one field a line.
    CHECK(first.source.find("const RgbLedGpioConfig led_gpio_config {\n"
                            "    .red = {.controller = &gpio0_device, .pin = 2, .flags = 0},\n") != std::string::npos);
    CHECK(first.source.find("Module* const posix_sim_once_modules[] = {&platform_posix_module, "
                            "&platform_posix_sim_module, nullptr};") != std::string::npos);
    // The closing null entry counts too, so 15 lines stand for 14 devices.
    CHECK(device_list(first.source).size() == 15);
}

TEST_CASE("an overlay switches a controller off with the devices under it and adds a device after the board's") {
    const auto generated = generate("overlaid", case_path("minimal-board.dts"),
                                    {case_path("overlays/disable-and-add.overlay")});
    REQUIRE(generated.run.exit_code == 0);
    // Comparing the whole vector fixes order, count and the closing null entry at once. Disabled
    // devices stay in the list with their state: pwm0 is switched off and dimmer, which uses it,
    // is disabled along with it, while led comes last, just ahead of the null entry.
    CHECK(device_list(generated.source) == std::vector<std::string> {
                                               "{&root_device, \"root\", DTS_DEVICE_STATUS_OKAY},",
                                               "{&gpio0_device, \"posix,sim-gpio\", DTS_DEVICE_STATUS_OKAY},",
                                               "{&pwm0_device, \"posix,sim-pwm\", DTS_DEVICE_STATUS_DISABLED},",
                                               "{&pwm1_device, \"posix,sim-pwm\", DTS_DEVICE_STATUS_OKAY},",
                                               "{&pwm2_device, \"posix,sim-pwm\", DTS_DEVICE_STATUS_OKAY},",
                                               "{&pwm3_device, \"posix,sim-pwm\", DTS_DEVICE_STATUS_OKAY},",
                                               "{&adc0_device, \"posix,sim-adc\", DTS_DEVICE_STATUS_OKAY},",
                                               "{&wifi0_device, \"posix,mock-wifi\", DTS_DEVICE_STATUS_OKAY},",
                                               "{&dimmer_device, \"pwm-backlight\", DTS_DEVICE_STATUS_DISABLED},",
                                               "{&led_device, \"rgb-led-pwm\", DTS_DEVICE_STATUS_OKAY},",
                                               "{nullptr, nullptr, DTS_DEVICE_STATUS_OKAY},",
                                           });
    // Defaults fill what the overlay leaves out; a boolean left out is false.
    CHECK(one_line_records(generated.source).find("const PwmBacklightConfig dimmer_config {.pwm = &pwm0_device, .min_brightness = 0, "
                                ".max_brightness = 255, .default_brightness = 10};") != std::string::npos);
    const std::string records = one_line_records(generated.source);
    CHECK(records.find("const RgbLedPwmConfig led_config {.red = &pwm1_device, .green = &pwm2_device, "
                       ".blue = &pwm3_device, .enable_on_start = false, "
                       ".color = {.red = 1, .green = 2, .blue = 3}};") != std::string::npos);
}

TEST_CASE("a device that refers to one written after it comes after that one") {
    const auto generated = generate("forward", case_path("overlays/forward-reference.dts"));
    REQUIRE(generated.run.exit_code == 0);
    const std::vector<std::string> list = device_list(generated.source);
    // Required before indexing: one entry ahead of the two devices, the two themselves, and the
    // closing null entry.
    REQUIRE(list.size() == 4);
    // Position 0 is the opening brace, so finding the name at 1 means that the entry begins with
    // this device.
    CHECK(list[1].find("&late_pwm_device") == 1);
    CHECK(list[2].find("&early_light_device") == 1);
}

TEST_CASE("a plain phandle fills its field with the device, and must point at the kind its binding names") {
    const std::vector<std::string> bindings = {case_path("bindings")};
    // Both runs get the same extra bindings and the same board, so the overlay alone decides
    // between success and failure.
    const auto good = generate("phandles", case_path("minimal-board.dts"), {case_path("overlays/phandles.overlay")}, bindings);
    REQUIRE(good.run.exit_code == 0);
    CHECK(good.source.find("const PwmBacklightConfig follower_config {.pwm = &pwm2_device};") != std::string::npos);

    const std::string overlay = case_path("overlays/phandle-wrong-kind.overlay");
    // Reusing the name empties the folder of the good run, whose source has already been read into
    // `good`.
    const auto bad = generate("phandles", case_path("minimal-board.dts"), {overlay}, bindings);
    REQUIRE(bad.run.exited);
    CHECK(bad.run.exit_code == 1);
    const std::string place = overlay + ":" + std::to_string(devicetree_test::line_of(overlay, "ERROR")) + ": error: ";
    // The message must open the error output, with the overlay as the place rather than the board
    // it is applied to. It names the node, the property and the device of the wrong kind.
    CHECK_MESSAGE(bad.run.err.find(place + "/misled: 'pwm' needs a pwm provider, but gpio0") == 0, bad.run.err);
}

TEST_CASE("a string may hold comment marks, braces, quotes, backslashes and UTF-8, and comes out as the same C string") {
    const auto generated = generate("odd_string", case_path("odd-string.dts"));
    REQUIRE(generated.run.exit_code == 0);
    // In the generated file the quotes and the backslash are escaped, and the two UTF-8 bytes of
    // "é", C3 A9 in hexadecimal, appear as the octal escapes \303\251. The comment marks and
    // braces pass through unchanged.
    CHECK_MESSAGE(generated.source.find("{.model = \"a /* b */ {\\\"q\\\"} \\\\ \\303\\251\"}") != std::string::npos,
                  generated.source);
}

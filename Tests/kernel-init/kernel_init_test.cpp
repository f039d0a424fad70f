// kernel_init: the kernel module and its drivers, board modules, the device
// list with its statuses, and a small board coming up parents first. Every
// start-up runs in a child process, which reports what it saw as
// "@name=value" lines on standard output.
#include "fake_adc.h"
#include "fake_gpio_controller.h"

#include "allocation_failure.h"
#include "nimbra/device_types/power_supply.h"
#include "nimbra/drivers/battery_sense.h"
#include "nimbra/drivers/gpio_backlight.h"
#include "nimbra/drivers/gpio_hog.h"
#include "nimbra/drivers/rgb_led_gpio.h"
#include "nimbra/kernel_init.h"
#include "nimbra/root.h"
#include "support/fatal_check_result.h"
#include "support/log_capture.h"

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using nimbra::test::ChildResult;
using nimbra::test::LogLine;
using nimbra::test::parse_log;
using nimbra::test::run_in_child;
using Lines = std::vector<LogLine>;

namespace {

// Bools arrive as 0 or 1 and error codes as their numbers, so the parent compares plain longs. The
// line has no newline of its own in front: it relies on the output before it ending in one,
// because facts_of looks for a newline followed by "@".
void report(const char* name, long value) {
    std::printf("@%s=%ld\n", name, value);
}

// The "@name=value" lines of a child's output.
std::map<std::string, long> facts_of(const ChildResult& child) {
    // For "\n@result=0\n" with start 0, equals is 8 and end is 10: the name is the 6 characters
    // from index 2 and the value the 1 character from index 9. A name reported twice keeps its
    // last value. A name never reported is absent, so facts.at throws in the test that asks for
    // it.
    std::map<std::string, long> facts;
    size_t start = 0;
    // The match needs the newline before "@", so an "@" in the middle of a log message is not
    // taken for a fact. For the same reason a fact on the very first line of the output would not
    // be found.
    while ((start = child.out.find("\n@", start)) != std::string::npos) {
        const size_t equals = child.out.find('=', start);
        const size_t end = child.out.find('\n', equals);
        facts[child.out.substr(start + 2, equals - start - 2)] = std::stol(child.out.substr(equals + 1, end - equals - 1));
        // The search goes on at the closing newline, not after it, since that newline is also the
        // one that introduces a fact on the next line.
        start = end;
    }
    return facts;
}

// The log lines of the given tags, in order.
Lines lines_of(const ChildResult& child, const std::vector<std::string>& tags) {
    // Lines keep their order across tags, which lets tests compare the interleaving of, say,
    // kernel and device messages. A tag given twice would yield its lines twice.
    Lines lines;
    for (const LogLine& line : parse_log(child.out)) {
        for (const std::string& tag : tags) {
            if (line.tag == tag) lines.push_back(line);
        }
    }
    return lines;
}

// Counts the devices in the registry of the calling process, so it must be called inside the child
// whose start-up is being examined.
long registered_count() {
    long count = 0;
    // The callback has no captures, so the counter travels through the context pointer. Returning
    // true keeps the walk going to the next device.
    device_for_each(&count, [](Device*, void* context) {
        ++*static_cast<long*>(context);
        return true;
    });
    return count;
}

// Device lists are passed without a length, so each one must end with this record, whose device
// pointer is null. Module lists end with a plain null pointer in the same way.
const DtsDevice END = {nullptr, nullptr, DTS_DEVICE_STATUS_OKAY};
Module* const NO_MODULES[] = {nullptr};

// The exact log of a first kernel module start: the module line, then eight driver lines in the
// order they are added. The out-of-memory test also takes its expected driver order from here, so
// a driver added to the kernel module needs a line here and a new count wherever a test says
// eight.
const Lines KERNEL_MODULE_START = {
    {'I', "module", "start kernel"},
    {'I', "driver", "add root"},
    {'I', "driver", "add battery-sense"},
    {'I', "driver", "add battery-sense-power-supply"},
    {'I', "driver", "add gpio_hog"},
    {'I', "driver", "add pwm_backlight"},
    {'I', "driver", "add gpio_backlight"},
    {'I', "driver", "add rgb_led_gpio"},
    {'I', "driver", "add rgb_led_pwm"},
};

// The first list is taken by value, so the caller's lines stay unchanged while the copy grows into
// the result: before, the kernel module's lines, after.
Lines with_kernel_start(Lines before, const Lines& after) {
    before.insert(before.end(), KERNEL_MODULE_START.begin(), KERNEL_MODULE_START.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

} // namespace

TEST_SUITE("kernel_init") {

// With no modules and no devices, what remains is the kernel module's own work. Comparing the
// whole list of lines also proves that its start falls between "init" and "init done".
TEST_CASE("an empty board starts the kernel module with its eight drivers") {
    const ChildResult child = run_in_child([] {
        const DtsDevice devices[] = {END};
        report("result", kernel_init(NO_MODULES, devices));
        const void* symbol = nullptr;
        report("kernel_started", module_is_started(&root_module));
        report("root_found", driver_find_compatible("root") == &root_driver);
        // The lookup must fail even for the name of a real kernel function.
        report("no_symbols", !module_resolve_symbol(&root_module, "kernel_init", &symbol));
    });
    const auto facts = facts_of(child);
    CHECK(facts.at("result") == ERROR_NONE);
    CHECK(facts.at("kernel_started") == 1);
    CHECK(facts.at("root_found") == 1);
    CHECK(facts.at("no_symbols") == 1);
    CHECK(lines_of(child, {"kernel", "module", "driver"}) ==
          with_kernel_start({{'I', "kernel", "init"}}, {{'I', "kernel", "init done"}}));
}

// The status decides the wording of the final message: an okay entry fails at
// "construct+add+start", a disabled one at "construct+add". The driver is looked up in both cases,
// so a disabled entry with an unknown driver stops the start-up as well.
TEST_CASE("a device without a driver ends the start-up; later entries are not handled") {
    const struct {
        DtsDeviceStatus status;
        const char* message;
    } cases[] = {
        {DTS_DEVICE_STATUS_OKAY, "kernel_init failed to construct+add+start device: mystery (no-such-driver)"},
        {DTS_DEVICE_STATUS_DISABLED, "kernel_init failed to construct+add device: mystery (no-such-driver)"},
    };
    for (const auto& c : cases) {
        CAPTURE(c.status);
        const ChildResult child = run_in_child([&c] {
            // Static records stay valid until the child ends, however long the kernel keeps
            // pointers to them. Each round has its own child, so they start out fresh every time.
            static Device mystery {nullptr, "mystery", nullptr, nullptr, nullptr, nullptr};
            static Device later {nullptr, "later", nullptr, nullptr, nullptr, nullptr};
            const DtsDevice devices[] = {
                {&mystery, "no-such-driver", c.status},
                {&later, "root", DTS_DEVICE_STATUS_OKAY},
                END,
            };
            report("result", kernel_init(NO_MODULES, devices));
            report("later_constructed", device_is_constructed(&later));
        });
        const auto facts = facts_of(child);
        CHECK(facts.at("result") == ERROR_RESOURCE);
        CHECK(facts.at("later_constructed") == 0);
        // The comparison is exact, so it also rules out a "construct mystery" line: the missing
        // driver is noticed before the device is constructed. No line about the second device may
        // appear either.
        CHECK(lines_of(child, {"kernel", "device"}) ==
              Lines {{'I', "kernel", "init"},
                     {'E', "device", "Can't find driver 'no-such-driver' for device 'mystery'"},
                     {'E', "kernel", c.message}});
    }
}

TEST_CASE("a disabled entry is constructed and added but not started") {
    const ChildResult child = run_in_child([] {
        static const RootConfig config {"board"};
        static Device resting {nullptr, "resting", &config, nullptr, nullptr, nullptr};
        const DtsDevice devices[] = {{&resting, "root", DTS_DEVICE_STATUS_DISABLED}, END};
        report("result", kernel_init(NO_MODULES, devices));
        report("added", device_is_added(&resting));
        report("ready", device_is_ready(&resting));
    });
    const auto facts = facts_of(child);
    CHECK(facts.at("result") == ERROR_NONE);
    CHECK(facts.at("added") == 1);
    CHECK(facts.at("ready") == 0);
    // Being not ready could also follow from a start that was tried and failed. The absence of the
    // start message shows that no start was logged.
    for (const LogLine& line : lines_of(child, {"device"})) CHECK(line.message != "start resting");
    CHECK(lines_of(child, {"kernel"}).back() == LogLine {'I', "kernel", "init done"});
}

// The value 2 is neither of the two named statuses. kernel_init does not return in this case, so
// the child reports no facts and the parent judges it by how it ended and by its message.
TEST_CASE("an entry with an unknown status is a fatal check") {
    const ChildResult child = run_in_child([] {
        static Device odd {nullptr, "odd", nullptr, nullptr, nullptr, nullptr};
        const DtsDevice devices[] = {{&odd, "root", 2}, END};
        kernel_init(NO_MODULES, devices);
    });
    nimbra::test::check_ended_by_fatal_check(child, "DTS status not implemented");
}

TEST_CASE("a failing board module ends the start-up before any device") {
    const ChildResult child = run_in_child([] {
        // The cast gives the lambda the return type error_t, which it needs to convert to the
        // module's start function pointer.
        static Module failing {"failing_board", [] { return static_cast<error_t>(ERROR_TIMEOUT); }, nullptr,
                               nullptr, nullptr, nullptr};
        static Module never {"never_started", nullptr, nullptr, nullptr, nullptr, nullptr};
        static Device board {nullptr, "board", nullptr, nullptr, nullptr, nullptr};
        Module* const modules[] = {&failing, &never, nullptr};
        const DtsDevice devices[] = {{&board, "root", DTS_DEVICE_STATUS_OKAY}, END};
        report("result", kernel_init(modules, devices));
        report("never_started", module_is_started(&never));
        report("board_constructed", device_is_constructed(&board));
    });
    const auto facts = facts_of(child);
    // The module's own ERROR_TIMEOUT does not reach the caller: kernel_init answers with
    // ERROR_RESOURCE, and the log line tells which module it was.
    CHECK(facts.at("result") == ERROR_RESOURCE);
    CHECK(facts.at("never_started") == 0);
    CHECK(facts.at("board_constructed") == 0);
    CHECK(lines_of(child, {"kernel"}) ==
          Lines {{'I', "kernel", "init"}, {'E', "kernel", "dts module init failed: failing_board"}});
}

TEST_CASE("a second start-up finds the kernel module already there") {
    const ChildResult child = run_in_child([] {
        const DtsDevice devices[] = {END};
        kernel_init(NO_MODULES, devices);
        // The second kernel_init runs while the arguments are evaluated, so its log lines come out
        // before this fact. The newline at the front makes facts_of find the fact whatever was
        // printed last.
        std::printf("\n@second=%ld\n", static_cast<long>(kernel_init(NO_MODULES, devices)));
    });
    CHECK(facts_of(child).at("second") == ERROR_RESOURCE);
    const Lines kernel_lines = lines_of(child, {"kernel"});
    // Two lines come from the first start-up, "init" and "init done", and two from the second,
    // "init" and the failure at index 3.
    REQUIRE(kernel_lines.size() == 4);
    CHECK(kernel_lines[3] == LogLine {'E', "kernel", "root module init failed"});
}

TEST_CASE("restarting the kernel module adds its drivers only once") {
    const ChildResult child = run_in_child([] {
        const DtsDevice devices[] = {END};
        kernel_init(NO_MODULES, devices);
        // The restart goes through module_stop and module_start because a second kernel_init is
        // refused, as the test above shows.
        module_stop(&root_module);
        std::printf("\n@restart=%ld\n", static_cast<long>(module_start(&root_module)));
    });
    CHECK(facts_of(child).at("restart") == ERROR_NONE);
    int add_lines = 0;
    for (const LogLine& line : lines_of(child, {"driver"})) add_lines += line.message.starts_with("add ") ? 1 : 0;
    // The count covers the whole child, both starts together: eight lines from the first and none
    // from the restart. Adding the drivers again would give more.
    CHECK(add_lines == 8);
}

// Walks through the start-up by failing it at successive allocations, one child per round. A round
// that fails must leave a state from which module_ensure_started can finish the work without
// adding a driver twice.
TEST_CASE("a kernel module start without memory keeps the drivers added so far; a retry adds the rest once") {
    std::vector<std::string> all_adds;
    for (const LogLine& line : KERNEL_MODULE_START) {
        if (line.tag == "driver") all_adds.push_back(line.message);
    }
    const auto adds_in = [](const std::string& out) {
        std::vector<std::string> adds;
        for (const LogLine& line : parse_log(out)) {
            if (line.tag == "driver" && line.message.starts_with("add ")) adds.push_back(line.message);
        }
        return adds;
    };
    // Each round refuses one more allocation into the start-up, until it no longer reaches one.
    for (int skip = 0;; skip++) {
        CAPTURE(skip);
        const ChildResult child = run_in_child([skip] {
            const DtsDevice devices[] = {END};
            error_t result = ERROR_NONE;
            {
                // The refusal lasts only for this inner scope. It has to be over before the retry
                // below, which needs its allocations to succeed.
                nimbra::test::FailNothrowAllocation fail(skip);
                result = kernel_init(NO_MODULES, devices);
            }
            report("result", result);
            if (result != ERROR_NONE) report("retry", module_ensure_started(&root_module));
        });
        const auto facts = facts_of(child);
        REQUIRE(facts.count("result") == 1);
        if (facts.at("result") == ERROR_NONE) {
            CHECK(adds_in(child.out) == all_adds);
            // The loop ends at the first round that succeeds, so a skip above 8 here means that
            // rounds 0 to 8 all failed. This guards against a refusal that never touches the
            // start-up, which would end the loop at skip 0 with nothing tested.
            CHECK(skip > static_cast<int>(all_adds.size()));
            break;
        }
        CHECK(facts.at("result") == ERROR_RESOURCE);
        CHECK(lines_of(child, {"kernel"}).back() == LogLine {'E', "kernel", "root module init failed"});
        // Before the retry the adds are a prefix of the eight, in order; after it, all eight, each once.
        const size_t result_at = child.out.find("\n@result=");
        REQUIRE(result_at != std::string::npos);
        const std::vector<std::string> before = adds_in(child.out.substr(0, result_at));
        // Must hold before the next line: std::equal with three iterators reads as many elements
        // of the second range as the first one has. It also states that a failed start never got
        // all eight drivers in.
        REQUIRE(before.size() < all_adds.size());
        CHECK(std::equal(before.begin(), before.end(), all_adds.begin()));
        CHECK(facts.at("retry") == ERROR_NONE);
        // This looks at the whole output, before and after the retry. A driver added in both
        // phases would appear twice and break the equality.
        CHECK(adds_in(child.out) == all_adds);
    }
}

// A driver whose start hook fails, for a parent that does not come up.
error_t refuse_start(Device*) {
    // Any code other than ERROR_RESOURCE serves here, so the test can tell that kernel_init
    // returns its own error and not the one from the hook.
    return ERROR_TIMEOUT;
}
const char* const FAILING_COMPATIBLE[] = {"test,failing-start", nullptr};
// No module brings this driver along, so the child adds it itself before kernel_init. Without
// that, the device would fail for want of a driver and not in its start hook.
Driver failing_driver {"failing_start", FAILING_COMPATIBLE, refuse_start, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST_CASE("a device list out of parent order, with a missing parent, a cycle or a duplicate is refused by name") {
    // Each list is a fresh set of records; the names say who is whose parent.
    struct Board {
        Device a {nullptr, "a", nullptr, nullptr, nullptr, nullptr};
        Device b {nullptr, "b", nullptr, nullptr, nullptr, nullptr};
        Device c {nullptr, "c", nullptr, nullptr, nullptr, nullptr};
        // Serves as a parent but is not put into any list.
        Device outside {nullptr, "outside", nullptr, nullptr, nullptr, nullptr};
    };
    // Each wire function sets parent pointers on a fresh board and fills the list from index 0. It
    // may use at most three entries, because the fourth must stay the terminator.
    const struct {
        const char* name;
        void (*wire)(Board& board, DtsDevice* list);
        const char* message;
    } cases[] = {
        {"a child listed before its parent",
         [](Board& d, DtsDevice* list) {
             d.b.parent = &d.a;
             list[0] = {&d.b, "root", DTS_DEVICE_STATUS_OKAY};
             list[1] = {&d.a, "root", DTS_DEVICE_STATUS_OKAY};
         },
         "kernel_init: parent a of device b comes after it in the list"},
        {"a parent missing from the list",
         [](Board& d, DtsDevice* list) {
             d.b.parent = &d.outside;
             list[0] = {&d.a, "root", DTS_DEVICE_STATUS_OKAY};
             list[1] = {&d.b, "root", DTS_DEVICE_STATUS_OKAY};
         },
         "kernel_init: parent outside of device b is neither in the list nor added"},
        {"two devices each the other's parent",
         [](Board& d, DtsDevice* list) {
             d.a.parent = &d.b;
             d.b.parent = &d.a;
             // An unrelated, valid device comes first, yet the message starts at a, the first
             // listed device that is part of the cycle.
             list[0] = {&d.c, "root", DTS_DEVICE_STATUS_OKAY};
             list[1] = {&d.a, "root", DTS_DEVICE_STATUS_OKAY};
             list[2] = {&d.b, "root", DTS_DEVICE_STATUS_OKAY};
         },
         "kernel_init: devices in a parent cycle: a -> b -> a"},
        {"a device that is its own parent",
         [](Board& d, DtsDevice* list) {
             d.a.parent = &d.a;
             list[0] = {&d.a, "root", DTS_DEVICE_STATUS_OKAY};
         },
         "kernel_init: devices in a parent cycle: a -> a"},
        {"a cycle reached through a device outside it",
         [](Board& d, DtsDevice* list) {
             // The parents run c -> a -> b -> outside -> a. The list starts with c, which only
             // leads into the cycle, so the message begins at b, the first listed device on it.
             // Neither a nor outside is listed, yet the cycle is reported and not a missing
             // parent.
             d.c.parent = &d.a;
             d.a.parent = &d.b;
             d.b.parent = &d.outside;
             d.outside.parent = &d.a;
             list[0] = {&d.c, "root", DTS_DEVICE_STATUS_OKAY};
             list[1] = {&d.b, "root", DTS_DEVICE_STATUS_OKAY};
         },
         "kernel_init: devices in a parent cycle: b -> outside -> a -> b"},
        {"the same record listed twice",
         [](Board& d, DtsDevice* list) {
             list[0] = {&d.a, "root", DTS_DEVICE_STATUS_OKAY};
             list[1] = {&d.b, "root", DTS_DEVICE_STATUS_OKAY};
             // The repeat has another status and does not follow the first entry directly; it
             // still counts as the same device.
             list[2] = {&d.a, "root", DTS_DEVICE_STATUS_DISABLED};
         },
         "kernel_init: device a is listed twice"},
        {"a parent whose start fails",
         [](Board& d, DtsDevice* list) {
             // The only case with a valid order, so it gets past the list checks and fails while a
             // is being started. The shared checks below then demand that a is taken out of the
             // registry and destructed again, and that b is never constructed.
             d.b.parent = &d.a;
             list[0] = {&d.a, "test,failing-start", DTS_DEVICE_STATUS_OKAY};
             list[1] = {&d.b, "root", DTS_DEVICE_STATUS_OKAY};
         },
         "kernel_init failed to construct+add+start device: a (test,failing-start)"},
    };
    for (const auto& c : cases) {
        INFO(c.name);
        const ChildResult child = run_in_child([&c] {
            report("failing_driver", driver_construct_add(&failing_driver));
            static Board board;
            // All four entries begin as terminators, so the list is properly ended however many of
            // them a case fills.
            DtsDevice list[4] = {END, END, END, END};
            c.wire(board, list);
            report("result", kernel_init(NO_MODULES, list));
            report("a_constructed", device_is_constructed(&board.a));
            report("b_constructed", device_is_constructed(&board.b));
            report("c_constructed", device_is_constructed(&board.c));
            report("registered", registered_count());
        });
        INFO(child.out);
        INFO(child.err);
        CHECK(child.exited);
        CHECK(child.exit_code == 0);
        // Without facts the lookups below would throw and end the whole test case; skipping lets
        // the remaining rows still run.
        if (!child.exited) continue;
        const auto facts = facts_of(child);
        CHECK(facts.at("failing_driver") == ERROR_NONE);
        CHECK(facts.at("result") == ERROR_RESOURCE);
        CHECK(facts.at("a_constructed") == 0);
        CHECK(facts.at("b_constructed") == 0);
        CHECK(facts.at("c_constructed") == 0);
        // Nothing may stay registered. For the malformed lists this means that the refusal comes
        // before any device is touched, including valid ones that stand earlier in the list.
        CHECK(facts.at("registered") == 0);
        CHECK(lines_of(child, {"kernel"}).back() == LogLine {'E', "kernel", c.message});
    }
}

TEST_CASE("a parent cycle too long for one line is named up to whole names, then \"...\"") {
    const ChildResult child = run_in_child([] {
        // Twelve devices of 30-character names, each the parent of the one before.
        static std::string names[12];
        static Device ring[12];
        for (size_t i = 0; i < 12; i++) {
            // The fixed part has 24 characters, and counting from 100000 keeps the number at six
            // digits, so every name has exactly 30.
            names[i] = "device-with-a-long-name-" + std::to_string(100000 + i);
            // The remainder closes the ring: device 11 has device 0 as its parent.
            ring[i] = Device {nullptr, names[i].c_str(), nullptr, &ring[(i + 1) % 12], nullptr, nullptr};
        }
        // One listed device is enough, as the other eleven are reached through the parent
        // pointers. The cycle is therefore named from device 0 on.
        const DtsDevice devices[] = {{&ring[0], "root", DTS_DEVICE_STATUS_OKAY}, END};
        report("result", kernel_init(NO_MODULES, devices));
    });
    CHECK(facts_of(child).at("result") == ERROR_RESOURCE);
    std::string expected = "kernel_init: devices in a parent cycle: ";
    // "name -> " takes 34 characters: seven fit in the line with room for "...".
    for (int i = 0; i < 7; i++) expected += "device-with-a-long-name-" + std::to_string(100000 + i) + " -> ";
    expected += "...";
    CHECK(lines_of(child, {"kernel"}).back() == LogLine {'E', "kernel", expected});
}

TEST_CASE("a listed device that is already constructed is refused and left as it was") {
    const ChildResult child = run_in_child([] {
        static Device early {nullptr, "early", nullptr, nullptr, nullptr, nullptr};
        report("constructed", device_construct(&early));
        // Kept to show that kernel_init neither replaced nor freed the state of a device that it
        // did not construct itself.
        DeviceInternal* const internal = early.internal;
        const DtsDevice devices[] = {{&early, "root", DTS_DEVICE_STATUS_OKAY}, END};
        report("result", kernel_init(NO_MODULES, devices));
        report("same_internal", early.internal == internal);
        report("added", device_is_added(&early));
        report("registered", registered_count());
        // Success here shows the device was still constructed and not added after the refusal, and
        // cleans up what the test set up.
        report("destructed", device_destruct(&early));
    });
    INFO(child.out);
    REQUIRE(child.exited);
    const auto facts = facts_of(child);
    CHECK(facts.at("constructed") == ERROR_NONE);
    CHECK(facts.at("result") == ERROR_RESOURCE);
    CHECK(facts.at("same_internal") == 1);
    CHECK(facts.at("added") == 0);
    CHECK(facts.at("registered") == 0);
    CHECK(facts.at("destructed") == ERROR_NONE);
    CHECK(lines_of(child, {"kernel", "device"}) ==
          Lines {{'D', "device", "construct early"},
                 {'I', "kernel", "init"},
                 {'E', "device", "Failed to construct device early: invalid state"},
                 {'E', "kernel", "kernel_init failed to construct+add+start device: early (root)"},
                 {'D', "device", "destruct early"}});
}

TEST_CASE("a small board comes up with every device ready, parents before children") {
    const ChildResult child = run_in_child([] {
        using namespace nimbra::test;
        static const RootConfig root_config {"test-board"};
        static Device root {nullptr, "root", &root_config, nullptr, nullptr, nullptr};
        // The fake controller's state doubles as its device config, so the test can read back the
        // pin levels that the drivers have set.
        static FakeGpioState gpio_state;
        static Device gpio {nullptr, "gpio0", &gpio_state, &root, nullptr, nullptr};
        static FakeAdcState adc_state {.raw = 2482};
        static Device adc {nullptr, "adc0", &adc_state, &root, nullptr, nullptr};
        // Hog, backlight and LED use separate pins, 0, 1 and 2 to 4, so each driver's effect can
        // be read on its own further down.
        static const GpioHogConfig hog_config {{&gpio, 0, 0}, GPIO_HOG_MODE_OUTPUT_HIGH};
        static Device hog {nullptr, "hog", &hog_config, &gpio, nullptr, nullptr};
        static const GpioBacklightConfig backlight_config {{&gpio, 1, 0}, true};
        static Device backlight {nullptr, "backlight", &backlight_config, &root, nullptr, nullptr};
        static const RgbLedGpioConfig led_config {{&gpio, 2, 0}, {&gpio, 3, 0}, {&gpio, 4, 0}, true, {1, 0, 1}};
        static Device led {nullptr, "led", &led_config, &root, nullptr, nullptr};
        static const BatterySenseConfig battery_config {{&adc, 0}, 3300, 2000};
        static Device battery {nullptr, "battery", &battery_config, &adc, nullptr, nullptr};
        // The eight drivers of the kernel module do not include the fake GPIO and ADC ones. Board
        // modules start before the device list is handled, which makes this the place to bring
        // them in.
        Module* const modules[] = {&fake_devices_module, nullptr};
        const DtsDevice devices[] = {
            {&root, "root", DTS_DEVICE_STATUS_OKAY},
            {&gpio, FAKE_GPIO_CONTROLLER_COMPATIBLE, DTS_DEVICE_STATUS_OKAY},
            {&adc, FAKE_ADC_COMPATIBLE, DTS_DEVICE_STATUS_OKAY},
            {&hog, "gpio-hog", DTS_DEVICE_STATUS_OKAY},
            {&backlight, "gpio-backlight", DTS_DEVICE_STATUS_OKAY},
            {&led, "rgb-led-gpio", DTS_DEVICE_STATUS_OKAY},
            {&battery, "battery-sense", DTS_DEVICE_STATUS_OKAY},
            END,
        };
        report("result", kernel_init(modules, devices));
        report("model", root_is_model(&root, "test-board"));

        // The registry in the order devices were added: each parent comes first.
        static std::vector<Device*> order;
        device_for_each(nullptr, [](Device* device, void*) {
            order.push_back(device);
            return true;
        });
        report("count", static_cast<long>(order.size()));
        long not_ready = 0;
        long parent_after_child = 0;
        for (size_t i = 0; i < order.size(); i++) {
            if (!device_is_ready(order[i])) not_ready++;
            Device* parent = device_get_parent(order[i]);
            bool parent_seen = parent == nullptr;
            // Only the devices before position i count, so a parent that is registered later is as
            // wrong as one that is missing. A device without a parent passes from the outset.
            for (size_t j = 0; j < i; j++) parent_seen = parent_seen || order[j] == parent;
            if (!parent_seen) parent_after_child++;
        }
        report("not_ready", not_ready);
        report("parent_after_child", parent_after_child);
        report("hog_level", gpio_state.pins[0].level);
        report("backlight_level", gpio_state.pins[1].level);
        // Packs three levels into one number, one decimal digit per pin: pins 2, 3 and 4 at 1, 0
        // and 1 give 100 + 0 + 1 = 101, matching the {1, 0, 1} in the LED's config.
        report("led_levels", gpio_state.pins[2].level * 100 + gpio_state.pins[3].level * 10 + gpio_state.pins[4].level);
        Device* supply = nullptr;
        int32_t millivolts = 0;
        // If no supply is found, the fact about its parent is never reported and the parent
        // process fails on looking it up; the voltage then stays 0.
        if (device_get_first_active_by_type(&POWER_SUPPLY_TYPE, &supply) == ERROR_NONE) {
            power_supply_get_property(supply, POWER_SUPPLY_PROPERTY_VOLTAGE, &millivolts);
            report("supply_parent_is_battery", device_get_parent(supply) == &battery);
            // Pairs with the lookup above and comes after the last use of the supply.
            device_put(supply);
        }
        report("millivolts", millivolts);
    });
    INFO(child.out);
    const auto facts = facts_of(child);
    CHECK(facts.at("result") == ERROR_NONE);
    CHECK(facts.at("model") == 1);
    // Seven devices are listed. The eighth is the power supply, which is not in the list and has
    // the battery device as its parent.
    CHECK(facts.at("count") == 8);
    CHECK(facts.at("not_ready") == 0);
    CHECK(facts.at("parent_after_child") == 0);
    CHECK(facts.at("hog_level") == 1);
    CHECK(facts.at("backlight_level") == 1);
    CHECK(facts.at("led_levels") == 101);
    CHECK(facts.at("supply_parent_is_battery") == 1);
    // The raw reading of 2482 has to pass through the ADC, the battery device with its 3300 and
    // 2000, and the supply's voltage property to arrive as 4000.
    CHECK(facts.at("millivolts") == 4000);
}

} // TEST_SUITE

TEST_SUITE("root device") {

TEST_CASE("root_is_model compares the model exactly") {
    const RootConfig config {"test-board"};
    // The device is neither constructed nor added; the comparison needs no more than its config,
    // so no child process is used.
    Device root {nullptr, "root", &config, nullptr, nullptr, nullptr};
    const struct {
        const char* model;
        bool expected;
    } cases[] = {{"test-board", true}, {"Test-Board", false}, {"test-board2", false}, {"test", false}, {"", false}};
    for (const auto& c : cases) {
        CAPTURE(c.model);
        CHECK(root_is_model(&root, c.model) == c.expected);
    }
}

} // TEST_SUITE

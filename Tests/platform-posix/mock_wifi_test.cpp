// Mock Wi-Fi driver through the public Wi-Fi functions on a started device:
// states, scan results, the scan, connect and disconnect sequences and their
// events, callback registration, callbacks that call back into the driver,
// and the device after stop.
#include "mock_wifi_board.h"

#include "allocation_failure.h"
#include "mock_wifi.h"
#include "support/log_capture.h"

#include "nimbra/device_types/wifi.h"
#include "support/child_process.h"
#include "support/program_runner.h"

#include <FreeRTOS.h>
#include <semphr.h>
#include <task.h>

#include <doctest/doctest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace nimbra::test;

namespace {

// What the callbacks heard, in order, as "<context>:<type>/<value>"; "!" is
// appended when a callback was handed another device than the board's.
std::vector<std::string> heard;
// hear() compares the device of an event with this one, so it must be set before the first event
// arrives. WifiTest's constructor sets it; the test that builds its board in a child process sets
// it by hand.
Device* board_device = nullptr;

// The context parameter is a plain void*, so the const of a string literal has to be cast away.
// The text is only read back, by hear().
void* label(const char* text) {
    return const_cast<char*>(text);
}

// The context must be a NUL-terminated string, since it is read as one here. Context "a" with an
// event of type 1 and value 2 becomes "a:1/2".
void hear(Device* device, void* context, WifiEvent event) {
    heard.push_back(std::string(static_cast<const char*>(context)) + ":" + std::to_string(event.type) + "/" +
                    std::to_string(event.value) + (device == board_device ? "" : "!"));
}

// Distinct functions, since a removal names the function only.
template <int N>
void record(Device* device, void* context, WifiEvent event) {
    hear(device, context, event);
}

// Records the event and what the driver reports while it is delivered.
void observe(Device* device, void* context, WifiEvent event) {
    // The event goes in first, so the state line always follows the event it belongs to, as in
    // "o:1/1", "scanning=0 station=1".
    hear(device, context, event);
    WifiStationState station = WIFI_STATION_STATE_DISCONNECTED;
    // The driver is queried from inside its own callback, so this also shows that the state
    // getters can be used during a delivery.
    CHECK(wifi_get_station_state(device, &station) == ERROR_NONE);
    heard.push_back(std::string("scanning=") + (wifi_is_scanning(device) ? "1" : "0") +
                    " station=" + std::to_string(station));
}

// The removal happens while the driver is still delivering the event, so its list of callbacks
// changes under a running delivery. The event is recorded before that, which is why the one that
// triggers the removal still shows up in `heard`.
void remove_self(Device* device, void* context, WifiEvent event) {
    hear(device, context, event);
    CHECK(wifi_remove_event_callback(device, remove_self) == ERROR_NONE);
}

// Asks for one scan when it hears an event of type `rescan_on`.
int32_t rescan_on = 0;
// Limits rescan() to one extra scan. Without it, a rescan on the finished event would produce
// another finished event, and the calls would nest without end.
bool rescanned = false;

void rescan(Device* device, void* context, WifiEvent event) {
    hear(device, context, event);
    if (event.type != rescan_on || rescanned) return;
    // Set before the call below, because wifi_scan() delivers its events before it returns and so
    // comes back into this function.
    rescanned = true;
    // The line is appended only once the inner scan has returned, so it comes after the events
    // which that scan delivered.
    heard.push_back("scan=" + std::to_string(wifi_scan(device)));
}

// doctest builds a new fixture for each test case and for each subcase run, so each begins with
// its own board. The records above are globals that outlive the fixture and have to be reset here.
// `rescan_on` is not among them: a test that uses it sets it itself.
struct WifiTest : MockWifiBoard {
    WifiTest() {
        heard.clear();
        board_device = &device;
        rescanned = false;
    }

    Device* wifi = &device;
};

bool is_zero(const char* bytes, size_t size) {
    return std::all_of(bytes, bytes + size, [](char byte) { return byte == '\0'; });
}

std::string target_ssid(Device* device) {
    char ssid[WIFI_SSID_BUFFER_SIZE];
    // Filled with a non-zero byte first, so that a byte the driver leaves unwritten is caught by
    // the padding check. For "Lab" the length is 3, and each byte from index 3 to the end must be
    // zero.
    std::memset(ssid, 'x', sizeof(ssid));
    REQUIRE(wifi_station_get_target_ssid(device, ssid) == ERROR_NONE);
    // The whole buffer is written: NUL-terminated and padded.
    const size_t length = strnlen(ssid, sizeof(ssid));
    CHECK(is_zero(ssid + length, sizeof(ssid) - length));
    return std::string(ssid, length);
}

std::string ipv4_address(Device* device) {
    char address[WIFI_IPV4_ADDRESS_BUFFER_SIZE];
    std::memset(address, 'x', sizeof(address));
    REQUIRE(wifi_station_get_ipv4_address(device, address) == ERROR_NONE);
    const size_t length = strnlen(address, sizeof(address));
    CHECK(is_zero(address + length, sizeof(address) - length));
    return std::string(address, length);
}

WifiStationState station_state(Device* device) {
    // The callers expect connected or disconnected, so a getter that reported success without
    // writing the state would be noticed.
    WifiStationState state = WIFI_STATION_STATE_CONNECTING;
    CHECK(wifi_get_station_state(device, &state) == ERROR_NONE);
    return state;
}

// The part of a record that hear() writes after the context and the colon. Both scan events are
// expected to carry the value 0.
const std::string STARTED = std::to_string(WIFI_EVENT_SCAN_STARTED) + "/0";
const std::string FINISHED = std::to_string(WIFI_EVENT_SCAN_FINISHED) + "/0";

// One operation with arguments a caller could pass, or with a null pointer.
struct Call {
    const char* name;
    // A plain function pointer: lambdas without captures convert to it, driver functions such as
    // wifi_scan fit directly, and entries can be compared by address.
    error_t (*call)(Device* device);
};

// The arguments are usable ones, so after a stop only the stopped device can be the reason for a
// refusal. Scan and disconnect are stored as the driver functions themselves, not wrapped in
// lambdas, because the test after stop recognises them by pointer.
const Call VALID_CALLS[] = {
    {"radio state", [](Device* d) { WifiRadioState s; return wifi_get_radio_state(d, &s); }},
    {"station state", [](Device* d) { WifiStationState s; return wifi_get_station_state(d, &s); }},
    {"access point state", [](Device* d) { WifiAccessPointState s; return wifi_get_access_point_state(d, &s); }},
    {"scan results", [](Device* d) { WifiApRecord r[5]; size_t n = 5; return wifi_get_scan_results(d, r, &n); }},
    {"address", [](Device* d) { char a[WIFI_IPV4_ADDRESS_BUFFER_SIZE]; return wifi_station_get_ipv4_address(d, a); }},
    {"target SSID", [](Device* d) { char s[WIFI_SSID_BUFFER_SIZE]; return wifi_station_get_target_ssid(d, s); }},
    {"RSSI", [](Device* d) { int32_t r; return wifi_station_get_rssi(d, &r); }},
    {"connect", [](Device* d) { return wifi_station_connect(d, "Lab", "secret", 0); }},
    {"add callback", [](Device* d) { return wifi_add_event_callback(d, label("a"), record<0>); }},
    {"remove callback", [](Device* d) { return wifi_remove_event_callback(d, record<0>); }},
    {"scan", wifi_scan},
    {"disconnect", wifi_station_disconnect},
};

// Each entry passes a single null and is otherwise well formed, so the refusal can only come from
// that pointer. Scan results take two pointers and have an entry for each. A null password is not
// listed, since connect accepts it.
const Call NULL_ARGUMENT_CALLS[] = {
    {"radio state", [](Device* d) { return wifi_get_radio_state(d, nullptr); }},
    {"station state", [](Device* d) { return wifi_get_station_state(d, nullptr); }},
    {"access point state", [](Device* d) { return wifi_get_access_point_state(d, nullptr); }},
    {"scan results, records", [](Device* d) { size_t n = 5; return wifi_get_scan_results(d, nullptr, &n); }},
    {"scan results, count", [](Device* d) { WifiApRecord r[5]; return wifi_get_scan_results(d, r, nullptr); }},
    {"address", [](Device* d) { return wifi_station_get_ipv4_address(d, nullptr); }},
    {"target SSID", [](Device* d) { return wifi_station_get_target_ssid(d, nullptr); }},
    {"RSSI", [](Device* d) { return wifi_station_get_rssi(d, nullptr); }},
    {"connect", [](Device* d) { return wifi_station_connect(d, nullptr, "secret", 0); }},
    {"add callback", [](Device* d) { return wifi_add_event_callback(d, label("a"), nullptr); }},
    {"remove callback", [](Device* d) { return wifi_remove_event_callback(d, nullptr); }},
};

} // namespace

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi right after start: radio on, station disconnected, nothing set") {
    CHECK(device_get_driver(wifi) == &posix_wifi_driver);
    CHECK(wifi_find_first_registered_device() == wifi);
    // Each output starts with a value other than the expected one, so a getter that succeeds
    // without writing fails the check.
    WifiRadioState radio = WIFI_RADIO_STATE_OFF;
    CHECK(wifi_get_radio_state(wifi, &radio) == ERROR_NONE);
    CHECK(radio == WIFI_RADIO_STATE_ON);
    CHECK(station_state(wifi) == WIFI_STATION_STATE_DISCONNECTED);
    WifiAccessPointState access_point = WIFI_ACCESS_POINT_STATE_UNKNOWN;
    CHECK(wifi_get_access_point_state(wifi, &access_point) == ERROR_NONE);
    CHECK(access_point == WIFI_ACCESS_POINT_STATE_OFF);
    CHECK_FALSE(wifi_is_scanning(wifi));
    CHECK(ipv4_address(wifi) == "0.0.0.0");
    // Any value would do as a marker: the refused call must leave the caller's variable as it was.
    int32_t rssi = 1;
    CHECK(wifi_station_get_rssi(wifi, &rssi) == ERROR_INVALID_STATE);
    CHECK(rssi == 1);
    CHECK(target_ssid(wifi).empty());
    const void* ops = nullptr;
    void* ops_context = nullptr;
    CHECK(wifi_get_firmware_ops(wifi, &ops, &ops_context) == ERROR_NOT_SUPPORTED);
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi refuses null arguments on a started device, with no event") {
    // Registered only so that an event sent by a refused call would be heard.
    REQUIRE(wifi_add_event_callback(wifi, label("a"), record<1>) == ERROR_NONE);
    for (const Call& call : NULL_ARGUMENT_CALLS) {
        CAPTURE(call.name);
        CHECK(call.call(wifi) == ERROR_INVALID_ARGUMENT);
    }
    CHECK(heard.empty());
    // The refused connect must not have touched the stored target either.
    CHECK(target_ssid(wifi).empty());
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi start and stop: one log line each, no event, callbacks dropped") {
    REQUIRE(wifi_add_event_callback(wifi, label("a"), record<0>) == ERROR_NONE);
    // Starting from ERROR_UNDEFINED, a result that was never assigned in the lambda below cannot
    // pass for success.
    error_t results[2] = {ERROR_UNDEFINED, ERROR_UNDEFINED};
    const auto lines = log_of("mock_wifi", [&] {
        results[0] = device_stop(wifi);
        results[1] = device_start(wifi);
    });
    CHECK(results[0] == ERROR_NONE);
    CHECK(results[1] == ERROR_NONE);
    CHECK(lines == std::vector<LogLine> {{'I', "mock_wifi", "WiFi radio off (mock)"}, {'I', "mock_wifi", "WiFi radio on (mock)"}});
    // The callback was registered before the stop and not again after the start. The scan itself
    // succeeds, so an empty `heard` means that the registration did not survive the restart.
    CHECK(wifi_scan(wifi) == ERROR_NONE);
    CHECK(heard.empty());
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi scan results: the fixed list, cut to the caller's capacity") {
    struct Expected {
        const char* ssid;
        int8_t rssi;
        int32_t auth_mode;
    };
    const Expected networks[] = {
        {"Home Wifi", -30, 3},
        {"No place like 127.0.0.1", -67, 3},
        {"Pretty fly for a Wi-Fi", -70, 3},
        {"An AP with a really, really long", -80, 3},
        {"Bad Reception", -90, 0},
    };
    // No scan has run: the results do not depend on one.
    for (const size_t capacity : {size_t {10}, size_t {5}, size_t {2}, size_t {0}}) {
        // The capacities cover more room than networks, an exact fit, a cut list and no room at
        // all.
        CAPTURE(capacity);
        WifiApRecord records[10];
        // A marker pattern, so that a record the driver did not write can be recognised below.
        std::memset(records, 0x5a, sizeof(records));
        // The count works both ways: it carries the capacity in and the number of records written
        // out.
        size_t count = capacity;
        REQUIRE(wifi_get_scan_results(wifi, records, &count) == ERROR_NONE);
        // The smaller of the capacity and the five networks: 10 gives 5, 2 gives 2, 0 gives 0.
        const size_t expected = capacity < 5 ? capacity : 5;
        REQUIRE(count == expected);
        for (size_t i = 0; i < expected; i++) {
            CAPTURE(i);
            CHECK(std::string(records[i].ssid) == networks[i].ssid);
            // The rest of the SSID buffer is zeroed.
            const size_t length = std::strlen(records[i].ssid);
            // The fourth name is the longest at 32 characters, so for it the zeroed rest begins at
            // index 32.
            CHECK(is_zero(records[i].ssid + length, WIFI_SSID_BUFFER_SIZE - length));
            CHECK(records[i].rssi == networks[i].rssi);
            CHECK(records[i].channel == 1);
            CHECK(records[i].auth_mode == networks[i].auth_mode);
        }
        // Nothing past the count is written.
        if (expected < 10) CHECK(static_cast<unsigned char>(records[expected].ssid[0]) == 0x5a);
    }
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi scan: started then finished to each callback in registration order") {
    REQUIRE(wifi_add_event_callback(wifi, label("a"), record<0>) == ERROR_NONE);
    // Placed between two plain recorders, so that the state is read after the first callback and
    // before the last one has heard the event.
    REQUIRE(wifi_add_event_callback(wifi, label("o"), observe) == ERROR_NONE);
    REQUIRE(wifi_add_event_callback(wifi, label("b"), record<1>) == ERROR_NONE);
    CHECK(wifi_scan(wifi) == ERROR_NONE);
    // The comparison needs no waiting, because both events have been delivered by the time
    // wifi_scan() returns. The scanning flag is already up at the started event and already down
    // at the finished one, so a callback sees the state that the event announces.
    CHECK(heard == std::vector<std::string> {
                       "a:" + STARTED, "o:" + STARTED, "scanning=1 station=0", "b:" + STARTED,
                       "a:" + FINISHED, "o:" + FINISHED, "scanning=0 station=0", "b:" + FINISHED,
                   });
    CHECK_FALSE(wifi_is_scanning(wifi));
    // The scan can be repeated.
    heard.clear();
    CHECK(wifi_scan(wifi) == ERROR_NONE);
    // Two events, each with three event lines and one state line, give 8 entries, as in the first
    // scan.
    CHECK(heard.size() == 8);
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi scan asked for from a scan callback") {
    REQUIRE(wifi_add_event_callback(wifi, label("r"), rescan) == ERROR_NONE);

    SUBCASE("while the started event is delivered it is refused") {
        rescan_on = WIFI_EVENT_SCAN_STARTED;
        CHECK(wifi_scan(wifi) == ERROR_NONE);
        // The scan is still marked as running at this point, so the inner call is refused. The
        // outer scan is not disturbed and goes on to its finished event.
        CHECK(heard == std::vector<std::string> {"r:" + STARTED, "scan=" + std::to_string(ERROR_INVALID_STATE),
                                                 "r:" + FINISHED});
    }
    SUBCASE("once the scan has finished it runs a whole second scan") {
        rescan_on = WIFI_EVENT_SCAN_FINISHED;
        CHECK(wifi_scan(wifi) == ERROR_NONE);
        // The flag is down when the finished event is delivered, so the inner scan is accepted and
        // runs to its end inside the callback. Its two events come before its result line, since
        // the result is recorded only after the inner call has returned.
        CHECK(heard == std::vector<std::string> {"r:" + STARTED, "r:" + FINISHED, "r:" + STARTED, "r:" + FINISHED,
                                                 "scan=" + std::to_string(ERROR_NONE)});
    }
    CHECK_FALSE(wifi_is_scanning(wifi));
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi connect and disconnect: states, events, address and RSSI") {
    REQUIRE(wifi_add_event_callback(wifi, label("o"), observe) == ERROR_NONE);
    // An event of type 1 carries the new station state, first 1 and then 2, and the state read
    // inside the callback already equals it. The event of type 2 follows once the station is
    // connected.
    const std::vector<std::string> connect_events = {
        "o:1/1", "scanning=0 station=1",
        "o:1/2", "scanning=0 station=2",
        "o:2/0", "scanning=0 station=2",
    };

    // Neither the password nor the options are needed.
    CHECK(wifi_station_connect(wifi, "Lab", nullptr, 7) == ERROR_NONE);
    CHECK(heard == connect_events);
    CHECK(station_state(wifi) == WIFI_STATION_STATE_CONNECTED);
    CHECK(ipv4_address(wifi) == "192.168.1.2");
    int32_t rssi = 0;
    CHECK(wifi_station_get_rssi(wifi, &rssi) == ERROR_NONE);
    // The same value as that of the first network in the scan results, although the target is
    // another SSID.
    CHECK(rssi == -30);
    CHECK(target_ssid(wifi) == "Lab");

    // Connecting while connected runs the whole sequence again.
    heard.clear();
    CHECK(wifi_station_connect(wifi, "Lab", "secret", 0) == ERROR_NONE);
    CHECK(heard == connect_events);

    heard.clear();
    CHECK(wifi_station_disconnect(wifi) == ERROR_NONE);
    // Disconnecting takes a single step, without a state in between as connect has.
    CHECK(heard == std::vector<std::string> {"o:1/0", "scanning=0 station=0"});
    CHECK(ipv4_address(wifi) == "0.0.0.0");
    CHECK(wifi_station_get_rssi(wifi, &rssi) == ERROR_INVALID_STATE);
    // Only the address and the RSSI go with the connection; the target SSID stays after a
    // disconnect.
    CHECK(target_ssid(wifi) == "Lab");

    heard.clear();
    // Disconnecting a disconnected station succeeds but changes nothing, and so sends no event.
    CHECK(wifi_station_disconnect(wifi) == ERROR_NONE);
    CHECK(heard.empty());
    CHECK(station_state(wifi) == WIFI_STATION_STATE_DISCONNECTED);
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi keeps at most 32 characters of the target SSID") {
    // Ten digits, 26 lower-case letters and four capitals. The first 32 characters end at "v".
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    struct Case {
        std::string ssid;
        std::string stored;
    };
    // In order: a short SSID after a long one leaves nothing of the long one behind.
    const Case cases[] = {
        {forty, forty.substr(0, 32)},
        {forty.substr(0, 32), forty.substr(0, 32)},
        {"Lab", "Lab"},
        {"", ""},
    };
    // The station is not disconnected between the rounds, so from the second one on a connect
    // replaces the target of a live connection.
    for (const Case& c : cases) {
        CAPTURE(c.ssid);
        // An SSID that is too long is cut without an error, and an empty one is accepted, unlike a
        // null pointer.
        CHECK(wifi_station_connect(wifi, c.ssid.c_str(), "", 0) == ERROR_NONE);
        CHECK(target_ssid(wifi) == c.stored);
    }
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi callback registration: four places, order kept on removal") {
    REQUIRE(wifi_add_event_callback(wifi, label("a"), record<0>) == ERROR_NONE);
    REQUIRE(wifi_add_event_callback(wifi, label("b"), record<1>) == ERROR_NONE);
    REQUIRE(wifi_add_event_callback(wifi, label("c"), record<2>) == ERROR_NONE);
    REQUIRE(wifi_add_event_callback(wifi, label("d"), record<3>) == ERROR_NONE);
    // The fifth registration is refused, and the removal after it shows that no trace of it was
    // kept.
    CHECK(wifi_add_event_callback(wifi, label("e"), record<4>) == ERROR_OUT_OF_MEMORY);
    CHECK(wifi_remove_event_callback(wifi, record<4>) == ERROR_NOT_FOUND);

    // The removal is from the middle, so "c" and "d" have to move up without changing places.
    CHECK(wifi_remove_event_callback(wifi, record<1>) == ERROR_NONE);
    CHECK(wifi_remove_event_callback(wifi, record<1>) == ERROR_NOT_FOUND);
    // The freed place is usable again, at the end.
    CHECK(wifi_add_event_callback(wifi, label("e"), record<4>) == ERROR_NONE);
    // The station is already disconnected, so this sends nothing, and the records below begin with
    // the connect.
    CHECK(wifi_station_disconnect(wifi) == ERROR_NONE);
    CHECK(wifi_station_connect(wifi, "Lab", "", 0) == ERROR_NONE);
    // Each event goes to all four callbacks before the next event is sent. "e" comes after "d"
    // although it took the room that "b" had left.
    CHECK(heard == std::vector<std::string> {"a:1/1", "c:1/1", "d:1/1", "e:1/1", "a:1/2", "c:1/2", "d:1/2", "e:1/2",
                                             "a:2/0", "c:2/0", "d:2/0", "e:2/0"});
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi: one callback with two contexts hears each event twice; a removal takes the earlier") {
    REQUIRE(wifi_add_event_callback(wifi, label("x"), record<0>) == ERROR_NONE);
    // The same function again is not treated as a duplicate: it takes a second place with its own
    // context.
    REQUIRE(wifi_add_event_callback(wifi, label("y"), record<0>) == ERROR_NONE);
    CHECK(wifi_scan(wifi) == ERROR_NONE);
    CHECK(heard == std::vector<std::string> {"x:" + STARTED, "y:" + STARTED, "x:" + FINISHED, "y:" + FINISHED});

    heard.clear();
    // One call removes one registration. "x" goes because it came first, and "y" stays.
    CHECK(wifi_remove_event_callback(wifi, record<0>) == ERROR_NONE);
    CHECK(wifi_scan(wifi) == ERROR_NONE);
    CHECK(heard == std::vector<std::string> {"y:" + STARTED, "y:" + FINISHED});
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi: a callback that removes itself hears no later event; the others still do") {
    REQUIRE(wifi_add_event_callback(wifi, label("a"), record<0>) == ERROR_NONE);
    REQUIRE(wifi_add_event_callback(wifi, label("s"), remove_self) == ERROR_NONE);
    REQUIRE(wifi_add_event_callback(wifi, label("b"), record<1>) == ERROR_NONE);
    CHECK(wifi_station_connect(wifi, "Lab", "", 0) == ERROR_NONE);
    // "s" removes itself during the first of three events. "b", registered after it, must still
    // hear that same event, so closing the gap may not make the running delivery skip the next
    // callback.
    CHECK(heard == std::vector<std::string> {"a:1/1", "s:1/1", "b:1/1", "a:1/2", "b:1/2", "a:2/0", "b:2/0"});
    CHECK(wifi_remove_event_callback(wifi, remove_self) == ERROR_NOT_FOUND);
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi after stop: every operation refused, nothing delivered") {
    REQUIRE(wifi_add_event_callback(wifi, label("a"), record<0>) == ERROR_NONE);
    // The station is connected before the stop, so that an address, an RSSI and a target exist
    // which a stopped device must no longer hand out.
    REQUIRE(wifi_station_connect(wifi, "Lab", "", 0) == ERROR_NONE);
    heard.clear();
    REQUIRE(device_stop(wifi) == ERROR_NONE);

    for (const Call& call : VALID_CALLS) {
        CAPTURE(call.name);
        // The two operations that take nothing but the device report a wrong state; the others
        // report an invalid argument, even though their arguments are usable.
        const bool is_state_error = call.call == wifi_scan || call.call == wifi_station_disconnect;
        CHECK(call.call(wifi) == (is_state_error ? ERROR_INVALID_STATE : ERROR_INVALID_ARGUMENT));
    }
    CHECK_FALSE(wifi_is_scanning(wifi));
    CHECK(heard.empty());

    // A second stop of the driver finds nothing to do and logs nothing.
    error_t result = ERROR_UNDEFINED;
    // Called on the driver itself, since the device has already been stopped through
    // device_stop().
    CHECK(log_of("mock_wifi", [&] { result = posix_wifi_driver.stop_device(wifi); }).empty());
    CHECK(result == ERROR_NONE);

    // A new start begins from scratch.
    REQUIRE(device_start(wifi) == ERROR_NONE);
    // Before the stop the station was connected to "Lab", so both checks would show state carried
    // over from the earlier run.
    CHECK(station_state(wifi) == WIFI_STATION_STATE_DISCONNECTED);
    CHECK(target_ssid(wifi).empty());
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi start without memory is refused and leaves the device stopped") {
    REQUIRE(device_stop(wifi) == ERROR_NONE);
    {
        // Allocations are refused only while this object lives. Its block ends before the device
        // is started again below.
        FailNothrowAllocation failing;
        CHECK(device_start(wifi) == ERROR_RESOURCE);
        // One refusal means that the start gives up at the first failed allocation and tries no
        // other.
        CHECK(failing.refused_count() == 1);
    }
    CHECK_FALSE(device_is_ready(wifi));
    CHECK(wifi_scan(wifi) == ERROR_INVALID_STATE);
    CHECK(device_start(wifi) == ERROR_NONE);
    CHECK(wifi_scan(wifi) == ERROR_NONE);
}

namespace {

// Stops the device when it hears an event of type `stop_on`, from inside the
// call that delivers it.
int32_t stop_on = 0;

// device_stop() is called from within the delivery, so it has to return without waiting for that
// delivery to end. Its result is recorded afterwards, which puts the "stop=" line right behind the
// event that caused it.
void stop_device_on(Device* device, void* context, WifiEvent event) {
    hear(device, context, event);
    if (event.type == stop_on) heard.push_back("stop=" + std::to_string(device_stop(device)));
}

} // namespace

TEST_CASE("mock Wi-Fi stopped by a callback of its own scan or connect: nothing more is delivered") {
    // In a child process: before, the call went on with the driver data that
    // the stop had freed (a heap use after free, a crash or an RTOS assertion).
    const std::string stop = "stop=" + std::to_string(ERROR_NONE);
    const struct {
        const char* name;
        int32_t stop_on;
        error_t (*call)(Device* device);
        // What the interrupted call itself returns. A stop with work still ahead gives
        // ERROR_INVALID_STATE; a stop at the finished event comes when the scan is already
        // complete, so that call still gives ERROR_NONE.
        error_t result;
        std::vector<std::string> heard;
    } cases[] = {
        {"scan, at the started event", WIFI_EVENT_SCAN_STARTED, wifi_scan, ERROR_INVALID_STATE,
         {"s:" + STARTED, stop}},
        {"scan, at the finished event", WIFI_EVENT_SCAN_FINISHED, wifi_scan, ERROR_NONE,
         {"a:" + STARTED, "s:" + STARTED, "b:" + STARTED, "a:" + FINISHED, "s:" + FINISHED, stop}},
        {"connect, at the first state change", WIFI_EVENT_STATION_STATE_CHANGED,
         [](Device* d) { return wifi_station_connect(d, "Lab", "", 0); }, ERROR_INVALID_STATE,
         {"a:1/1", "s:1/1", stop}},
    };
    for (const auto& c : cases) {
        INFO(std::string(c.name));
        const ChildResult child = run_in_child([&c] {
            MockWifiBoard board;
            // The fixture is not used here, so the child does by hand what WifiTest's constructor
            // does.
            heard.clear();
            board_device = &board.device;
            stop_on = c.stop_on;
            // "a" comes before the stopping callback, "b" after it: "b" never hears the stopped call.
            const bool stop_first = c.stop_on == WIFI_EVENT_SCAN_STARTED;
            // In the first case "a" is left out, so that the stopping callback is the very first
            // one to be called.
            if (!stop_first) wifi_add_event_callback(&board.device, label("a"), record<0>);
            wifi_add_event_callback(&board.device, label("s"), stop_device_on);
            wifi_add_event_callback(&board.device, label("b"), record<1>);
            const error_t result = c.call(&board.device);
            // The "@" marks the lines meant for the parent, which drops the rest of the output.
            // `heard` exists only in the child's memory, so printing it is how the parent gets to
            // see it.
            std::printf("@result=%d ready=%d\n", result, device_is_ready(&board.device));
            for (const std::string& line : heard) std::printf("@%s\n", line.c_str());
            // The device starts again from scratch, and scans.
            heard.clear();
            const error_t restarted = device_start(&board.device);
            const error_t scanned = wifi_scan(&board.device);
            // No callback is registered after the restart, so the new scan must leave `heard` at
            // size 0.
            std::printf("@restart=%d scan=%d heard=%zu\n", restarted, scanned, heard.size());
        });
        INFO(child.out);
        INFO(child.err);
        // Tells a child that came to a regular end from one that was killed by a signal.
        CHECK(child.exited);
        CHECK(child.exit_code == 0);
        std::vector<std::string> facts;
        for (const std::string& line : split_lines(child.out)) {
            if (line.starts_with("@")) facts.push_back(line.substr(1));
        }
        std::vector<std::string> expected {"result=" + std::to_string(c.result) + " ready=0"};
        expected.insert(expected.end(), c.heard.begin(), c.heard.end());
        expected.push_back("restart=0 scan=0 heard=0");
        // The whole list is compared, so one extra event after the stop fails the test just as a
        // missing one does.
        CHECK(facts == expected);
    }
}

namespace {

// A scan on a task of its own whose started event is held until the test lets it go.
struct HeldScan {
    Device* device;
    // Binary semaphores start out empty, so a take blocks until the matching give. The callback
    // gives `entered`, the test gives `released`, and the scanning task gives `done`.
    SemaphoreHandle_t entered = xSemaphoreCreateBinary();
    SemaphoreHandle_t released = xSemaphoreCreateBinary();
    SemaphoreHandle_t done = xSemaphoreCreateBinary();
    error_t result = ERROR_UNDEFINED;

    // The task and the callback use these semaphores through a pointer to this object, so the test
    // must have taken `done` before the object goes out of scope.
    ~HeldScan() {
        vSemaphoreDelete(entered);
        vSemaphoreDelete(released);
        vSemaphoreDelete(done);
    }

    static void hold(Device* device, void* context, WifiEvent event) {
        // The context is the HeldScan object here and not a string, so a label is passed to hear()
        // in its place.
        hear(device, label("h"), event);
        auto* self = static_cast<HeldScan*>(context);
        // Only the started event is held. A finished event would be recorded and let through, and
        // the test would then see it in `heard`.
        if (event.type != WIFI_EVENT_SCAN_STARTED) return;
        xSemaphoreGive(self->entered);
        xSemaphoreTake(self->released, portMAX_DELAY);
    }

    static void run(void* parameter) {
        auto* self = static_cast<HeldScan*>(parameter);
        self->result = wifi_scan(self->device);
        // The last use of the object: once this is given, the test may go on and destroy it.
        xSemaphoreGive(self->done);
        // A FreeRTOS task function must not return, so the task deletes itself.
        vTaskDelete(nullptr);
    }
};

} // namespace

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi stopped by another task while a scan delivers its events") {
    // Before, the stop freed the driver data under the held scan, which then
    // used it (AddressSanitizer: heap use after free).
    HeldScan scan {wifi};
    // Registered before "b", so "b" has not yet heard the started event while the scan is held.
    REQUIRE(wifi_add_event_callback(wifi, &scan, HeldScan::hold) == ERROR_NONE);
    REQUIRE(wifi_add_event_callback(wifi, label("b"), record<1>) == ERROR_NONE);
    // One priority above the test's own task, so the new task can run ahead of it up to the point
    // where the callback blocks.
    REQUIRE(xTaskCreate(HeldScan::run, "held_scan", 4096, &scan, uxTaskPriorityGet(nullptr) + 1, nullptr) == pdPASS);
    // From here on the scan is known to be in the middle of delivering its started event.
    REQUIRE(xSemaphoreTake(scan.entered, portMAX_DELAY) == pdTRUE);

    SUBCASE("stopped only") {
        // The stop has to return while the callback is still blocked. Waiting for it would hang
        // the test, since the callback is released only further down.
        CHECK(device_stop(wifi) == ERROR_NONE);
    }
    SUBCASE("stopped and started again") {
        CHECK(device_stop(wifi) == ERROR_NONE);
        CHECK(device_start(wifi) == ERROR_NONE);
        // The new start has its own state: it scans while the old scan is held.
        CHECK(wifi_scan(wifi) == ERROR_NONE);
    }
    xSemaphoreGive(scan.released);
    // Waits for the task to be done with `scan`, which also makes its result ready to read.
    REQUIRE(xSemaphoreTake(scan.done, portMAX_DELAY) == pdTRUE);
    // The held scan was cut off: nothing after the held event, not even to "b".
    CHECK(scan.result == ERROR_INVALID_STATE);
    // This holds for the restarted device too: the stop dropped both callbacks, so the new scan
    // was heard by nobody.
    CHECK(heard == std::vector<std::string> {"h:" + STARTED});
}

TEST_CASE_FIXTURE(WifiTest, "mock Wi-Fi start without a lock is refused with out of memory and leaves nothing") {
    REQUIRE(device_stop(wifi) == ERROR_NONE);
    // Either of the two locks: the first RTOS allocation of the start, then the second.
    for (int skip : {0, 1}) {
        CAPTURE(skip);
        // Taken before each attempt, so that a lock left behind by a failed start would show as
        // missing heap.
        const size_t free_before = xPortGetFreeHeapSize();
        error_t result = ERROR_UNDEFINED;
        int refused = 0;
        {
            // `skip` is the number of RTOS heap allocations let through before one is refused: 0
            // hits the first lock, 1 the second.
            FailAllocation failing(skip, ALLOCATION_RTOS_HEAP);
            // The driver is called directly, so the error checked is its own and not one that
            // device_start() reports.
            result = posix_wifi_driver.start_device(wifi);
            refused = failing.refused_count();
        }
        CHECK(refused == 1);
        CHECK(result == ERROR_OUT_OF_MEMORY);
        CHECK(device_get_driver_data(wifi) == nullptr);
        // With `skip` at 1 the first lock did exist for a while, so the failed start must have
        // given it back.
        CHECK(xPortGetFreeHeapSize() == free_before);
    }
    // The failed attempts must not stand in the way of an ordinary start.
    CHECK(device_start(wifi) == ERROR_NONE);
    CHECK(wifi_scan(wifi) == ERROR_NONE);
}

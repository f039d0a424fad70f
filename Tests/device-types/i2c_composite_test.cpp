// Composite I2C operations against a fake controller that serves register
// reads from a script and records every transfer it is asked for.
#include "nimbra/device_types/i2c_controller.h"
#include "nimbra/driver.h"

#include <doctest/doctest.h>

#include <deque>
#include <vector>

namespace {

// Tests the I2C helpers that build one operation out of several register transfers, such as
// changing bits or writing a table. Controller installs a table of fake entries in a real device
// and clears the global bus; a test then scripts statuses and read data, calls the public
// function, and compares the recorded transfers with the expected list. Statuses are used up by
// every recorded transfer, read data only by successful reads. The script must be filled after the
// Controller is built, since building it wipes the bus.
enum class Kind { WRITE, READ_REGISTER, WRITE_REGISTER, PROBE };

struct Transfer {
    Kind kind;
    uint8_t address;
    uint8_t reg;
    std::vector<uint8_t> bytes;
    TickType_t timeout;

    // Compares every field, so a check on a transfer list also covers the address and the timeout,
    // not only the data.
    bool operator==(const Transfer&) const = default;
};

// The fake bus: one status per transfer in turn (ERROR_NONE once the list is
// used up) and the bytes each successful register read returns.
struct FakeBus {
    std::deque<error_t> statuses;
    std::deque<std::vector<uint8_t>> reads;
    std::vector<Transfer> transfers;

    error_t next_status() {
        if (statuses.empty()) return ERROR_NONE;
        const error_t status = statuses.front();
        statuses.pop_front();
        return status;
    }
};

// Global because the entries are plain functions and have nowhere else to find the script.
FakeBus bus;

error_t fake_read(Device*, uint8_t, uint8_t*, size_t, TickType_t) {
    // FAIL_CHECK marks the test as failed but lets it run on, so a status must still be returned.
    FAIL_CHECK("the composite operations do not plain-read");
    return ERROR_UNDEFINED;
}

error_t fake_write(Device*, uint8_t address, const uint8_t* data, uint16_t length, TickType_t timeout) {
    bus.transfers.push_back({Kind::WRITE, address, 0, {data, data + length}, timeout});
    return bus.next_status();
}

error_t fake_write_read(Device*, uint8_t, const uint8_t*, size_t, uint8_t*, size_t, TickType_t) {
    FAIL_CHECK("the composite operations do not write-read");
    return ERROR_UNDEFINED;
}

error_t fake_read_register(Device*, uint8_t address, uint8_t reg, uint8_t* data, size_t length, TickType_t timeout) {
    // Recorded before the outcome is known, so failed attempts appear in the list too. A read has
    // no data to send; the zeros only record the requested length.
    bus.transfers.push_back({Kind::READ_REGISTER, address, reg, std::vector<uint8_t>(length), timeout});
    const error_t status = bus.next_status();
    if (status != ERROR_NONE) {
        // A failing driver may leave rubbish behind; the caller must not use it.
        for (size_t i = 0; i < length; i++) data[i] = 0xEE;
        return status;
    }
    // Without this guard, a script shorter than the request would be read past its end.
    if (bus.reads.empty() || bus.reads.front().size() != length) {
        FAIL_CHECK("the script has no read of this length");
        return ERROR_UNDEFINED;
    }
    // Copied, because pop_front destroys the element and a reference to it would dangle.
    const std::vector<uint8_t> bytes = bus.reads.front();
    bus.reads.pop_front();
    for (size_t i = 0; i < length; i++) data[i] = bytes[i];
    return ERROR_NONE;
}

error_t fake_write_register(Device*, uint8_t address, uint8_t reg, const uint8_t* data, uint16_t length,
                            TickType_t timeout) {
    bus.transfers.push_back({Kind::WRITE_REGISTER, address, reg, {data, data + length}, timeout});
    return bus.next_status();
}

error_t fake_probe(Device*, uint8_t address, TickType_t timeout) {
    bus.transfers.push_back({Kind::PROBE, address, 0, {}, timeout});
    return bus.next_status();
}

// The null probe entry selects the fallback in i2c_controller_has_device_at_address. It is the
// default table, so the other tests show that they do not need the probe.
const I2cControllerApi WITHOUT_PROBE {
    .read = fake_read,
    .write = fake_write,
    .write_read = fake_write_read,
    .read_register = fake_read_register,
    .write_register = fake_write_register,
    .has_device_at_address = nullptr,
};

I2cControllerApi with_probe() {
    I2cControllerApi api = WITHOUT_PROBE;
    api.has_device_at_address = fake_probe;
    return api;
}

constexpr uint8_t ADDRESS = 0x48;
constexpr uint8_t REG = 0x0A;
constexpr TickType_t TIMEOUT = 25;

// A controller device on the fake bus, with a fresh bus.
class Controller {
public:
    explicit Controller(const I2cControllerApi* api = &WITHOUT_PROBE) {
        bus = FakeBus {};
        driver.api = api;
        driver.device_type = &I2C_CONTROLLER_TYPE;
        device.name = "i2c";
        // REQUIRE throws on failure, and a constructor that throws is not followed by its
        // destructor, so device_destruct runs only for a device that was constructed.
        REQUIRE(device_construct(&device) == ERROR_NONE);
        device_set_driver(&device, &driver);
    }
    ~Controller() { device_destruct(&device); }
    // The device is given the address of the driver beside it, so a copy would still refer to the
    // original's driver.
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    Device device {};
    Driver driver {};
};

Transfer read_register(uint8_t reg, size_t length) {
    return {Kind::READ_REGISTER, ADDRESS, reg, std::vector<uint8_t>(length), TIMEOUT};
}

Transfer write_register(uint8_t reg, std::vector<uint8_t> bytes) {
    return {Kind::WRITE_REGISTER, ADDRESS, reg, bytes, TIMEOUT};
}

} // namespace

TEST_SUITE("I2C composite operations") {

TEST_CASE("16-bit registers in both byte orders") {
    // doctest runs the case again from the top for each SUBCASE, so every one starts with a new
    // device and an empty script.
    Controller controller;
    Device* dev = &controller.device;

    SUBCASE("reading 0x34 then 0x12: little-endian is 0x1234, big-endian 0x3412") {
        // The first byte is the low half in little-endian order: 0x34 + (0x12 << 8) = 0x1234.
        // Big-endian takes it as the high half: (0x34 << 8) + 0x12 = 0x3412.
        bus.reads = {{0x34, 0x12}, {0x34, 0x12}};
        uint16_t le = 0;
        uint16_t be = 0;
        CHECK(i2c_controller_register16le_get(dev, ADDRESS, REG, &le, TIMEOUT) == ERROR_NONE);
        CHECK(i2c_controller_register16be_get(dev, ADDRESS, REG, &be, TIMEOUT) == ERROR_NONE);
        CHECK(le == 0x1234);
        CHECK(be == 0x3412);
        CHECK(bus.transfers == std::vector<Transfer> {read_register(REG, 2), read_register(REG, 2)});
    }

    SUBCASE("little-endian writes send the low byte first, big-endian the high byte") {
        CHECK(i2c_controller_register16le_set(dev, ADDRESS, REG, 0xABCD, TIMEOUT) == ERROR_NONE);
        CHECK(i2c_controller_register16be_set(dev, ADDRESS, REG, 0xABCD, TIMEOUT) == ERROR_NONE);
        CHECK(bus.transfers ==
              std::vector<Transfer> {write_register(REG, {0xCD, 0xAB}), write_register(REG, {0xAB, 0xCD})});
    }

    SUBCASE("a failed read returns its status and leaves the value untouched") {
        bus.statuses = {ERROR_TIMEOUT, ERROR_RESOURCE};
        // The fake fills its buffer with 0xEE on failure, so these start values survive only if
        // the helper reads into a buffer of its own and copies after success.
        uint16_t le = 0x5555;
        uint16_t be = 0x6666;
        CHECK(i2c_controller_register16le_get(dev, ADDRESS, REG, &le, TIMEOUT) == ERROR_TIMEOUT);
        CHECK(i2c_controller_register16be_get(dev, ADDRESS, REG, &be, TIMEOUT) == ERROR_RESOURCE);
        CHECK(le == 0x5555);
        CHECK(be == 0x6666);
    }

    SUBCASE("a failed write returns its status") {
        bus.statuses = {ERROR_TIMEOUT, ERROR_RESOURCE};
        CHECK(i2c_controller_register16le_set(dev, ADDRESS, REG, 1, TIMEOUT) == ERROR_TIMEOUT);
        CHECK(i2c_controller_register16be_set(dev, ADDRESS, REG, 1, TIMEOUT) == ERROR_RESOURCE);
    }
}

TEST_CASE("8-bit registers: single-byte get and set") {
    Controller controller;
    bus.reads = {{0x7F}};
    uint8_t value = 0;

    CHECK(i2c_controller_register8_get(&controller.device, ADDRESS, REG, &value, TIMEOUT) == ERROR_NONE);
    CHECK(value == 0x7F);
    CHECK(i2c_controller_register8_set(&controller.device, ADDRESS, 0x0B, 0x42, TIMEOUT) == ERROR_NONE);
    CHECK(bus.transfers == std::vector<Transfer> {read_register(REG, 1), write_register(0x0B, {0x42})});

    bus.statuses = {ERROR_RESOURCE};
    CHECK(i2c_controller_register8_set(&controller.device, ADDRESS, REG, 1, TIMEOUT) == ERROR_RESOURCE);
}

TEST_CASE("set and reset bits: read, change, write back; a failed read writes nothing") {
    using BitsOperation = error_t (*)(Device*, uint8_t, uint8_t, uint8_t, TickType_t);
    struct Case {
        const char* name;
        BitsOperation operation;
        uint8_t register_value;
        uint8_t mask;
        uint8_t written;
    };
    // Setting gives 0x10 | 0x81 = 0x91, which keeps the bit already set. Resetting gives 0x91 &
    // ~0x11 = 0x91 & 0xEE = 0x80, which keeps the bit outside the mask.
    const Case cases[] = {
        {"set_bits", i2c_controller_register8_set_bits, 0x10, 0x81, 0x91},
        {"reset_bits", i2c_controller_register8_reset_bits, 0x91, 0x11, 0x80},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        {
            Controller controller;
            bus.reads = {{c.register_value}};
            CHECK(c.operation(&controller.device, ADDRESS, REG, c.mask, TIMEOUT) == ERROR_NONE);
            CHECK(bus.transfers == std::vector<Transfer> {read_register(REG, 1), write_register(REG, {c.written})});
        }
        {
            Controller controller;
            bus.statuses = {ERROR_TIMEOUT};
            CHECK(c.operation(&controller.device, ADDRESS, REG, c.mask, TIMEOUT) == ERROR_TIMEOUT);
            CHECK(bus.transfers == std::vector<Transfer> {read_register(REG, 1)});
        }
        {
            Controller controller;
            bus.reads = {{c.register_value}};
            // The first status goes to the read and the second to the write, so the failure comes
            // in the write-back and both transfers are on record.
            bus.statuses = {ERROR_NONE, ERROR_RESOURCE};
            CHECK(c.operation(&controller.device, ADDRESS, REG, c.mask, TIMEOUT) == ERROR_RESOURCE);
            CHECK(bus.transfers.size() == 2);
        }
    }
}

TEST_CASE("register tables: pairs written one byte each, in order") {
    Controller controller;
    Device* dev = &controller.device;
    const uint8_t pairs[] = {0x01, 0xA1, 0x02, 0xA2, 0x03};

    SUBCASE("an odd length is refused before any bus traffic") {
        // The length counts bytes, not pairs, so 3 would leave a register without its value.
        CHECK(i2c_controller_write_register_array(dev, ADDRESS, pairs, 3, TIMEOUT) == ERROR_INVALID_ARGUMENT);
        CHECK(bus.transfers.empty());
    }
    SUBCASE("length 4 is exactly two single-byte writes in order") {
        CHECK(i2c_controller_write_register_array(dev, ADDRESS, pairs, 4, TIMEOUT) == ERROR_NONE);
        CHECK(bus.transfers == std::vector<Transfer> {write_register(0x01, {0xA1}), write_register(0x02, {0xA2})});
    }
    SUBCASE("a failing first write ends the table there") {
        // Earlier writes are not undone: the helper stops at the first error, and registers
        // written before it keep their new values.
        bus.statuses = {ERROR_TIMEOUT};
        CHECK(i2c_controller_write_register_array(dev, ADDRESS, pairs, 4, TIMEOUT) == ERROR_TIMEOUT);
        CHECK(bus.transfers == std::vector<Transfer> {write_register(0x01, {0xA1})});
    }
    SUBCASE("a failing second write keeps the first written and returns its own status") {
        bus.statuses = {ERROR_NONE, ERROR_RESOURCE};
        CHECK(i2c_controller_write_register_array(dev, ADDRESS, pairs, 4, TIMEOUT) == ERROR_RESOURCE);
        CHECK(bus.transfers.size() == 2);
    }
    SUBCASE("an empty table writes nothing") {
        // With length 0 the pointer is not read, so null is accepted.
        CHECK(i2c_controller_write_register_array(dev, ADDRESS, nullptr, 0, TIMEOUT) == ERROR_NONE);
        CHECK(bus.transfers.empty());
    }
}

TEST_CASE("probing an address") {
    SUBCASE("without the probe entry: a 2-byte write of zeros, whose status is the answer") {
        // Two answers are tried because one alone could be a fixed result; the loop shows that the
        // write's status is passed through.
        for (const error_t answer : {ERROR_NONE, ERROR_NOT_FOUND}) {
            CAPTURE(answer);
            Controller controller;
            bus.statuses = {answer};
            CHECK(i2c_controller_has_device_at_address(&controller.device, ADDRESS, TIMEOUT) == answer);
            CHECK(bus.transfers == std::vector<Transfer> {{Kind::WRITE, ADDRESS, 0, {0, 0}, TIMEOUT}});
        }
    }
    SUBCASE("with the probe entry: only the entry") {
        // Declared before the controller, whose driver keeps a pointer to this table.
        const I2cControllerApi api = with_probe();
        Controller controller(&api);
        bus.statuses = {ERROR_TIMEOUT};
        CHECK(i2c_controller_has_device_at_address(&controller.device, ADDRESS, TIMEOUT) == ERROR_TIMEOUT);
        CHECK(bus.transfers == std::vector<Transfer> {{Kind::PROBE, ADDRESS, 0, {}, TIMEOUT}});
    }
}

} // TEST_SUITE

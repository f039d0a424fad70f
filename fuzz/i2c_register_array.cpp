// i2c_controller_write_register_array over a fake controller that records
// each register write and fails the one the input names. Input: address,
// timeout, index and status of the failing write, length, then the pairs.
#include "fuzz_support.h"

#include "nimbra/device.h"
#include "nimbra/device_types/i2c_controller.h"
#include "nimbra/driver.h"

using nimbra::fuzz::FuzzInput;

namespace {

// One call of the fake as it received it. Only the first data byte is kept, so `length` is needed
// to tell a one-byte write from a longer or empty one.
struct Write {
    uint8_t address;
    uint8_t reg;
    uint8_t value;
    uint16_t length;
    TickType_t timeout;
};

std::vector<Write> writes;
// Zero-based index of the call that fails; SIZE_MAX means none does.
size_t failing_write = 0;
error_t failing_status = ERROR_NONE;

// Records the call before choosing its status, so the failing write is in `writes` too: with
// `failing_write` 2, the third call fails and three entries remain.
error_t fake_write_register(Device*, uint8_t address, uint8_t reg, const uint8_t* data, uint16_t length,
                            TickType_t timeout) {
    writes.push_back({address, reg, length > 0 ? data[0] : uint8_t {0}, length, timeout});
    return writes.size() - 1 == failing_write ? failing_status : ERROR_NONE;
}

I2cControllerApi make_api() {
    I2cControllerApi api {};
    api.write_register = fake_write_register;
    return api;
}

const I2cControllerApi API = make_api();
Driver driver {"fuzz_i2c", nullptr, nullptr, nullptr, &API, &I2C_CONTROLLER_TYPE, nullptr, nullptr};
Device device {nullptr, "fuzz_i2c", nullptr, nullptr, nullptr, nullptr};

// ERROR_INVALID_ARGUMENT is left out, so a failure from the fake cannot pass for the rejection of
// an odd length.
constexpr error_t FAILURES[] = {ERROR_TIMEOUT, ERROR_RESOURCE, ERROR_UNDEFINED, ERROR_NOT_SUPPORTED};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FUZZ_CHECK(device_construct(&device) == ERROR_NONE);
    device_set_driver(&device, &driver);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t address = input.byte();
    const TickType_t timeout = input.u16();
    const uint8_t fail_at = input.byte();
    failing_write = fail_at == 0xFF ? SIZE_MAX : fail_at;
    failing_status = FAILURES[input.byte() % 4];
    const uint16_t requested = input.u16();
    // The table exactly as long as it is said to be, so that a read past it is seen.
    std::vector<uint8_t> table = input.rest();
    // The smaller value wins: 10 requested with 7 bytes left gives 7, an odd length. The cast
    // loses nothing, as the result never exceeds `requested`.
    const uint16_t length = static_cast<uint16_t>(std::min<size_t>(requested, table.size()));
    table.resize(length);
    const std::vector<uint8_t> original = table;
    // The vector outlives each run, and the fake derives its call index from the size.
    writes.clear();

    const error_t status = i2c_controller_write_register_array(&device, address, table.data(), length, timeout);

    FUZZ_CHECK(table == original);
    if (length % 2 != 0) {
        FUZZ_CHECK(status == ERROR_INVALID_ARGUMENT);
        FUZZ_CHECK(writes.empty());
        return 0;
    }
    const size_t pairs = length / 2;
    // Length 6 makes 3 pairs: failing write 1 leaves 2 records and its status, while failing write
    // 3 is never reached, leaving 3 records and ERROR_NONE.
    const bool fails = failing_write < pairs;
    FUZZ_CHECK(writes.size() == (fails ? failing_write + 1 : pairs));
    FUZZ_CHECK(status == (fails ? failing_status : ERROR_NONE));
    // The count check above keeps `2 * i + 1` inside the table.
    for (size_t i = 0; i < writes.size(); i++) {
        FUZZ_CHECK(writes[i].address == address);
        FUZZ_CHECK(writes[i].reg == table[2 * i]);
        FUZZ_CHECK(writes[i].value == table[2 * i + 1]);
        FUZZ_CHECK(writes[i].length == 1);
        FUZZ_CHECK(writes[i].timeout == timeout);
    }
    return 0;
}

// The console on the host: it keeps the writer the UART driver sets, so that
// the tests can write through it as the device's stdout would, and writes
// directly to UART 0's register fake.
#include "console_fake.h"

#include "cmsdk_uart_registers.h"

namespace nimbra::test {

ConsoleWriter console_writer = nullptr;
void* console_writer_context = nullptr;

} // namespace nimbra::test

extern "C" void console_set_writer(ConsoleWriter writer, void* context) {
    nimbra::test::console_writer = writer;
    nimbra::test::console_writer_context = context;
}

extern "C" void console_write_direct(const char* data, size_t length) {
    for (size_t i = 0; i < length; i++) {
        cmsdk_uart_write(MPS2_UART0_BASE, CMSDK_UART_DATA, static_cast<uint8_t>(data[i]));
    }
}

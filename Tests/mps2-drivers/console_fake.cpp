// The console on the host: it only keeps the writer the UART driver sets, so
// that the tests can write through it as the device's stdout would.
#include "console_fake.h"

namespace nimbra::test {

ConsoleWriter console_writer = nullptr;
void* console_writer_context = nullptr;

} // namespace nimbra::test

extern "C" void console_set_writer(ConsoleWriter writer, void* context) {
    nimbra::test::console_writer = writer;
    nimbra::test::console_writer_context = context;
}

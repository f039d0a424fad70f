// What the UART driver last gave console_set_writer.
#pragma once

#include "console.h"

namespace nimbra::test {

extern ConsoleWriter console_writer;
extern void* console_writer_context;

} // namespace nimbra::test

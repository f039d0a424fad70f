// The kernel's export table: what the kernel module offers for lookup by name.
#include "nimbra/kernel_init.h"

extern "C" {

const ModuleSymbol KERNEL_SYMBOLS[] = {
    {nullptr, nullptr},
};

} // extern "C"

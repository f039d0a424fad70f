/* A fatal check compiled as C, where the null-pointer macro reads differently. */
#include <nimbra/crash.h>

#include <stddef.h>

void trigger_fatal_check_in_c_unit(const void* pointer);

void trigger_fatal_check_in_c_unit(const void* pointer) {
    NIMBRA_CHECK(pointer != NULL);
}

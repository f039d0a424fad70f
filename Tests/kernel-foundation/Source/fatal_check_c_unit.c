/* A fatal check compiled as C, where the null-pointer macro reads differently. */
#include <nimbra/crash.h>

#include <stddef.h>

void fail_check_in_c_unit(const void* pointer);

const char* const fatal_check_c_unit_file = __FILE__;
/* The line of the check below: keep it three lines down. */
const int fatal_check_c_unit_line = __LINE__ + 3;

void fail_check_in_c_unit(const void* pointer) {
    NIMBRA_CHECK(pointer != NULL);
}

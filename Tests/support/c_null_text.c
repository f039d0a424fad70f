/* NULL as a fatal check in a C unit quotes it: expanded, then quoted by the
 * check's own macro. */
#include <nimbra/crash.h>

#include <stddef.h>

#define QUOTED_AFTER_EXPANSION(text) NIMBRA_CHECK_TEXT(text)

extern const char* const nimbra_test_c_null_text;
const char* const nimbra_test_c_null_text = QUOTED_AFTER_EXPANSION(NULL);

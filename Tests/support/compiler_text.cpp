/*
 * Builds expected message texts from samples the compiler itself produced, so that tests need not
 * spell them out.
 */
#include "compiler_text.h"

extern "C" const char* const nimbra_test_c_null_text;

namespace nimbra::test {

std::string c_not_null_condition(const std::string& operand) {
    return operand + " != " + nimbra_test_c_null_text;
}

std::string signature_named(const std::string& probe_signature, const std::string& probe_name,
                            const std::string& name) {
    std::string signature = probe_signature;
    // The bracket keeps the search from matching a longer name that merely begins with probe_name.
    const size_t at = signature.find(probe_name + "(");
    if (at != std::string::npos) signature.replace(at, probe_name.size(), name);
    return signature;
}

} // namespace nimbra::test

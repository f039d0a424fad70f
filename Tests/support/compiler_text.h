// Texts that the compiler writes rather than the system, so that a test can
// expect them whichever compiler built it: g++ and clang spell NULL's C
// definition and function signatures differently.
#pragma once

#include <string>

namespace nimbra::test {

// The condition text of a fatal check on `operand != NULL` in a C unit. The
// check quotes its condition after expansion, so NULL reads as the C
// compiler's definition of it; this text is quoted by the same macro.
std::string c_not_null_condition(const std::string& operand);

// How the compiler writes the signature of function `name` in an assertion
// message: `probe_signature` is the __PRETTY_FUNCTION__ of a probe function
// of the same type, named `probe_name`.
std::string signature_named(const std::string& probe_signature, const std::string& probe_name,
                            const std::string& name);

} // namespace nimbra::test

/*
 * Checks the text that error_to_string returns, first for a table of named status codes and then
 * for values outside them, which must give a fixed fallback text rather than a null pointer.
 */
#include <nimbra/error.h>

#include <doctest/doctest.h>

#include <cstdint>
#include <string>

TEST_CASE("every status code has its text") {
    struct Row {
        error_t code;
        const char* text;
    };
    const Row rows[] = {
        {ERROR_NONE, "no error"},
        {ERROR_UNDEFINED, "undefined"},
        {ERROR_INVALID_STATE, "invalid state"},
        {ERROR_INVALID_ARGUMENT, "invalid argument"},
        {ERROR_MISSING_PARAMETER, "missing parameter"},
        {ERROR_NOT_FOUND, "not found"},
        {ERROR_ISR_STATUS, "ISR status"},
        {ERROR_RESOURCE, "resource"},
        {ERROR_TIMEOUT, "timeout"},
        {ERROR_OUT_OF_MEMORY, "out of memory"},
        {ERROR_NOT_SUPPORTED, "not supported"},
        {ERROR_NOT_ALLOWED, "not allowed"},
        {ERROR_BUFFER_OVERFLOW, "buffer overflow"},
        {ERROR_RESOURCE_BUSY, "resource busy"},
    };
    for (const auto& row : rows) {
        CAPTURE(row.code);
        CHECK_EQ(std::string(error_to_string(row.code)), row.text);
    }
}

TEST_CASE("a value that names no code gives \"unknown\"") {
    // The negative values and both ends of the 32-bit range would expose a lookup that checks its
    // index on one side only.
    const error_t values[] = {13, 15, -1, INT32_MIN, INT32_MAX};
    for (const error_t value : values) {
        CAPTURE(value);
        const char* text = error_to_string(value);
        // Must stop the case on null, because building a std::string from a null pointer is
        // undefined.
        REQUIRE_NE(text, nullptr);
        CHECK_EQ(std::string(text), "unknown");
    }
}

// log_generic with arbitrary levels, tags and messages (with '%' and control
// bytes), its standard output caught in memory: exactly one line of colour,
// letter, milliseconds, tag and message, and the reset. The message goes in
// either as the argument of "%s" or as the format itself with each '%'
// doubled, which must print one '%'.
#include "fuzz_support.h"

#include "nimbra/log.h"

using nimbra::fuzz::FuzzInput;

namespace {

char output[1 << 17];
FILE* capture = nullptr;

const char* colour_of(int level) {
    static const char* const COLOURS[] = {"\033[1;31m", "\033[1;33m", "\033[32m", "\033[36m", "\033[37m"};
    return level < 5 ? COLOURS[level] : "";
}

char letter_of(int level) {
    return level < 5 ? "EWIDV"[level] : '?';
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    capture = fmemopen(output, sizeof(output), "w");
    FUZZ_CHECK(capture != nullptr);
    stdout = capture;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // Every value of the enumeration's range; those without a name print '?'.
    const int level = input.byte() % 8;
    const bool as_format = input.flag();
    const std::string tag = input.text(64);
    const std::string message = input.text(8192);

    rewind(capture);
    if (as_format) {
        std::string format;
        for (const char c : message) format += c == '%' ? std::string("%%") : std::string(1, c);
        // The format comes from the input on purpose; every '%' in it is escaped.
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wformat-security"
        log_generic(static_cast<LogLevel>(level), tag.c_str(), format.c_str());
#pragma clang diagnostic pop
    } else {
        log_generic(static_cast<LogLevel>(level), tag.c_str(), "%s", message.c_str());
    }
    const long length = ftell(capture);
    FUZZ_CHECK(length > 0 && static_cast<size_t>(length) < sizeof(output));
    const std::string line(output, static_cast<size_t>(length));

    const std::string head = std::string(colour_of(level)) + " " + letter_of(level) + " (";
    const std::string tail = ") " + tag + " " + message + "\033[0m\n";
    FUZZ_CHECK(line.size() > head.size() + tail.size());
    FUZZ_CHECK(line.compare(0, head.size(), head) == 0);
    FUZZ_CHECK(line.compare(line.size() - tail.size(), tail.size(), tail) == 0);
    const std::string milliseconds = line.substr(head.size(), line.size() - head.size() - tail.size());
    FUZZ_CHECK(milliseconds.find_first_not_of("0123456789") == std::string::npos);
    return 0;
}

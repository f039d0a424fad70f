// A small JSON text writer for the board view's messages: objects, arrays,
// strings (escaped, invalid UTF-8 bytes replaced), numbers and booleans.
// Only writes; the page sends plain command lines, so nothing is parsed.
#pragma once

#include <cstdint>
#include <string>

namespace board {

class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // The name of the next member of an object.
    JsonWriter& key(const char* name);
    JsonWriter& value(const char* text);
    JsonWriter& value(const std::string& text) { return value(text.c_str()); }
    JsonWriter& value(long long number);
    JsonWriter& value(int number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(unsigned number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(long number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(unsigned long number) { return value(static_cast<long long>(number)); }
    JsonWriter& value(bool flag);
    JsonWriter& null();
    // A value that is JSON text already (a section made by another writer).
    JsonWriter& raw(const std::string& json);

    const std::string& text() const { return text_; }

private:
    void separate();
    std::string text_;
    // True right after an opening bracket or a key: no comma before the next value.
    bool is_first_ = true;
};

} // namespace board

/*
 * Builds JSON text by appending to one string, with a single flag that decides where commas go.
 * Every value, key and opening bracket first passes through separate, which writes a comma unless
 * the flag says nothing precedes it. Strings and keys are escaped byte by byte on the way in.
 * Nesting is not checked, so the caller must balance brackets and follow each key with one value.
 */
#include "board_json.h"

#include <cstdio>

namespace board {

namespace {

// The length of the valid UTF-8 sequence at `text`, or 0.
size_t utf8_sequence_length(const unsigned char* text) {
    const unsigned char lead = text[0];
    size_t length = 0;
    // Leads 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII
    // characters.
    if (lead >= 0xc2 && lead <= 0xdf) length = 2;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4;
    else return 0;
    for (size_t index = 1; index < length; index++) {
        // The terminating null is not a continuation byte either, so a sequence cut off by the end
        // of the text stops the loop before it reads further.
        if ((text[index] & 0xc0) != 0x80) return 0;
    }
    return length;
}

void append_escaped(std::string& out, const char* text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    out += '"';
    while (*bytes != 0) {
        const unsigned char byte = *bytes;
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += static_cast<char>(byte);
        } else if (byte == '\n') {
            out += "\\n";
        } else if (byte < 0x20 || byte == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else if (byte < 0x80) {
            out += static_cast<char>(byte);
        } else {
            const size_t length = utf8_sequence_length(bytes);
            if (length == 0) {
                out += "\\ufffd";
            } else {
                out.append(reinterpret_cast<const char*>(bytes), length);
                bytes += length;
                // The whole sequence has been stepped over already; the increment below would skip
                // a byte of the next character.
                continue;
            }
        }
        bytes++;
    }
    out += '"';
}

} // namespace

void JsonWriter::separate() {
    if (!is_first_) text_ += ',';
    is_first_ = false;
}

JsonWriter& JsonWriter::begin_object() {
    separate();
    text_ += '{';
    is_first_ = true;
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    text_ += '}';
    // The closed object is itself a value in whatever encloses it, so its next sibling needs a
    // comma.
    is_first_ = false;
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    separate();
    text_ += '[';
    is_first_ = true;
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    text_ += ']';
    is_first_ = false;
    return *this;
}

JsonWriter& JsonWriter::key(const char* name) {
    separate();
    append_escaped(text_, name);
    text_ += ':';
    // Keeps the member's value from getting a comma after the colon. Key a, value 1, key b, value
    // 2 inside an object give {"a":1,"b":2}.
    is_first_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(const char* text) {
    separate();
    // A null pointer is written as an empty string, not as JSON null; null() writes that.
    append_escaped(text_, text != nullptr ? text : "");
    return *this;
}

JsonWriter& JsonWriter::value(long long number) {
    separate();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    separate();
    text_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::raw(const std::string& json) {
    separate();
    // Copied as it stands, so the text must already be one complete JSON value.
    text_ += json;
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    text_ += "null";
    return *this;
}

} // namespace board

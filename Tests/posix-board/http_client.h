// Plain HTTP requests to the board view, written byte for byte, so that a
// test can send the headers a browser would refuse to forge.
#pragma once

#include <string>

namespace board_test {

struct HttpAnswer {
    int status = 0; // 0: no answer
    std::string head;
    std::string body;
};

// Sends `request` (complete, with its blank line and body) to
// 127.0.0.1:port and reads the answer until the server closes.
HttpAnswer exchange(int port, const std::string& request, int timeout_ms = 5000);

// A request with the given method, target and extra header lines
// ("Name: value\r\n" each), a Host of 127.0.0.1:port unless `headers` has one.
std::string make_request(const std::string& method, const std::string& target, int port, const std::string& headers,
                         const std::string& body = "");

// Opens a socket to 127.0.0.1:port; -1 when that fails.
int connect_to(int port);

} // namespace board_test

/*
 * Sends hand-built requests to a server on the loopback address and splits what comes back into
 * status, head and body. make_request builds the text and exchange carries it over a fresh
 * connection from connect_to. The "Connection: close" that make_request adds is what lets exchange
 * take the end of the stream as the end of the answer. Failures are not thrown: an answer that is
 * absent or malformed leaves the status at 0.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace board_test {

int connect_to(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

HttpAnswer exchange(int port, const std::string& request, int timeout_ms) {
    HttpAnswer answer;
    const int fd = connect_to(port);
    if (fd < 0) return answer;
    size_t sent = 0;
    while (sent < request.size()) {
        const ssize_t result = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        // A failed send does not end the exchange, because the server may have answered and closed
        // before taking the whole request.
        if (result <= 0) break;
        sent += static_cast<size_t>(result);
    }
    std::string received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready {fd, POLLIN, 0};
        // Waiting in slices of 50 ms lets the loop look at the deadline again when the server
        // stays silent.
        if (poll(&ready, 1, 50) <= 0) continue;
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        received.append(buffer, static_cast<size_t>(got));
        // A WebSocket's handshake answer is complete at its blank line; the socket stays open.
        if (received.compare(0, 12, "HTTP/1.1 101") == 0 && received.find("\r\n\r\n") != std::string::npos) break;
    }
    close(fd);
    const size_t end_of_head = received.find("\r\n\r\n");
    if (received.compare(0, 9, "HTTP/1.1 ") != 0 || end_of_head == std::string::npos) return answer;
    // The 9 skips "HTTP/1.1 ", and atoi stops at the space after the number.
    answer.status = std::atoi(received.c_str() + 9);
    answer.head = received.substr(0, end_of_head);
    answer.body = received.substr(end_of_head + 4);
    return answer;
}

std::string make_request(const std::string& method, const std::string& target, int port, const std::string& headers,
                         const std::string& body) {
    std::string request = method + " " + target + " HTTP/1.1\r\n";
    if (headers.find("Host:") == std::string::npos) request += "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    request += headers;
    // A POST states its length even when the body is empty.
    if (!body.empty() || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n" + body;
    return request;
}

} // namespace board_test

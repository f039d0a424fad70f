// nimbra-posix-board --web: the page's server by plain HTTP requests. What
// it refuses (a foreign Host, a foreign Origin, a missing or wrong token, too
// much), what it serves, and that it keeps serving through 1,000 connections
// dropped mid-request and beside WebSockets that never read.
#include "http_client.h"
#include "interactive_program.h"
#include "program_runner.h"

#include <doctest/doctest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using board_test::connect_to;
using board_test::exchange;
using board_test::make_request;
using nimbra::test::InteractiveProgram;

namespace {

const std::string BOARD = BOARD_PROGRAM;
// Leaves out the Origin and the token so that tests can vary those two alone. make_request adds
// its own "Connection: close" after these lines, so a handshake carries two Connection headers.
const std::string WEBSOCKET_HEADERS = "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";

// One board process for the length of a test. The constructor returns once the page's address has
// been printed, so port and token are ready for use, and the shell on the pipe gives the
// destructor a way to end the process.
struct RunningBoard {
    InteractiveProgram program {BOARD, {"--web", "0", "--shell"}, InteractiveProgram::Input::PIPE};
    int port = 0;
    std::string token;

    RunningBoard() {
        const std::string marker = "board view: http://127.0.0.1:";
        // The position returned lies just past the marker, so the text from there on starts with
        // the port.
        const size_t at = program.wait_for(marker);
        REQUIRE(at != std::string::npos);
        // Output can arrive in pieces; waiting for the line's end makes sure the token is complete
        // before it is cut out.
        const size_t end = program.wait_for("\n", at);
        REQUIRE(end != std::string::npos);
        // The -1 drops the newline. For a port of 40000, rest is "40000/?token=" and the token;
        // atoi stops at the slash, and the 8 added below is the length of "/?token=".
        const std::string rest = program.output().substr(at, end - at - 1);
        port = std::atoi(rest.c_str());
        const size_t token_at = rest.find("/?token=");
        REQUIRE(token_at != std::string::npos);
        token = rest.substr(token_at + 8);
        REQUIRE(port > 0);
        // The refusal tests build wrong tokens from this length, such as 32 zeros, so a change of
        // it must show here first.
        REQUIRE(token.size() == 32);
    }

    // Runs also when a REQUIRE has ended the test early, so no board is left behind. The check
    // makes a clean exit part of each test that uses this type.
    ~RunningBoard() {
        program.send("exit\n");
        CHECK(program.wait_for_exit() == 0);
    }

    std::string origin() const { return "Origin: http://127.0.0.1:" + std::to_string(port) + "\r\n"; }

    // The token is put in the address, but the Origin is left to the caller, so that a command can
    // also be sent without one.
    board_test::HttpAnswer command(const std::string& line, const std::string& headers) const {
        return exchange(port, make_request("POST", "/command?token=" + token, port, headers, line));
    }
};

struct Refusal {
    const char* what;
    int status;
};

} // namespace

TEST_CASE("the page's server refuses foreign hosts, foreign origins and requests without the token") {
    // doctest runs the body again for each SUBCASE, so each gets a fresh process with its own port
    // and token, and no LED colour carries over from one to the next.
    RunningBoard board;
    const std::string port = std::to_string(board.port);
    const std::string own_origin = board.origin();

    SUBCASE("the page and its files are served to the board's own host names") {
        // The upper-case name checks that host names are compared without regard to case.
        for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port, "LOCALHOST:" + port}) {
            CAPTURE(host);
            const auto page = exchange(board.port, make_request("GET", "/", board.port, "Host: " + host + "\r\n"));
            CHECK(page.status == 200);
            CHECK(page.body.find("<script type=\"module\" src=\"board.js\">") != std::string::npos);
        }
        for (const char* path : {"/board.js", "/board.css"}) {
            CHECK(exchange(board.port, make_request("GET", path, board.port, "")).status == 200);
        }
        const auto page = exchange(board.port, make_request("GET", "/", board.port, ""));
        CHECK(page.head.find("Content-Security-Policy: default-src 'self'") != std::string::npos);
        CHECK(exchange(board.port, make_request("GET", "/etc/passwd", board.port, "")).status == 404);
    }

    SUBCASE("a Host that is not the board's own is refused, whatever the request (DNS rebinding)") {
        // Near misses of the right value. For port 40000 they include a missing port, the port
        // 140000, and a name that merely begins with localhost, so a comparison by prefix or by
        // host alone would let one through.
        const std::vector<std::string> hosts = {"Host: attacker.example:" + port + "\r\n", "Host: 127.0.0.1\r\n",
                                                "Host: 127.0.0.1:1" + port + "\r\n", "Host: localhost.attacker.example:" + port + "\r\n",
                                                "Host: 0.0.0.0:" + port + "\r\n"};
        for (const std::string& host : hosts) {
            CAPTURE(host);
            CHECK(exchange(board.port, make_request("GET", "/", board.port, host)).status == 421);
            // Token and Origin are right here, so the 421 shows that the Host is judged on its own
            // and before a 403 could be given.
            CHECK(exchange(board.port, make_request("POST", "/command?token=" + board.token, board.port, host + own_origin,
                                                    "led led-gpio 1 1 1"))
                      .status == 421);
            CHECK(exchange(board.port, make_request("GET", "/ws?token=" + board.token, board.port,
                                                    host + own_origin + WEBSOCKET_HEADERS))
                      .status == 421);
        }
    }

    SUBCASE("a command needs the page's own Origin and the token") {
        // Each row has one thing wrong. The first four have the right token and a foreign, null or
        // absent Origin; the other five have the right Origin and a token that is absent, empty,
        // one character short (31), one too long (33), or of the right length with other content.
        const std::vector<std::pair<std::string, std::string>> refused = {
            {"/command?token=" + board.token, "Origin: http://attacker.example\r\n"},
            {"/command?token=" + board.token, "Origin: http://127.0.0.1:1" + port + "\r\n"},
            {"/command?token=" + board.token, "Origin: null\r\n"},
            {"/command?token=" + board.token, ""},
            {"/command", own_origin},
            {"/command?token=", own_origin},
            {"/command?token=" + board.token.substr(1), own_origin},
            {"/command?token=" + board.token + "0", own_origin},
            {"/command?token=" + std::string(32, '0'), own_origin},
        };
        for (const auto& entry : refused) {
            const std::string& target = entry.first;
            const std::string& headers = entry.second;
            CAPTURE(target);
            CAPTURE(headers);
            const auto answer = exchange(board.port, make_request("POST", target, board.port, headers, "led led-gpio 1 2 3"));
            CHECK(answer.status == 403);
        }
        // None of them reached the LED.
        const auto read = board.command("device led-gpio", own_origin);
        // The 200 matters as much as the search below: a failed read would also lack the colour
        // and prove nothing.
        CHECK(read.status == 200);
        CHECK(read.body.find("colour (1, 2, 3)") == std::string::npos);
        // The token in its header does as well as in the address.
        const auto by_header = exchange(board.port, make_request("POST", "/command", board.port,
                                                                 own_origin + "X-Board-Token: " + board.token + "\r\n",
                                                                 "led led-gpio 1 2 3"));
        // The command is the one refused above, so the 403s came from the Origin and token, not
        // from its text.
        CHECK(by_header.status == 200);
        CHECK(by_header.body == "{\"ok\":true,\"text\":\"led-gpio colour (1, 2, 3)\\n\"}");
    }

    SUBCASE("a WebSocket handshake needs the page's own Origin and the token") {
        const std::string target = "/ws?token=" + board.token;
        CHECK(exchange(board.port, make_request("GET", target, board.port, "Origin: http://attacker.example\r\n" + WEBSOCKET_HEADERS))
                  .status == 403);
        CHECK(exchange(board.port, make_request("GET", target, board.port, WEBSOCKET_HEADERS)).status == 403);
        CHECK(exchange(board.port, make_request("GET", "/ws", board.port, own_origin + WEBSOCKET_HEADERS)).status == 403);
        CHECK(exchange(board.port, make_request("GET", "/ws?token=x", board.port, own_origin + WEBSOCKET_HEADERS)).status == 403);
        // The complete handshake succeeds, which shows that the refused ones failed for the part
        // they lacked.
        CHECK(exchange(board.port, make_request("GET", target, board.port, own_origin + WEBSOCKET_HEADERS)).status == 101);
    }

    SUBCASE("a command is one bounded line, POSTed") {
        // The limits have their own statuses: 413 for a body that is too long, 400 for one with a
        // line break in it, 405 for a method other than POST even with the right token and Origin.
        CHECK(board.command(std::string(2000, 'x'), own_origin).status == 413);
        CHECK(board.command("battery\nexit", own_origin).status == 400);
        CHECK(exchange(board.port, make_request("GET", "/command?token=" + board.token, board.port, own_origin)).status == 405);
        const auto refused = board.command("led led-gpio 1 2", own_origin);
        // HTTP status and command result are separate. The request was in order, so it gets 200,
        // and "ok" reports that the command itself failed, here for want of the blue value.
        CHECK(refused.status == 200);
        CHECK(refused.body.find("\"ok\":false") != std::string::npos);
        CHECK(refused.body.find("usage: led NAME R G B") != std::string::npos);
    }
}

TEST_CASE("bytes that are not UTF-8 reach the page as U+FFFD, the rest of the answer intact") {
    RunningBoard board;
    const std::string own_origin = board.origin();
    // U+FFFD in UTF-8. The table expects one of these for each invalid byte, not one per sequence:
    // the two bytes of the overlong slash give two, the three of the surrogate give three. In the
    // first row the literal is split because "b" would otherwise be read as a further hex digit of
    // the escape.
    const std::string replaced = "\xef\xbf\xbd";
    // The unknown command's name comes back in the answer's text.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\xff" "b", "a" + replaced + "b"},
        {"a\xc3(", "a" + replaced + "("},                                     // a sequence cut short
        {"\xc0\xafx", replaced + replaced + "x"},                             // an overlong '/'
        {"\xed\xa0\x80x", replaced + replaced + replaced + "x"},              // a UTF-16 surrogate
        {"\xf4\x90\x80\x80x", replaced + replaced + replaced + replaced + "x"}, // above U+10FFFF
        {"caf\xc3\xa9\x01", "caf\xc3\xa9\\u0001"},                        // valid UTF-8 kept, a control escaped
    };
    for (const auto& entry : cases) {
        CAPTURE(entry.first);
        const auto answer = board.command(entry.first, own_origin);
        CHECK(answer.status == 200);
        // Comparing with 0 ties the match to the start of the body, so bytes lost or added before
        // the name fail too; the usage text that follows is left open.
        CHECK(answer.body.find("{\"ok\":false,\"text\":\"error: unknown command '" + entry.second + "'\\nusage: ") == 0);
    }
    // The server still answers after them.
    CHECK(board.command("led led-gpio 1 2 3", own_origin).body == "{\"ok\":true,\"text\":\"led-gpio colour (1, 2, 3)\\n\"}");
}

TEST_CASE("1,000 connections dropped mid-request leave the server serving") {
    RunningBoard board;
    // The four cuts stop at different stages: nothing sent, inside the request line, inside a
    // header, and after a complete head whose body has 3 of its 500 promised bytes. Taken in turn,
    // each is used 250 times.
    const std::vector<std::string> cuts = {"", "GET / HT", "GET / HTTP/1.1\r\nHost: 127.0.0.1",
                                           "POST /command?token=" + board.token + " HTTP/1.1\r\nContent-Length: 500\r\n\r\nled"};
    int opened = 0;
    for (int index = 0; index < 1000; index++) {
        const int fd = connect_to(board.port);
        // A refused connection is skipped here, but the count after the loop then falls short of
        // 1000 and fails.
        if (fd < 0) continue;
        opened++;
        const std::string& cut = cuts[static_cast<size_t>(index) % cuts.size()];
        // The server may already have closed its end; without MSG_NOSIGNAL the write could raise
        // SIGPIPE and end the test program.
        if (!cut.empty()) send(fd, cut.data(), cut.size(), MSG_NOSIGNAL);
        close(fd);
    }
    CHECK(opened == 1000);
    // Twice the usual timeout, as the server may still be clearing away the dropped connections.
    const auto page = exchange(board.port, make_request("GET", "/", board.port, ""), 10000);
    CHECK(page.status == 200);
    const auto answer = board.command("battery", board.origin());
    CHECK(answer.status == 200);
    CHECK(answer.body.find(" mV, ") != std::string::npos);
    // Searching from the present end of the output keeps battery lines printed earlier from
    // counting as the answer.
    const size_t from = board.program.output().size();
    REQUIRE(board.program.send("battery\n"));
    CHECK(board.program.wait_for(" mV, ", from) != std::string::npos);
}

TEST_CASE("WebSockets that never read do not stall the board, and their number is bounded") {
    RunningBoard board;
    const std::string handshake = make_request("GET", "/ws?token=" + board.token, board.port, board.origin() + WEBSOCKET_HEADERS);
    // Open the most sockets the server keeps and never read from them.
    std::vector<int> sockets;
    // Eight is the server's limit, as the 503 for the ninth handshake below confirms; the two must
    // change together.
    for (int index = 0; index < 8; index++) {
        const int fd = connect_to(board.port);
        REQUIRE(fd >= 0);
        // With a small receive buffer the unread messages pile up sooner, so the server meets a
        // socket that takes no more within this test.
        int small = 4096;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        REQUIRE(send(fd, handshake.data(), handshake.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(handshake.size()));
        sockets.push_back(fd);
    }
    // Each is accepted (its answer's head read, nothing after it) before one more is asked for.
    for (int fd : sockets) {
        std::string head;
        // Reading byte by byte stops exactly at the blank line, so no later message is taken from
        // the socket.
        char byte = 0;
        while (head.find("\r\n\r\n") == std::string::npos && recv(fd, &byte, 1, 0) == 1) head += byte;
        REQUIRE(head.compare(0, 12, "HTTP/1.1 101") == 0);
    }
    CHECK(exchange(board.port, handshake).status == 503);
    // Changes keep coming (each one a message for every socket) while nobody reads them.
    const auto started = std::chrono::steady_clock::now();
    // Red runs from 0 to 199, so each command sets a value different from the last and counts as a
    // change.
    for (int index = 0; index < 200; index++) {
        const auto answer = board.command("led led-pwm " + std::to_string(index % 256) + " 0 0", board.origin());
        REQUIRE(answer.status == 200);
    }
    const auto took = std::chrono::steady_clock::now() - started;
    // That allows 100 ms per command on average. A command held up past the 5 seconds of
    // exchange's default timeout already fails above, with status 0.
    CHECK(took < std::chrono::seconds(20));
    // The shell is tried as well, since a stall could hit it while the web commands still get
    // through.
    const size_t from = board.program.output().size();
    REQUIRE(board.program.send("led led-gpio 0 0 255\n"));
    CHECK(board.program.wait_for("led-gpio colour (0, 0, 255)\n", from) != std::string::npos);
    for (int fd : sockets) close(fd);
}

TEST_CASE("a port that is taken ends the board with 1 and says so") {
    RunningBoard first;
    // The first board holds the port for as long as it lives. The limit of one second ends the
    // second board even if it should manage to start.
    const nimbra::test::ChildResult second =
        nimbra::test::run_program(BOARD, {"--web", std::to_string(first.port), "--seconds", "1"});
    CHECK(second.exited);
    CHECK(second.exit_code == 1);
    CHECK(second.err.find("cannot serve the board view on 127.0.0.1:" + std::to_string(first.port)) != std::string::npos);
    // The demo service was stopped again before the end.
    CHECK(second.out.find("board_demo stopped after") != std::string::npos);
}

// The board view's page (--web PORT), served with civetweb on 127.0.0.1
// only. GET / gives the page, /board.js and /board.css its script and style;
// /ws?token=T is a WebSocket on which the board's state and log are pushed;
// POST /command?token=T runs the command line in its body through the board
// operations and answers {"ok": ..., "text": ...}.
//
// Refused: a Host other than 127.0.0.1:PORT or localhost:PORT (DNS
// rebinding), 421; a command or WebSocket handshake whose Origin is not the
// page's own, or without this run's token, 403; bodies over
// WEB_MAX_COMMAND_BYTES, 413. Connections are bounded by civetweb's worker
// threads and time-outs, the WebSockets by WEB_MAX_SOCKETS; each socket has
// its own sender, which sends only the latest state, so a slow page delays
// nobody but itself and is dropped when a write stalls.
#pragma once

#include <cstdint>
#include <string>

namespace board {

constexpr size_t WEB_MAX_COMMAND_BYTES = 1024;
constexpr unsigned WEB_MAX_SOCKETS = 8;

// Starts serving on 127.0.0.1:port (0: any free port) and stores the page's
// address, with the token, in *address. False (said on stderr) when the
// server cannot start. Any thread; its threads do not run on the tasks' CPU.
bool web_server_start(uint16_t port, std::string* address);

// Closes every connection and stops the server; nothing when it does not run.
void web_server_stop();

} // namespace board

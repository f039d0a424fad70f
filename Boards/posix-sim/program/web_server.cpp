// The server holds no logic of the board: it checks each request, hands
// command lines to the bridge and copies the feed to the sockets.
#include "web_server.h"

#include "board_bridge.h"
#include "board_feed.h"
#include "board_state_json.h"
#include "log_tee.h"
#include "plain_thread.h"
#include "web_assets.h"

#include <civetweb.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <strings.h>
#include <sys/random.h>

namespace board {

namespace {

// Written as hex, 16 bytes make a token of 32 characters.
constexpr size_t TOKEN_BYTES = 16;
// A longer backlog is split over several messages; the sender's last_line marks where the next one
// goes on.
constexpr size_t LOG_LINES_PER_MESSAGE = 200;
// How long a sender sleeps between looks when nothing happens.
constexpr unsigned SENDER_WAIT_MS = 1000;

// Civetweb's worker threads read the port and token without a lock, which works because both are
// set before the handlers are registered and stay unchanged while serving. Only the socket count
// changes under the workers, hence the atomic.
struct Server {
    mg_context* context = nullptr;
    int port = 0;
    std::string token;
    std::atomic<unsigned> sockets {0};
};

Server server;

// One open WebSocket. open_socket makes it and hangs it on the connection; close_socket deletes
// it, after the sender that uses it has been joined.
struct Socket {
    mg_connection* connection;
    pthread_t sender {};
    bool has_sender = false;
    std::atomic<bool> is_closing {false};
};

std::string make_token() {
    unsigned char bytes[TOKEN_BYTES];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        // getrandom may deliver fewer bytes than asked for, so the loop goes on from where it
        // stopped. On an error no token is made, and web_server_start gives up.
        const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got <= 0) return "";
        filled += static_cast<size_t>(got);
    }
    std::string token;
    char hex[3];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", byte);
        token += hex;
    }
    return token;
}

// The port is part of the comparison: when serving on 8080, "LOCALHOST:8080" passes, but
// "localhost" alone or with another port does not.
bool is_own_host(const char* host) {
    if (host == nullptr) return false;
    for (const char* name : {"127.0.0.1", "localhost"}) {
        std::string expected(name);
        expected += ':';
        expected += std::to_string(server.port);
        if (strcasecmp(host, expected.c_str()) == 0) return true;
    }
    return false;
}

// The page's own origin: the scheme and the host it was asked for.
bool is_own_origin(const mg_connection* connection) {
    const char* origin = mg_get_header(connection, "Origin");
    const char* host = mg_get_header(connection, "Host");
    return origin != nullptr && host != nullptr && strcasecmp(origin, (std::string("http://") + host).c_str()) == 0;
}

// Compares every byte, so that the time taken tells nothing of the token.
bool is_token(const char* given) {
    if (given == nullptr || server.token.empty()) return false;
    const size_t length = std::strlen(given);
    // A wrong length counts as a difference from the start, so a longer text that begins with the
    // token still fails. The loop runs over the whole token whatever was given, with zeros
    // standing in for the characters a short text lacks.
    unsigned char difference = length == server.token.size() ? 0 : 1;
    for (size_t index = 0; index < server.token.size(); index++) {
        difference |= static_cast<unsigned char>(server.token[index] ^ (index < length ? given[index] : 0));
    }
    return difference == 0;
}

bool has_token(const mg_connection* connection) {
    const mg_request_info* request = mg_get_request_info(connection);
    // Room for 32 digits, the terminator and one character more, so a token one character too long
    // arrives whole and fails on its length. Anything longer does not fit, mg_get_var reports an
    // error, and the header is looked at instead, as it is when the query has no token.
    char token[2 * TOKEN_BYTES + 2] {};
    if (request->query_string == nullptr ||
        mg_get_var(request->query_string, std::strlen(request->query_string), "token", token, sizeof token) <= 0) {
        return is_token(mg_get_header(connection, "X-Board-Token"));
    }
    return is_token(token);
}

// Writes the whole answer, headers and body, and returns the status, which tells civetweb that the
// request has been handled. The size is passed separately because assets are raw bytes without a
// terminator.
int send_text(mg_connection* connection, int status, const char* reason, const char* type, const void* body,
              size_t size) {
    mg_printf(connection,
              "HTTP/1.1 %d %s\r\nContent-Type: %s\r\nContent-Length: %zu\r\nCache-Control: no-store\r\n"
              "X-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n"
              "Content-Security-Policy: default-src 'self'; connect-src 'self'; img-src 'self' data:; "
              "frame-ancestors 'none'; base-uri 'none'; form-action 'none'\r\nConnection: close\r\n\r\n",
              status, reason, type, size);
    mg_write(connection, body, size);
    return status;
}

int refuse(mg_connection* connection, int status, const char* reason, const char* why) {
    const std::string body = std::string(why) + "\n";
    return send_text(connection, status, reason, "text/plain; charset=utf-8", body.data(), body.size());
}

// Origin, token and length are checked before the body is read, so a refused request costs no
// buffer and never reaches the bridge.
int run_command(mg_connection* connection) {
    if (!is_own_origin(connection)) return refuse(connection, 403, "Forbidden", "not the page's own origin");
    if (!has_token(connection)) return refuse(connection, 403, "Forbidden", "missing or wrong token");
    const long long length = mg_get_request_info(connection)->content_length;
    // Civetweb gives -1 when the request states no length.
    if (length < 0) return refuse(connection, 411, "Length Required", "the command needs a length");
    if (length > static_cast<long long>(WEB_MAX_COMMAND_BYTES)) {
        return refuse(connection, 413, "Content Too Large", "the command is too long");
    }
    std::string line(static_cast<size_t>(length), '\0');
    size_t got = 0;
    while (got < line.size()) {
        // One read may return only part of the body, so reading goes on until the stated length is
        // there. Zero or less means the client closed or stalled first.
        const int read = mg_read(connection, &line[got], line.size() - got);
        if (read <= 0) return refuse(connection, 400, "Bad Request", "the command was cut short");
        got += static_cast<size_t>(read);
    }
    // A line break anywhere is refused, even a single one at the end, so a body cannot carry a
    // second command.
    if (line.find_first_of("\r\n") != std::string::npos) {
        return refuse(connection, 400, "Bad Request", "one command line only");
    }
    // A command that fails is still answered with 200; the page learns of the failure from "ok" in
    // the body.
    const CommandResult result = board_bridge_run(line);
    const std::string body = json_text({{"ok", result.ok}, {"text", result.text}});
    return send_text(connection, 200, "OK", "application/json", body.data(), body.size());
}

// Takes every path and sorts them itself. The Host check comes first, so it covers the assets as
// well as commands.
int handle_request(mg_connection* connection, void*) {
    if (!is_own_host(mg_get_header(connection, "Host"))) {
        return refuse(connection, 421, "Misdirected Request", "this server answers to 127.0.0.1 and localhost only");
    }
    const mg_request_info* request = mg_get_request_info(connection);
    const char* path = request->local_uri != nullptr ? request->local_uri : "";
    const bool is_get = std::strcmp(request->request_method, "GET") == 0 ||
                        std::strcmp(request->request_method, "HEAD") == 0;
    if (std::strcmp(path, "/command") == 0) {
        if (std::strcmp(request->request_method, "POST") != 0) {
            return refuse(connection, 405, "Method Not Allowed", "commands are POSTed");
        }
        return run_command(connection);
    }
    // The path is only compared with the names in the built-in table; no file is opened for it.
    const char* asset_path = std::strcmp(path, "/") == 0 ? "/board.html" : path;
    for (const WebAsset* asset = WEB_ASSETS; asset->path != nullptr; asset++) {
        if (std::strcmp(asset->path, asset_path) != 0) continue;
        if (!is_get) return refuse(connection, 405, "Method Not Allowed", "only GET");
        return send_text(connection, 200, "OK", asset->content_type, asset->data, asset->size);
    }
    return refuse(connection, 404, "Not Found", "no such page");
}

// Sends the changed sections and the new log lines in one message; false
// when a write failed (the socket is closed or stalled past its time-out).
bool send_changes(Socket& socket, std::vector<uint64_t>& seen, uint64_t& last_line) {
    const std::vector<FeedSection> changes = board_feed_changes(&seen);
    uint64_t first = 0;
    const std::vector<LogEntry> lines = log_tee_lines_after(last_line, LOG_LINES_PER_MESSAGE, &first);
    if (changes.empty() && lines.empty()) return true;
    Json sections = Json::object();
    for (const FeedSection& section : changes) sections[section.name] = section.json;
    // Lines dropped from the tee before this page read them.
    const uint64_t skipped = first > last_line + 1 ? first - last_line - 1 : 0;
    Json log = Json::array();
    for (const LogEntry& entry : lines) {
        log.push_back(entry.text);
        last_line = entry.number;
    }
    if (lines.empty() && skipped > 0) last_line = first - 1;
    const Json message = {{"sections", std::move(sections)}, {"skipped", skipped}, {"log", std::move(log)},
                          {"level", std::string(1, log_tee_level())}};
    const std::string text = json_text(message);
    return mg_websocket_write(socket.connection, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size()) > 0;
}

const char* text_or_empty(const char* text) {
    return text != nullptr ? text : "";
}

std::string hello_message() {
    Json commands = Json::array();
    for (const BoardOperation& operation : board_operations()) {
        commands.push_back({{"name", text_or_empty(operation.name)}, {"arguments", text_or_empty(operation.arguments)},
                            {"help", text_or_empty(operation.help)}});
    }
    return json_text({{"commands", std::move(commands)}});
}

// Body of a socket's sender thread. The command list goes out once, ahead of any state; then each
// round sends what changed and sleeps until the feed moves or SENDER_WAIT_MS has passed. It ends
// on a failed write or when close_socket sets is_closing.
void send_until_closed(void* parameter) {
    Socket& socket = *static_cast<Socket*>(parameter);
    const std::string hello = hello_message();
    bool is_open = mg_websocket_write(socket.connection, MG_WEBSOCKET_OPCODE_TEXT, hello.data(), hello.size()) > 0;
    std::vector<uint64_t> seen;
    // The page starts with the last lines the tee keeps.
    uint64_t last_line = 0;
    uint64_t generation = 0;
    while (is_open && !socket.is_closing.load()) {
        is_open = send_changes(socket, seen, last_line);
        if (is_open) generation = board_feed_wait(generation, SENDER_WAIT_MS);
    }
    // After a failed write, take_message sees this flag and has the connection closed at the next
    // message.
    if (!is_open) socket.is_closing.store(true);
}

// Decides on the handshake: 0 lets it go on, anything else rejects it, after refuse has written
// the reason as a plain HTTP answer.
int accept_socket(const mg_connection* connection, void*) {
    auto* writable = const_cast<mg_connection*>(connection);
    if (!is_own_host(mg_get_header(connection, "Host"))) {
        refuse(writable, 421, "Misdirected Request", "this server answers to 127.0.0.1 and localhost only");
        return 1;
    }
    if (!is_own_origin(connection)) {
        refuse(writable, 403, "Forbidden", "not the page's own origin");
        return 1;
    }
    if (!has_token(connection)) {
        refuse(writable, 403, "Forbidden", "missing or wrong token");
        return 1;
    }
    // Counting first and looking at the old value keeps two simultaneous handshakes from both
    // taking the last place. With 8 open, fetch_add returns 8, and the place is given back. An
    // accepted socket keeps its place until close_socket.
    if (server.sockets.fetch_add(1) >= WEB_MAX_SOCKETS) {
        server.sockets.fetch_sub(1);
        refuse(writable, 503, "Service Unavailable", "too many pages open");
        return 1;
    }
    return 0;
}

void open_socket(mg_connection* connection, void*) {
    auto* socket = new (std::nothrow) Socket {connection};
    // Stored even when null: take_message then closes the connection at its first message, and
    // close_socket only gives the place back.
    mg_set_user_connection_data(connection, socket);
    if (socket == nullptr) return;
    board_feed_add_watcher();
    board_bridge_wake();
    socket->has_sender = start_plain_thread(&socket->sender, send_until_closed, socket);
}

// Returning 1 keeps the connection open, 0 closes it. The opcode is the low four bits of the
// frame's first byte: 0x81, a final text frame, gives 1.
int take_message(mg_connection* connection, int flags, char*, size_t size, void*) {
    auto* socket = static_cast<Socket*>(mg_get_user_connection_data(connection));
    const int opcode = flags & 0xf;
    // The page sends nothing but pings; commands are POSTed.
    if (socket == nullptr || socket->is_closing.load() || opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) return 0;
    return size <= WEB_MAX_COMMAND_BYTES ? 1 : 0;
}

void close_socket(const mg_connection* connection, void*) {
    auto* socket = static_cast<Socket*>(mg_get_user_connection_data(connection));
    server.sockets.fetch_sub(1);
    if (socket == nullptr) return;
    // The order matters. The flag is set before the poke, so the woken sender finds it and ends
    // instead of sleeping out its wait. The join comes before the delete, because the sender uses
    // the socket and its connection until it returns.
    socket->is_closing.store(true);
    board_feed_poke();
    if (socket->has_sender) pthread_join(socket->sender, nullptr);
    board_feed_remove_watcher();
    delete socket;
}

// Lives on the stack of web_server_start, which joins the thread before reading the result.
struct Start {
    uint16_t port;
    bool is_started;
};

// Run on a plain thread, so that civetweb's threads, made here, are not
// kept on the tasks' CPU.
void start_civetweb(void* parameter) {
    auto& start = *static_cast<Start*>(parameter);
    // The address keeps civetweb from listening on every interface. Port 0 lets the system choose
    // a free one, which is why the real port is asked for below.
    const std::string ports = "127.0.0.1:" + std::to_string(start.port);
    // Pairs of name and value, ended by null. An open WebSocket occupies a worker thread, so with
    // WEB_MAX_SOCKETS at 8, 8 of the 16 workers remain for pages and commands.
    const char* options[] = {
        "listening_ports", ports.c_str(),
        "num_threads", "16",
        "listen_backlog", "200",
        "connection_queue", "100",
        "request_timeout_ms", "5000",
        "websocket_timeout_ms", "10000",
        "enable_websocket_ping_pong", "yes",
        "enable_keep_alive", "no",
        "max_request_size", "8192",
        nullptr,
    };
    mg_callbacks callbacks {};
    server.context = mg_start(&callbacks, nullptr, options);
    if (server.context == nullptr) return;
    // The port is known before the first request can be handled: the host check needs it.
    mg_server_port listening[2] {};
    if (mg_get_server_ports(server.context, 2, listening) < 1 || listening[0].port <= 0) {
        mg_stop(server.context);
        server.context = nullptr;
        return;
    }
    server.port = listening[0].port;
    mg_set_request_handler(server.context, "/", handle_request, nullptr);
    mg_set_websocket_handler(server.context, "/ws", accept_socket, open_socket, take_message, close_socket, nullptr);
    start.is_started = true;
}

} // namespace

bool web_server_start(uint16_t port, std::string* address) {
    // Made before the server starts, so that no request can meet a server without a token.
    server.token = make_token();
    if (server.token.empty()) {
        std::fprintf(stderr, "nimbra-posix-board: no random token for the board view\n");
        return false;
    }
    mg_init_library(MG_FEATURES_WEBSOCKET);
    Start start {port, false};
    pthread_t thread;
    if (!start_plain_thread(&thread, start_civetweb, &start)) return false;
    pthread_join(thread, nullptr);
    if (!start.is_started) {
        std::fprintf(stderr, "nimbra-posix-board: cannot serve the board view on 127.0.0.1:%u\n", unsigned {port});
        return false;
    }
    *address = "http://127.0.0.1:" + std::to_string(server.port) + "/?token=" + server.token;
    return true;
}

void web_server_stop() {
    if (server.context == nullptr) return;
    // Returns only when civetweb's threads have ended, which includes running close_socket for
    // open pages. The feed must therefore still be usable when this is called.
    mg_stop(server.context);
    server.context = nullptr;
    mg_exit_library();
}

} // namespace board

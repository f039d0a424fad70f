/*
 * Brings up the log tee, the task load and the bridge, then the page and the console as asked, and
 * takes them down again. Flags in one shared record say what runs, so board_view_stop serves both
 * a start that failed halfway and the normal end.
 */
#include "board_view.h"

#include "board_bridge.h"
#include "board_feed.h"
#include "board_state.h"
#include "log_tee.h"
#include "shell.h"
#include "task_load.h"
#include "web_server.h"

#include "nimbra/log.h"

#include <cstdio>

namespace board {

namespace {

const char* const TAG = "board_view";

struct Started {
    bool tee = false;
    bool load = false;
    bool bridge = false;
    bool web = false;
    bool shell = false;
};

Started started;

void poke_feed(void*) {
    board_feed_poke();
}

} // namespace

bool board_view_start(const BoardViewOptions& options, std::vector<std::string> services) {
    if (!options.shell && !options.web) return true;
    set_board_services(std::move(services));
    // Set before the tee starts, since its thread reads the listener without a lock.
    log_tee_set_listener(poke_feed, nullptr);
    started.tee = log_tee_start();
    // Each part starts only if the one before it did, so a false bridge flag stands for a failure
    // of any of the three.
    started.load = started.tee && task_load_start();
    started.bridge = started.load && board_bridge_start();
    if (!started.bridge) {
        log_generic(LOG_LEVEL_ERROR, TAG, "cannot start the board view");
        board_view_stop();
        return false;
    }
    if (options.web) {
        std::string address;
        started.web = web_server_start(options.web_port, &address);
        if (!started.web) {
            log_generic(LOG_LEVEL_ERROR, TAG, "cannot serve the page");
            board_view_stop();
            return false;
        }
        std::printf("board view: %s\n", address.c_str());
        std::fflush(stdout);
    }
    if (options.shell) {
        started.shell = shell_start(read_completion_names());
        if (!started.shell) {
            log_generic(LOG_LEVEL_ERROR, TAG, "cannot start the console");
            board_view_stop();
            return false;
        }
    }
    return true;
}

void board_view_stop() {
    // The bridge first: from then on the faces' commands are answered at
    // once, so nothing they wait for needs a task while this task joins them.
    if (started.bridge) board_bridge_stop();
    if (started.shell) shell_stop();
    if (started.web) web_server_stop();
    if (started.load) task_load_stop();
    // Last, so that what the other parts print while stopping still passes through the tee.
    if (started.tee) log_tee_stop();
    started = Started {};
}

} // namespace board

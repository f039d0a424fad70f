// The feed that the page's connections read: the latest JSON value of each
// section of the board's state with a version, and the log lines kept by the
// tee. Publishing never blocks on a reader; a reader waits for a version it
// has not seen. Only the latest text of a section is kept, so a reader that
// falls behind skips versions instead of queueing them.
#pragma once

#include "board_state_json.h"

#include <cstdint>
#include <string>
#include <vector>

namespace board {

struct FeedSection {
    std::string name;
    uint64_t version;
    Json json;
};

// Replaces the section's value; its version grows only when the value changed.
void board_feed_publish(const std::string& name, Json json);

// The sections whose version is above the reader's, whose versions are
// raised in *seen (one entry per section name, in the order first seen).
std::vector<FeedSection> board_feed_changes(std::vector<uint64_t>* seen);

// Wakes the waiting readers (the log has a new line).
void board_feed_poke();

// Waits up to `timeout_ms` for anything newer than `generation` (a section's
// new version, a log line, a poke) and returns the current generation.
uint64_t board_feed_wait(uint64_t generation, unsigned timeout_ms);

// Readers connected; the bridge reads the board's state only while some are.
void board_feed_add_watcher();
void board_feed_remove_watcher();
unsigned board_feed_watchers();

} // namespace board

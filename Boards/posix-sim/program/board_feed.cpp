/*
 * Keeps the latest JSON value of each named section and lets readers wait for news. Every section
 * has a version, and one generation number rises with each change or poke. A reader sleeps on the
 * generation and then compares versions to pick out the sections it has not seen. All of it sits
 * in one Feed under one mutex, which the writers release before they notify.
 */
#include "board_feed.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace board {

namespace {

struct Feed {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<FeedSection> sections;
    uint64_t generation = 0;
    unsigned watchers = 0;
};

Feed& feed() {
    static Feed instance;
    return instance;
}

} // namespace

void board_feed_publish(const std::string& name, Json json) {
    Feed& state = feed();
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        FeedSection* section = nullptr;
        for (FeedSection& known : state.sections) {
            if (known.name == name) section = &known;
        }
        if (section == nullptr) {
            state.sections.push_back({name, 0, Json()});
            // Taken after the push, because growing the vector may move its elements.
            section = &state.sections.back();
        } else if (section->json == json) {
            return;
        }
        section->json = std::move(json);
        // A new section starts at 0 and becomes 1 here, above the 0 that readers start from, so
        // each reader gets it once.
        section->version++;
        state.generation++;
    }
    state.changed.notify_all();
}

std::vector<FeedSection> board_feed_changes(std::vector<uint64_t>* seen) {
    Feed& state = feed();
    std::lock_guard<std::mutex> guard(state.mutex);
    std::vector<FeedSection> changes;
    // Sections are only ever appended, so an index keeps its meaning. With versions 4, 1, 1 and a
    // reader at 3, 1, the reader grows to 3, 1, 0, gets the first and third sections and ends at
    // 4, 1, 1.
    if (seen->size() < state.sections.size()) seen->resize(state.sections.size(), 0);
    for (size_t index = 0; index < state.sections.size(); index++) {
        const FeedSection& section = state.sections[index];
        if (section.version <= (*seen)[index]) continue;
        (*seen)[index] = section.version;
        changes.push_back(section);
    }
    return changes;
}

void board_feed_poke() {
    Feed& state = feed();
    {
        std::lock_guard<std::mutex> guard(state.mutex);
        state.generation++;
    }
    state.changed.notify_all();
}

uint64_t board_feed_wait(uint64_t generation, unsigned timeout_ms) {
    Feed& state = feed();
    std::unique_lock<std::mutex> lock(state.mutex);
    // Returns at once when the generation has already moved on, so a change between two waits is
    // not missed. After a timeout the caller gets its own number back.
    state.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [&] { return state.generation != generation; });
    return state.generation;
}

void board_feed_add_watcher() {
    std::lock_guard<std::mutex> guard(feed().mutex);
    feed().watchers++;
}

void board_feed_remove_watcher() {
    std::lock_guard<std::mutex> guard(feed().mutex);
    // Must pair with an earlier add, as the count is unsigned and would wrap below 0.
    feed().watchers--;
}

unsigned board_feed_watchers() {
    std::lock_guard<std::mutex> guard(feed().mutex);
    return feed().watchers;
}

} // namespace board

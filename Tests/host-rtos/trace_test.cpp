// The scheduler trace: a traced scenario writes Chrome trace-event JSON with
// the events a person looks for. The file is parsed here, minimally but
// strictly enough to reject what Perfetto would reject.
#include "scenario.h"
#include "child_process.h"
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <host_rtos.h>
#include <queue.h>
#include <semphr.h>
#include <timers.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace host_rtos_test;

namespace {

// One trace event, its fields and arguments flattened to text ("args.x").
using Event = std::map<std::string, std::string>;

// A small JSON reader: accepts exactly the JSON grammar, and collects the
// trace events.
class TraceReader {
public:
    // One reader serves one read(): the position only moves forward and is never reset, also after
    // a failure.
    explicit TraceReader(std::string text) : text_(std::move(text)) {}

    // The JSON array format (a bare array of events) or the object format
    // (the array in "traceEvents").
    bool read(std::vector<Event>& events) {
        skip_space();
        if (peek() == '[') {
            if (!event_array(events)) return false;
            skip_space();
            // Only white space may follow the closing bracket, so a complete array with text after
            // it is refused.
            return position_ == text_.size();
        }
        if (!expect('{')) return false;
        bool has_events = false;
        if (!members([&](const std::string& key) {
                // Other members of the top object are still parsed in full, so a syntax error in
                // them fails the read, but a null target drops their content.
                if (key != "traceEvents") return value(nullptr, "");
                has_events = true;
                return event_array(events);
            })) {
            return false;
        }
        skip_space();
        // An object without "traceEvents" fails even when it is valid JSON; an empty event array
        // passes.
        return has_events && position_ == text_.size();
    }

private:
    // Expects the opening brace to be consumed already. on_member is called after each colon and
    // must consume exactly one value, as the next thing looked for is a comma or the closing
    // brace.
    template <typename OnMember>
    bool members(OnMember on_member) {
        skip_space();
        if (peek() == '}') return expect('}');
        for (;;) {
            std::string key;
            skip_space();
            if (!string(key)) return false;
            skip_space();
            if (!expect(':')) return false;
            if (!on_member(key)) return false;
            skip_space();
            if (peek() == ',') {
                // A comma commits to another member: in {"a":1,} the next round wants a quote,
                // finds the brace and fails.
                position_++;
                continue;
            }
            return expect('}');
        }
    }

    // Appends each event as soon as it is parsed, so after a failure the vector still holds the
    // ones read before the bad spot.
    bool event_array(std::vector<Event>& events) {
        skip_space();
        if (!expect('[')) return false;
        skip_space();
        if (peek() == ']') return expect(']');
        for (;;) {
            Event event;
            skip_space();
            // The empty prefix makes an event's own fields keep their plain names. An element that
            // is no object is accepted too, and its text lands under the empty key.
            if (!value(&event, "")) return false;
            events.push_back(event);
            skip_space();
            if (peek() == ',') {
                position_++;
                continue;
            }
            return expect(']');
        }
    }

    // Reads any value; scalars land in *into under prefix (objects flatten).
    bool value(Event* into, const std::string& prefix) {
        skip_space();
        const char c = peek();
        if (c == '{') {
            position_++;
            return members([&](const std::string& key) {
                // Nesting becomes a dotted key: {"name":"block","args":{"on":"delay"}} is stored
                // as name = block and args.on = delay.
                return value(into, prefix.empty() ? key : prefix + "." + key);
            });
        }
        if (c == '[') {
            position_++;
            skip_space();
            if (peek() == ']') return expect(']');
            for (;;) {
                // Elements of a nested array are checked for syntax but not stored, as they have
                // no key to be stored under.
                if (!value(nullptr, "")) return false;
                skip_space();
                if (peek() == ',') {
                    position_++;
                    continue;
                }
                return expect(']');
            }
        }
        std::string scalar;
        if (c == '"') {
            if (!string(scalar)) return false;
        } else if (!literal(scalar)) {
            return false;
        }
        // Numbers and strings end up alike, so a priority written as 5 or as "5" matches the same
        // wanted text.
        if (into != nullptr) (*into)[prefix] = scalar;
        return true;
    }

    // Appends to out, so callers pass an empty string. Returns true only once the closing quote is
    // consumed; text that ends inside a string, as in a cut file, gives false.
    bool string(std::string& out) {
        if (!expect('"')) return false;
        while (position_ < text_.size()) {
            const char c = text_[position_++];
            if (c == '"') return true;
            // JSON wants control characters escaped, so a raw line break inside a string is an
            // error. The cast keeps bytes from 0x80 up from counting as negative and being refused
            // here.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (position_ >= text_.size()) return false;
            const char escaped = text_[position_++];
            if (escaped == 'u') {
                // Checked before the digits are indexed: an escape cut off by the end of the text
                // fails instead of reading past it.
                if (position_ + 4 > text_.size()) return false;
                for (int i = 0; i < 4; i++) {
                    if (!isxdigit(static_cast<unsigned char>(text_[position_ + i]))) return false;
                }
                out += static_cast<char>(strtol(text_.substr(position_, 4).c_str(), nullptr, 16));
                position_ += 4;
            } else if (std::string("\"\\/bfnrt").find(escaped) != std::string::npos) {
                out += escaped;
            } else {
                return false;
            }
        }
        return false;
    }

    // Tries the three words first, then takes the longest run of characters that can occur in a
    // number, such as -12.5e+3 as a whole.
    bool literal(std::string& out) {
        for (const char* word : {"true", "false", "null"}) {
            if (text_.compare(position_, strlen(word), word) == 0) {
                out = word;
                position_ += strlen(word);
                return true;
            }
        }
        const size_t start = position_;
        if (peek() == '-') position_++;
        while (isdigit(static_cast<unsigned char>(peek())) || peek() == '.' || peek() == 'e' || peek() == 'E' ||
               peek() == '+' || peek() == '-') {
            position_++;
        }
        out = text_.substr(start, position_ - start);
        // An empty run means that no value starts here. This is what refuses a trailing comma: in
        // [1,] the value after the comma starts at the bracket and yields nothing.
        return !out.empty() && out != "-";
    }

    // Gives NUL at the end of the text. The parsing code compares with other characters only, so
    // running out of input fails like a wrong character and needs no check of its own.
    char peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
    bool expect(char c) {
        if (peek() != c) return false;
        position_++;
        return true;
    }
    void skip_space() {
        while (isspace(static_cast<unsigned char>(peek()))) position_++;
    }

    std::string text_;
    // Never passes text_.size(): it advances only over characters known to be there. literal()
    // relies on this, as compare() and substr() throw for a start beyond the end.
    size_t position_ = 0;
};

// A file that can't be opened gives an empty string, which TraceReader then refuses, so a missing
// trace shows up as a failed read.
std::string read_file(const std::string& path) {
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

// The process id keeps test programs that run at the same time from writing to each other's files.
std::string temporary_path(const char* name) {
    return "/tmp/host_rtos_trace_" + std::to_string(getpid()) + "_" + name + ".json";
}

// The events that match every given field.
std::vector<Event> matching(const std::vector<Event>& events, const Event& wanted) {
    std::vector<Event> found;
    for (const Event& event : events) {
        bool is_match = true;
        for (const auto& [key, text] : wanted) {
            auto field = event.find(key);
            // A field matches when it contains the wanted text, so "queue" would match a longer
            // description, and "5" also "15". The test against end() must come before the field is
            // dereferenced.
            is_match = is_match && field != event.end() && field->second.find(text) != std::string::npos;
        }
        if (is_match) found.push_back(event);
    }
    return found;
}

// Looks up the thread_name event that ties a task's name to its track and returns the tid as text,
// or an empty string when there is none.
std::string track_of(const std::vector<Event>& events, const std::string& task) {
    auto names = matching(events, {{"name", "thread_name"}, {"args.name", task}});
    return names.empty() ? "" : names[0]["tid"];
}

SemaphoreHandle_t outside_semaphore;

// Runs on a plain pthread that is not an RTOS task, hence the FromISR call. The wake it causes
// must be traced as coming from an "outside thread".
void* give_from_outside(void*) {
    xSemaphoreGiveFromISR(outside_semaphore, nullptr);
    return nullptr;
}

// Does nothing: the test only wants the slice that the trace records around the callback.
void note_expiry(TimerHandle_t) {}

} // namespace

TEST_CASE("a traced scenario writes valid trace-event JSON with switches, waits, wakes, tasks and timers") {
    const std::string path = temporary_path("api");
    QueueHandle_t queue = xQueueCreate(1, sizeof(int));
    vQueueAddToRegistry(queue, "trace_q");
    outside_semaphore = xSemaphoreCreateBinary();
    TimerHandle_t timer = xTimerCreate("trace_timer", 5, pdFALSE, nullptr, note_expiry);

    // Started after the queue, semaphore and timer exist but before the consumer is spawned, so
    // that the consumer's create event falls inside the trace.
    vHostRtosStartTrace(path.c_str());
    {
        TaskSet tasks;
        // Blocks twice, for two different events: the empty queue gives the wait on "trace_q", and
        // the semaphore gives the wake by the outside thread.
        tasks.spawn("consumer", 5, [&] {
            int item = 0;
            xQueueReceive(queue, &item, portMAX_DELAY);
            xSemaphoreTake(outside_semaphore, portMAX_DELAY);
        });
        const int item = 1;
        xQueueSend(queue, &item, portMAX_DELAY);  // the consumer runs and waits for the thread's give
        pthread_t thread;
        pthread_create(&thread, nullptr, give_from_outside, nullptr);
        pthread_join(thread, nullptr);
        xTimerStart(timer, portMAX_DELAY);
        // The one-shot timer has a period of 5 ticks, so it expires once within these 20, while
        // the trace still runs.
        vTaskDelay(20);
    }
    vHostRtosStopTrace();

    std::vector<Event> events;
    const std::string text = read_file(path);
    REQUIRE(TraceReader(text).read(events));
    const std::string consumer = track_of(events, "consumer");
    // Must hold before the checks below: an empty wanted text is contained in every field, so an
    // empty tid would match events of any track.
    REQUIRE_FALSE(consumer.empty());
    CHECK_FALSE(track_of(events, "test_runner").empty());
    CHECK_FALSE(matching(events, {{"name", "create"}, {"tid", consumer}, {"args.priority", "5"}}).empty());
    CHECK_FALSE(matching(events, {{"name", "block"}, {"tid", consumer}, {"args.on", "queue \"trace_q\""}}).empty());
    CHECK_FALSE(matching(events, {{"name", "wake"}, {"tid", consumer}, {"args.by", "outside thread"}}).empty());
    CHECK_FALSE(matching(events, {{"name", "delete"}, {"tid", consumer}}).empty());
    CHECK_FALSE(matching(events, {{"name", "switch"}, {"args.from", "test_runner"}, {"args.to", "consumer"},
                                  {"args.reason", "preempted"}})
                    .empty());
    CHECK_FALSE(matching(events, {{"name", "switch"}, {"args.from", "consumer"}, {"args.reason", "blocked"}}).empty());
    // Each time a task runs is a slice: as many begins as ends on its track.
    CHECK_EQ(matching(events, {{"ph", "B"}, {"tid", consumer}}).size(),
             matching(events, {{"ph", "E"}, {"tid", consumer}}).size());
    // Timer callbacks run in the RTOS's timer service task, so their begin and end belong on that
    // task's track.
    const std::string service = track_of(events, "Tmr Svc");
    CHECK_FALSE(matching(events, {{"name", "timer trace_timer"}, {"ph", "B"}, {"tid", service}}).empty());
    CHECK_FALSE(matching(events, {{"name", "timer trace_timer"}, {"ph", "E"}, {"tid", service}}).empty());

    // Off again: nothing more is written.
    vTaskDelay(5);
    CHECK_EQ(read_file(path), text);
    remove(path.c_str());
    xTimerDelete(timer, portMAX_DELAY);
    vSemaphoreDelete(outside_semaphore);
    vQueueDelete(queue);
}

namespace {

void traced_task(void*) {
    // Gives the test its two events: a block on "delay" and, 3 ticks later, a wake by timeout.
    // Ending the scheduler then lets the scenario return normally.
    vTaskDelay(3);
    vTaskEndScheduler();
}

} // namespace

HOST_RTOS_SCENARIO("trace_from_environment") {
    vHostRtosUseVirtualClock();
    xTaskCreate(traced_task, "traced", 2048, nullptr, 1, nullptr);
    vTaskStartScheduler();
    return 0;  // the trace is completed at exit
}

TEST_CASE("HOST_RTOS_TRACE traces the whole run; the file is complete at exit") {
    const std::string path = temporary_path("environment");
    // Set only around the spawn: the child inherits it, and programs started later are not traced
    // to this path.
    setenv("HOST_RTOS_TRACE", path.c_str(), 1);
    const auto result = spawn_scenario("trace_from_environment");
    unsetenv("HOST_RTOS_TRACE");
    CHECK(result.exited);
    std::vector<Event> events;
    REQUIRE(TraceReader(read_file(path)).read(events));
    CHECK_FALSE(track_of(events, "traced").empty());
    CHECK_FALSE(matching(events, {{"name", "block"}, {"args.on", "delay"}}).empty());
    CHECK_FALSE(matching(events, {{"name", "wake"}, {"args.reason", "timeout"}}).empty());
    remove(path.c_str());
}

// --- a trace cut short ----------------------------------------------------------
// The file is written in whole events, written out within a bounded time and
// when the process dies of a signal, so that what a killed, crashed or failed
// program leaves loads as it is, with the closing bracket added when missing
// (as the viewers do).

namespace {

// The file as a viewer reads a cut one: the closing bracket added when missing.
std::string completed(std::string text) {
    // The npos test comes first because an empty or blank text has no last character to index.
    // Such a text becomes a lone "]", which the reader refuses, so an empty trace does not pass as
    // a loadable one.
    const size_t last = text.find_last_not_of(" \t\r\n");
    if (last == std::string::npos || text[last] != ']') text += "]";
    return text;
}

// A file that does not exist yet counts as 0 bytes, so the caller can start polling before the
// child has created it.
size_t file_size(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? static_cast<size_t>(status.st_size) : 0;
}

SemaphoreHandle_t ping;
SemaphoreHandle_t pong;

// Exists only to be found in the trace by name. Its create event is enough: in the "quiet" case
// the tracer never blocks, so this task never gets to run.
void marker_task(void*) { vTaskDelay(portMAX_DELAY); }

// At priority 1, below the tracer's 2, it runs only while the tracer waits for pong, so every
// round trip forces switches and keeps the trace growing.
void partner_task(void*) {
    for (;;) {
        xSemaphoreTake(ping, portMAX_DELAY);
        xSemaphoreGive(pong);
    }
}

// Volatile, so that the compiler must keep the endless loop that increments it.
volatile unsigned long computed = 0;

// Traces a little, then ends as the argument says: "busy" switches tasks
// without end, "quiet" computes without an RTOS call, "fatal" fails an
// assertion, "crash" touches an unmapped page.
void cut_trace_task(void*) {
    // Created before "tracing" is printed: the parent acts only after that line, so the marker's
    // events are already recorded when the kill comes.
    xTaskCreate(marker_task, "marker", 1024, nullptr, 1, nullptr);
    const std::string how = scenario_argument();
    printf("tracing\n");
    // The parent waits for this line, and output to a pipe would otherwise stay in the buffer.
    fflush(stdout);
    if (how == "busy") {
        // Both semaphores must exist before the partner is created, as it takes ping as soon as it
        // runs.
        ping = xSemaphoreCreateBinary();
        pong = xSemaphoreCreateBinary();
        xTaskCreate(partner_task, "partner", 1024, nullptr, 1, nullptr);
        for (;;) {
            xSemaphoreGive(ping);
            xSemaphoreTake(pong, portMAX_DELAY);
        }
    }
    // The argument is "fatal" here, so empty() is false and the assertion fails.
    if (how == "fatal") configASSERT(how.empty());
    if (how == "crash") {
        // Volatile hides the constant address from the compiler, so the write below is really
        // carried out and faults.
        volatile uintptr_t unmapped = 16;
        *reinterpret_cast<volatile int*>(unmapped) = 1;
    }
    for (;;) computed = computed + 1;
}

HOST_RTOS_SCENARIO("cut_trace") {
    vHostRtosUseVirtualClock();
    xTaskCreate(cut_trace_task, "tracer", 4096, nullptr, 2, nullptr);
    vTaskStartScheduler();
    return 0;
}

} // namespace

TEST_CASE("a trace cut by a kill, a crash or a failed assertion loads and holds whole events") {
    const struct {
        const char* how;
        size_t kill_at_bytes;  // 0: no size to wait for
        int kill_after_ms;     // 0: not killed, it ends by itself
    } cases[] = {
        {"busy", 1500000, 0},
        {"quiet", 0, 500},
        {"fatal", 0, 0},
        {"crash", 0, 0},
    };
    for (const auto& row : cases) {
        const std::string how = row.how;
        CAPTURE(how);
        const std::string path = temporary_path(("cut_" + how).c_str());
        // A file left under the same name would count towards the size waited for below.
        remove(path.c_str());
        setenv("HOST_RTOS_TRACE", path.c_str(), 1);
        nimbra::test::RunningChild child;
        // The part after the colon is what the child reads with scenario_argument():
        // "cut_trace:busy" runs the busy case.
        const bool is_started = start_scenario(("cut_trace:" + how).c_str(), child);
        // Comes before the REQUIRE, which leaves the test on failure and would otherwise leave the
        // variable set.
        unsetenv("HOST_RTOS_TRACE");
        REQUIRE(is_started);
        CHECK(nimbra::test::wait_for_child_output(child, "tracing\n", 10000));
        bool is_killed = false;
        if (row.kill_at_bytes != 0) {
            // Polls every 5 ms for at most 10 s. The child is still switching tasks when the size
            // is reached, so the kill can land in the middle of its writing.
            for (int waited_ms = 0; waited_ms < 10000 && file_size(path) < row.kill_at_bytes; waited_ms += 5) usleep(5000);
            CHECK_GE(file_size(path), row.kill_at_bytes);
            is_killed = true;
        } else if (row.kill_after_ms != 0) {
            // 500 ms becomes 500000 microseconds. The quiet child makes no RTOS calls in that
            // time, so its events must reach the file without a later event to push them out.
            usleep(static_cast<useconds_t>(row.kill_after_ms) * 1000);
            is_killed = true;
        }
        const auto result = nimbra::test::finish_child(child, is_killed ? SIGKILL : 0);
        CAPTURE(result.err);
        // A kill ends it with SIGKILL; the others end by their own signal (or
        // the sanitizer's report of it).
        CHECK((result.signaled || (result.exited && result.exit_code != 0)));
        if (is_killed) CHECK_EQ(result.signal, SIGKILL);

        // Read only after the child has ended, when the file can no longer change.
        const std::string text = read_file(path);
        std::vector<Event> events;
        const bool loads = TraceReader(completed(text)).read(events);
        CHECK_MESSAGE(loads, "the cut file does not load; it ends: ",
                      text.substr(text.size() > 400 ? text.size() - 400 : 0));
        for (const Event& event : events) CHECK((event.count("name") == 1 && event.count("ph") == 1));
        const std::string marker = track_of(events, "marker");
        CHECK_FALSE(marker.empty());
        CHECK_FALSE(matching(events, {{"name", "create"}, {"args.priority", "1"}}).empty());
        remove(path.c_str());
    }
}

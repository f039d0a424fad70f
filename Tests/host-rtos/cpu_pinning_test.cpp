// One core, like the device: task threads share one CPU, threads that are not
// tasks keep theirs, and HOST_RTOS_CPU moves the tasks or leaves them free.
#include "scenario.h"
#include "task_fixture.h"

#include <doctest/doctest.h>
#include <host_rtos.h>

#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

using namespace host_rtos_test;

namespace {

cpu_set_t cpus_of(pid_t thread) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    sched_getaffinity(thread, sizeof(cpus), &cpus);
    return cpus;
}

// The main thread's CPUs: the process's, as the main thread is never pinned.
cpu_set_t process_cpus() { return cpus_of(getpid()); }

std::string cpu_list(const cpu_set_t& cpus) {
    std::string list;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (!CPU_ISSET(cpu, &cpus)) continue;
        if (!list.empty()) list += ',';
        list += std::to_string(cpu);
    }
    return list;
}

std::string one_cpu(int cpu) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(cpu, &cpus);
    return cpu_list(cpus);
}

int highest_cpu(const cpu_set_t& cpus) {
    int highest = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (CPU_ISSET(cpu, &cpus)) highest = cpu;
    }
    return highest;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The rest of the line that starts with prefix, or "?" when there is none.
std::string line_after(const std::string& text, const std::string& prefix) {
    const size_t start = text.find(prefix);
    if (start == std::string::npos) return "?";
    const size_t end = text.find('\n', start);
    return text.substr(start + prefix.size(), end == std::string::npos ? std::string::npos : end - start - prefix.size());
}

// Prints the CPUs of a task and of the main thread, under HOST_RTOS_CPU as
// the parent set it.
HOST_RTOS_SCENARIO("cpu_setting") {
    vHostRtosUseVirtualClock();
    xTaskCreate(
        [](void*) {
            printf("task %s\n", cpu_list(cpus_of(0)).c_str());
            vTaskEndScheduler();
        },
        "reporter", 4096, nullptr, 1, nullptr);
    vTaskStartScheduler();
    printf("main %s\n", cpu_list(cpus_of(0)).c_str());
    return 0;
}

} // namespace

TEST_CASE("task threads share one CPU; the main thread keeps the process's CPUs") {
    const cpu_set_t mine = cpus_of(0);
    CHECK_EQ(CPU_COUNT(&mine), 1);
    // A task made before the start (the runner) and one made now share it.
    cpu_set_t theirs;
    TaskSet tasks;
    tasks.spawn("probe", RUNNER_PRIORITY + 2, [&] { theirs = cpus_of(0); });
    CHECK(CPU_EQUAL(&mine, &theirs));
    const cpu_set_t process = process_cpus();
    CHECK(CPU_ISSET(highest_cpu(mine), &process));
}

TEST_CASE("a thread made by a task inherits its CPU until it unpins itself; a forked child is free again") {
    const std::string process = cpu_list(process_cpus());
    std::string inherited;
    std::string unpinned;
    std::thread helper([&] {
        inherited = cpu_list(cpus_of(0));
        vHostRtosUnpinThread();
        unpinned = cpu_list(cpus_of(0));
    });
    helper.join();
    CHECK_EQ(inherited, cpu_list(cpus_of(0)));
    CHECK_EQ(unpinned, process);

    const auto child = nimbra::test::run_in_child([&] { _exit(cpu_list(cpus_of(0)) == process ? 0 : 1); });
    CHECK(child.exited);
    CHECK_EQ(child.exit_code, 0);
}

TEST_CASE("HOST_RTOS_CPU names the tasks' CPU or turns the pinning off") {
    const cpu_set_t process = process_cpus();
    const std::string target = one_cpu(highest_cpu(process));
    struct Row {
        std::string setting;
        std::string task_cpus;  // empty: any one CPU of the process
        bool is_reported;
    };
    const Row rows[] = {
        {std::to_string(highest_cpu(process)), target, false},
        {"off", cpu_list(process), false},
    };
    for (const Row& row : rows) {
        CAPTURE(row.setting);
        setenv("HOST_RTOS_CPU", row.setting.c_str(), 1);
        const auto result = spawn_scenario("cpu_setting");
        unsetenv("HOST_RTOS_CPU");
        CAPTURE(result.out);
        CAPTURE(result.err);
        CHECK(result.exited);
        CHECK_EQ(result.exit_code, 0);
        const std::string task_cpus = line_after(result.out, "task ");
        if (row.task_cpus.empty()) {
            CHECK_FALSE(contains(task_cpus, ","));
            CHECK(contains("," + cpu_list(process) + ",", "," + task_cpus + ","));
        } else {
            CHECK_EQ(task_cpus, row.task_cpus);
        }
        CHECK_EQ(contains(result.err, "HOST_RTOS_CPU=" + row.setting), row.is_reported);
        CHECK_EQ(line_after(result.out, "main "), cpu_list(process));
    }
}

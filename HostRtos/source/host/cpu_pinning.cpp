#include "cpu_pinning.h"

#include "environment_setting.h"
#include "host_rtos.h"
#include "scheduler.h"

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace host_rtos {

namespace {

constexpr const char* CPU_VARIABLE = "HOST_RTOS_CPU";

bool is_pinning = false;
int task_cpu = -1;
cpu_set_t task_cpus;
cpu_set_t process_cpus;

// The CPUs of `cpus` as a list of ranges, "0-3,8".
void format_cpu_list(const cpu_set_t& cpus, char* text, size_t size) {
    size_t used = 0;
    text[0] = '\0';
    for (int cpu = 0; cpu < CPU_SETSIZE && used < size; cpu++) {
        if (!CPU_ISSET(cpu, &cpus)) continue;
        int last = cpu;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &cpus)) last++;
        const char* separator = used == 0 ? "" : ",";
        const int written = last == cpu ? snprintf(text + used, size - used, "%s%d", separator, cpu)
                                        : snprintf(text + used, size - used, "%s%d-%d", separator, cpu, last);
        if (written < 0) break;
        used += static_cast<size_t>(written);
        cpu = last;
    }
}

// The CPU named by the variable: -1 for off, -2 when unset or empty. Any
// other value stops the program.
int cpu_from_environment(const cpu_set_t& allowed) {
    const char* setting = environment_setting(CPU_VARIABLE);
    if (setting == nullptr) return -2;
    if (strcmp(setting, "off") == 0) return -1;
    char* end = nullptr;
    errno = 0;
    const long cpu = strtol(setting, &end, 10);
    if (setting[0] >= '0' && setting[0] <= '9' && *end == '\0' && errno == 0 && cpu < CPU_SETSIZE &&
        CPU_ISSET(static_cast<int>(cpu), &allowed)) {
        return static_cast<int>(cpu);
    }
    char cpus[256];
    char accepted[320];
    format_cpu_list(allowed, cpus, sizeof(cpus));
    snprintf(accepted, sizeof(accepted), "off, or one CPU this process may use (%s)", cpus);
    refuse_environment_setting(CPU_VARIABLE, setting, accepted);
}

} // namespace

void choose_task_cpu() {
    if (sched_getaffinity(0, sizeof(process_cpus), &process_cpus) != 0) return;
    int cpu = cpu_from_environment(process_cpus);
    if (cpu == -1) return;
    if (cpu == -2) cpu = sched_getcpu();
    if (cpu < 0) return;
    task_cpu = cpu;
    CPU_ZERO(&task_cpus);
    CPU_SET(cpu, &task_cpus);
    is_pinning = true;
}

void pin_task_thread(pthread_t thread) {
    if (is_pinning) pthread_setaffinity_np(thread, sizeof(task_cpus), &task_cpus);
}

void set_task_cpu(pthread_attr_t* attributes) {
    if (is_pinning) pthread_attr_setaffinity_np(attributes, sizeof(task_cpus), &task_cpus);
}

void unpin_this_thread() {
    if (!is_pinning) return;
    // Off the tasks' CPU first, so that the thread leaves it at once (a busy
    // thread would otherwise stay there until the kernel balances the load),
    // then every CPU of the process.
    cpu_set_t others = process_cpus;
    CPU_CLR(task_cpu, &others);
    if (CPU_COUNT(&others) > 0) sched_setaffinity(0, sizeof(others), &others);
    sched_setaffinity(0, sizeof(process_cpus), &process_cpus);
}

} // namespace host_rtos

extern "C" void vHostRtosUnpinThread(void) {
    configASSERT(host_rtos::self() == nullptr);
    host_rtos::lock();
    host_rtos::unpin_this_thread();
    host_rtos::unlock();
}

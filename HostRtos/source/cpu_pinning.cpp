#include "cpu_pinning.h"

#include "host_rtos.h"
#include "scheduler.h"

#include <sched.h>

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

// The CPU named by the variable: -1 for off, -2 when unset or empty.
int cpu_from_environment(const cpu_set_t& allowed) {
    const char* setting = getenv(CPU_VARIABLE);
    if (setting == nullptr || setting[0] == '\0') return -2;
    if (strcmp(setting, "off") == 0) return -1;
    char* end = nullptr;
    const long cpu = strtol(setting, &end, 10);
    if (*end == '\0' && cpu >= 0 && cpu < CPU_SETSIZE && CPU_ISSET(static_cast<int>(cpu), &allowed)) {
        return static_cast<int>(cpu);
    }
    fprintf(stderr, "host RTOS: %s=%s is not a CPU this process may use; the tasks run on the scheduler's CPU\n",
            CPU_VARIABLE, setting);
    return -2;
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

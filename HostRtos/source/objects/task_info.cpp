// The task table: uxTaskGetSystemState, vTaskGetInfo, the text table of
// vTaskListTasks, and the task numbers.
#include "object_construction.h"
#include "scheduler.h"

#include <atomic>
#include <cstdio>
#include <cstring>

using namespace host_rtos;

namespace {

using TaskList = IntrusiveList<Tcb, &Tcb::all_link>;

// Last number handed out. Constant initialisation sets the 0 before any constructor runs, so even
// a record built during static initialisation draws a valid number.
constinit std::atomic<UBaseType_t> last_task_number {0};

// There is no default case, so the compiler can warn when a TaskRunState value is added without a
// translation.
eTaskState state_of(const Tcb* task) {
    switch (task->state) {
        case TaskRunState::Running: return eRunning;
        case TaskRunState::Ready: return eReady;
        case TaskRunState::Blocked: return eBlocked;
        case TaskRunState::Suspended: return eSuspended;
        case TaskRunState::Deleted: return eDeleted;
    }
    return eInvalid;
}

char state_letter(eTaskState state) {
    switch (state) {
        case eRunning: return 'X';
        case eReady: return 'R';
        case eBlocked: return 'B';
        case eSuspended: return 'S';
        case eDeleted: return 'D';
        case eInvalid: break;
    }
    return '?';
}

// Fills one entry (lock held).
void describe(Tcb* task, TaskStatus_t* status, bool with_stack, eTaskState state) {
    // The handle is the record's own address, so it is of use only as long as the record exists.
    status->xHandle = task;
    status->pcTaskName = task->name;
    status->xTaskNumber = task->extension.creation_number;
    // A state given is taken as it is, except for the running task (as on FreeRTOS).
    status->eCurrentState = state == eInvalid || task->state == TaskRunState::Running ? state_of(task) : state;
    status->uxCurrentPriority = task->priority;
    status->uxBasePriority = task->base_priority;
    // Run time is not measured; the counter is always 0, like the total in uxTaskGetSystemState.
    status->ulRunTimeCounter = 0;
    status->pxStackBase = task->stack;
    // Without with_stack, 0 means not measured, not a stack that is used up.
    status->usStackHighWaterMark = with_stack ? static_cast<configSTACK_DEPTH_TYPE>(free_stack_words(task)) : 0;
}

// The result is still null when a thread that is not a task passes null, so the caller has to
// check it.
Tcb* task_or_self(TaskHandle_t task) { return task != nullptr ? task : self(); }

} // namespace

namespace host_rtos {

// Called by the member initialiser of TaskExtension, so each record constructed uses up a number.
// The atomic add returns the old value, hence the + 1: the first call gives 1. Relaxed order is
// enough because only uniqueness matters.
UBaseType_t allocate_task_number() { return last_task_number.fetch_add(1, std::memory_order_relaxed) + 1; }

} // namespace host_rtos

extern "C" UBaseType_t uxTaskGetSystemState(TaskStatus_t* const pxTaskStatusArray, const UBaseType_t uxArraySize,
                                            configRUN_TIME_COUNTER_TYPE* const pulTotalRunTime) {
    enter();
    UBaseType_t written = 0;
    // All or nothing: with 5 tasks and room for 4, no entry is written and the result is 0.
    if (uxArraySize >= task_count()) {
        for (Tcb* task = all_tasks().head; task != nullptr && written < uxArraySize; task = TaskList::next(task)) {
            describe(task, &pxTaskStatusArray[written++], true, eInvalid);
        }
    }
    if (pulTotalRunTime != nullptr) *pulTotalRunTime = 0;
    leave();
    return written;
}

// Passing eInvalid as eState asks for the real state to be looked up. Passing eBlocked for a
// running task still reports eRunning.
extern "C" void vTaskGetInfo(TaskHandle_t xTask, TaskStatus_t* pxTaskStatus, BaseType_t xGetFreeStackSpace,
                             eTaskState eState) {
    configASSERT(pxTaskStatus != nullptr);
    enter();
    Tcb* task = task_or_self(xTask);
    HOST_RTOS_ASSERT_LOCKED(task != nullptr);
    describe(task, pxTaskStatus, xGetFreeStackSpace != pdFALSE, eState);
    leave();
}

extern "C" void vTaskListTasks(char* pcWriteBuffer, size_t uxBufferLength) {
    configASSERT(pcWriteBuffer != nullptr);
    if (uxBufferLength == 0) return;
    pcWriteBuffer[0] = '\0';
    enter();
    size_t used = 0;
    // One byte stays reserved for the NUL. With a buffer of 10 and a longer first line, room is 9,
    // 9 characters are copied, the NUL goes to index 9 and the loop ends, as 9 + 1 is not below
    // 10.
    for (Tcb* task = all_tasks().head; task != nullptr && used + 1 < uxBufferLength; task = TaskList::next(task)) {
        TaskStatus_t status;
        describe(task, &status, true, eInvalid);
        // Besides the name, a line needs at most 37 characters with 32-bit numbers: 4 tabs, the
        // letter, 30 digits and the line end. The 64 extra bytes cover that and the NUL.
        char line[configMAX_TASK_NAME_LEN + 64];
        snprintf(line, sizeof(line), "%-*s\t%c\t%u\t%u\t%u\r\n", configMAX_TASK_NAME_LEN - 1, status.pcTaskName,
                 state_letter(status.eCurrentState), static_cast<unsigned>(status.uxCurrentPriority),
                 static_cast<unsigned>(status.usStackHighWaterMark), static_cast<unsigned>(status.xTaskNumber));
        // What does not fit is cut; the text always ends in a NUL.
        const size_t length = strlen(line);
        const size_t room = uxBufferLength - 1 - used;
        const size_t copied = length < room ? length : room;
        memcpy(pcWriteBuffer + used, line, copied);
        used += copied;
        pcWriteBuffer[used] = '\0';
    }
    leave();
}

extern "C" TaskHandle_t xTaskGetIdleTaskHandle(void) {
    lock();
    // Before the scheduler has started the answer is null.
    TaskHandle_t idle = scheduler_started() ? idle_task() : nullptr;
    unlock();
    return idle;
}

// This is the application's own number, 0 until vTaskSetTaskNumber sets it, and not the creation
// number shown in the task table. Null gives 0 here; it does not stand for the calling task as in
// vTaskGetInfo.
extern "C" UBaseType_t uxTaskGetTaskNumber(TaskHandle_t xTask) {
    if (xTask == nullptr) return 0;
    lock();
    const UBaseType_t number = xTask->extension.trace_number;
    unlock();
    return number;
}

extern "C" void vTaskSetTaskNumber(TaskHandle_t xTask, const UBaseType_t uxHandle) {
    if (xTask == nullptr) return;
    lock();
    xTask->extension.trace_number = uxHandle;
    unlock();
}

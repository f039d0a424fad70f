// The board's command line: polled line input on the UART device, answers on
// standard output (which the console UART carries too).
#include "board_console.h"

#include "nimbra/device_types/uart_controller.h"
#include "nimbra/driver.h"
#include "nimbra/drivers/gpio_controller.h"

#include <FreeRTOS.h>
#include <task.h>

#include <cstdio>
#include <cstring>

namespace board {

namespace {

const char* const NONE = "-";

// Walks the list to its end mark, the entry with a null device, and matches by pointer rather than
// by name. A list without that mark would be read past its end.
const char* compatible_of(Device* device, const DtsDevice* list) {
    for (const DtsDevice* entry = list; entry->device != nullptr; entry++) {
        if (entry->device == device) return entry->compatible;
    }
    return NONE;
}

// Carries the list through the single context pointer that device_for_each hands to print_device.
struct Listing {
    const DtsDevice* list;
};

bool print_device(Device* device, void* context) {
    const DtsDevice* list = static_cast<Listing*>(context)->list;
    Driver* driver = device_get_driver(device);
    Device* parent = device_get_parent(device);
    // Each column is padded to a fixed width to line up with the other rows. A missing name,
    // driver or parent prints as "-", so no null reaches printf.
    std::printf("%-12s %-22s %-18s %-7s %s\n", device->name != nullptr ? device->name : NONE,
                compatible_of(device, list), driver != nullptr ? driver->name : NONE,
                device_is_ready(device) ? "started" : "stopped",
                parent != nullptr && parent->name != nullptr ? parent->name : NONE);
    return true;
}

void print_buttons() {
    Device* controller = nullptr;
    if (device_get_by_name("gpio0", &controller) != ERROR_NONE) {
        std::printf("no gpio0\n");
        return;
    }
    // The buttons sit on pins 2 and 3, so button 1 is read from pin 2 + 1 = 3. Each pin is held
    // just for its own reading.
    for (uint8_t button = 0; button < 2; button++) {
        GpioDescriptor* pin = gpio_descriptor_acquire(controller, 2 + button, GPIO_FLAG_INPUT, GPIO_OWNER_GPIO);
        bool pressed = false;
        if (pin == nullptr || gpio_descriptor_get_level(pin, &pressed) != ERROR_NONE) {
            std::printf("button%u unavailable\n", button);
        } else {
            std::printf("button%u %s\n", button, pressed ? "pressed" : "released");
        }
        // Runs after a failed reading too; otherwise the pin would stay acquired and the next
        // "buttons" could not count on getting it.
        if (pin != nullptr) gpio_descriptor_release(pin);
    }
}

void print_tasks() {
    TaskStatus_t tasks[12];
    // FreeRTOS fills the array only when it has room for every task. With more than 12 tasks the
    // count is 0 and nothing is printed.
    const UBaseType_t count = uxTaskGetSystemState(tasks, 12, nullptr);
    for (UBaseType_t i = 0; i < count; i++) {
        std::printf("%-16s priority %lu, stack free at least %lu bytes\n", tasks[i].pcTaskName,
                    static_cast<unsigned long>(tasks[i].uxCurrentPriority),
                    static_cast<unsigned long>(tasks[i].usStackHighWaterMark * sizeof(StackType_t)));
    }
}

// False for "exit".
bool answer(const char* line, const DtsDevice* list) {
    if (std::strcmp(line, "help") == 0) {
        std::printf("commands: help ping devices buttons uptime heap tasks exit\n");
    } else if (std::strcmp(line, "ping") == 0) {
        std::printf("pong\n");
    } else if (std::strcmp(line, "devices") == 0) {
        print_devices(list);
    } else if (std::strcmp(line, "buttons") == 0) {
        print_buttons();
    } else if (std::strcmp(line, "uptime") == 0) {
        std::printf("uptime %lu ms\n", static_cast<unsigned long>(xTaskGetTickCount() * portTICK_PERIOD_MS));
    } else if (std::strcmp(line, "heap") == 0) {
        std::printf("heap free %lu bytes, lowest %lu bytes, of %lu\n",
                    static_cast<unsigned long>(xPortGetFreeHeapSize()),
                    static_cast<unsigned long>(xPortGetMinimumEverFreeHeapSize()),
                    static_cast<unsigned long>(configTOTAL_HEAP_SIZE));
    } else if (std::strcmp(line, "tasks") == 0) {
        print_tasks();
    } else if (std::strcmp(line, "exit") == 0) {
        std::printf("bye\n");
        return false;
    } else if (line[0] != '\0') {
        std::printf("unknown command \"%s\"; try help\n", line);
    }
    return true;
}

// The signed difference keeps the comparison right when the tick counter wraps: with a deadline of
// 5 and a count of 0xFFFFFFFE the difference is -7, so the deadline is still ahead. This holds for
// deadlines less than half the counter's range away. portMAX_DELAY means no deadline.
bool past(TickType_t deadline) {
    return deadline != portMAX_DELAY && static_cast<int32_t>(xTaskGetTickCount() - deadline) >= 0;
}

} // namespace

void print_devices(const DtsDevice* list) {
    Listing listing {list};
    device_for_each(&listing, print_device);
}

// Collects bytes into one line and hands it to answer at CR or LF. The deadline is looked at
// before each read, and a read waits 50 ms at most, so a silent line cannot hold the console past
// it for long.
bool run_console(Device* uart, const DtsDevice* list, TickType_t deadline) {
    char line[64];
    size_t length = 0;
    std::printf("> ");
    std::fflush(stdout);
    while (!past(deadline)) {
        uint8_t byte = 0;
        if (uart_controller_read_byte(uart, &byte, pdMS_TO_TICKS(50)) != ERROR_NONE) continue;
        // A terminal that sends CR and LF ends two lines; the second is empty, which answer
        // ignores, and costs just an extra prompt.
        if (byte == '\r' || byte == '\n') {
            std::printf("\n");
            line[length] = '\0';
            length = 0;
            if (!answer(line, list)) return true;
            std::printf("> ");
        } else if (length + 1 < sizeof(line)) {
            line[length++] = static_cast<char>(byte);
            std::putchar(byte);
        }
        std::fflush(stdout);
    }
    std::printf("\n");
    return false;
}

} // namespace board

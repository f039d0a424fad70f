// Reading a UART line: byte by byte through the controller until the
// terminator, a full buffer or the end of the time budget.
#include "nimbra/device_types/uart_controller.h"

#include <FreeRTOS.h>
#include <task.h>

extern "C" {

error_t uart_controller_read_until(Device* device, uint8_t* buffer, size_t buffer_size, uint8_t terminator,
                                   bool add_null_terminator, size_t* bytes_read, TickType_t timeout) {
    const TickType_t start = xTaskGetTickCount();
    // With a NUL requested one byte stays free for it; a buffer of 0 bytes has no room for anything.
    size_t capacity = buffer_size;
    if (add_null_terminator && capacity > 0) capacity--;

    size_t count = 0;
    error_t status = ERROR_NONE;
    TickType_t wait = timeout;
    while (count < capacity) {
        status = uart_controller_read_byte(device, &buffer[count], wait);
        if (status != ERROR_NONE) break;
        count++;
        if (buffer[count - 1] == terminator) break;
        // portMAX_DELAY means no limit to the driver, so it is passed on unchanged
        // rather than shrunk into a finite wait.
        if (timeout == portMAX_DELAY) continue;
        const TickType_t elapsed = xTaskGetTickCount() - start;
        if (elapsed > timeout) {
            status = ERROR_TIMEOUT;
            break;
        }
        wait = timeout - elapsed;
    }

    // The bytes read are a string whenever one was asked for, also after a
    // failure or a full buffer; the reserved byte guarantees the room.
    if (add_null_terminator && buffer_size > 0) buffer[count] = 0;
    if (bytes_read != nullptr) *bytes_read = count;
    return status;
}

} // extern "C"

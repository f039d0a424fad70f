/*
 * The board's demo service ("board-demo"). While it runs, a kernel thread
 * scans for Wi-Fi networks and connects to the strongest one, then once per
 * step shows the next colour on every RGB LED, dims every backlight one
 * stage further and reads the battery's voltage and charge, logging each
 * action under "board_demo". Stopping the service ends the thread and
 * disconnects the station.
 *
 * It finds its devices by type when it starts (the first Wi-Fi radio and
 * power supply, every started RGB LED and backlight), so it runs on any
 * board; devices that are missing are skipped.
 */
#ifndef BOARD_DEMO_SERVICE_H
#define BOARD_DEMO_SERVICE_H

#include "nimbra/service/service_instance.h"

#include <FreeRTOS.h>

#ifdef __cplusplus
extern "C" {
#endif

#define BOARD_DEMO_SERVICE_ID "board-demo"

typedef struct BoardDemoSettings {
    /* Used for a secured network; never logged. Empty for open networks only. */
    const char* wifi_password;
    /* Ticks between two steps, at least 1. */
    TickType_t step_ticks;
} BoardDemoSettings;

/* A manifest with the settings its service reads; the manifest comes first. */
typedef struct BoardDemoService {
    ServiceManifest manifest;
    BoardDemoSettings settings;
} BoardDemoService;

/*
 * Fills `service` with the demo's manifest (id BOARD_DEMO_SERVICE_ID) and a
 * copy of `settings`; the password text is not copied and must outlive the
 * service. Register &service->manifest with the service manager. Starting
 * fails with ERROR_RESOURCE (logged) when the thread cannot be created.
 */
void board_demo_service_init(BoardDemoService* service, const BoardDemoSettings* settings);

#ifdef __cplusplus
}
#endif

#endif

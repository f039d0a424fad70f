// The Wi-Fi auto-scan pause hook. The component that registers it may run on
// another task than the callers, so the hook is one atomic pointer: a caller
// sees either the old or the new function, never a torn value.
#include "nimbra/device_types/wifi_auto_scan.h"

#include <atomic>

namespace {

std::atomic<WifiAutoScanSetPausedFunction> registeredSetPaused {nullptr};

} // namespace

extern "C" {

void wifi_auto_scan_set_paused_function(WifiAutoScanSetPausedFunction function) {
    registeredSetPaused.store(function);
}

void wifi_auto_scan_set_paused(bool paused) {
    // Read once, so a concurrent clear cannot turn the call into a null call.
    const WifiAutoScanSetPausedFunction function = registeredSetPaused.load();
    if (function != nullptr) function(paused);
}

} // extern "C"

// The root device's driver and the board-model test.
#include "nimbra/root.h"

#include <cstring>

namespace {

const char* const COMPATIBLE[] = {"root", nullptr};

} // namespace

extern "C" {

Driver root_driver = {
    .name = "root",
    .compatible = COMPATIBLE,
    .start_device = nullptr,
    .stop_device = nullptr,
    .api = nullptr,
    .device_type = nullptr,
    .owner = nullptr,
    .internal = nullptr,
};

bool root_is_model(Device* device, const char* model) {
    const auto* config = static_cast<const RootConfig*>(device->config);
    return std::strcmp(config->model, model) == 0;
}

} // extern "C"

// Optional table entries left null: the public function calls nothing and
// gives its stated default.
#include "recording_driver.h"

#include "nimbra/device_types/audio_codec.h"
#include "nimbra/device_types/display.h"
#include "nimbra/device_types/i2s_controller.h"
#include "nimbra/device_types/keyboard.h"
#include "nimbra/device_types/pointer.h"
#include "nimbra/device_types/usb_host_msc.h"
#include "nimbra/device_types/wifi.h"

#include <functional>

using devtest::recorder;
using devtest::recording_api;
using devtest::TypedDevice;

TEST_SUITE("optional entries") {

TEST_CASE("a null status entry answers ERROR_NOT_SUPPORTED without touching the out argument") {
    // The leading 0u fills the data word in front of the display entries, so those 21 entries are
    // numbered 1 to 21. The other tables in this case have no such field and count from 0.
    auto display_api = recording_api<DisplayApi, 21, 1>(0u);
    display_api.get_backlight = nullptr;
    TypedDevice display(&DISPLAY_TYPE, &display_api);
    auto keyboard_api = recording_api<KeyboardApi, 2>();
    keyboard_api.get_backlight = nullptr;
    TypedDevice keyboard(&KEYBOARD_TYPE, &keyboard_api);
    auto pointer_api = recording_api<PointerApi, 10>();
    pointer_api.enter_sleep = nullptr;
    pointer_api.exit_sleep = nullptr;
    TypedDevice pointer(&POINTER_TYPE, &pointer_api);
    auto i2s_api = recording_api<I2sControllerApi, 8>();
    i2s_api.set_rx_tdm_config = nullptr;
    i2s_api.set_rx_pdm_config = nullptr;
    TypedDevice i2s(&I2S_CONTROLLER_TYPE, &i2s_api);
    auto wifi_api = recording_api<WifiApi, 14>();
    wifi_api.get_firmware_ops = nullptr;
    TypedDevice wifi(&WIFI_TYPE, &wifi_api);

    // Only the address matters: all three out variables start at it, so one that a call wrote to
    // no longer compares equal at the end.
    Device sentinel {};
    Device* backlight = &sentinel;
    const void* ops = &sentinel;
    void* context = &sentinel;
    const I2sTdmRxConfig tdm {};
    const I2sPdmRxConfig pdm {};
    struct Case {
        const char* name;
        // std::function gives calls with different signatures one shape. The lambdas capture by
        // reference, so they work on the locals above and must not outlive this case.
        std::function<error_t()> call;
    };
    const Case cases[] = {
        {"display_get_backlight", [&] { return display_get_backlight(&display.device, &backlight); }},
        {"keyboard_get_backlight", [&] { return keyboard_get_backlight(&keyboard.device, &backlight); }},
        {"pointer_enter_sleep", [&] { return pointer_enter_sleep(&pointer.device); }},
        {"pointer_exit_sleep", [&] { return pointer_exit_sleep(&pointer.device); }},
        {"i2s_controller_set_rx_tdm_config", [&] { return i2s_controller_set_rx_tdm_config(&i2s.device, &tdm); }},
        {"i2s_controller_set_rx_pdm_config", [&] { return i2s_controller_set_rx_pdm_config(&i2s.device, &pdm); }},
        {"wifi_get_firmware_ops", [&] { return wifi_get_firmware_ops(&wifi.device, &ops, &context); }},
    };
    for (const Case& c : cases) {
        INFO(c.name);
        // Resetting per call keeps one case's count out of the next. ERROR_NONE is the word an
        // entry reached by mistake would return, so it cannot pass for ERROR_NOT_SUPPORTED.
        recorder.reset(ERROR_NONE);
        CHECK(c.call() == ERROR_NOT_SUPPORTED);
        CHECK(recorder.calls == 0);
    }
    // Both backlight calls share one variable, so a write by either shows here.
    CHECK(backlight == &sentinel);
    CHECK(ops == &sentinel);
    CHECK(context == &sentinel);
}

TEST_CASE("display gaps are 0 without their entries") {
    auto api = recording_api<DisplayApi, 21, 1>(0u);
    api.get_gap_x = nullptr;
    api.get_gap_y = nullptr;
    TypedDevice display(&DISPLAY_TYPE, &api);
    // Any entry reached by mistake would return 77, so a 0 can only be the default.
    recorder.reset(77);

    CHECK(display_get_gap_x(&display.device) == 0);
    CHECK(display_get_gap_y(&display.device) == 0);
    CHECK(recorder.calls == 0);
}

TEST_CASE("display_has_capability without its entry answers from the capability mask") {
    auto api = recording_api<DisplayApi, 21, 1>(0b0101u);
    api.has_capability = nullptr;
    TypedDevice display(&DISPLAY_TYPE, &api);
    struct Case {
        uint32_t capability;
        bool expected;
    };
    // Every requested bit must be in the mask. 0b0111 against 0b0101 leaves bit 1 unmet and is
    // false, although two of its bits match; 0 requests nothing and is true.
    const Case cases[] = {
        {0b0001, true}, {0b0100, true}, {0b0101, true}, {0b0010, false}, {0b0111, false}, {0, true},
    };
    recorder.reset(0);
    for (const Case& c : cases) {
        CAPTURE(c.capability);
        CHECK(display_has_capability(&display.device, c.capability) == c.expected);
    }
    CHECK(recorder.calls == 0);
}

TEST_CASE("display_has_capability with its entry ignores the mask") {
    // With all bits set the mask alone would answer true for any request, so a false can only come
    // from the entry.
    const auto api = recording_api<DisplayApi, 21, 1>(0xFFFFFFFFu);
    TypedDevice display(&DISPLAY_TYPE, &api);
    recorder.reset(0); // the entry answers false

    CHECK_FALSE(display_has_capability(&display.device, 0b0001));
    CHECK(recorder.slot == 21);
}

TEST_CASE("audio_codec_get_input_gain_multiplier without its entry stores 1.0 and succeeds") {
    auto api = recording_api<AudioCodecApi, 12>();
    api.get_input_gain_multiplier = nullptr;
    TypedDevice codec(&AUDIO_CODEC_TYPE, &api);
    // A start value other than 1.0 proves that the default is really stored.
    float multiplier = -3.0f;
    recorder.reset(ERROR_TIMEOUT);

    CHECK(audio_codec_get_input_gain_multiplier(&codec.device, &multiplier) == ERROR_NONE);
    CHECK(multiplier == 1.0f);
    CHECK(recorder.calls == 0);
}

TEST_CASE("usb_msc_eject without its entry is false") {
    auto api = recording_api<UsbHostMscApi, 1>();
    api.eject = nullptr;
    TypedDevice msc(&USB_HOST_MSC_TYPE, &api);
    // The word 1 converts to true, so an entry reached by mistake would not look like the default.
    recorder.reset(1);

    CHECK_FALSE(usb_msc_eject(&msc.device, 100));
    CHECK(recorder.calls == 0);
}

TEST_CASE("i2s_controller_disable_direction without its entry resets the controller") {
    auto api = recording_api<I2sControllerApi, 8>();
    api.disable_direction = nullptr;
    TypedDevice i2s(&I2S_CONTROLLER_TYPE, &api);
    // The fallback has to hand on the status of the entry it calls; a plain ERROR_NONE would fail
    // the check.
    recorder.reset(ERROR_RESOURCE);

    CHECK(i2s_controller_disable_direction(&i2s.device, I2S_DIRECTION_TX) == ERROR_RESOURCE);
    CHECK(recorder.calls == 1);
    CHECK(recorder.slot == 4);
    // The device is the only argument passed on. The direction is dropped, so a request for TX
    // alone acts on the whole controller.
    CHECK(recorder.args == std::vector<uint64_t> {devtest::to_word(&i2s.device)});
}

} // TEST_SUITE

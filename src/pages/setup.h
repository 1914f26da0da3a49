// The Setup page (page 10) and the setup record "Setup400": the order of the
// on-screen letter keys and the use of the older serial USB driver.
#pragma once
#include <cstdint>

struct setup_record_t {
  uint8_t keyboard_qwerty = 0;    // 1 QWERTY key order, 0 alphabetical
  uint8_t older_usb_drivers = 0;  // 1 use the serial USB bridge driver
};
extern setup_record_t setup_record;

constexpr const char* setup_file_name = "Setup400";
constexpr const char* setup_category = "Setup";
constexpr const char* setup_version = "2.00";
constexpr const char* setup_driver_loaded_text = "Serial USB Driver Loaded";
// Shown on the Information page when Exit cannot store the setup.
constexpr const char* setup_not_saved_text =
    "ERROR - The setup could not be saved: the store is full. The old setup is kept.";

// Start-up: reads "Setup400" (both settings 0 when it is missing).
void setup_load();
// Rewrites "Setup400" with the two settings; returns an fs_ result code
// (a stored record stays when the new one does not fit).
int setup_save();

extern bool setup_ready;
void setup_init();
void setup_tick();
void setup_click();
void setup_draw(int full);

void setup_reset();

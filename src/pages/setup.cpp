/*
 * Holds the two setup settings in setup_record, reads them from and writes them to the stored
 * "Setup400" record, and runs the Setup page that toggles them. setup_draw repaints the whole page
 * and calls setup_init first on a full redraw or first use, which binds the page's buttons and
 * fields. setup_click flips either setting and redraws both switches through draw_switches. Exit
 * saves and goes to Main, or to the Information page when saving fails. setup_tick draws the
 * driver status once the bridge reports its driver loaded, and setup_reset returns everything to
 * the start-up state.
 */
#include "pages/setup.h"

#include "app/pages.h"
#include "base/input.h"
#include "controller_link/ftdi_usb.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "pages/information.h"
#include "storage/fs.h"

setup_record_t setup_record;
bool setup_ready = false;

namespace {

enum { su_background, su_exit, su_keyboard_switch, su_driver_box, su_button_count };
enum { su_title_field, su_keyboard_label, su_driver_status, su_driver_label, su_driver_note,
       su_field_count };

constexpr uint16_t switch_picture_qwerty = 3;
constexpr uint16_t switch_picture_alphabetical = 2;
constexpr uint16_t box_picture_on = 1;
constexpr uint16_t box_picture_off = 0;

button_rec* su_buttons[su_button_count];
field_rec* su_fields[su_field_count];
uint32_t driver_loaded_seen = 0;  // the bridge's `loaded` as last shown on the page

// Each switch's picture is chosen from its setting before it is drawn, so this runs after every
// toggle and on each page draw.
void draw_switches() {
  su_buttons[su_keyboard_switch]->picture =
      setup_record.keyboard_qwerty ? switch_picture_qwerty : switch_picture_alphabetical;
  widget_draw_button(su_buttons[su_keyboard_switch]);
  su_buttons[su_driver_box]->picture =
      setup_record.older_usb_drivers ? box_picture_on : box_picture_off;
  widget_draw_button(su_buttons[su_driver_box]);
}

}  // namespace

void setup_load() {
  fs_run();
  setup_record = setup_record_t{};
  // A missing record leaves both settings at the 0 just set above.
  const int16_t index = fs_find(setup_file_name);
  if (index < 0) return;
  const uint32_t offset = fs_data_offset(index);
  // A record cut short keeps 0 for the settings it does not hold.
  const uint32_t length = fs_length(index);
  uint8_t bytes[2] = {0, 0};
  // At most two bytes are read. With one data byte only keyboard_qwerty is filled; with no data
  // bytes nothing is read and both stay 0.
  if (length > offset) fs_read(index, offset, bytes, length - offset >= 2 ? 2 : 1);
  setup_record.keyboard_qwerty = bytes[0];
  setup_record.older_usb_drivers = bytes[1];
}

int setup_save() {
  const uint8_t bytes[2] = {setup_record.keyboard_qwerty, setup_record.older_usb_drivers};
  // Always writes both bytes; the caller tests the result against fs_ok.
  return fs_write_file(setup_file_name, "", setup_category, setup_version, bytes, sizeof bytes);
}

void setup_init() {
  layout_use("QA PageSetup");
  layout_load_page(su_button_count, su_field_count);
  // Entries are indexed by the su_ enums, so those enums follow the layout's button and field
  // order.
  for (int i = 0; i < su_button_count; ++i) su_buttons[i] = &button_pool[i];
  for (int i = 0; i < su_field_count; ++i) su_fields[i] = &field_pool[i];
  // The first tick on the page shows a driver that is loaded already.
  driver_loaded_seen = 0;
  setup_ready = true;
}

void setup_draw(int full) {
  if (full || !setup_ready) setup_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  widget_draw_button(su_buttons[su_background]);
  widget_draw_button(su_buttons[su_exit]);
  widget_draw_field(su_fields[su_title_field], "Setup");
  widget_draw_field(su_fields[su_keyboard_label], "Keyboard Layout");
  widget_draw_field(su_fields[su_driver_label], "Use Older PX-5 USB Drivers");
  widget_draw_field(su_fields[su_driver_note], "(Not Reqd. for PX-5b and Newer)");
  widget_draw_button(su_buttons[su_driver_box]);
  draw_switches();
}

void setup_tick() {
  const uint32_t loaded = ftdi_usb.loaded;
  // Drawn only on a change to 1: with loaded at 1 on every tick the text is drawn once, and again
  // only if loaded leaves 1 and comes back.
  if (loaded == 1 && driver_loaded_seen != 1)
    widget_draw_field(su_fields[su_driver_status], setup_driver_loaded_text);
  driver_loaded_seen = loaded;
}

void setup_click() {
  // Only presses act; other mouse events on this page are ignored.
  if (mouse_event != mouse_pressed) return;
  if (widget_hit(su_buttons[su_keyboard_switch])) {
    setup_record.keyboard_qwerty = setup_record.keyboard_qwerty ? 0 : 1;
    draw_switches();
  } else if (widget_hit(su_buttons[su_driver_box])) {
    if (setup_record.older_usb_drivers == 0) {
      setup_record.older_usb_drivers = 1;
      ftdi_usb.message_shown = 0;
      ftdi_usb.LoadDriver();
    } else {
      // The library stays loaded until the end of the run.
      setup_record.older_usb_drivers = 0;
    }
    draw_switches();
  } else if (widget_hit(su_buttons[su_exit])) {
    // Exit always tries to save first; the page is left either way.
    if (setup_save() == fs_ok) {
      current_page = page_main;
    } else {
      // The store kept the setup it had: the user must know this choice is
      // only in effect until the program ends.
      info_show(setup_not_saved_text);
      // The Information page leads back to Main once the message is read.
      info_return_page = page_main;
      current_page = page_information;
    }
  }
}

// Clearing setup_ready makes the next setup_draw call setup_init again.
void setup_reset() {
  setup_record = setup_record_t{};
  driver_loaded_seen = 0;
  setup_ready = false;
}

// The Light Effect Manager (page 12): the light effects in the store, and
// the editor in which a brightness curve is drawn, shaped and saved. The
// effect itself lives in media/light_effect.h and outlives the page.
#pragma once
#include <cstdint>

#include "display/widget.h"
#include "media/light_effect.h"

constexpr int light_list_rows = 17;
constexpr uint16_t light_list_left = 19;  // where a row's name is written
constexpr uint16_t light_list_top = 112;
constexpr uint16_t light_list_pitch = 21;

// The editor's geometry: sample i of channel 0 is the column 392 + i with
// its bar ending at y 248 (channel 1: 392); the strips above each area.
constexpr uint16_t light_area_left = 392;
constexpr uint16_t light_bar_base0 = 249;
constexpr uint16_t light_bar_base1 = 393;
constexpr uint16_t light_range_strip0 = 139;
constexpr uint16_t light_section_strip0 = 142;
constexpr uint16_t light_range_strip1 = 283;
constexpr uint16_t light_section_strip1 = 286;
constexpr uint16_t light_strip_height = 3;

constexpr uint16_t light_colour_ends = 0xFFE0;     // start and stop sections
constexpr uint16_t light_colour_looping = 0xF800;  // looping section
constexpr uint16_t light_colour_range = 0x07E0;    // the marked range

constexpr const char* light_msg_total =
    "Invalid Value - You exceded the Total Number of Samples.";
constexpr const char* light_msg_name_in_use = "Select a different file name - Name already in use";
constexpr const char* light_msg_use_save_as = "Please use Save As!";
constexpr const char* light_msg_saved = "Save Complete!";
constexpr const char* light_msg_no_room =
    "ERROR - The store has no room for this light effect. It was not saved.";
constexpr const char* light_msg_not_saved = "ERROR - The light effect could not be saved.";

struct light_list_row {
  button_rec open;
  button_rec remove;
  bool used = false;
  char name[light_name_size] = {};
};

extern light_list_row light_rows[light_list_rows];
extern uint16_t light_list_page;
extern uint16_t light_effect_count;

extern bool light_page_ready;
void light_page_init();
void light_page_draw(int full);
void light_page_tick();
void light_page_click();

// The editor part of the page (list, values, curves, strips, paging).
void light_page_draw_editor();

// Back to the state of a new process (start-up and tests).
void light_page_reset();

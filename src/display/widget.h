// Picture buttons and text fields, loaded from a page's layout file in the
// store, drawn into the frame and hit by a press inside their rectangle.
#pragma once
#include <cstdint>

struct button_rec {
  uint16_t x = 0, y = 0, width = 0, height = 0;
  uint8_t source = 0;  // 0 this page's layout file, 1 "QA Common", 2 "QA Buttons"
  uint16_t picture = 0;
};

struct field_rec {
  uint16_t x = 0, y = 0, width = 0, height = 0;
  uint8_t font = 0;
  uint8_t reserved = 0;
  uint16_t flags = 0;  // field_transparent, field_centred
  uint16_t text_colour = 0;
  uint16_t back_colour = 0xFFFF;
};

enum : uint16_t { field_centred = 2, field_transparent = 64 };

constexpr int button_pool_size = 78;
constexpr int field_pool_size = 20;
constexpr int button_record_size = 11;
constexpr int field_record_size = 16;

extern button_rec button_pool[button_pool_size];
extern field_rec field_pool[field_pool_size];
extern int button_last_used;
extern int field_last_used;
extern char layout_name[32];

// Sets layout_name (the page's layout file, at most 31 characters).
void layout_use(const char* name);
int layout_button(button_rec* slot, int n);
int layout_field(field_rec* slot, int n);
// Loads buttons 0..count-1 and fields 0..field_count-1 of the current layout
// into slots 0.. and sets the pools' last_used to the last slots loaded.
void layout_load_page(int button_count, int field_count);
// The next free slot after last_used (wrapping after the last slot).
button_rec* widget_new_button();
field_rec* widget_new_field();

// Draws the button's picture at its x, y; pixels of picture_clear_colour
// (gfx.h) are left as the frame has them. 0 when there is no such picture.
int widget_draw_button(const button_rec* button);
void widget_fill_field(const button_rec* button);
void widget_fill_field(const field_rec* field);
void widget_draw_field(const field_rec* field, const char* text);
int widget_hit(const button_rec* button);
int widget_hit(const field_rec* field);

// Number of pictures in a layout or picture file of the store (-1 if missing).
int layout_picture_count(const char* file_name);

void widget_reset();

// The 800 x 600 frame, the 16-bit colour word (blue 15..11, green 10..5,
// red 4..0), the drawing primitives, three bitmap fonts, stored pictures and
// the presentation of the frame in the window.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int frame_width = 800;
constexpr int frame_height = 600;

// 24-bit frame, row-major, bytes red, green, blue per pixel.
extern uint8_t frame_pixels[frame_height][frame_width][3];
extern uint16_t draw_colour;
extern bool frame_dirty;
struct gfx_rect {
  int32_t left, top, right, bottom;
};
extern gfx_rect dirty_rect;

// Drawing calls made so far (pixel, fill, text, picture): a tick that
// changes nothing makes none, and tests count them.
extern uint64_t gfx_draw_count;

void gfx_pixel(uint16_t x, uint16_t y);
void gfx_fill(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
// Pales what is drawn in the rectangle (each colour three fifths of the way
// to white): the look of a button that does nothing.
void gfx_fade(uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void gfx_clear();
void gfx_text(int font, uint16_t x, uint16_t y, const char* text, uint16_t width, uint16_t flags);
int gfx_picture_size(int index, uint16_t* width, uint16_t* height);
void gfx_picture(int index, uint16_t x, uint16_t y);
// The colour word that stands for "no pixel" in a layout picture: a button
// leaves the frame as it is wherever its picture holds this word, so the
// rounded corners of a button show what lies under it (the dark screen
// panel of the page editor as well as a white page). The layout compiler
// writes it only for pictures drawn on a clear backdrop; stored pictures
// (the user's) are always drawn whole.
constexpr uint16_t picture_clear_colour = 0xF81F;
// Draws a picture body (u16 width, u16 height, then rows of colour words)
// that starts at an image address, with its top-left corner at x, y;
// nothing beyond `length` bytes from `address` is read. Stored pictures and
// layout pictures are both drawn through it: opaque, or with `clear_corners`
// skipping the pixels of picture_clear_colour (buttons).
void gfx_picture_body(uint32_t address, uint32_t length, uint16_t x, uint16_t y,
                      bool clear_corners = false);
// Shows the dirty rows of the frame (or all of it when `all`) in the window.
void gfx_present(bool all);

// The colour word as 8-bit red, green, blue, exactly as a pixel is set.
void gfx_expand(uint16_t colour, uint8_t rgb[3]);
// The colour of a frame pixel as a word-independent 0xRRGGBB value.
uint32_t gfx_rgb_at(int x, int y);

// Every gfx_text call is logged while the log is on (tests read it).
struct gfx_text_record {
  std::string text;
  int font;
  int x, y;
  uint16_t colour;
};
extern bool gfx_text_log_on;
extern std::vector<gfx_text_record> gfx_text_log;

// Every drawing call is logged while this log is on, in the order made
// (tests rebuild from it which call set each pixel last).
enum class gfx_call : uint8_t { pixel, fill, fade, clear, text, picture };
struct gfx_draw_record {
  gfx_call kind = gfx_call::pixel;
  int x = 0, y = 0;           // where it draws; a text: where its first glyph goes
  int width = 0, height = 0;  // fill and fade
  uint16_t colour = 0;        // draw_colour as the call began
  int font = 0;               // text
  std::string text;           // text, as far as it is drawn
  uint32_t address = 0, length = 0;  // picture body
  bool clear_corners = false;        // picture body
};
extern bool gfx_draw_log_on;
extern std::vector<gfx_draw_record> gfx_draw_log;

// Width in pixels of a text as gfx_text would draw it.
int gfx_text_width(int font, const char* text);
int gfx_font_height(int font);

// The frame as the bytes of a PNG file (8-bit RGB, compressed); false when
// there was no memory for them.
bool gfx_png_encode(std::vector<uint8_t>& out);
// Writes the frame as a PNG file at `path`, a path of this machine as it
// stands (a command line's, a test's), never mapped below QUORVAN_ROOT.
enum : int { gfx_png_written = 0, gfx_png_not_written = 1 };
int gfx_write_png(const char* path);

// Back to a white, clean frame with colour 0 (start-up and tests).
void gfx_reset();

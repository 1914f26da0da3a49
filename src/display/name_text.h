// Names from outside the program (files and folders of the PC) drawn in a
// column of the page: the bitmap fonts have only the printable ASCII
// characters, so every other character, a whole UTF-8 sequence or a byte
// that belongs to none, is drawn as one stand-in glyph (an open box), and a
// name wider than its column is cut and ends in "...".
#pragma once
#include <cstddef>
#include <cstdint>

// The stand-in's place in a shown form (gfx_name_fit's output). gfx_text
// would draw this byte as "~"; gfx_name draws the box.
constexpr char gfx_stand_in = 0x7F;
// The mark at the end of a cut name.
constexpr const char* gfx_cut_mark = "...";

// The form of `name` gfx_name draws in `width` pixels of font `font`:
// printable ASCII as it is, gfx_stand_in for each other character, and, when
// the whole would be wider than `width`, as many characters as fit before
// gfx_cut_mark. Written into `shown` (`size` bytes, always terminated).
void gfx_name_fit(int font, const char* name, int width, char* shown, size_t size);
// Width in pixels of a shown form.
int gfx_name_width(int font, const char* shown);
// Draws `name` fitted to `width` at x, y in draw_colour, without a background.
void gfx_name(int font, uint16_t x, uint16_t y, const char* name, uint16_t width);

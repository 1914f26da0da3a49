// Heights and glyph widths (characters 32..126) of the three built-in fonts.
// The glyph bitmaps in font_data.cpp are generated to exactly these sizes.
#pragma once
#include <cstdint>

constexpr int font_count = 3;
constexpr int font_first_char = 32;
constexpr int font_char_count = 95;  // 32..126
// Byte 0, byte 1 (height), then 3 bytes (width, u16 offset) per character.
constexpr int font_index_size = 2 + 3 * font_char_count;

constexpr uint8_t font_heights[font_count] = {19, 14, 26};

constexpr uint8_t font_widths[font_count][font_char_count] = {
    {4,  4,  8,  9,  9,  16, 12, 4,  5,  5,  6,  9,  4,  5,  4,  4,  9,  9,  9,  9,  9,  9,  9,  9,
     9,  9,  6,  6,  9,  9,  9,  10, 16, 11, 12, 12, 12, 11, 10, 12, 12, 4,  9,  12, 10, 13, 12, 12,
     11, 12, 12, 11, 10, 12, 11, 15, 11, 10, 9,  5,  4,  5,  9,  9,  5,  9,  10, 9,  10, 9,  5,  10,
     10, 4,  4,  9,  4,  14, 10, 10, 10, 10, 6,  9,  5,  10, 9,  13, 9,  9,  9,  6,  4,  6,  12},
    {3, 3, 5, 6, 6, 9, 8, 3, 4, 4, 4, 6, 3, 4, 3, 3, 6, 6, 6,  6, 6, 6, 6, 6, 6, 6, 3, 3, 6, 6, 6, 7,
     11, 8, 7, 8, 7, 6, 6, 8, 7, 3, 6, 7, 7, 10, 7, 8, 7, 8, 7, 7, 7, 7, 8, 10, 7, 7, 7, 4, 3, 4, 6, 6,
     4, 6, 7, 6, 7, 7, 4, 7, 7, 3, 3, 7, 3, 11, 7, 7, 7, 7, 5, 7, 4, 7, 6, 10, 6, 6, 6, 4, 3, 4, 8},
    {6,  7,  10, 12, 12, 18, 16, 5,  7,  7,  9,  13, 6,  7,  6,  6,  12, 12, 12, 12, 12, 12, 12, 12,
     12, 12, 7,  7,  13, 13, 13, 13, 21, 15, 16, 16, 16, 15, 13, 17, 16, 5,  12, 16, 13, 17, 16, 17,
     15, 17, 16, 15, 15, 16, 15, 21, 15, 15, 12, 7,  6,  7,  13, 12, 7,  12, 13, 12, 13, 12, 7,  13,
     13, 5,  6,  12, 5,  19, 13, 13, 13, 13, 8,  12, 7,  13, 13, 19, 12, 11, 11, 9,  6,  9,  16},
};

// The three fonts in the format above (font_data.cpp, generated).
extern const uint8_t* const font_table[font_count];

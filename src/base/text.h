// Bounded helpers for 8-bit, NUL-terminated texts in fixed buffers and for the
// small decimal numbers the pages show and read. No helper looks further than
// 256 bytes for a terminator.
#pragma once
#include <cstdint>

constexpr int text_scan_limit = 256;

int32_t text_compare(const char* a, const char* b, uint16_t max);
uint32_t text_copy(const char* source, char* target, uint16_t size);
uint32_t text_append(const char* source, char* target);
int16_t text_find(const char* text, const char* pattern);
void bytes_copy(const void* source, void* target, uint16_t count);
uint32_t u32_from_bytes(const uint8_t* bytes);
int32_t text_length(const char* text);
int16_t text_to_int(const char* text);
uint32_t int_to_text(int32_t value, char* buffer);
int32_t clamp_value(int16_t& value, int16_t min, int16_t max);
// A size in bytes as whole kilobytes of 1024 bytes, rounded to the nearest
// (86,474 bytes are 84 KB; half a kilobyte rounds up). A few bytes are
// 1 KB, never 0, so a size shown is never nothing when there is something.
uint32_t kilobytes_rounded(uint64_t bytes);
// The file endings a list names, separated by spaces (".wav .ogg"), as the
// media kinds and the Select File page's filter give them: the length of the
// longest of them that the `length` characters of `name` end in, upper and
// lower case alike as Windows matches "*.wav" ("RECORDER.WAV" is a ".wav");
// 0 when it ends in none. The list is read up to its terminator, at most
// `endings_size` bytes.
uint32_t text_ending_in(const char* name, uint32_t length, const char* endings,
                        uint32_t endings_size = text_scan_limit);

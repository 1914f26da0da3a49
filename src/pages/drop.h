// Files dropped on the window: a WAV or OGG recording opens the Sound Manager with
// it chosen as a source, a BMP picture the Picture Manager, which converts
// it, both as if the file had been picked on the Select File page. Anything
// else is answered with the kinds the assistant takes. Of several files
// dropped at once the first is taken, and a message says so.
#pragma once
#include <cstdint>

constexpr const char* drop_kinds_message =
    "The assistant takes WAV and OGG sounds (.wav, .ogg) and BMP pictures (.bmp) dropped on its window.";
constexpr const char* drop_unreachable_message = "Error - The dropped file cannot be reached from the assistant!";
constexpr const char* drop_too_long_message = "Error - The path of the dropped file is longer than 127 characters!";

// `path`: the first file (a Windows-style path, empty when it has none);
// `count`: how many were dropped.
void drop_take(const char* path, uint32_t count);

// Files dropped on the window: a WAV or OGG recording opens the Sound Manager with
// it chosen as a source, a picture file the Picture Manager, which converts
// it, both as if the file had been picked on the Select File page. Several
// pictures dropped at once are all stored, each framed by Fill, and one
// message tells how many were stored and which were refused and why. Of
// several files beginning with a recording the first is taken, and a
// message says so. Anything else is answered with the kinds the assistant
// takes.
#pragma once
#include <cstdint>

constexpr const char* drop_kinds_message =
    "The assistant takes WAV or OGG sounds and PNG, JPEG, GIF, BMP or TGA pictures dropped on it.";
constexpr const char* drop_unreachable_message = "Error - The dropped file cannot be reached from the assistant!";
constexpr const char* drop_too_long_message = "Error - The path of the dropped file is longer than 1023 characters!";

// `paths`: the dropped files as Windows-style paths (empty for a file the
// program cannot name); `count`: how many.
void drop_take(const char* const* paths, uint32_t count);

// The message after several pictures were dropped: "Stored 3 of 5
// pictures. Refused: ..." naming as many refused files with their reasons
// as fit the Information page's three lines, then "and N more.". `names`
// and `reasons` hold the refused files' names and brief reasons.
void drop_summary(uint32_t stored, uint32_t dropped, const char* const* names, const char* const* reasons,
                  uint32_t refused, char* out, int size);

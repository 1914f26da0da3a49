// The light effect being edited: one or two channels of up to 400 brightness
// samples (0 to 100) in a start, a looping and a stop section, the marked
// range that edits act on, and a one-level undo. Every operation here works
// on the fixed arrays only; the page asks for the numbers and redraws.
#pragma once
#include <cstdint>

constexpr int light_sample_count = 400;  // samples per channel
constexpr int light_name_size = 32;      // 31 characters and a NUL
constexpr int light_data_header = 9;     // channels, total, start, looping, stop

constexpr const char* light_category = "Light Effect";
constexpr const char* light_version = "2.00";

extern char light_name[light_name_size];
extern uint8_t light_channels;  // 1 or 2
extern uint16_t light_start;
extern uint16_t light_looping;
extern uint16_t light_stop;
extern uint8_t light_samples[2][light_sample_count];
extern uint16_t light_index;  // first sample of the marked range
extern uint16_t light_end;    // end of the marked range, exclusive
extern uint8_t light_channel;  // the channel edits act on
extern uint16_t light_level_shown;

struct light_undo_record {
  uint8_t samples[2][light_sample_count] = {};
  uint16_t start = 0, looping = 0, stop = 0;
  uint8_t channels = 0;
  uint16_t index = 0, end = 0;
};
extern light_undo_record light_undo;

// Start + looping + stop. The section setters keep it at most 400; the bound
// here keeps every loop over the samples inside the arrays whatever happens.
uint16_t light_total();

void light_snapshot();
void light_restore();
// A fresh effect: all samples 0, one channel, 20 / 50 / 20, range 0 .. 90.
// The name stays.
void light_new();

// Results of light_save: an fs_ result code (0 saved). When the new file
// cannot be created the stored copy of that name stays as it was.
int light_save();

enum : int {
  light_loaded = 0,
  light_not_an_effect = 1,   // another category, or the header cannot be read
  light_unknown_version = 2,  // a light effect of a version this program cannot read
};
// Opens the stored file at a directory index into the editor (the name is
// the caller's business). Only bytes inside the file are read; samples the
// file announces but does not hold read as 0.
int light_load(int file_index);

// Section lengths: which 0 start, 1 looping, 2 stop. Refused (the length
// stays) when the total would exceed 400.
enum : int { light_section_set = 0, light_section_refused = 1 };
int light_set_section(int which, uint16_t length);
// The "Index" answer: moves the edit position, widens the range to hold it
// and shows the sample there.
void light_set_index(uint16_t value);
// A press on a section strip at sample i: button 0 (left) sets the range's
// start, button 1 (right) its end.
void light_strip_press(uint8_t channel, uint16_t i, uint8_t button);
// A sample drawn with the mouse.
void light_draw_sample(uint8_t channel, uint16_t i, uint8_t value);
// The "Brightness" answer: the sample at the edit position.
void light_set_brightness(uint8_t value);

// Curves of n samples from the edit position on; positions past the last
// sample are not written.
void light_natural_increase(int32_t n);
void light_natural_decrease(int32_t n);
void light_sine(int32_t n);
// Range operations on the current channel.
void light_level_adjust(int32_t percent);
void light_shift(int32_t places);
void light_average(int32_t n);
void light_copy_channel();
void light_switch_channels();

// Back to the state of a new process (start-up and tests).
void light_reset();

// The Information page (page 6): the program's message box and yes/no
// question. A message of up to three centred lines with an Exit button, or
// with Yes and No buttons; the button clicked goes back in info_buttons.
#pragma once
#include <cstdint>

constexpr int info_message_size = 100;  // 99 characters and a NUL
constexpr int info_line_size = 36;      // 35 characters and a NUL
constexpr int info_line_count = 3;
constexpr int info_label_size = 25;

// Bits of info_buttons: which buttons are shown, and which was clicked.
enum : uint16_t {
  info_show_yes = 1,
  info_show_exit = 2,
  info_show_no = 4,
  info_clicked_yes = 16,
  info_clicked_exit = 32,
  info_clicked_no = 64,
};

extern char info_message[info_message_size];
extern bool info_message_changed;
extern char info_lines[info_line_count][info_line_size];
extern uint16_t info_buttons;
extern char info_yes_label[info_label_size];
extern char info_no_label[info_label_size];
extern char info_exit_label[info_label_size];
extern uint32_t info_return_page;

// Sets the message (cut to 99 characters); a new message outside the page
// starts with the default Exit button.
void info_show(const char* text);
void info_add_yes();
void info_add_no();

// Breaks info_message into info_lines; returns the number of lines made.
// A line that would reach 36 characters without a space stops the breaking
// with the "ERROR- No Spaces in line" message box.
int info_break_lines();

extern bool information_ready;
void information_init();
void information_tick();
void information_click();
// Enter answers Yes (Exit when that is the one button). Escape answers Exit
// on a message; a question it closes with no answer (neither 16 nor 64), and
// the caller treats that as if the question had not been asked.
void information_key(uint8_t code);
void information_draw(int full);

void information_reset();

/*
 * Holds the Information page's message and draws it. info_show stores the text and marks it
 * changed, information_tick breaks it into at most three centred lines and draws them, and
 * information_draw paints the page and the buttons whose bits are set in info_buttons. A click or
 * key adds the clicked bit to info_buttons and switches current_page to info_return_page, where
 * the asking page reads the answer. information_init loads the layout and makes the line fields;
 * information_draw calls it on a full draw or after information_reset.
 */
#include "pages/information.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "display/widget.h"
#include "platform/window.h"

char info_message[info_message_size];
bool info_message_changed = false;
char info_lines[info_line_count][info_line_size];
uint16_t info_buttons = 0;
char info_yes_label[info_label_size] = "Yes";
char info_no_label[info_label_size] = "No";
char info_exit_label[info_label_size] = "Exit";
uint32_t info_return_page = 0;
bool information_ready = false;

namespace {

enum { info_background, info_decoration, info_yes, info_exit, info_no, info_button_count };
enum { info_title_field, info_yes_caption, info_exit_caption, info_no_caption, info_field_count };

constexpr int line_limit = 36;  // a line may not reach this many characters
constexpr int message_walk_limit = 100;

button_rec* info_button_slots[info_button_count];
field_rec* info_field_slots[info_field_count];
field_rec* info_line_fields[info_line_count];

// The clicked bit (16, 32 or 64) is added above the show bits (1, 2 and 4), so the caller finds
// both in info_buttons; leave(0) only changes the page.
void leave(uint16_t clicked) {
  info_buttons = uint16_t(info_buttons + clicked);
  current_page = info_return_page;
}

// Copies message characters from..to-1 into the line, cut at 35 characters, always NUL-terminated.
void copy_line(int line, int from, int to) {
  int n = 0;
  for (int k = from; k < to && n < info_line_size - 1; ++k) info_lines[line][n++] = info_message[k];
  info_lines[line][n] = 0;
}

}  // namespace

void info_show(const char* text) {
  text_copy(text, info_message, sizeof info_message);
  info_message_changed = true;
  // A message replaced while the page is already shown keeps the buttons set for it, such as Yes
  // and No.
  if (current_page != page_information) info_buttons = 0;
}

void info_add_yes() {
  text_copy("Yes", info_yes_label, sizeof info_yes_label);
  info_buttons |= info_show_yes;
}

void info_add_no() {
  text_copy("No", info_no_label, sizeof info_no_label);
  info_buttons |= info_show_no;
}

int info_break_lines() {
  for (auto& line : info_lines) line[0] = 0;
  int lines = 0;
  int start = 0;
  int last_space = -1;  // a space walked over since the line began
  int i = 0;
  for (; i < message_walk_limit && i < info_message_size && info_message[i] != 0; ++i) {
    if (info_message[i] == ' ') last_space = i;
    if (i - start + 1 < line_limit) continue;
    if (last_space < 0) {
      plat_message_box("Message", "ERROR- No Spaces in line");
      return lines;
    }
    // The line ends before the space; the next one begins with it.
    copy_line(lines, start, last_space);
    ++lines;
    start = last_space;
    last_space = -1;
    // Once three lines are made, the rest of the message is not shown.
    if (lines == info_line_count) return lines;
  }
  // The tail left after the last break becomes a line; fewer than three lines exist here, because
  // a third line returns above.
  if (i > start) {
    copy_line(lines, start, i);
    ++lines;
  }
  return lines;
}

void information_init() {
  layout_use("QA PageInformation");
  layout_load_page(info_button_count, info_field_count);
  // Slots are bound to pool entries in enum order, so that order must match the page layout's
  // order.
  for (int i = 0; i < info_button_count; ++i) info_button_slots[i] = &button_pool[i];
  for (int i = 0; i < info_field_count; ++i) info_field_slots[i] = &field_pool[i];
  // The three line fields lie 18 pixels apart at y 200, 218 and 236, each spanning the 800-pixel
  // width.
  for (int l = 0; l < info_line_count; ++l) {
    field_rec* f = widget_new_field();
    *f = field_rec{};
    f->x = 0;
    f->y = uint16_t(200 + 18 * l);
    f->width = 800;
    f->height = 18;
    f->font = 0;
    f->flags = field_centred;
    f->text_colour = 0xF800;
    f->back_colour = 0xFFFF;
    info_line_fields[l] = f;
  }
  information_ready = true;
}

void information_draw(int full) {
  if (full || !information_ready) information_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, 800, 600);
  widget_draw_button(info_button_slots[info_background]);
  widget_draw_field(info_field_slots[info_title_field], "Information Page");
  widget_draw_button(info_button_slots[info_decoration]);
  if (info_buttons & info_show_yes) {
    widget_draw_button(info_button_slots[info_yes]);
    widget_draw_field(info_field_slots[info_yes_caption], info_yes_label);
  }
  // With no button chosen, Exit is set in info_buttons too, so the click and key handlers accept
  // it.
  if ((info_buttons & (info_show_yes | info_show_exit | info_show_no)) == 0) {
    info_buttons |= info_show_exit;
    text_copy("Exit", info_exit_label, sizeof info_exit_label);
  }
  if (info_buttons & info_show_exit) {
    widget_draw_button(info_button_slots[info_exit]);
    widget_draw_field(info_field_slots[info_exit_caption], info_exit_label);
  }
  if (info_buttons & info_show_no) {
    widget_draw_button(info_button_slots[info_no]);
    widget_draw_field(info_field_slots[info_no_caption], info_no_label);
  }
}

void information_tick() {
  if (!info_message_changed) return;
  const int lines = info_break_lines();
  // The lines are 18 pixels apart but font 0 inks a 19th row (descenders).
  // The whole band goes white once, so no old line or descender stays; then
  // the lines are drawn from the last up, so no line's background cuts the
  // descenders of the line above it.
  const field_rec* first = info_line_fields[0];
  const field_rec* last = info_line_fields[info_line_count - 1];
  draw_colour = 0xFFFF;
  // The band runs from the first line's top to the last line's font bottom; with a 19-pixel font
  // that is 236 + 19 - 200 = 55 rows.
  gfx_fill(first->x, first->y, first->width,
           uint16_t(last->y + gfx_font_height(last->font) - first->y));
  for (int l = info_line_count - 1; l >= 0; --l)
    if (l < lines && info_lines[l][0] != 0) widget_draw_field(info_line_fields[l], info_lines[l]);
  info_message_changed = false;
}

void information_click() {
  // Only presses count, so a release or a move over a button does nothing.
  if (mouse_event != mouse_pressed) return;
  if ((info_buttons & info_show_yes) && widget_hit(info_button_slots[info_yes])) {
    leave(info_clicked_yes);
  } else if ((info_buttons & info_show_exit) && widget_hit(info_button_slots[info_exit])) {
    leave(info_clicked_exit);
  } else if ((info_buttons & info_show_no) && widget_hit(info_button_slots[info_no])) {
    leave(info_clicked_no);
  }
}

void information_key(uint8_t code) {
  // Code 13 is Enter and code 27 is Escape.
  if (code == 13) {
    if (info_buttons & info_show_yes)
      leave(info_clicked_yes);
    else if (info_buttons & info_show_exit)
      leave(info_clicked_exit);
  } else if (code == 27) {
    // Escape is Exit on a message. A question it closes unanswered: No may
    // be the answer that throws work away ("Project Not Saved! Save now?"),
    // so the asking page gets neither and carries on as it was.
    if (info_buttons & info_show_exit)
      leave(info_clicked_exit);
    else if (info_buttons & (info_show_yes | info_show_no))
      leave(0);
  }
}

void information_reset() {
  info_message[0] = 0;
  info_message_changed = false;
  for (auto& line : info_lines) line[0] = 0;
  info_buttons = 0;
  text_copy("Yes", info_yes_label, sizeof info_yes_label);
  text_copy("No", info_no_label, sizeof info_no_label);
  text_copy("Exit", info_exit_label, sizeof info_exit_label);
  info_return_page = 0;
  // Cleared so the next draw runs information_init again.
  information_ready = false;
}

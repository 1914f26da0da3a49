/*
 * Runs the light effect page. It shows a paged list of the store's files in light_category, next
 * to an editor over the effect held in media/light_effect. A click is tried against the list
 * wheel, the rows, the editor's buttons, areas and strips, and finally Back; most hits end by
 * redrawing the editor. Numbers and names are asked for by filling the numeric or alphanumeric
 * keyboard's inputs and switching page. waiting_for_number and kb_pending mark the open request,
 * and light_page_tick applies the answer that comes back, telling number questions apart by their
 * titles. Deletions go the same way through a delete_question.
 */
#include "pages/light_effect_manager.h"

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "pages/category_list.h"
#include "pages/delete_question.h"
#include "pages/information.h"
#include "pages/keyboard.h"
#include "pages/list_wheel.h"
#include "storage/fs.h"

// Filled by category_list_read; row.used marks the rows that hold a file.
light_list_row light_rows[light_list_rows];
// Zero-based list page. It travels with a delete question, so the page survives a delete.
uint16_t light_list_page = 0;
uint16_t light_effect_count = 0;
bool light_page_ready = false;

namespace {

// The open delete request; delete_answered in the tick reports when it has been answered.
delete_question deleting;

// The numbers must match the layout's button order, because init binds buttons[i] to
// button_pool[i]. Button 5 has no name here and is never drawn or tested.
enum {
  b_background = 0,
  b_back = 1,
  b_list = 2,
  b_next = 3,
  b_previous = 4,
  b_name = 6,
  b_start = 7,
  b_looping = 8,
  b_stop = 9,
  b_channels = 10,
  b_area0 = 11,
  b_save = 12,
  b_save_as = 13,
  b_area1 = 14,
  b_index = 15,
  b_increase = 16,
  b_decrease = 17,
  b_sine = 18,
  b_copy = 19,
  b_level = 20,
  b_brightness = 21,
  b_shift = 22,
  b_new = 23,
  b_undo = 24,
  b_average = 25,
  b_count = 26,
};

enum {
  f_title = 0,
  f_files = 1,
  f_computer = 2,
  f_name_label = 3,
  f_name = 4,
  f_start = 5,
  f_looping = 6,
  f_stop = 7,
  f_index = 8,
  f_level = 9,
  f_count = 10,
};

constexpr uint16_t picture_one_channel = 6;
constexpr uint16_t picture_two_channels = 8;

// The numbers the page asks for: the keyboard's title, range and first value.
struct number_question {
  int button;
  const char* title;
  int32_t min, max, first;
};
// Titles double as the keys that answer_number dispatches on, so each title here must match its
// test there exactly.
const number_question questions[] = {
    {b_start, "Start Samples", 1, 398, 20},
    {b_looping, "Looping Samples", 1, 398, 50},
    {b_stop, "Stop Samples", 1, 398, 20},
    {b_index, "Index", 0, 399, 0},
    {b_increase, "Natural Increase", 4, 398, 0},
    {b_decrease, "Natural Decrease", 4, 398, 0},
    {b_sine, "Sine", 5, 398, 0},
    {b_level, "Level Adjust", 0, 200, 0},
    {b_brightness, "Brightness", 0, 100, 0},
    {b_shift, "Shift", -399, 399, 0},
    {b_average, "Average", 2, 0, 0},  // the maximum is the marked range's length
};

constexpr const char* title_file_name = "File Name";
constexpr const char* title_save_as = "Save As";

button_rec* buttons[b_count];
field_rec* fields[f_count];
bool waiting_for_number = false;
bool editor_started = false;  // light_new runs the first time the page is built

// Compares within num_title_size, the size of the numeric keyboard's title buffer.
bool is_title(const char* title) { return text_compare(num_title, title, num_title_size) == 0; }

// Also sets the information page's return page to this page.
void show_message(const char* text) {
  info_show(text);
  info_return_page = page_light_effects;
  current_page = page_information;
}

// Average's maximum is the marked range's length. With light_index 10 and light_end 50, for
// example, it is 40.
void ask_number(const number_question& q) {
  int32_t max = q.max;
  if (q.button == b_average) max = int32_t(light_end) - int32_t(light_index);
  text_copy(q.title, num_title, num_title_size);
  num_min = q.min;
  num_max = max;
  int_to_text(num_min, num_min_text);
  int_to_text(num_max, num_max_text);
  // num_validate replaces num_value before an accepted answer, and the tick reads it only after
  // kb_accepted.
  num_value = q.first;
  num_return_page = page_light_effects;
  // Tells light_page_tick to take one number answer; the tick clears the flag before applying it.
  waiting_for_number = true;
  current_page = page_numeric;
}

void ask_name(const char* title) {
  text_copy(title, kb_title, kb_title_size);
  // Names of 2 to 23 typed characters; answer_name appends a '~' after them.
  kb_min_length = 2;
  kb_max_length = 23;
  kb_return_page = page_light_effects;
  kb_pending = true;
  current_page = page_keyboard;
}

void set_row_geometry() {
  for (int r = 0; r < light_list_rows; ++r) {
    // Row r sits at y 112 + 21 * r, so the last row, 16, is at y 448. draw_list writes the row's
    // name at the open button's y.
    const uint16_t y = uint16_t(light_list_top + light_list_pitch * r);
    light_rows[r].open = button_rec{280, y, 50, 20, 1, 31};
    light_rows[r].remove = button_rec{235, y, 40, 20, 1, 30};
  }
}

void rebuild_list() {
  fs_run();
  light_effect_count = category_list_read(light_category, light_list_page, light_rows);
}

bool has_next_page() { return category_list_has_next(light_effect_count, light_list_rows, light_list_page); }

// Value and suffix are joined in a 16-byte text. The button is drawn first so the field lands on
// top of it.
void draw_number(int button, int field, int32_t value, const char* suffix = "") {
  char text[16];
  int_to_text(value, text);
  text_append(suffix, text);
  widget_draw_button(buttons[button]);
  widget_draw_field(fields[field], text);
}

void draw_list() {
  widget_draw_button(buttons[b_list]);
  // Only used rows are drawn: the name at light_list_left on the row's y, then Remove and Open.
  for (const auto& row : light_rows) {
    if (!row.used) continue;
    draw_colour = 0;
    gfx_text(0, light_list_left, row.open.y, row.name, 216, 0);
    widget_draw_button(&row.remove);
    widget_draw_button(&row.open);
  }
}

void draw_paging() {
  if (has_next_page()) widget_draw_button(buttons[b_next]);
  if (light_list_page > 0) widget_draw_button(buttons[b_previous]);
}

// Three runs laid end to end from light_area_left, one column per sample. With start 20, looping
// 50 and stop 20 they cover x 392 to 411, 412 to 461 and 462 to 481.
void draw_section_strip(uint16_t y) {
  uint16_t x = light_area_left;
  const uint16_t lengths[3] = {light_start, light_looping, light_stop};
  const uint16_t colours[3] = {light_colour_ends, light_colour_looping, light_colour_ends};
  for (int k = 0; k < 3; ++k) {
    draw_colour = colours[k];
    gfx_fill(x, y, lengths[k], light_strip_height);
    x = uint16_t(x + lengths[k]);
  }
}

// A press on a section strip: the sample under the pointer when it lies
// below the total and inside a strip that is shown.
bool strip_hit(uint8_t& channel, uint16_t& i) {
  if (mouse_x < light_area_left) return false;
  const uint32_t column = mouse_x - light_area_left;
  // Columns at or past the effect's total belong to no sample.
  if (column >= light_total()) return false;
  i = uint16_t(column);
  // Each hit band is twice the strip height, 6 rows, and covers the range strip and the section
  // strip below it: channel 0 answers for y 139 to 144.
  if (mouse_y >= light_range_strip0 && mouse_y < light_range_strip0 + 2u * light_strip_height) {
    channel = 0;
    return true;
  }
  // Channel 1's band, y 283 to 288, counts only when two channels are shown.
  if (light_channels == 2 && mouse_y >= light_range_strip1 &&
      mouse_y < light_range_strip1 + 2u * light_strip_height) {
    channel = 1;
    return true;
  }
  return false;
}

// A press inside a drawing area at a sample column and a brightness row.
bool area_hit(int button, uint16_t base, uint16_t& i, uint8_t& value) {
  // The band is the 100 rows above base, and the value is the press's height above base. With base
  // 249, a press at y 200 gives 49, so values run from 1 to 100.
  if (!widget_hit(buttons[button])) return false;
  // Columns are bounded by light_sample_count rather than the total, so columns past the current
  // sections still pass here.
  if (mouse_x < light_area_left || mouse_x >= light_area_left + uint32_t(light_sample_count)) return false;
  if (mouse_y < base - 100u || mouse_y > base - 1u) return false;
  i = uint16_t(mouse_x - light_area_left);
  value = uint8_t(base - mouse_y);
  return true;
}

// Names are shared by every file of the store: a save replaces only a light
// effect, never a sound or a picture of that name. true (and the message
// naming the other file's kind) when the name is another kind's.
bool taken_by_another_kind(const char* name) {
  fs_run();
  const int16_t existing = fs_find(name);
  char category[fs_name_size];
  // Returns false, and the save goes ahead, when the name is free, its category field can't be
  // read, or the file is already a light effect.
  if (existing < 0 || fs_field(existing, 2, category) == 0 ||
      text_compare(category, light_category, 32) == 0)
    return false;
  char text[96];
  text_copy("Select a different file name - a ", text, sizeof text);
  // An empty category is named "other" in the message.
  text_append(category[0] ? category : "other", text);
  text_append(" file has that name", text);
  show_message(text);
  return true;
}

// true when the effect was saved.
bool save_and_report() {
  // A clash with another kind shows its own message and counts as not saved.
  if (taken_by_another_kind(light_name)) return false;
  const int r = light_save();
  if (r == fs_ok) show_message(light_msg_saved);
  else if (r == fs_no_room || r == fs_directory_full) show_message(light_msg_no_room);
  else show_message(light_msg_not_saved);
  return r == fs_ok;
}

// Names typed on this page end in '~' because answer_name adds it. Save overwrites only files
// whose name ends that way.
bool name_has_user_mark() {
  const int32_t n = text_length(light_name);
  return n > 0 && light_name[n - 1] == '~';
}

// Dispatches on the title that ask_number set, since num_result does not say which question it
// answers. Sections map Start to 0, Looping to 1 and Stop to 2. A section the effect refuses shows
// the total message and skips the redraw.
void answer_number(int32_t value) {
  if (is_title("Start Samples") || is_title("Looping Samples") || is_title("Stop Samples")) {
    const int which = is_title("Start Samples") ? 0 : is_title("Looping Samples") ? 1 : 2;
    if (light_set_section(which, uint16_t(value)) != light_section_set) {
      show_message(light_msg_total);
      return;
    }
  } else if (is_title("Index")) {
    light_set_index(uint16_t(value));
  } else if (is_title("Brightness")) {
    light_set_brightness(uint8_t(value));
  } else if (is_title("Natural Increase")) {
    light_natural_increase(value);
  } else if (is_title("Natural Decrease")) {
    light_natural_decrease(value);
  } else if (is_title("Sine")) {
    light_sine(value);
  } else if (is_title("Level Adjust")) {
    light_level_adjust(value);
  } else if (is_title("Shift")) {
    light_shift(value);
  } else if (is_title("Average")) {
    light_average(value);
  } else {
    // An unknown title changes nothing and draws nothing.
    return;
  }
  light_page_draw_editor();
}

void answer_name() {
  // Two bytes over kb_text_size leave room for the '~' after a full-length text.
  char name[kb_text_size + 2];
  text_copy(kb_text, name, kb_text_size);
  if (text_compare(kb_title, title_file_name, kb_title_size) == 0) {
    text_append("~", name);
    // File Name only renames the editor's effect and saves nothing. An existing file of that name,
    // of any kind, refuses the rename.
    if (fs_find(name) >= 0) {
      show_message(light_msg_name_in_use);
      return;
    }
    text_copy(name, light_name, light_name_size - 1);
    light_page_draw_editor();
  } else if (text_compare(kb_title, title_save_as, kb_title_size) == 0) {
    char target[light_name_size];
    // Bounded one short of light_name_size before the '~' is appended.
    text_copy(name, target, light_name_size - 1);
    text_append("~", target);
    if (taken_by_another_kind(target)) return;
    // Saved under the new name, the effect takes it; refused, it keeps the
    // name it had, which is what the name field goes on showing.
    char previous[light_name_size];
    text_copy(light_name, previous, sizeof previous);
    text_copy(target, light_name, light_name_size);
    if (!save_and_report()) text_copy(previous, light_name, light_name_size);
    light_page_draw_editor();
  }
}

bool click_list() {
  for (auto& row : light_rows) {
    if (!row.used) continue;
    if (widget_hit(&row.remove)) {
      // The list page goes with the question so that the tick can return to it after the delete.
      delete_ask(deleting, row.name, page_light_effects, light_list_page);
      return true;
    }
    if (widget_hit(&row.open)) {
      const int16_t index = fs_find(row.name);
      // If the file has gone from the store, the editor keeps its effect but is still redrawn.
      if (index >= 0) {
        text_copy(row.name, light_name, light_name_size);
        light_load(index);
      }
      light_page_draw_editor();
      return true;
    }
  }
  return false;
}

// A hit counts as handled; every button passed in here has an entry in questions.
bool click_question(int button) {
  if (!widget_hit(buttons[button])) return false;
  for (const auto& q : questions)
    if (q.button == button) ask_number(q);
  return true;
}

}  // namespace

// Every init binds buttons and fields, places the rows and rereads the list. The effect is started
// only once, so a full redraw keeps the effect being edited.
void light_page_init() {
  layout_use("QA LightEffectManager");
  layout_load_page(b_count, f_count);
  for (int i = 0; i < b_count; ++i) buttons[i] = &button_pool[i];
  for (int i = 0; i < f_count; ++i) fields[i] = &field_pool[i];
  set_row_geometry();
  rebuild_list();
  if (!editor_started) {
    editor_started = true;
    light_new();
  }
  light_page_ready = true;
}

void light_page_draw(int full) {
  if (full || !light_page_ready) light_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, frame_width, frame_height);
  widget_draw_button(buttons[b_background]);
  widget_draw_field(fields[f_title], "Light Effect Manager");
  widget_draw_button(buttons[b_back]);
  widget_draw_button(buttons[b_list]);
  widget_draw_field(fields[f_files], "Light Effect Files");
  widget_draw_field(fields[f_computer], "on this computer");
  widget_draw_button(buttons[b_name]);
  widget_draw_field(fields[f_name_label], "Ligth Effect File Name");
  for (int b : {b_start, b_looping, b_stop, b_channels, b_save, b_save_as})
    widget_draw_button(buttons[b]);
  // Draws b_index through b_average by enum order, which takes in Copy, New and Undo as well.
  for (int b = b_index; b <= b_average; ++b) widget_draw_button(buttons[b]);
  light_page_draw_editor();
}

void light_page_draw_editor() {
  draw_list();

  widget_draw_button(buttons[b_name]);
  widget_draw_field(fields[f_name], light_name);
  draw_number(b_start, f_start, light_start);
  draw_number(b_looping, f_looping, light_looping);
  draw_number(b_stop, f_stop, light_stop);
  draw_number(b_index, f_index, light_index);
  draw_number(b_brightness, f_level, light_level_shown, "%");

  // With one channel, only area 0 is drawn; area 1 goes to widget_fill_field and gets no bars
  // below.
  if (light_channels == 2) {
    widget_draw_button(buttons[b_area0]);
    widget_draw_button(buttons[b_area1]);
  } else {
    widget_fill_field(buttons[b_area1]);
    widget_draw_button(buttons[b_area0]);
  }

  const uint16_t total = light_total();
  for (uint16_t i = 0; i < total; ++i) {
    // Samples in [start, start + looping) take the looping colour. With start 20 and looping 50
    // those are samples 20 to 69.
    const bool looping = i >= light_start && i < uint32_t(light_start) + light_looping;
    draw_colour = looping ? light_colour_looping : light_colour_ends;
    const uint16_t x = uint16_t(light_area_left + i);
    const uint8_t v0 = light_samples[0][i];
    // Each bar is a single column reaching up from base by the sample's value, so a zero sample
    // gives a zero-height fill.
    gfx_fill(x, uint16_t(light_bar_base0 - v0), 1, v0);
    if (light_channels == 2) {
      const uint8_t v1 = light_samples[1][i];
      gfx_fill(x, uint16_t(light_bar_base1 - v1), 1, v1);
    }
  }

  draw_section_strip(light_section_strip0);
  if (light_channels == 2) draw_section_strip(light_section_strip1);

  draw_colour = light_colour_range;
  // The marked range runs from light_index up to light_end, on the strip of light_channel. An end
  // at or before the index gives zero width instead of wrapping the unsigned difference.
  const uint16_t width = light_end > light_index ? uint16_t(light_end - light_index) : 0;
  gfx_fill(uint16_t(light_area_left + light_index), light_channel ? light_range_strip1 : light_range_strip0,
           width, light_strip_height);

  buttons[b_channels]->picture = light_channels == 2 ? picture_two_channels : picture_one_channel;
  widget_draw_button(buttons[b_channels]);

  draw_paging();
}

void light_page_tick() {
  bool yes = false;
  // Each pending answer is taken once: its flag is cleared before the answer is applied.
  if (delete_answered(deleting, yes)) {
    if (yes) delete_stored(deleting.name);
    // Restores the list page saved with the question, then rereads the list, since a file may be
    // gone.
    light_list_page = deleting.list_page;
    rebuild_list();
    light_page_draw_editor();
  }
  if (waiting_for_number) {
    waiting_for_number = false;
    // A cancelled number is dropped without a redraw.
    if (num_result == kb_accepted) answer_number(num_value);
  }
  if (kb_pending) {
    kb_pending = false;
    if (kb_result == kb_accepted) {
      // Clearing kb_result keeps a later return from the keyboard from applying this name again.
      kb_result = kb_no_answer;
      answer_name();
    }
  }
}

namespace {
// The list's arrows, also worked by the wheel and Page Up / Page Down.
void show_list() {
  rebuild_list();
  draw_list();
  draw_paging();
}
void list_next() { category_list_turn(light_list_page, 1, light_effect_count, light_list_rows, show_list); }
void list_previous() { category_list_turn(light_list_page, -1, light_effect_count, light_list_rows, show_list); }
}  // namespace

void light_page_click() {
  // The wheel is tested before the press filter, so its events over the list are handled whatever
  // mouse_event is.
  if (list_wheel(buttons[b_list], list_previous, list_next)) return;
  if (mouse_event != mouse_pressed) return;
  if (click_list()) return;

  if (widget_hit(buttons[b_channels])) {
    light_switch_channels();
    light_page_draw_editor();
    return;
  }
  // i is shared by the area tests and the strip test below.
  uint16_t i = 0;
  uint8_t value = 0;
  if (area_hit(b_area0, light_bar_base0, i, value)) {
    light_draw_sample(0, i, value);
    light_page_draw_editor();
    return;
  }
  if (light_channels == 2 && area_hit(b_area1, light_bar_base1, i, value)) {
    light_draw_sample(1, i, value);
    light_page_draw_editor();
    return;
  }
  // Section, index and brightness questions are tested before Name; the other questions follow in
  // groups further down.
  for (int b : {b_start, b_looping, b_stop, b_index, b_brightness})
    if (click_question(b)) return;
  if (widget_hit(buttons[b_name])) {
    ask_name(title_file_name);
    return;
  }
  for (int b : {b_increase, b_decrease, b_sine})
    if (click_question(b)) return;
  // Save overwrites only a name ending in '~'; any other opened name gets the Save As message
  // instead.
  if (widget_hit(buttons[b_save])) {
    // A new effect has no name yet: Save asks for one, as Save As does.
    if (light_name[0] == 0) ask_name(title_save_as);
    else if (name_has_user_mark()) save_and_report();
    else show_message(light_msg_use_save_as);
    return;
  }
  if (widget_hit(buttons[b_save_as])) {
    ask_name(title_save_as);
    return;
  }
  if (widget_hit(buttons[b_copy])) {
    light_copy_channel();
    light_page_draw_editor();
    return;
  }
  if (widget_hit(buttons[b_new])) {
    light_new();
    // A new effect is not the one last opened: a Save must not replace it.
    light_name[0] = 0;
    light_page_draw_editor();
    return;
  }
  uint8_t channel = 0;
  // Strips are tested after the areas and most buttons. mouse_button is passed along with the
  // channel and the sample.
  if (strip_hit(channel, i)) {
    light_strip_press(channel, i, mouse_button);
    light_page_draw_editor();
    return;
  }
  for (int b : {b_level, b_shift, b_average})
    if (click_question(b)) return;
  if (widget_hit(buttons[b_undo])) {
    light_restore();
    light_page_draw_editor();
    return;
  }
  if (widget_hit(buttons[b_next])) {
    list_next();
    return;
  }
  if (widget_hit(buttons[b_previous])) {
    list_previous();
    return;
  }
  // Back is tested last; a press on nothing else falls through and does nothing.
  if (widget_hit(buttons[b_back])) current_page = page_main;
}

// Clears the rows, paging, flags and delete request, and lets the next init start a new effect. It
// also calls light_reset for the effect itself.
void light_page_reset() {
  for (auto& row : light_rows) row = light_list_row{};
  light_list_page = 0;
  light_effect_count = 0;
  light_page_ready = false;
  waiting_for_number = false;
  editor_started = false;
  deleting = delete_question{};
  light_reset();
}

/*
 * Runs the Sound Manager page: a paged list of stored "Sound" files with delete and preview
 * buttons, and the building of new sounds from one or three source files in one folder. Clicks
 * hand work to other pages (Select File, Keyboard, the delete question, Information) by setting
 * their shared globals and current_page. sound_page_tick picks up the answers through
 * sound_file_waiting, kb_pending and the delete_question, and redraws. Previews go through
 * plat_audio, with sound_playing_kind and sound_playing_name recording what plays so the matching
 * button shows stop. create joins the source names with "+" and passes them to sound_build, which
 * stores the result.
 */
#include "pages/sound_manager.h"

#include <cstdio>
#include <cstring>

#include "app/pages.h"
#include "base/input.h"
#include "base/text.h"
#include "display/gfx.h"
#include "display/name_text.h"
#include "media/sound.h"
#include "media/sound_source.h"
#include "media/store.h"
#include "platform/audio.h"
#include "pages/category_list.h"
#include "pages/delete_question.h"
#include "pages/information.h"
#include "pages/list_wheel.h"
#include "pages/keyboard.h"
#include "pages/select_file.h"
#include "storage/fs.h"

char sound_name[sound_name_size];
uint8_t sound_mode = 0;
uint8_t sound_normalise = 0;
sound_source_row sound_sources[sound_source_count];
sound_list_row sound_rows[sound_row_count];
uint16_t sound_list_page = 0;
uint16_t sound_count = 0;
int16_t sound_selected_row = -1;
uint8_t sound_file_waiting = 0;
button_rec sound_buttons[sound_button_count];
field_rec sound_fields[sound_field_count];
bool sound_page_ready = false;
uint8_t sound_playing_kind = sound_playing_none;
char sound_playing_name[32];

namespace {

// Button indices in the order of the "QA SoundManager" layout; sound_page_init reads button i into
// sound_buttons[i].
enum {
  sm_background,
  sm_back,
  sm_list_frame,
  sm_next,
  sm_previous,
  sm_single,
  sm_three_parts,
  sm_name,
  sm_create,
  sm_normalise,
};
// Text field indices, read in the same way into sound_fields.
enum {
  sm_title,
  sm_format,
  sm_rate,
  sm_resolution,
  sm_channels,
  sm_name_text,
  sm_files,
  sm_computer,
  sm_name_label,
  sm_normalise_note,
};

const char keyboard_title[] = "Sound File Name";
// The delete question's state, set by delete_ask in a click and read back by delete_answered in a
// tick.
delete_question deleting;
// Room for every row's name and ending plus the "+" separators and the NUL: 3 * (256 + 5) + 8 =
// 791 bytes.
constexpr int list_size = sound_source_count * (sound_base_size + sound_extension_size) + 8;

// Every message shown from this page returns to this page.
void show(const char* text) {
  info_show(text);
  info_return_page = page_sounds;
  current_page = page_information;
}

// Fills sound_rows with one list page and takes the total count of stored sounds.
void rebuild_list() { sound_count = category_list_read("Sound", sound_list_page, sound_rows); }

void stop_playing() {
  plat_audio_stop();
  sound_playing_kind = sound_playing_none;
  sound_playing_name[0] = 0;
}

// A stored sound is matched by its file name, a source row by its digit ("0" to "2"), so the kind
// keeps a stored name and a row number apart.
bool is_playing(uint8_t kind, const char* name) {
  return sound_playing_kind == kind && text_compare(sound_playing_name, name, 32) == 0;
}

void draw_play(button_rec& b, bool playing) {
  b.picture = playing ? sound_stop_picture : sound_play_picture;
  widget_draw_button(&b);
}

void draw_list() {
  widget_draw_button(&sound_buttons[sm_list_frame]);
  // The list's heading lies on its frame and goes back on top of it.
  widget_draw_field(&sound_fields[sm_files], "Sound Files");
  widget_draw_field(&sound_fields[sm_computer], "on this computer");
  for (const sound_list_row& row : sound_rows) {
    if (!row.used) continue;
    draw_colour = 0;
    gfx_text(0, 65, row.delete_button.y, row.name, 190, 0);
    widget_draw_button(&row.delete_button);
  }
  // The stored sound now playing shows the stop picture; every other row shows play.
  for (sound_list_row& row : sound_rows)
    if (row.used) draw_play(row.play_button, is_playing(sound_playing_stored, row.name));
  widget_draw_button(&sound_buttons[sm_name]);
  widget_draw_field(&sound_fields[sm_name_text], sound_name);
  if (category_list_has_next(sound_count, sound_row_count, sound_list_page))
    widget_draw_button(&sound_buttons[sm_next]);
  if (sound_list_page > 0) widget_draw_button(&sound_buttons[sm_previous]);
}

void set_mode_pictures() {
  // Each mode button shows its other picture while its mode is the chosen one; with mode 0 neither
  // does.
  sound_buttons[sm_single].picture = sound_mode == 1 ? 6 : 5;
  sound_buttons[sm_three_parts].picture = sound_mode == 2 ? 4 : 3;
}

void draw_mode_buttons() {
  set_mode_pictures();
  widget_draw_button(&sound_buttons[sm_single]);
  widget_draw_button(&sound_buttons[sm_three_parts]);
}

// What lies below the source rows: the files taken, the stored form, and
// Normalise with its note.
void draw_normalise() {
  widget_draw_field(&sound_fields[sm_format], "Sound files: WAV or OGG, any rate, mono or stereo");
  widget_draw_field(&sound_fields[sm_rate], "Stored as 22 kHz, 10 bits, mono");
  sound_buttons[sm_normalise].picture = sound_normalise ? sound_normalise_on_picture : sound_normalise_off_picture;
  widget_draw_button(&sound_buttons[sm_normalise]);
  widget_draw_field(&sound_fields[sm_channels], "Raises a quiet recording");
  widget_draw_field(&sound_fields[sm_normalise_note], "to full scale before storing");
}

void draw_sources() {
  draw_colour = 0xFFFF;
  // The source area is cleared first, so rows and names from an earlier mode do not stay on
  // screen.
  gfx_fill(350, 130, 450, 380);
  draw_normalise();
  for (const sound_source_row& row : sound_sources) {
    // Visible rows always start at row 0 (set_mode fills them from the top), so the first hidden
    // row ends the list.
    if (!row.visible) break;
    widget_draw_button(&row.button);
    draw_colour = 0;
    gfx_text(0, 361, uint16_t(row.button.y + 2), row.label, 120, 0);
    // The file's name as far as the button goes (a longer one ends in
    // "..."; letters the font lacks show as a stand-in).
    draw_colour = 0xFFFF;
    // The name runs from x 491 to 6 pixels before the button's right end: with x 355 and width 420
    // that is 355 + 420 - 6 - 491 = 278 pixels.
    gfx_name(0, 491, uint16_t(row.button.y + 2), row.base_name,
             uint16_t(row.button.x + row.button.width - 6 - 491));
  }
  char number[2] = {0, 0};
  for (int r = 0; r < sound_source_count; ++r) {
    sound_source_row& row = sound_sources[r];
    if (!row.visible) break;
    number[0] = char('0' + r);
    // Only a row that has a file gets a play button.
    if (row.base_name[0]) draw_play(row.play_button, is_playing(sound_playing_source, number));
  }
}

// The file of a source row: the folder, its name and its ending.
void source_path(const sound_source_row& row, char* path, size_t size) {
  // For example folder "C:\Snd", base "Hit" and ending ".wav" give "C:\Snd\Hit.wav".
  std::snprintf(path, size, "%s\\%s%s", sound_folder, row.base_name, row.extension);
}

// A play button pressed: a second press on the one playing stops it;
// otherwise the sound replaces whatever plays.
void play(uint8_t kind, const char* name) {
  // Worked out before stop_playing clears the record. A sound that has already ended counts as not
  // playing, so pressing its button plays it again.
  const bool again = is_playing(kind, name) && plat_audio_playing();
  stop_playing();
  if (!again) {
    std::vector<int16_t> samples;
    uint32_t rate = sound_sample_rate;
    if (kind == sound_playing_stored) {
      fs_run();
      const int16_t index = fs_find(name);
      if (index < 0) return;
      const uint32_t offset = fs_data_offset(index);
      const uint32_t length = fs_length(index);
      // The bytes after the record's data offset; 0 when the record holds none.
      const uint32_t size = length > offset ? length - offset : 0;
      // The index first: a file that is no sound, or one that would play
      // for longer than a preview may, is refused before its data is read.
      uint8_t index_bytes[1 + 8 * sound_max_parts] = {};
      fs_read(index, offset, index_bytes, size < sizeof index_bytes ? size : uint32_t(sizeof index_bytes));
      sound_part parts[sound_max_parts];
      // The first index byte gives the part count, with 8 bytes per part: a count of 3 needs at
      // least 25 bytes, and anything shorter is refused without calling sound_parts.
      const int n = size < 1 + 8u * index_bytes[0] ? 0 : sound_parts(index_bytes, size, parts);
      uint8_t r = n == 0 ? sound_decode_bad : sound_decode_ok;
      // The length counts the looping part sound_preview_loops times.
      if (n != 0 && sound_play_length(parts, n, sound_preview_loops) > sound_max_play_samples)
        r = sound_decode_too_long;
      if (r == sound_decode_ok) {
        // The whole record is read only once its index has passed.
        std::vector<uint8_t> data(size);
        if (size) fs_read(index, offset, data.data(), size);
        r = sound_decode(data.data(), size, sound_preview_loops, samples);
      }
      if (r == sound_decode_too_long) {
        show("Error - This sound would play for more than 10 minutes!");
        return;
      }
      if (r != sound_decode_ok) {
        show("Error - This sound file cannot be read!");
        return;
      }
    } else {
      // What Create would store from the row's file, with the other rows'
      // files for the gain Normalise gives them all.
      const int row = name[0] - '0';
      static char paths[sound_source_count][sound_folder_size + sound_base_size + sound_extension_size + 2];
      const char* path_of[sound_source_count] = {};
      uint32_t count = 0, which = 0;
      for (int r = 0; r < sound_source_count && sound_sources[r].visible; ++r) {
        // which is the row's place among the visible rows, passed so sound_preview knows which
        // file to return.
        if (r == row) which = count;
        source_path(sound_sources[r], paths[r], sizeof paths[r]);
        // A row without a file passes an empty path.
        path_of[count++] = sound_sources[r].base_name[0] ? paths[r] : "";
      }
      const uint8_t r = sound_preview(path_of, count, which, sound_normalise != 0, samples);
      // Any result other than wav_ok is shown with the text sound_message gives for it.
      if (r != wav_ok) {
        show(sound_message(r));
        return;
      }
    }
    // An empty result plays nothing and records nothing, so the button keeps its play picture.
    if (samples.empty()) return;
    // stop_playing has already run, so after a failure the record says nothing plays.
    if (!plat_audio_play(samples.data(), samples.size(), rate)) {
      show("Error - No sound output on this computer!");
      return;
    }
    // The record is set only once output has started.
    sound_playing_kind = kind;
    text_copy(name, sound_playing_name, sizeof sound_playing_name);
  }
}

void draw_name() {
  widget_draw_button(&sound_buttons[sm_name]);
  widget_draw_field(&sound_fields[sm_name_text], sound_name);
}

// The mode's state: the sources of the new mode, empty, and no folder.
void set_mode(uint8_t mode) {
  // The sources are emptied: a source that plays has gone.
  if (sound_playing_kind == sound_playing_source) stop_playing();
  // The folder is emptied, so the next chosen file sets it anew.
  sound_mode = mode;
  for (sound_source_row& row : sound_sources) {
    row.visible = 0;
    row.base_name[0] = 0;
    row.extension[0] = 0;
    row.label[0] = 0;
  }
  sound_folder[0] = 0;
  // Any mode but 2 uses the first list, whose nullptr stops the loop after row 0.
  static const char* const labels[2][sound_source_count] = {{"Single", nullptr, nullptr},
                                                            {"Start", "Looping", "Stop"}};
  for (int r = 0; r < sound_source_count; ++r) {
    const char* label = labels[mode == 2 ? 1 : 0][r];
    if (!label) break;
    sound_sources[r].visible = 1;
    text_copy(label, sound_sources[r].label, sound_label_size);
  }
}

void choose_mode(uint8_t mode) {
  set_mode(mode);
  draw_mode_buttons();
  draw_sources();
}

// The answer of the Select File page for the selected source row.
void take_chosen_file() {
  // Example: "C:\Snd\Hit.wav" has length 14 and end 10. The backslash found is at 6, which gives
  // folder "C:\Snd", base "Hit" and ending ".wav".
  const int length = text_length(select_file_path);
  const int end = length - 4;  // the path without its ".wav" or ".ogg"
  // The search stops at index 2, so a backslash at 0 or 1 is never taken as the folder's end.
  if (end < 2) return;
  int p = -1;
  for (int i = end; i >= 2; --i)
    if (select_file_path[i] == '\\') {
      p = i;
      break;
    }
  if (p < 0) return;
  if (sound_folder[0] == 0) {
    // A longer folder is cut to sound_folder_size - 1 characters.
    const int n = p < sound_folder_size - 1 ? p : sound_folder_size - 1;
    std::memcpy(sound_folder, select_file_path, size_t(n));
    sound_folder[n] = 0;
  } else if (text_length(sound_folder) != p || std::memcmp(sound_folder, select_file_path, size_t(p)) != 0) {
    show("Error - All soure files must be in same directory!");
    return;
  }
  if (sound_selected_row < 0 || sound_selected_row >= sound_source_count) return;
  char* base = sound_sources[sound_selected_row].base_name;
  int n = 0;
  // The base name is cut to sound_base_size - 1 characters.
  for (int i = p + 1; i < end && n < sound_base_size - 1; ++i) base[n++] = select_file_path[i];
  base[n] = 0;
  text_copy(select_file_path + end, sound_sources[sound_selected_row].extension, sound_extension_size);
}

void take_typed_name() {
  if (kb_result != kb_accepted) return;
  kb_result = kb_no_answer;
  // A name typed for this page gets a "~" appended when there is room, so "Rain" becomes "Rain~".
  // A name already at the buffer's last free place is kept without it.
  if (text_compare(kb_title, keyboard_title, 32) == 0) {
    const int n = text_length(kb_text);
    if (n < kb_text_size - 1) {
      kb_text[n] = '~';
      kb_text[n + 1] = 0;
    }
  }
  // The name is taken only when no stored file has it already.
  if (fs_find(kb_text) < 0) {
    text_copy(kb_text, sound_name, sound_name_size);
    draw_name();
  } else {
    show("Select a different file name - Name already in use");
  }
}

void create() {
  if (sound_name[0] == 0) {
    show("Error - Must enter a Quorvan Sound Name!");
    return;
  }
  fs_run();
  if (fs_find(sound_name) >= 0) {
    show("Error - File Name Already Used!");
    return;
  }
  // Start, Looping and Stop with a.wav, b.wav and c.ogg give "a.wav+b.wav+c.ogg". An empty middle
  // row still adds its "+", giving "a.wav++c.ogg" with filled 2.
  char list[list_size] = "";
  int filled = 0;
  for (int r = 0; r < sound_source_count; ++r) {
    const sound_source_row& row = sound_sources[r];
    if (!row.visible) break;
    if (r > 0) std::strcat(list, "+");
    std::strncat(list, row.base_name, sound_base_size - 1);
    if (row.base_name[0]) {
      std::strncat(list, row.extension, sound_extension_size - 1);
      ++filled;
    }
  }
  // Single needs exactly one file and Start/Looping/Stop exactly three; with no mode chosen
  // nothing is built.
  if (sound_mode == 0 || (sound_mode == 1 && filled != 1) || (sound_mode == 2 && filled != 3)) {
    show("Error - Source Files not Selected!");
    return;
  }
  // The list is read again so a stored sound shows in it at once.
  sound_build(list);
  rebuild_list();
  draw_list();
}

}  // namespace

void sound_build(const char* list) {
  uint32_t parts = 0;
  // sound_make builds the sound into sound_buffer and reports how many parts the list named.
  const uint8_t r = sound_make(list, sound_name, &parts, sound_normalise != 0);
  if (r != wav_ok) {
    show(sound_message(r));
    return;
  }
  // A "+" inside a file name splits it into names of their own; a sound
  // whose parts do not match its mode would not play on a controller.
  if (parts != (sound_mode == 2 ? 3u : 1u)) {
    // The built sound is dropped when the part count is wrong.
    sound_buffer_length = 0;
    show("Error - Source file names must not contain a + sign!");
    return;
  }
  // The buffer is emptied whether or not the store took the sound.
  if (media_store(sound_buffer, sound_buffer_length) != fs_ok) show(media_store_full_message);
  sound_buffer_length = 0;
}

void sound_take_dropped(const char* path) {
  // With no mode chosen a dropped file is a Single sound; in Start/Looping/
  // Stop mode it fills the first row still without a file.
  if (sound_mode == 0) set_mode(1);
  // With all three rows filled, the row stays 0 and the dropped file replaces Start.
  int16_t row = 0;
  if (sound_mode == 2)
    for (int r = 0; r < sound_source_count; ++r)
      if (sound_sources[r].visible && sound_sources[r].base_name[0] == 0) {
        row = int16_t(r);
        break;
      }
  // This is set up like an answer from Select File, so the next tick takes the file through
  // take_chosen_file.
  text_copy(path, select_file_path, select_file_path_size);
  select_file_cancelled = 0;
  sound_selected_row = row;
  sound_file_waiting = 1;
}

void sound_page_init() {
  layout_use("QA SoundManager");
  // Records are read in enum order, so index i is layout button or field i.
  for (int i = 0; i < sound_button_count; ++i) layout_button(&sound_buttons[i], i);
  for (int i = 0; i < sound_field_count; ++i) layout_field(&sound_fields[i], i);
  for (int r = 0; r < sound_row_count; ++r) {
    button_rec& b = sound_rows[r].delete_button;
    // List rows are 21 pixels apart from y 112; row 16 lies at 112 + 336 = 448.
    b.x = 281;
    b.y = uint16_t(112 + 21 * r);
    b.width = 40;
    b.height = 21;
    b.source = 1;
    b.picture = 30;
    sound_rows[r].play_button = button_rec{257, uint16_t(112 + 21 * r), 22, 20, 1, sound_play_picture};
  }
  for (int r = 0; r < sound_source_count; ++r) {
    button_rec& b = sound_sources[r].button;
    b.x = 355;
    // Source rows are 23 pixels apart: y 130, 153 and 176.
    b.y = uint16_t(130 + 23 * r);
    b.width = 420;
    b.height = 21;
    b.source = 0;
    b.picture = 9;
    sound_sources[r].play_button = button_rec{777, uint16_t(130 + 23 * r), 22, 20, 1, sound_play_picture};
  }
  set_mode_pictures();
  rebuild_list();
  sound_page_ready = true;
}

void sound_page_draw(int full) {
  // Only full == 1 returns to the first list page and rebinds the layout; any other value just
  // repaints.
  if (full == 1) sound_list_page = 0;
  if (!sound_page_ready || full == 1) sound_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, frame_width, frame_height);
  widget_draw_button(&sound_buttons[sm_background]);
  widget_draw_field(&sound_fields[sm_title], "Sound Manager");
  for (int b : {sm_back, sm_list_frame, sm_single, sm_three_parts, sm_name, sm_create})
    widget_draw_button(&sound_buttons[b]);
  widget_draw_field(&sound_fields[sm_resolution], "Longest sound: about 76 seconds");
  widget_draw_field(&sound_fields[sm_files], "Sound Files");
  widget_draw_field(&sound_fields[sm_computer], "on this computer");
  widget_draw_field(&sound_fields[sm_name_label], "Sound File Name");
  draw_list();
  draw_sources();
  draw_mode_buttons();
}

void sound_page_tick() {
  // A sound that has played to its end shows its play button again.
  if (sound_playing_kind != sound_playing_none && !plat_audio_playing()) {
    stop_playing();
    draw_list();
    draw_sources();
  }
  bool yes = false;
  if (delete_answered(deleting, yes)) {
    // Back on the list page the question was asked on, whatever the answer.
    if (yes) delete_stored(deleting.name);
    sound_list_page = deleting.list_page;
    rebuild_list();
    draw_list();
  }
  // kb_pending is set when the Name button opens the keyboard; it is taken once here.
  if (kb_pending) {
    kb_pending = false;
    take_typed_name();
    draw_sources();
    draw_mode_buttons();
  }
  if (sound_file_waiting) {
    sound_file_waiting = 0;
    // A cancelled choice leaves the sources as they were, but the page is still repainted after
    // returning.
    if (select_file_cancelled != 1) take_chosen_file();
    draw_sources();
    draw_mode_buttons();
    draw_name();
  }
}

namespace {
// The list's arrows, also worked by the wheel and Page Up / Page Down.
void show_list() {
  rebuild_list();
  draw_list();
}
void list_next() { category_list_turn(sound_list_page, 1, sound_count, sound_row_count, show_list); }
void list_previous() { category_list_turn(sound_list_page, -1, sound_count, sound_row_count, show_list); }
}  // namespace

void sound_page_click() {
  // A wheel turn over the list frame changes the list page and ends the click there.
  if (list_wheel(&sound_buttons[sm_list_frame], list_previous, list_next)) return;
  if (mouse_event != mouse_pressed) return;
  // Each test ends the click on a hit, so the earlier of two overlapping buttons wins.
  for (sound_list_row& row : sound_rows) {
    if (!row.used || !widget_hit(&row.delete_button)) continue;
    delete_ask(deleting, row.name, page_sounds, sound_list_page);
    return;
  }
  for (sound_list_row& row : sound_rows) {
    if (!row.used || !widget_hit(&row.play_button)) continue;
    play(sound_playing_stored, row.name);
    draw_list();
    draw_sources();
    return;
  }
  for (int r = 0; r < sound_source_count; ++r) {
    const sound_source_row& row = sound_sources[r];
    // A source play button acts only on a row that has a file, as drawn.
    if (!row.visible || !row.base_name[0] || !widget_hit(&row.play_button)) continue;
    const char number[2] = {char('0' + r), 0};
    play(sound_playing_source, number);
    draw_list();
    draw_sources();
    return;
  }
  for (int r = 0; r < sound_source_count; ++r) {
    if (!sound_sources[r].visible || !widget_hit(&sound_sources[r].button)) continue;
    sound_selected_row = int16_t(r);
    text_copy(sound_source_kinds, select_file_filter, select_file_filter_size);
    select_file_return_page = page_sounds;
    // Set before leaving, so the tick after returning takes the answer or sees the cancel.
    sound_file_waiting = 1;
    current_page = page_select_file;
    return;
  }
  if (widget_hit(&sound_buttons[sm_name])) {
    text_copy(keyboard_title, kb_title, kb_title_size);
    // The Keyboard page limits the typed name's length to these bounds.
    kb_min_length = sound_typed_name_min;
    kb_max_length = sound_typed_name_max;
    kb_return_page = page_sounds;
    kb_pending = true;
    current_page = page_keyboard;
    return;
  }
  if (widget_hit(&sound_buttons[sm_single])) {
    choose_mode(1);
    return;
  }
  if (widget_hit(&sound_buttons[sm_three_parts])) {
    choose_mode(2);
    return;
  }
  if (widget_hit(&sound_buttons[sm_create])) {
    create();
    return;
  }
  if (widget_hit(&sound_buttons[sm_normalise])) {
    // The source that plays was heard with the other setting.
    if (sound_playing_kind == sound_playing_source) stop_playing();
    sound_normalise = sound_normalise ? 0 : 1;
    draw_sources();
    return;
  }
  if (widget_hit(&sound_buttons[sm_next])) {
    list_next();
    return;
  }
  if (widget_hit(&sound_buttons[sm_previous])) {
    list_previous();
    return;
  }
  // Any preview is stopped before leaving the page.
  if (widget_hit(&sound_buttons[sm_back])) {
    stop_playing();
    current_page = page_main;
  }
}

// Clearing sound_page_ready makes the next sound_page_draw rebind the layout and read the list
// again.
void sound_manager_reset() {
  sound_name[0] = 0;
  sound_mode = 0;
  sound_normalise = 0;
  for (sound_source_row& row : sound_sources) row = sound_source_row{};
  for (sound_list_row& row : sound_rows) row = sound_list_row{};
  sound_list_page = 0;
  sound_count = 0;
  sound_selected_row = -1;
  sound_file_waiting = 0;
  deleting = delete_question{};
  sound_playing_kind = sound_playing_none;
  sound_playing_name[0] = 0;
  for (auto& b : sound_buttons) b = button_rec{};
  for (auto& f : sound_fields) f = field_rec{};
  sound_media_reset();
  sound_page_ready = false;
}

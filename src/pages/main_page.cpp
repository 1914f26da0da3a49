#include "pages/main_page.h"

#include <cstdio>

#include "app/pages.h"
#include "app/shell.h"
#include "base/input.h"
#include "base/settings.h"
#include "base/text.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "display/gfx.h"
#include "pages/fetcher.h"
#include "pages/information.h"
#include "pages/list_wheel.h"
#include "pages/sound_manager.h"
#include "projects/project.h"
#include "server_link/server_link.h"
#include "storage/fs.h"
#include "storage/storage.h"

char list_names[list_capacity][list_name_size];
uint8_t list_count = 0;
uint8_t list_scroll = 0;
uint8_t select_mode = 0;
char list_file_name[list_file_name_size];
list_row main_list_rows[list_rows_shown];
bool selection_ready = false;
int32_t server_shown = 2;
int32_t link_shown = -1;
button_rec* main_buttons[main_button_count];
field_rec* main_fields[main_field_count];
bool main_page_ready = false;

char main_summary[main_summary_size];

namespace {

bool sim_port_told = false;
// The summary says why transfer number stopped_serial was given up; the
// end of that transfer keeps it.
bool summary_stopped = false;
uint16_t stopped_serial = 0;
// The fetcher's state as last drawn under the server indicator.
char status_what[fetcher_status_size];
char status_detail[fetcher_status_size];
bool status_drawn = false;
constexpr uint16_t status_colour = 0x6247;  // the slate of the page's small texts
constexpr const char* sim_port_text_start = "Error - Simulator port ";
constexpr const char* sim_port_text_end = " is in use by another program.";

// The summary in up to two lines of font 0, broken at the last space that
// lets the first line fit.
void draw_summary() {
  draw_colour = 0xFFFF;
  gfx_fill(main_summary_x, main_summary_y, main_summary_width, 2 * 20);
  if (!main_summary[0]) return;
  char first[main_summary_size];
  text_copy(main_summary, first, sizeof first);
  const char* second = "";
  if (gfx_text_width(0, first) > main_summary_width) {
    for (int i = text_length(first) - 1; i > 0; --i) {
      if (first[i] != ' ') continue;
      first[i] = 0;
      if (gfx_text_width(0, first) <= main_summary_width) {
        second = main_summary + i + 1;
        break;
      }
    }
  }
  draw_colour = 0;
  gfx_text(0, main_summary_x, main_summary_y, first, main_summary_width, 0);
  if (second[0]) gfx_text(0, main_summary_x, uint16_t(main_summary_y + 20), second, main_summary_width, 0);
}

void draw_fetch_status(bool always) {
  char what[fetcher_status_size];
  char detail[fetcher_status_size];
  fetcher_status(what, detail);
  if (!always && status_drawn && text_compare(what, status_what, fetcher_status_size) == 0 &&
      text_compare(detail, status_detail, fetcher_status_size) == 0)
    return;
  text_copy(what, status_what, sizeof status_what);
  text_copy(detail, status_detail, sizeof status_detail);
  status_drawn = true;
  draw_colour = 0xFFFF;
  gfx_fill(main_status_x - 2, main_status_y - 3, main_status_width + 4, 2 * main_status_line + 2);
  draw_colour = status_colour;
  if (what[0]) gfx_text(1, main_status_x, main_status_y, what, main_status_width, 0);
  if (detail[0]) gfx_text(1, main_status_x, uint16_t(main_status_y + main_status_line), detail, main_status_width, 0);
}

constexpr uint16_t row_left_text = 46;
constexpr uint16_t row_left_button = 306;
constexpr uint16_t row_top = 284;
constexpr uint16_t entry_left_text = 520;
constexpr uint16_t entry_left_button = 740;
constexpr uint16_t entry_top = 214;
constexpr uint16_t line_height = 21;
constexpr uint16_t line_button_width = 40;
// A line's progress stands, centred, in the column of its remove button,
// which is hidden while a transfer runs; "100%" keeps clear of the panel's
// edge.
constexpr uint16_t progress_left = 736;
constexpr uint16_t progress_top = 215;
constexpr uint16_t progress_width = 48;
// The free part of the 128 MiB store in whole percent: free bytes / 1342177.
constexpr uint32_t bytes_per_percent = 1342177;

struct list_button {
  int button;
  uint16_t normal, active;
};
// Buttons 9..17 with their normal and active pictures.
constexpr list_button list_buttons[] = {
    {main_server_pictures, 6, 7},  {main_store_pictures, 6, 7},   {main_server_sounds, 12, 13},
    {main_store_sounds, 12, 13},   {main_server_lights, 2, 3},    {main_store_lights, 2, 3},
    {main_server_programs, 8, 9},  {main_server_projects, 10, 11}, {main_store_projects, 10, 11},
};

int button_of_kind(uint8_t kind) {
  switch (kind) {
    case list_picture_categories:
    case list_server_pictures: return main_server_pictures;
    case list_store_pictures: return main_store_pictures;
    case list_sound_categories:
    case list_server_sounds: return main_server_sounds;
    case list_store_sounds: return main_store_sounds;
    case list_server_lights: return main_server_lights;
    case list_store_lights: return main_store_lights;
    case list_server_projects: return main_server_projects;
    case list_store_projects: return main_store_projects;
    case list_product_programs: return main_server_programs;
    default: return -1;
  }
}

uint16_t active_picture_of(int button) {
  for (const list_button& b : list_buttons)
    if (b.button == button) return b.active;
  return 0;
}

// The lines the selection can show (an update counts up to 32 files but has
// only eight lines).
int shown_entries() { return selection_count < selection_size ? selection_count : selection_size; }

// One line of the list or of the selection: its button at `button_x` and
// its name from `text_x` up to the button, line `index` below `top`.
void setup_line(button_rec& button, field_rec& field, uint16_t text_x, uint16_t button_x, uint16_t top, int index,
                uint16_t picture) {
  button = button_rec{};
  button.x = button_x;
  button.y = uint16_t(top + line_height * index);
  button.width = line_button_width;
  button.height = line_height;
  button.source = 1;
  button.picture = picture;
  field = field_rec{};
  field.x = text_x;
  field.y = button.y;
  field.width = uint16_t(button_x - text_x - 10);
  field.height = line_height;
  field.font = 0;
  field.flags = field_transparent;
  field.text_colour = 0;
}

void setup_rows() {
  for (int r = 0; r < list_rows_shown; ++r) {
    list_row& row = main_list_rows[r];
    row.active = 0;
    row.text[0] = 0;
    setup_line(row.button, row.field, row_left_text, row_left_button, row_top, r, row_picture_open);
  }
}

void setup_selection_entries() {
  for (int i = 0; i < selection_size; ++i)
    setup_line(selection[i].button, selection[i].field, entry_left_text, entry_left_button, entry_top, i,
               entry_picture_remove);
  transfer_list_clear();
}

void draw_link_indicator() {
  main_buttons[main_link_indicator]->picture =
      link_status_shown == 1 ? link_picture_connected : link_picture_none;
  widget_draw_button(main_buttons[main_link_indicator]);
}

// The selection again, with the progress of every line that has one. The
// progress is drawn on the panel's own lines (no white box breaks their
// stripes), so an older figure goes with the panel drawn under the new one.
void draw_selection_progress() {
  draw_selection(transfer_active ? 0 : 1);
  for (int i = 0; i < selection_size; ++i) {
    const selection_entry& e = selection[i];
    if (!e.active || e.progress_shown == 0) continue;
    char text[8];
    int_to_text(e.progress_shown, text);
    text_append("%", text);
    draw_colour = 0;
    gfx_text(0, progress_left, uint16_t(progress_top + line_height * i), text, progress_width,
             field_centred);
  }
}

bool in_selection(const char* name) {
  for (int i = 0; i < shown_entries(); ++i)
    if (text_compare(selection[i].name, name, list_name_size) == 0) return true;
  return false;
}

// Store lists: every file of the store with the category, in store order.
void list_store_category(const char* category) {
  int16_t found[list_capacity];
  int count = fs_find_category(category, found, list_capacity);
  if (count > list_capacity) count = list_capacity;
  char field[fs_name_size];
  for (int i = 0; i < count; ++i) {
    fs_field(found[i], 0, field);
    text_copy(field, list_names[i], list_name_size);
  }
  list_count = uint8_t(count);
}

void list_projects_from_store() {
  project_list_refresh();
  int count = project_list_count;
  if (count < 0) count = 0;
  if (count > project_list_size) count = project_list_size;
  if (count > list_capacity) count = list_capacity;
  for (int i = 0; i < count; ++i) text_copy(project_list[i], list_names[i], list_name_size);
  list_count = uint8_t(count);
}

// A name as a line shows it: cut where it would run past the line's text
// field into its button (or past the panel's edge).
void draw_line_text(const field_rec& field, const char* name) {
  char shown[list_name_size];
  text_copy(name, shown, sizeof shown);
  for (int n = text_length(shown); n > 0 && gfx_text_width(field.font, shown) > int(field.width); --n)
    shown[n - 1] = 0;
  widget_draw_field(&field, shown);
}

// Until a server list has arrived, the panel shows no rows: the rows shown
// always belong to the list whose button is lit.
void empty_list() {
  list_count = 0;
  list_scroll = 0;
  main_draw_list();
}

bool manages_kind(uint8_t kind) {
  return kind == list_store_pictures || kind == list_store_sounds || kind == list_store_lights ||
         kind == list_store_projects;
}

// Manage opens a manager only for a store list: for anything else it is
// drawn faded, so it does not look as if it would.
void draw_manage_button() {
  const button_rec& b = *main_buttons[main_manage_button];
  widget_draw_button(&b);
  if (!manages_kind(list_kind)) gfx_fade(b.x, b.y, b.width, b.height);
}

void clear_and_show_selection() {
  clear_selection();
  draw_selection(1);
}

void click_server_list(int button) {
  select_mode = (button == main_server_pictures || button == main_server_sounds) ? 0 : 1;
  // The old names go from the panel with the selection itself.
  if (list_source == 0 || list_kind == list_product_programs || button == main_server_programs)
    clear_and_show_selection();
  const char* file = pictures_list_file;
  uint8_t kind = list_picture_categories;
  switch (button) {
    case main_server_sounds: file = sounds_list_file, kind = list_sound_categories; break;
    case main_server_lights: file = lights_list_file, kind = list_server_lights; break;
    case main_server_projects: file = projects_list_file, kind = list_server_projects; break;
    case main_server_programs: file = programs_list_file, kind = list_product_programs; break;
    default: break;
  }
  text_copy(file, list_file_name, list_file_name_size);
  list_kind = kind;
  list_source = 1;
  empty_list();
  fetch_requests |= fetch_list_file;
}

// list_names from the store for a store list kind (3, 6, 8 or 10), which
// becomes the kind shown.
void fill_store_list(uint8_t kind) {
  switch (kind) {
    case list_store_pictures: list_store_category("Picture"); break;
    case list_store_sounds: list_store_category("Sound"); break;
    case list_store_lights: list_store_category("Light Effect"); break;
    default: list_projects_from_store(), kind = list_store_projects; break;
  }
  list_kind = kind;
  list_source = 0;
}

// Entries whose file is no longer in the store leave the selection; the
// ones after them move up.
void drop_missing_selection() {
  int kept = 0;
  const int entries = shown_entries();
  for (int i = 0; i < entries; ++i) {
    selection_entry& e = selection[i];
    if (!e.active || !e.name[0] || fs_find(e.name) < 0) continue;
    if (kept != i) {
      text_copy(e.name, selection[kept].name, list_name_size);
      selection[kept].progress = e.progress;
      selection[kept].progress_shown = e.progress_shown;
    }
    selection[kept].active = 1;
    ++kept;
  }
  for (int i = kept; i < selection_size; ++i) {
    selection[i].active = 0;
    selection[i].name[0] = 0;
    selection[i].progress = 0;
    selection[i].progress_shown = 0;
  }
  if (selection_count <= selection_size) selection_count = uint8_t(kept);
}

void click_store_list(int button) {
  select_mode = 1;
  if (list_source == 1) clear_and_show_selection();
  switch (button) {
    case main_store_pictures: fill_store_list(list_store_pictures); break;
    case main_store_sounds: fill_store_list(list_store_sounds); break;
    case main_store_lights: fill_store_list(list_store_lights); break;
    default: fill_store_list(list_store_projects); break;
  }
  list_scroll = 0;
  main_draw_list();
}

void click_row(const list_row& row) {
  if (selection_count >= selection_size) {
    info_show(maximum_selections_text);
    info_return_page = page_main;
    current_page = page_information;
    return;
  }
  if (select_mode == 1) {
    if (in_selection(row.text)) return;
    if (list_kind == list_product_programs) clear_selection();
    selection_entry& e = selection[selection_count];
    text_copy(row.text, e.name, list_name_size);
    e.active = 1;
    ++selection_count;
    draw_selection(1);
    return;
  }
  select_mode = 1;
  text_copy("TW ", list_file_name, list_file_name_size);
  text_append(row.text, list_file_name);
  // A name travels and is stored with at most 31 characters: a long
  // category's list is asked for and found under the name cut there.
  list_file_name[fs_name_size - 1] = 0;
  list_kind = list_kind == list_picture_categories ? list_server_pictures : list_server_sounds;
  empty_list();
  fetch_requests |= fetch_list_file;
}

void click_remove(int index) {
  if (list_kind == list_product_programs) {
    clear_selection();
  } else {
    const int last = shown_entries() - 1;
    for (int i = index; i < last; ++i)
      text_copy(selection[i + 1].name, selection[i].name, list_name_size);
    selection[last].active = 0;
    selection[last].name[0] = 0;
    --selection_count;
  }
  draw_selection(1);
}

void click_manage() {
  uint32_t page = 0;
  switch (list_kind) {
    case list_store_pictures: page = page_pictures; break;
    case list_store_sounds: page = page_sounds, sound_mode = 0; break;
    case list_store_lights: page = page_light_effects; break;
    case list_store_projects: page = page_project_manager; break;
    default: return;
  }
  fetcher_idle();
  current_page = page;
}

}  // namespace

void main_page_init() {
  layout_use(main_layout_name);
  layout_load_page(main_button_count, main_field_count);
  for (int i = 0; i < main_button_count; ++i) main_buttons[i] = &button_pool[i];
  for (int i = 0; i < main_field_count; ++i) main_fields[i] = &field_pool[i];
  // A transfer the page was left in (for a message about it) has ended by
  // the time the page comes back: its summary says what it came to.
  if (transfer_active) main_transfer_summary();
  const uint8_t shown_kind = list_kind;
  const uint8_t shown_source = list_source;
  transfer_active = 0;
  packet_count = 0;
  list_source = 0;
  list_kind = list_nothing;
  transfer_was_active = 0;
  setup_rows();
  if (!selection_ready) {
    selection_ready = true;
    setup_selection_entries();
  }
  // The store may have changed while the page was away (a manager deletes
  // or adds files): files chosen from it that are gone leave the
  // selection, and a store list shown before is read again, so no name of a
  // file that is gone can be offered or come back with the list.
  if (shown_source == 0) drop_missing_selection();
  list_count = 0;
  if (manages_kind(shown_kind)) {
    fill_store_list(shown_kind);
    select_mode = 1;
    if (list_scroll * list_rows_shown >= list_count) list_scroll = 0;
  } else {
    list_scroll = 0;
  }
  link_shown = -1;
  server_shown = 2;
  status_drawn = false;
  main_page_ready = true;
}

void draw_free_storage() {
  char text[40];
  char number[12];
  const uint64_t free_bytes = uint64_t(fs_header.free_blocks) * storage_block_size;
  int_to_text(int32_t(free_bytes / bytes_per_percent), number);
  text_copy(free_storage_text, text, sizeof text);
  text_append(number, text);
  text_append("%", text);
  widget_draw_field(main_fields[main_free_field], text);
}

void show_list_buttons() {
  for (const list_button& b : list_buttons) {
    main_buttons[b.button]->picture = b.normal;
    widget_draw_button(main_buttons[b.button]);
  }
  const int current = button_of_kind(list_kind);
  if (current >= 0) {
    main_buttons[current]->picture = active_picture_of(current);
    widget_draw_button(main_buttons[current]);
  }
  draw_manage_button();
}

void main_draw_list() {
  widget_draw_button(main_buttons[main_list_panel]);
  for (int r = 0; r < list_rows_shown; ++r) {
    list_row& row = main_list_rows[r];
    const int index = list_scroll * list_rows_shown + r;
    if (index < list_count) {
      text_copy(list_names[index], row.text, list_name_size);
      row.active = 1;
      row.button.picture = select_mode == 0 ? row_picture_open : row_picture_select;
      widget_draw_button(&row.button);
      draw_line_text(row.field, row.text);
    } else {
      row.active = 0;
    }
  }
  show_list_buttons();
  if (list_scroll > 0) widget_draw_button(main_buttons[main_list_up]);
  if (list_scroll * list_rows_shown + list_rows_shown < list_count)
    widget_draw_button(main_buttons[main_list_down]);
}

void draw_selection(int with_buttons) {
  widget_draw_button(main_buttons[main_selection_panel]);
  draw_link_indicator();
  for (int i = 0; i < selection_size; ++i) {
    const selection_entry& e = selection[i];
    if (!e.active) continue;
    if (with_buttons) widget_draw_button(&e.button);
    draw_line_text(e.field, e.name);
  }
}

void main_page_draw(int full) {
  if (full || !main_page_ready) main_page_init();
  draw_colour = 0xFFFF;
  gfx_fill(0, 0, frame_width, frame_height);
  widget_draw_button(main_buttons[main_exit_button]);
  widget_draw_button(main_buttons[main_title_button]);
  widget_draw_field(main_fields[main_title_field], main_title_text);
  for (int b = 3; b <= main_store_projects; ++b) widget_draw_button(main_buttons[b]);
  draw_manage_button();
  widget_draw_button(main_buttons[main_server_indicator]);
  widget_draw_button(main_buttons[main_logo_button]);
  char revision[16];
  text_copy("Revision ", revision, sizeof revision);
  text_append(revision_text, revision);
  widget_draw_field(main_fields[main_revision_field], revision);
  draw_free_storage();
  draw_selection(1);
  draw_summary();
  if (list_count > 0) main_draw_list();
  draw_fetch_status(true);
  link_shown = -1;
}

void main_transfer_stopped(const char* reason) {
  text_copy("Transfer stopped: ", main_summary, sizeof main_summary);
  char shown[64];
  text_copy(reason, shown, sizeof shown);
  text_append(shown, main_summary);
  summary_stopped = true;
  stopped_serial = transfer_serial;
  if (current_page == page_main && drawn_page == page_main) draw_summary();
}

void main_transfer_begun() {
  main_summary[0] = 0;
  summary_stopped = false;
  draw_summary();
}

void main_transfer_summary() {
  // A transfer that was given up keeps the reason it was given up for.
  const bool stopped = summary_stopped && stopped_serial == transfer_serial;
  summary_stopped = false;
  if (stopped) {
    if (current_page == page_main && drawn_page == page_main) draw_summary();
    return;
  }
  main_summary[0] = 0;
  const int files = selection_count < transfer_list_size ? selection_count : transfer_list_size;
  if (files == 0) {
    // An empty transfer replaces what an earlier one said.
    text_copy("Nothing was sent: no files were selected", main_summary, sizeof main_summary);
    if (current_page == page_main && drawn_page == page_main) draw_summary();
    return;
  }
  uint64_t bytes = 0;
  int sent = 0;
  const char* failed = nullptr;
  for (int i = 0; i < files; ++i) {
    const char* name = transfer_file_name(uint16_t(i));
    const int16_t index = name && name[0] ? fs_find(name) : int16_t(-1);
    const uint32_t length = index >= 0 ? fs_length(index) : 0;
    if (index >= 0 && length > 0 && transfer_read_end[i] >= length) {
      ++sent;
      bytes += length;
    } else if (!failed) {
      failed = name && name[0] ? name : "a file";
    }
  }
  if (!failed) {
    std::snprintf(main_summary, sizeof main_summary, "Sent %d file%s (%u KB) to the controller", sent,
                  sent == 1 ? "" : "s", unsigned(kilobytes_rounded(bytes)));
  } else {
    std::snprintf(main_summary, sizeof main_summary, "Transfer ended: %.31s was not sent (%d of %d sent)", failed, sent, files);
  }
  if (current_page == page_main && drawn_page == page_main) draw_summary();
}

void hide_page_buttons() {
  widget_fill_field(main_buttons[main_exit_button]);
  widget_fill_field(main_buttons[main_setup_button]);
  // What lies under them comes back: the title bar with its mark and title.
  widget_draw_button(main_buttons[main_title_button]);
  widget_draw_button(main_buttons[main_logo_button]);
  widget_draw_field(main_fields[main_title_field], main_title_text);
}

namespace {
// The list's arrows, also worked by the wheel and Page Up / Page Down.
void list_down() {
  if ((list_scroll + 1) * list_rows_shown < list_count) {
    ++list_scroll;
    main_draw_list();
  }
}

void list_up() {
  if (list_scroll > 0) {
    --list_scroll;
    main_draw_list();
  }
}
}  // namespace

void main_page_click() {
  if (transfer_active != 0) return;
  if (list_wheel(main_buttons[main_list_panel], list_up, list_down)) return;
  if (mouse_event != mouse_pressed) return;
  if (main_summary[0]) {
    main_summary[0] = 0;
    draw_summary();
  }
  if (widget_hit(main_buttons[main_exit_button])) {
    exit_requested = true;
    return;
  }
  if (widget_hit(main_buttons[main_setup_button])) {
    current_page = page_setup;
    return;
  }
  for (int b : {main_server_pictures, main_server_sounds, main_server_lights,
                main_server_projects, main_server_programs}) {
    if (widget_hit(main_buttons[b])) {
      click_server_list(b);
      return;
    }
  }
  for (int b : {main_store_pictures, main_store_sounds, main_store_lights, main_store_projects}) {
    if (widget_hit(main_buttons[b])) {
      click_store_list(b);
      return;
    }
  }
  for (const list_row& row : main_list_rows) {
    if (row.active && widget_hit(&row.button)) {
      click_row(row);
      return;
    }
  }
  if (widget_hit(main_buttons[main_list_down])) {
    list_down();
    return;
  }
  if (widget_hit(main_buttons[main_list_up])) {
    list_up();
    return;
  }
  for (int i = 0; i < selection_size; ++i) {
    if (selection[i].active && widget_hit(&selection[i].button)) {
      click_remove(i);
      return;
    }
  }
  if (widget_hit(main_buttons[main_manage_button])) click_manage();
}

void main_page_tick() {
  // Told once per run: a simulator seen while its port is held by another
  // program is never answered.
  if (!sim_port_told && sim_link_port_taken() && link_transport == link_transport_sim &&
      link_connected > 0) {
    sim_port_told = true;
    char text[info_message_size];
    char number[8];
    text_copy(sim_port_text_start, text, sizeof text);
    int_to_text(settings.sim_in_port, number);
    text_append(number, text);
    text_append(sim_port_text_end, text);
    info_show(text);
    info_return_page = page_main;
    current_page = page_information;
    return;
  }
  transfer_watch();
  fetcher_requests();
  if (int32_t(server_reachable) != server_shown) {
    server_shown = server_reachable;
    main_buttons[main_server_indicator]->picture =
        server_reachable == 1 ? server_picture_reachable : server_picture_unreachable;
    widget_draw_button(main_buttons[main_server_indicator]);
  }
  fetcher_step();
  if (current_page == page_main) draw_fetch_status(false);
  // The fetcher may have left the page; what it drew stays for the next page.
  if (link_status_shown != link_shown) {
    link_shown = link_status_shown;
    if (link_status_shown != 1) bytes_outstanding = 0;
    draw_link_indicator();
  }
  bool progress_changed = false, file_complete = false;
  for (int i = 0; i < selection_size; ++i) {
    selection_entry& e = selection[i];
    if (!e.active || e.progress == e.progress_shown) continue;
    e.progress_shown = e.progress;
    progress_changed = true;
    if (e.progress == 100) file_complete = true;
  }
  if (progress_changed) draw_selection_progress();
  if (file_complete) draw_free_storage();
}

// A list file's data is a run of names, each ended by a zero byte; bytes
// after the last zero byte are no name. Only bytes inside the stored file
// are read, whatever its header claims.
void fill_list_from_file() {
  list_count = 0;
  fs_text_reader reader;
  if (!reader.open(list_file_name)) return;
  while (list_count < list_capacity && reader.next(list_names[list_count], list_name_size) &&
         reader.terminated)
    ++list_count;
}

void fill_list_from_bytes(const uint8_t* bytes, uint32_t length) {
  list_count = 0;
  char name[fs_name_size];
  if (!bytes || fs_header_name(bytes, length, name) == 0) return;
  // The data begins after the header's end mark (0x03), which follows the
  // five texts of the header.
  uint32_t at = 1;
  for (int field = 0; field < 5 && at < length; ++field) {
    while (at < length && bytes[at] != 0) ++at;
    ++at;
  }
  if (at >= length || bytes[at] != 0x03) return;
  ++at;
  while (list_count < list_capacity && at < length) {
    uint32_t end = at;
    while (end < length && bytes[end] != 0) ++end;
    if (end >= length) break;  // bytes after the last zero byte are no name
    char* out = list_names[list_count];
    uint32_t n = end - at < uint32_t(list_name_size - 1) ? end - at : uint32_t(list_name_size - 1);
    for (uint32_t i = 0; i < n; ++i) out[i] = char(bytes[at + i]);
    out[n] = 0;
    ++list_count;
    at = end + 1;
  }
}

void main_page_reset() {
  main_summary[0] = 0;
  summary_stopped = false;
  stopped_serial = 0;
  status_what[0] = 0;
  status_detail[0] = 0;
  status_drawn = false;
  for (auto& n : list_names) n[0] = 0;
  list_count = 0;
  list_scroll = 0;
  select_mode = 0;
  list_file_name[0] = 0;
  for (list_row& r : main_list_rows) r = list_row{};
  selection_ready = false;
  sim_port_told = false;
  server_shown = 2;
  link_shown = -1;
  for (auto& b : main_buttons) b = nullptr;
  for (auto& f : main_fields) f = nullptr;
  main_page_ready = false;
}

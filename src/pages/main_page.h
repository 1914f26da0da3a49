// The Main page (page 1): the assistant's home. On the left the lists of
// what the maker's server offers or what the store holds, on the right the
// selection of up to eight files that a controller fetches, with the
// download progress, the controller and server indicators, the free storage
// and the revision. Its server work and the watch over a running transfer
// are the content fetcher (pages/fetcher.h), which the page's tick runs.
#pragma once
#include <cstdint>

#include "display/widget.h"

// Buttons of the layout "QA MainPage" the page and the fetcher use by number.
enum : int {
  main_exit_button = 0,
  main_title_button = 1,
  main_setup_button = 5,
  main_selection_panel = 6,
  main_link_indicator = 7,
  main_list_panel = 8,
  main_server_pictures = 9,
  main_store_pictures = 10,
  main_server_sounds = 11,
  main_store_sounds = 12,
  main_server_lights = 13,
  main_store_lights = 14,
  main_server_programs = 15,
  main_server_projects = 16,
  main_store_projects = 17,
  main_list_down = 18,
  main_list_up = 19,
  main_manage_button = 20,
  main_server_indicator = 21,
  main_transfer_picture = 22,
  main_logo_button = 23,
  main_button_count = 26,
};
enum : int {
  main_title_field = 0,
  main_revision_field = 1,
  main_free_field = 3,
  main_field_count = 4,
};

// What the list shows (list_kind of the transfer state).
enum : uint8_t {
  list_nothing = 0,
  list_picture_categories = 1,
  list_server_pictures = 2,
  list_store_pictures = 3,
  list_sound_categories = 4,
  list_server_sounds = 5,
  list_store_sounds = 6,
  list_server_lights = 7,
  list_store_lights = 8,
  list_server_projects = 9,
  list_store_projects = 10,
  list_product_programs = 11,
};

constexpr int list_capacity = 100;
constexpr int list_name_size = 32;
constexpr int list_rows_shown = 12;
constexpr int list_file_name_size = 35;  // "TW " and a name of 31 characters

constexpr uint16_t row_picture_open = 34;
constexpr uint16_t row_picture_select = 32;
constexpr uint16_t entry_picture_remove = 33;
constexpr uint16_t link_picture_connected = 17;
constexpr uint16_t link_picture_none = 19;
constexpr uint16_t server_picture_reachable = 20;
constexpr uint16_t server_picture_unreachable = 21;

constexpr const char* main_layout_name = "QA MainPage";
constexpr const char* main_title_text = "Quorvan Assistant";
constexpr const char* free_storage_text = "Free Storage = ";
constexpr const char* maximum_selections_text =
    "Maximum Selections Reached. Remove selections to add more.";
constexpr const char* pictures_list_file = "TW Pictures Categories List";
constexpr const char* sounds_list_file = "TW Sounds Categories List";
constexpr const char* lights_list_file = "TW Light Effects List";
constexpr const char* programs_list_file = "TW Product Programs List";
constexpr const char* projects_list_file = "TW Projects List";

// One line of the list: its open / select button and its name.
struct list_row {
  uint8_t active = 0;
  button_rec button;
  field_rec field;
  char text[list_name_size] = {};
};

extern char list_names[list_capacity][list_name_size];
extern uint8_t list_count;
extern uint8_t list_scroll;  // the list shows names list_scroll * 12 .. + 11
extern uint8_t select_mode;  // 0 a row opens a category, 1 a row selects a file
extern char list_file_name[list_file_name_size];
extern list_row main_list_rows[list_rows_shown];
extern bool selection_ready;  // the selection's lines are set up once per run
extern int32_t server_shown;  // server indicator as last drawn
extern int32_t link_shown;    // controller indicator as last drawn
// The page's layout widgets (slots of the widget pools).
extern button_rec* main_buttons[main_button_count];
extern field_rec* main_fields[main_field_count];

extern bool main_page_ready;
void main_page_init();
void main_page_tick();
void main_page_click();
void main_page_draw(int full);

// Drawing shared with the fetcher.
void draw_selection(int with_buttons);
// The list panel: the rows of the names shown, the list buttons, the arrows.
void main_draw_list();
void show_list_buttons();
void draw_free_storage();
// Hides Exit and Setup while a transfer runs; the title bar they may stand
// on is drawn again, so no blank box is left in it.
void hide_page_buttons();
// list_names from the stored list file named by list_file_name.
void fill_list_from_file();
// list_names from a list file's bytes as received (header and data), for a
// list the store had no room to keep.
void fill_list_from_bytes(const uint8_t* bytes, uint32_t length);

// What the last transfer came to ("Sent 5 files (170 KB) to the
// controller", or the file that was not sent), shown below the selection
// until the next click on the page; empty when there is nothing to say.
constexpr int main_summary_size = 100;
extern char main_summary[main_summary_size];
constexpr uint16_t main_summary_x = 512;
constexpr uint16_t main_summary_y = 460;
constexpr uint16_t main_summary_width = 278;
// Called by the transfer watch when a transfer has ended: makes and shows
// the summary.
void main_transfer_summary();
// Called by the fetcher when it gives the transfer under way up: the
// summary becomes "Transfer stopped: " and the reason, and stays so when
// the transfer ends.
void main_transfer_stopped(const char* reason);
// Called by the transfer watch when a transfer begins: what an earlier one
// came to goes from the page.
void main_transfer_begun();

// The fetcher's state, shown under the server indicator while it asks the
// server (pages/fetcher.h): two lines of font 1.
constexpr uint16_t main_status_x = 514;
constexpr uint16_t main_status_y = 133;
constexpr uint16_t main_status_width = 274;
constexpr uint16_t main_status_line = 20;

// The page's own state back to program start (registration and tests).
void main_page_reset();

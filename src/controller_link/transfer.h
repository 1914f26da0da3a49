// The transfer state shared by the command handler, the Main page and its
// content fetcher: the user's selection of up to eight files, the transfer
// list of up to 32 files and the counters of a transfer. All of it lives on
// the tick thread.
#pragma once
#include <cstdint>

#include "display/widget.h"

struct selection_entry {
  uint8_t active = 0;     // shown and holding a name
  button_rec button;      // the remove button of its line on the Main page
  field_rec field;        // the line's name text
  char name[32] = {};
  uint8_t progress = 0;   // download progress in percent, 100 = complete
  uint8_t progress_shown = 0;
};

struct transfer_record {
  char name[32] = {};
  uint32_t length = 0;    // as the server reported it, header included
  char revision[7] = {};
  uint8_t present = 0;    // known to be in the store
};

constexpr int selection_size = 8;
constexpr int transfer_list_size = 32;

enum : uint16_t {
  fetch_transfer_files = 1,  // information and files of the transfer list
  fetch_update_list = 2,
  fetch_list_file = 4,
  fetch_spare = 8,
};

extern selection_entry selection[selection_size];
extern uint8_t selection_count;  // for an update: every file of it, up to 32
extern transfer_record transfer_list[transfer_list_size];
extern uint8_t list_source;      // 0 store, 1 server
extern uint8_t list_kind;        // what the Main page lists; 11 product programs
extern uint16_t fetch_requests;
extern uint16_t transfer_count;
extern uint32_t transfer_total;
extern uint16_t files_ready;
extern uint8_t list_ready;
extern uint32_t bytes_outstanding;
extern uint8_t transfer_active;
extern uint16_t packet_count;
extern char controller_revision[6];
// Transfers started so far (command 41), so what is said about one is not
// taken for the next.
extern uint16_t transfer_serial;
// 1 once the fetcher has given the transfer up (a file it could not get or
// store, no update for the controller): the controller is then told that
// nothing more will come (command 42 offers no file, command 19 fails)
// instead of waiting for it. Cleared by the next command 41.
extern uint8_t transfer_given_up;

// What the controller has read in the transfer under way, for the summary
// the Main page shows at its end: per file index, the end of the furthest
// piece read (0 = nothing yet). Cleared when a transfer starts.
extern uint32_t transfer_read_end[transfer_list_size];
// The stored name behind a controller's file index (a selection entry for
// files from the store, a transfer-list record for files from the server);
// nullptr when the index is out of range.
const char* transfer_file_name(uint16_t index);

// Empties the selection: no entries, every name and progress cleared.
void clear_selection();
// Empties the transfer list: every record without name, length, revision
// and presence.
void transfer_list_clear();
// At the start of a transfer: the transfer list from the selection (or, for
// product programs, the update list's name).
void build_transfer_list();
// files_ready = the leading transfer-list records (up to selection_count)
// that are present.
void count_present_files();

// One received packet, its checksum the last byte; always answers once.
void handle_controller_packet(const uint8_t* packet, int length);
// Puts the 8-bit sum of tx_packet[0..n-1] at tx_packet[n] and returns n + 1;
// a reply that would not fit the 256-byte buffer is reported in a message
// box and gives 0.
int AddCheckSum(int n);
// Whether the last byte is the 8-bit sum of the bytes before it.
bool checksum_ok(const uint8_t* packet, int length);

// The page being shown: command 42 answers only while the Main page is. The
// shell registers the query; without one no page counts as shown.
extern uint32_t (*handler_current_page)();
constexpr uint32_t handler_main_page = 1;

// Every tick, from the connection manager: a file the controller began
// writing (22) is given up, with what was written of it, when the controller
// link has dropped since, or when no piece (23) has come for 10 seconds.
void controller_write_watch(uint32_t elapsed_ms);
// Whether a controller's file waits for its pieces.
bool controller_write_pending();

// Everything back to its start value (start-up of the core and tests).
void transfer_reset();

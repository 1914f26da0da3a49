// The content fetcher: the Main page's engine for everything that comes from
// the maker's server (the connection test, list files, the files of a
// transfer, product-program updates) and the watch over a transfer to the
// controller. It runs inside the Main page's tick, one step per tick, on top
// of the server link's two stepping operations.
#pragma once
#include <cstdint>

enum : uint16_t {
  fetch_state_start = 0,
  fetch_state_idle = 1,
  fetch_state_connection_test = 2,
  fetch_state_list_file = 3,
  fetch_state_list_shown = 4,
  fetch_state_file_info = 5,
  fetch_state_downloads = 6,
  fetch_state_transfer_end = 7,
  fetch_state_update_list = 8,
};

constexpr uint16_t step_done = 100;
constexpr uint16_t step_failed = 0xFFFF;
constexpr uint16_t step_revision_changed = 0xFFFE;
constexpr uint16_t watch_period_ms = 1000;
constexpr int update_block_limit = 100;
constexpr int update_names_per_block = 32;

constexpr const char* connection_test_file = "Internet Connection Test";
constexpr const char* connect_error_text = "Error - Could Not Connect to TW Server.";
constexpr const char* read_error_text = "Error - Could Not Read File from TW Server: ";
constexpr const char* not_on_assistant_text = "File not on Assistant: ";
constexpr const char* revision_not_found_text = "Error - Update from Revision not found.";
constexpr const char* revision_empty_text = "Error - Update from Revision holds no files.";
constexpr const char* revision_changed_text =
    "Revison of File being loaded changed - Please start load again.";
constexpr const char* end_of_names_text = "End Of File Names";
// A download the store had no room for: the server is not to blame.
constexpr const char* store_full_text = "Storage full - Delete files in the managers to make room for ";
// The server link's own port was held by another program at the start.
constexpr const char* port_in_use_start_text = "Port ";
constexpr const char* port_in_use_end_text = " on this computer is in use by another program";

extern uint16_t fetch_state;
extern uint16_t info_index;      // transfer-list record being asked about
extern uint16_t download_index;  // transfer-list record being downloaded
extern uint8_t transfer_was_active;
extern uint8_t transfer_grace;   // one silent second already tolerated

// The two stepping operations of the server link. Tests put scripted ones
// here; fetcher_reset puts the real ones back.
struct fetcher_link_ops {
  uint16_t (*file_info)(int start, const char* name);
  uint16_t (*download)(int start, const char* name);
};
extern fetcher_link_ops fetcher_link;

// Called by the Main page's tick, in this order (the server indicator goes
// between the second and the third).
void transfer_watch();
void fetcher_requests();
void fetcher_step();

// What the fetcher is doing, for the Main page to show while it waits on
// the server: a first line saying what is asked (empty when nothing is),
// and a second naming the file, or saying that the server has not answered
// yet and the request has been repeated.
constexpr int fetcher_status_size = 48;
void fetcher_status(char* what, char* detail);

// Clears the selection, stops the fetcher and shows the message on the
// Information page, returning to the Main page.
void main_show_error(const char* text);
// Back to idle; the request bits 1, 4 and 8 are dropped (2 stays).
void fetcher_idle();
// The update list downloaded in state 8: picks the block of the
// controller's revision and starts asking for its files.
void read_update_list();

void fetcher_reset();

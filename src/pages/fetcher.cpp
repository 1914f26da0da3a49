#include "pages/fetcher.h"

#include "app/pages.h"
#include "app/shell.h"
#include "base/text.h"
#include "controller_link/transfer.h"
#include "display/widget.h"
#include "pages/information.h"
#include "pages/main_page.h"
#include "server_link/server_link.h"
#include "storage/fs.h"

uint16_t fetch_state = fetch_state_start;
uint16_t info_index = 0;
uint16_t download_index = 0;
uint8_t transfer_was_active = 0;
uint8_t transfer_grace = 0;
fetcher_link_ops fetcher_link{server_file_info, server_download};

namespace {

constexpr uint16_t error_name_limit = 33;     // name characters in a read error
constexpr uint16_t missing_name_limit = 59;   // in "File not on Assistant: "
constexpr uint16_t error_text_size = 80;      // main_show_error shows 79 characters
constexpr uint16_t count_text_size = 33;
constexpr uint16_t revision_text_size = 6;    // five characters
constexpr uint16_t revision_compare = 6;

// The list file being downloaded, fixed when its download starts: the list
// buttons rewrite list_file_name meanwhile.
char fetch_list_name[fs_name_size] = {};

// Whether the list file downloaded is still the one the page wants shown.
bool list_still_wanted() {
  return list_source == 1 && text_compare(fetch_list_name, list_file_name, fs_name_size) == 0;
}

void restart_watch_timer() {
  main_page_timer.period_ms = watch_period_ms;
  main_page_timer.elapsed_ms = 0;
  main_page_timer.expired = 0;
}

// The names of a transfer are at most 31 characters, in records 0..31.
const char* record_name(uint16_t index) {
  return transfer_list[index < transfer_list_size ? index : transfer_list_size - 1].name;
}

// `text` followed by at most `limit` characters of `name`.
void compose(char* out, uint16_t size, const char* text, const char* name, uint16_t limit) {
  char part[64];
  text_copy(name, part, uint16_t(limit + 1 < int(sizeof part) ? limit + 1 : sizeof part));
  text_copy(text, out, size);
  const int32_t room = int32_t(size) - 1 - text_length(out);
  if (room > 0) {
    if (text_length(part) > room) part[room] = 0;
    text_append(part, out);
  }
}

void show_read_error(const char* name) {
  char text[error_text_size];
  compose(text, sizeof text, read_error_text, name, error_name_limit);
  main_show_error(text);
}

void show_info_page(const char* text) {
  info_show(text);
  info_return_page = page_main;
  current_page = page_information;
}

// The transfer under way is given up: the controller is told nothing more
// will come, and the Main page's summary says why.
void give_up_transfer(const char* reason) {
  transfer_given_up = 1;
  main_transfer_stopped(reason);
}

// "<name> not received from the server", for the summary.
void give_up_not_received(const char* name) {
  char reason[64];
  text_copy(name, reason, fs_name_size);
  text_append(" not received from the server", reason);
  give_up_transfer(reason);
}

// The link could not have its local port: every request would go
// unanswered, so none is made, and the user learns the real cause at once.
bool port_blocked() { return server_link_port_in_use() != 0; }

void port_in_use_text(char* text, uint16_t size) {
  char number[8];
  int_to_text(server_link_port_in_use(), number);
  text_copy(port_in_use_start_text, text, size);
  text_append(number, text);
  text_append(port_in_use_end_text, text);
}

void show_port_in_use() {
  char text[info_message_size];
  port_in_use_text(text, sizeof text);
  main_show_error(text);
}

// The store had no room for a file of the transfer: said once, with what
// to do; neither the server nor the connection is blamed.
void show_store_full(const char* name) {
  char text[info_message_size];
  compose(text, sizeof text, store_full_text, name, fs_name_size - 1);
  clear_selection();
  fetcher_idle();
  show_info_page(text);
  give_up_transfer("storage full");
}

// A server request failed: the message that fits its cause. The store
// being full and the local port being taken are said as such.
void show_download_failure(const char* name) {
  if (server_download_no_room()) {
    show_store_full(name);
    return;
  }
  if (port_blocked()) {
    char reason[64];
    port_in_use_text(reason, sizeof reason);
    show_port_in_use();
    give_up_transfer(reason);
    return;
  }
  show_read_error(name);
  give_up_not_received(name);
}

// Reads one block's names into the transfer list (take) or past them
// (skip); returns how many were read.
int read_block_names(fs_text_reader& reader, bool take) {
  int count = 0;
  char name[fs_name_size];
  while (count < update_names_per_block && reader.next(name, sizeof name)) {
    if (text_compare(name, end_of_names_text, fs_name_size) == 0) break;
    if (take) {
      transfer_record& r = transfer_list[count];
      text_copy(name, r.name, sizeof r.name);
      r.present = 0;
    }
    ++count;
  }
  return count;
}

void start_downloads() {
  transfer_count = selection_count;
  list_ready = 1;
  download_index = 0;
  if (selection_count == 0) {
    // Nothing to fetch: the controller is told the empty count and the
    // fetcher waits for the transfer's end.
    fetch_state = fetch_state_transfer_end;
    return;
  }
  fetcher_link.download(1, record_name(0));
  fetch_state = fetch_state_downloads;
}

void step_file_info() {
  const uint16_t r = fetcher_link.file_info(0, record_name(info_index));
  if (r == step_failed) {
    char text[error_text_size];
    compose(text, sizeof text, read_error_text, record_name(info_index), error_name_limit);
    fetcher_idle();
    show_info_page(text);
    give_up_not_received(record_name(info_index));
    return;
  }
  if (r != step_done) return;
  transfer_record& record = transfer_list[info_index < transfer_list_size ? info_index : 0];
  transfer_total += info_length;
  record.length = info_length;
  text_copy(info_revision, record.revision, sizeof record.revision);
  ++info_index;
  if (info_index < selection_count && info_index < transfer_list_size)
    fetcher_link.file_info(1, record_name(info_index));
  else
    start_downloads();
}

void step_download() {
  const uint16_t r = fetcher_link.download(0, record_name(download_index));
  selection_entry& entry = selection[download_index < selection_size - 1 ? download_index
                                                                        : selection_size - 1];
  if (r == step_failed) {
    show_download_failure(record_name(download_index));
    return;
  }
  if (r == step_revision_changed) {
    main_show_error(revision_changed_text);
    give_up_transfer("a file changed on the server");
    return;
  }
  if (r != step_done) {
    entry.progress = uint8_t(r);
    return;
  }
  entry.progress = 100;
  ++download_index;
  ++files_ready;
  if (download_index < selection_count && download_index < transfer_list_size)
    fetcher_link.download(1, record_name(download_index));
  else
    fetch_state = fetch_state_transfer_end;
}

}  // namespace

void transfer_watch() {
  if (transfer_was_active == 0 && transfer_active == 1) {
    // The remove buttons go with the selection drawn without them, so the
    // panel's line stripes stay whole.
    draw_selection(0);
    widget_draw_button(main_buttons[main_list_panel]);
    hide_page_buttons();
    widget_draw_button(main_buttons[main_transfer_picture]);
    main_transfer_begun();
    restart_watch_timer();
    transfer_grace = 0;
  } else if (transfer_was_active == 1 && main_page_timer.expired) {
    restart_watch_timer();
    bool ended = false;
    if (packet_count == 0) {
      if (bytes_outstanding == 0)
        ended = true;
      else if (transfer_grace == 0)
        transfer_grace = 1;
      else
        ended = true;
    }
    packet_count = 0;
    if (ended) {
      transfer_active = 0;
      main_draw_list();
      draw_selection(1);
      widget_draw_button(main_buttons[main_exit_button]);
      widget_draw_button(main_buttons[main_setup_button]);
      main_transfer_summary();
    }
  }
  transfer_was_active = transfer_active;
}

void fetcher_requests() {
  if (fetch_state == fetch_state_start) {
    if (!first_tick_done) return;
    if (port_blocked()) {
      // No connection could be made from a port the link does not have.
      show_port_in_use();
      return;
    }
    fetcher_link.download(1, connection_test_file);
    fetch_state = fetch_state_connection_test;
    return;
  }
  // A list or a transfer asked for during the connection test takes the
  // test's place: it tests the connection as well, nobody waits on the
  // test first, and a test that fails cannot drop it.
  if (fetch_state == fetch_state_connection_test &&
      (fetch_requests & (fetch_list_file | fetch_transfer_files | fetch_update_list)))
    fetch_state = fetch_state_idle;
  if (fetch_state != fetch_state_idle) return;
  if (port_blocked() && (fetch_requests & (fetch_list_file | fetch_transfer_files | fetch_update_list))) {
    const bool transfer = (fetch_requests & (fetch_transfer_files | fetch_update_list)) != 0;
    fetch_requests = uint16_t(fetch_requests & ~fetch_update_list);
    show_port_in_use();
    if (transfer) {
      char reason[64];
      port_in_use_text(reason, sizeof reason);
      give_up_transfer(reason);
    }
    return;
  }
  if (fetch_requests & fetch_list_file) {
    fetch_requests = uint16_t(fetch_requests & ~fetch_list_file);
    text_copy(list_file_name, fetch_list_name, sizeof fetch_list_name);
    fetcher_link.download(1, fetch_list_name);
    fetch_state = fetch_state_list_file;
  } else if ((fetch_requests & (fetch_transfer_files | fetch_update_list)) && record_name(0)[0] == 0) {
    // Never a request for a file without a name: the transfer holds none.
    fetch_requests = uint16_t(fetch_requests & ~(fetch_transfer_files | fetch_update_list));
    selection_count = 0;
    start_downloads();
  } else if (fetch_requests & fetch_transfer_files) {
    fetch_requests = uint16_t(fetch_requests & ~fetch_transfer_files);
    info_index = 0;
    fetcher_link.file_info(1, record_name(0));
    fetch_state = fetch_state_file_info;
  } else if (fetch_requests & fetch_update_list) {
    fetch_requests = uint16_t(fetch_requests & ~fetch_update_list);
    fetcher_link.download(1, record_name(0));
    fetch_state = fetch_state_update_list;
  }
}

void fetcher_step() {
  switch (fetch_state) {
    case fetch_state_connection_test: {
      const uint16_t r = fetcher_link.download(0, connection_test_file);
      // The server answered and sent the file; only the store had no room
      // for it: the connection is good.
      if (r == step_failed && server_download_no_room())
        fetch_state = fetch_state_idle;
      else if (r == step_failed && port_blocked())
        show_port_in_use();
      else if (r == step_failed)
        main_show_error(connect_error_text);
      else if (r == step_done)
        fetch_state = fetch_state_idle;
      break;
    }
    case fetch_state_list_file: {
      const uint16_t r = fetcher_link.download(0, fetch_list_name);
      // A list the user has left meanwhile is neither shown nor reported:
      // the one now wanted is asked for next.
      if (r == step_failed && server_download_no_room()) {
        // The list came whole but the store had no room to keep it: it is
        // shown from what was received, so a full store can still be
        // browsed (the user is told of the room when a file cannot be kept).
        if (list_still_wanted()) {
          fill_list_from_bytes(download_buffer, download_fill);
          list_scroll = 0;
          main_draw_list();
        }
        fetch_state = fetch_state_list_shown;
      } else if (r == step_failed) {
        if (!list_still_wanted())
          fetch_state = fetch_state_idle;
        else if (port_blocked())
          show_port_in_use();
        else
          show_read_error(fetch_list_name);
      } else if (r == step_done) {
        if (list_still_wanted()) {
          fill_list_from_file();
          list_scroll = 0;
          main_draw_list();
        }
        fetch_state = fetch_state_list_shown;
      }
      break;
    }
    case fetch_state_list_shown: fetch_state = fetch_state_idle; break;
    case fetch_state_file_info: step_file_info(); break;
    case fetch_state_downloads: step_download(); break;
    case fetch_state_transfer_end:
      if (transfer_active == 0) fetch_state = fetch_state_idle;
      break;
    case fetch_state_update_list: {
      const uint16_t r = fetcher_link.download(0, record_name(0));
      if (r == step_failed)
        show_download_failure(record_name(0));
      else if (r == step_done)
        read_update_list();
      break;
    }
    default: break;
  }
}

void read_update_list() {
  selection_count = 0;
  fs_text_reader reader;
  if (!reader.open(record_name(0))) {
    char text[info_message_size];
    compose(text, sizeof text, not_on_assistant_text, record_name(0), missing_name_limit);
    fetcher_idle();
    show_info_page(text);
    give_up_not_received(record_name(0));
    return;
  }
  char count_text[count_text_size];
  reader.next(count_text, sizeof count_text);
  int blocks = text_to_int(count_text);
  if (blocks > update_block_limit) blocks = update_block_limit;
  int taken = -1;
  for (int b = 0; b < blocks && reader.more(); ++b) {
    char revision[revision_text_size];
    reader.next(revision, sizeof revision);
    const bool applies =
        blocks == 1 || text_compare(revision, controller_revision, revision_compare) == 0;
    if (applies) {
      taken = read_block_names(reader, true);
      break;
    }
    read_block_names(reader, false);
  }
  // A block that names no file is no update either.
  if (taken <= 0) {
    clear_selection();
    fetcher_idle();
    show_info_page(taken < 0 ? revision_not_found_text : revision_empty_text);
    give_up_transfer(taken < 0 ? "no update for this controller's revision" : "the update holds no files");
    return;
  }
  for (int n = 1; n < selection_size; ++n) {
    selection_entry& e = selection[n];
    e.progress = 0;
    e.progress_shown = 0;
    if (n >= taken) {
      // A line an earlier, larger update set.
      e.active = 0;
      e.name[0] = 0;
      continue;
    }
    char number[8];
    int_to_text(n, number);
    text_copy("File ", e.name, sizeof e.name);
    text_append(number, e.name);
    e.active = 1;
  }
  selection_count = uint8_t(taken);
  draw_selection(0);
  info_index = 0;
  fetcher_link.file_info(1, record_name(0));
  fetch_state = fetch_state_file_info;
}

void fetcher_status(char* what, char* detail) {
  what[0] = 0;
  detail[0] = 0;
  const char* name = nullptr;
  char number[8];
  switch (fetch_state) {
    case fetch_state_connection_test:
      text_copy("Testing the connection to the server", what, fetcher_status_size);
      break;
    case fetch_state_list_file:
      text_copy("Asking the server for a list", what, fetcher_status_size);
      name = fetch_list_name;
      break;
    case fetch_state_file_info:
    case fetch_state_downloads: {
      const bool info = fetch_state == fetch_state_file_info;
      const uint16_t index = info ? info_index : download_index;
      text_copy(info ? "Asking the server about file " : "Loading file ", what, fetcher_status_size);
      int_to_text(index + 1, number);
      text_append(number, what);
      text_append(" of ", what);
      int_to_text(selection_count, number);
      text_append(number, what);
      if (!info) text_append(" from the server", what);
      name = record_name(index);
      break;
    }
    case fetch_state_update_list:
      text_copy("Asking the server for the update list", what, fetcher_status_size);
      name = record_name(0);
      break;
    default: return;
  }
  // A request repeated means no answer has come yet: said, with the count,
  // so a silent server is seen to be waited on.
  const int repeated = awaiting_reply ? int(server_retries) - int(retries_left) : 0;
  if (repeated > 0) {
    text_copy("No answer yet - asked again (", detail, fetcher_status_size);
    int_to_text(repeated, number);
    text_append(number, detail);
    text_append(" of ", detail);
    int_to_text(server_retries, number);
    text_append(number, detail);
    text_append(")", detail);
  } else if (name) {
    text_copy(name, detail, fetcher_status_size);
  }
}

void main_show_error(const char* text) {
  clear_selection();
  fetcher_idle();
  char shown[error_text_size];
  text_copy(text, shown, sizeof shown);
  show_info_page(shown);
}

void fetcher_idle() {
  fetch_state = fetch_state_idle;
  fetch_requests = uint16_t(fetch_requests & ~(uint16_t(fetch_transfer_files) | uint16_t(fetch_list_file) | uint16_t(fetch_spare)));
}

void fetcher_reset() {
  fetch_state = fetch_state_start;
  info_index = 0;
  download_index = 0;
  transfer_was_active = 0;
  transfer_grace = 0;
  fetch_list_name[0] = 0;
  fetcher_link = fetcher_link_ops{server_file_info, server_download};
}

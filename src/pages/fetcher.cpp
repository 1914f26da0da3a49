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
    show_read_error(record_name(download_index));
    return;
  }
  if (r == step_revision_changed) {
    main_show_error(revision_changed_text);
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
      draw_list();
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
    fetcher_link.download(1, connection_test_file);
    fetch_state = fetch_state_connection_test;
    return;
  }
  if (fetch_state != fetch_state_idle) return;
  if (fetch_requests & fetch_list_file) {
    fetch_requests = uint16_t(fetch_requests & ~fetch_list_file);
    fetcher_link.download(1, list_file_name);
    fetch_state = fetch_state_list_file;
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
      if (r == step_failed)
        main_show_error(connect_error_text);
      else if (r == step_done)
        fetch_state = fetch_state_idle;
      break;
    }
    case fetch_state_list_file: {
      const uint16_t r = fetcher_link.download(0, list_file_name);
      if (r == step_failed) {
        show_read_error(list_file_name);
      } else if (r == step_done) {
        fill_list_from_file();
        list_scroll = 0;
        draw_list();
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
        show_read_error(record_name(0));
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
  if (taken < 0) {
    fetcher_idle();
    show_info_page(revision_not_found_text);
    return;
  }
  for (int n = 1; n < taken && n < selection_size; ++n) {
    selection_entry& e = selection[n];
    char number[8];
    int_to_text(n, number);
    text_copy("File ", e.name, sizeof e.name);
    text_append(number, e.name);
    e.active = 1;
    e.progress = 0;
  }
  selection_count = uint8_t(taken);
  draw_selection(0);
  info_index = 0;
  if (taken == 0) {
    start_downloads();
    return;
  }
  fetcher_link.file_info(1, record_name(0));
  fetch_state = fetch_state_file_info;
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
  fetcher_link = fetcher_link_ops{server_file_info, server_download};
}

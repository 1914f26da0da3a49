// The transfer state and the command handler: a controller reads the
// lengths and bytes of the files the user picked, and can write a whole new
// file into the store. Every request gets exactly one reply; every field of
// a request is read only from the bytes that arrived.
#include "controller_link/transfer.h"

#include "base/le.h"
#include "base/text.h"
#include "controller_link/link.h"
#include "platform/window.h"
#include "storage/fs.h"

selection_entry selection[selection_size];
uint8_t selection_count = 0;
transfer_record transfer_list[transfer_list_size];
uint8_t list_source = 0;
uint8_t list_kind = 0;
uint16_t fetch_requests = 0;
uint16_t transfer_count = 0;
uint32_t transfer_total = 0;
uint16_t files_ready = 0;
uint8_t list_ready = 0;
uint32_t bytes_outstanding = 0;
uint8_t transfer_active = 0;
uint16_t packet_count = 0;
char controller_revision[6] = {};
uint16_t transfer_serial = 0;
uint8_t transfer_given_up = 0;
uint32_t (*handler_current_page)() = nullptr;
uint32_t transfer_read_end[transfer_list_size];

namespace {
enum : uint8_t {
  cmd_ping = 17,
  cmd_find_selected = 18,
  cmd_files_ready = 19,
  cmd_file_length = 20,
  cmd_read = 21,
  cmd_create = 22,
  cmd_append = 23,
  cmd_hello = 32,
  cmd_start = 41,
  cmd_summary = 42,
};

constexpr uint8_t list_kind_product_programs = 11;

// A file the controller is writing (22 done, its 23s still coming): while it
// waits for its data, the store takes no other change. It is given up when
// the controller goes, when it starts another file, or when no piece has
// come for this long.
constexpr uint32_t create_silence_limit_ms = 10000;
bool create_pending = false;
bool create_while_connected = false;
uint32_t create_silent_ms = 0;

void abandon_create() {
  if (!create_pending) return;
  create_pending = false;
  if (fs_state() == fs_state_waiting_for_data) fs_abandon();
}

// A controller's finished file must carry a header with a name, or no page
// could ever show or delete it: such bytes are not kept.
void check_written_file() {
  const int last = int(fs_header.file_count) - 1;
  if (last < 0) return;
  uint8_t head[fs_max_header];
  const uint32_t length = fs_length(last);
  const uint32_t n = length < uint32_t(sizeof head) ? length : uint32_t(sizeof head);
  fs_read(last, 0, head, n);
  char name[fs_name_size];
  if (fs_header_name(head, n, name) > 0) return;
  fs_delete(last);
  fs_run();
}
constexpr int max_read = 253;  // [0x01], the bytes and the checksum fill 255

uint8_t sum_of(const uint8_t* bytes, int count) {
  uint8_t s = 0;
  for (int i = 0; i < count; ++i) s = uint8_t(s + bytes[i]);
  return s;
}

void reply_byte(uint8_t value) {
  tx_packet[0] = value;
  link_send(1);
}

void reply_fail() { reply_byte(0x00); }
void reply_ok() { reply_byte(0x01); }

bool server_source() { return list_source == 1; }

// The stored file name behind a controller's file index: a selection entry
// when the files come from the store, a transfer-list record when they come
// from the server; nullptr when the index is out of range.
const char* name_at(uint16_t index) {
  if (server_source()) return index < transfer_list_size ? transfer_list[index].name : nullptr;
  return index < selection_size ? selection[index].name : nullptr;
}

// The end of the zero-terminated text that starts at `pos` within the
// content: the position after its terminator, or -1 when the text runs to
// the end of what arrived.
int text_end(const uint8_t* content, int pos, int end) {
  while (pos < end && content[pos] != 0) ++pos;
  return pos < end ? pos + 1 : -1;
}

void find_selected(const uint8_t* c, int n) {
  // Bytes 1..32 hold the name; the comparison stops at its terminator or
  // after 32 characters, so a name cut off before either is refused.
  char name[33] = {};
  const int avail = n - 1 < 32 ? n - 1 : 32;
  bool terminated = false;
  for (int i = 0; i < avail; ++i) {
    name[i] = char(c[1 + i]);
    if (c[1 + i] == 0) terminated = true;
  }
  if (!terminated && avail < 32) return reply_fail();
  const int entries = selection_count < selection_size ? selection_count : selection_size;
  for (int i = 0; i < entries; ++i) {
    if (text_compare(selection[i].name, name, 32) != 0) continue;
    tx_packet[0] = 0x01;
    put_le16(tx_packet + 1, uint16_t(i));
    return link_send(3);
  }
  reply_fail();
}

void report_files_ready() {
  // A transfer given up makes no file ready any more: the failure reply
  // tells the controller so, instead of a count it would wait on.
  if (transfer_given_up) return reply_fail();
  if (!server_source()) count_present_files();
  tx_packet[0] = 0x01;
  put_le16(tx_packet + 1, files_ready);
  link_send(3);
}

void file_length(const uint8_t* c, int n) {
  if (n < 3) return reply_fail();
  const char* name = name_at(le16(c + 1));
  if (!name) return reply_fail();
  const int16_t index = fs_find(name);
  if (index < 0) return reply_fail();
  tx_packet[0] = 0x01;
  put_le32(tx_packet + 1, fs_length(index));
  link_send(5);
}

void read_bytes(const uint8_t* c, int n) {
  if (n < 9) return reply_fail();
  const uint16_t file = le16(c + 1);
  const uint32_t offset = le32(c + 3);
  const uint16_t count = le16(c + 7);
  // Every read request counts against what is outstanding, even one that is
  // refused below.
  if (bytes_outstanding != 0) bytes_outstanding = bytes_outstanding > count ? bytes_outstanding - count : 0;
  const char* name = name_at(file);
  if (!name) return reply_fail();
  const int16_t index = fs_find(name);
  if (index < 0 || count > max_read) return reply_fail();
  tx_packet[0] = 0x01;
  // Bytes the store cannot give (beyond the end of the image) go out as 0.
  for (int i = 0; i < count; ++i) tx_packet[1 + i] = 0;
  fs_read(index, offset, tx_packet + 1, count);
  if (file < transfer_list_size && offset + uint64_t(count) > transfer_read_end[file])
    transfer_read_end[file] = uint32_t(offset + uint64_t(count) > 0xFFFFFFFFu ? 0xFFFFFFFFu : offset + count);
  link_send(1 + count);
}

void create_file(const uint8_t* c, int n) {
  if (n < 5) return reply_fail();
  // A new file ends the one the controller left unfinished.
  abandon_create();
  const uint32_t size = le32(c + 1);
  const int r = fs_create(size);
  fs_run();
  if (r == fs_ok && fs_state() == fs_state_waiting_for_data) {
    create_pending = true;
    create_while_connected = link_connected > 0;
    create_silent_ms = 0;
  } else if (r == fs_ok) {
    check_written_file();
  }
  reply_byte(r == fs_ok ? 0x01 : 0x00);
}

void append_bytes(const uint8_t* c, int n) {
  if (n < 2) return reply_fail();
  const uint8_t count = c[1];
  if (2 + count > n) return reply_fail();
  // The store's own result is not the controller's business: it learns of
  // a short file from the file itself.
  fs_append(c + 2, count);
  fs_run();
  if (create_pending) {
    create_silent_ms = 0;
    if (fs_state() != fs_state_waiting_for_data) {
      create_pending = false;
      check_written_file();
    }
  }
  reply_ok();
}

void start_transfer(const uint8_t* c, int n) {
  // The identification: four zero-terminated texts, all of which must have
  // arrived whole.
  const uint8_t* texts[4] = {};
  int pos = 1;
  for (const uint8_t*& t : texts) {
    t = c + pos;
    pos = text_end(c, pos, n);
    if (pos < 0) return reply_fail();
  }
  transfer_active = 1;
  ++transfer_serial;
  transfer_given_up = 0;
  for (uint32_t& end : transfer_read_end) end = 0;
  // Nothing chosen (a selection emptied by an earlier failure, say): no file
  // is asked of the server, least of all one without a name, and the
  // controller is told at once that the transfer holds no file.
  const bool nothing = selection_count == 0 || selection[0].name[0] == 0;
  if (server_source() && nothing) {
    list_ready = 1;
    transfer_count = 0;
    transfer_total = 0;
    files_ready = 0;
  } else if (server_source()) {
    const char* kind = reinterpret_cast<const char*>(texts[2]);
    if (text_compare(kind, "ZQV", 3) == 0) {
      text_copy(reinterpret_cast<const char*>(texts[3]), controller_revision, 6);
      // A revision such as 2.01b is the 2.01 of its updates.
      const int32_t length = text_length(controller_revision);
      const char last = length > 0 ? controller_revision[length - 1] : 0;
      if (length > 3 && (last < '0' || last > '9')) controller_revision[length - 1] = 0;
    } else {
      controller_revision[0] = 0;
    }
    list_ready = 0;
    files_ready = 0;
    transfer_total = 0;
    fetch_requests |= list_kind == list_kind_product_programs ? fetch_update_list : fetch_transfer_files;
  }
  build_transfer_list();
  reply_ok();
}

void summary() {
  const bool main_page = handler_current_page && handler_current_page() == handler_main_page;
  uint16_t count = 0;
  uint32_t total = 0;
  if (main_page && transfer_given_up) {
    // Nothing more will come: no file is offered.
  } else if (main_page) {
    if (server_source()) {
      if (!list_ready) return reply_fail();
      count = transfer_count;
      total = transfer_total;
    } else {
      count = selection_count;
      const int entries = selection_count < selection_size ? selection_count : selection_size;
      for (int i = 0; i < entries; ++i) {
        const int16_t index = fs_find(selection[i].name);
        if (index >= 0) total += fs_length(index);
      }
    }
    bytes_outstanding = 2 * total;
  }
  tx_packet[0] = 0x01;
  tx_packet[1] = 0x02;
  put_le16(tx_packet + 2, count);
  put_le32(tx_packet + 4, total);
  link_send(8);
}
}  // namespace

void controller_write_watch(uint32_t elapsed_ms) {
  if (!create_pending) return;
  create_silent_ms += elapsed_ms;
  const bool gone = create_while_connected && link_connected <= 0;
  if (gone || create_silent_ms >= create_silence_limit_ms) abandon_create();
}

bool controller_write_pending() { return create_pending; }

const char* transfer_file_name(uint16_t index) { return name_at(index); }

int AddCheckSum(int n) {
  if (n < 0 || n + 1 >= int(sizeof tx_packet)) {
    plat_message_box("Message", "ERROR - AddCheckSum() Buffer Over Run");
    return 0;
  }
  tx_packet[n] = sum_of(tx_packet, n);
  return n + 1;
}

bool checksum_ok(const uint8_t* packet, int length) {
  if (!packet || length < 1) return false;
  return packet[length - 1] == sum_of(packet, length - 1);
}

void handle_controller_packet(const uint8_t* packet, int length) {
  ++packet_count;
  if (!checksum_ok(packet, length)) {
    tx_packet[0] = 0x00;
    tx_packet[1] = 0x08;
    return link_send(2);
  }
  // The fields end where the checksum begins.
  const int n = length - 1;
  if (n < 1) return reply_fail();
  switch (packet[0]) {
    case cmd_ping:
      return link_send(0);
    case cmd_find_selected:
      return find_selected(packet, n);
    case cmd_files_ready:
      return report_files_ready();
    case cmd_file_length:
      return file_length(packet, n);
    case cmd_read:
      return read_bytes(packet, n);
    case cmd_create:
      return create_file(packet, n);
    case cmd_append:
      return append_bytes(packet, n);
    case cmd_hello:
      return reply_ok();
    case cmd_start:
      return start_transfer(packet, n);
    case cmd_summary:
      return summary();
    default:
      return reply_fail();
  }
}

void clear_selection() {
  selection_count = 0;
  for (selection_entry& e : selection) {
    e.active = 0;
    e.name[0] = 0;
    e.progress = 0;
    e.progress_shown = 0;
  }
}

void transfer_list_clear() {
  for (transfer_record& r : transfer_list) {
    r.name[0] = 0;
    r.length = 0;
    r.revision[0] = 0;
    r.present = 0;
  }
}

void build_transfer_list() {
  transfer_list_clear();
  if (list_kind == list_kind_product_programs) {
    // "PX-5b Rev2.01" updates from the list "TW PX-5b Update List".
    char name[80] = "TW ";
    const int16_t at = text_find(selection[0].name, "Rev");
    if (at >= 1 && at <= 28) {
      char model[32] = {};
      text_copy(selection[0].name, model, uint16_t(at + 1));
      text_append(model, name);
      text_append("Update List", name);
    }
    text_copy(name, transfer_list[0].name, sizeof transfer_list[0].name);
    return;
  }
  for (int i = 0; i < selection_size; ++i) {
    text_copy(selection[i].name, transfer_list[i].name, sizeof transfer_list[i].name);
    if (list_source == 0) transfer_list[i].present = 1;
  }
}

void count_present_files() {
  const int limit = selection_count < transfer_list_size ? selection_count : transfer_list_size;
  uint16_t n = 0;
  while (n < limit && transfer_list[n].present == 1) ++n;
  files_ready = n;
}

void transfer_reset() {
  for (selection_entry& e : selection) e = selection_entry{};
  selection_count = 0;
  for (transfer_record& r : transfer_list) r = transfer_record{};
  list_source = 0;
  list_kind = 0;
  fetch_requests = 0;
  transfer_count = 0;
  transfer_total = 0;
  files_ready = 0;
  list_ready = 0;
  bytes_outstanding = 0;
  transfer_active = 0;
  packet_count = 0;
  controller_revision[0] = 0;
  transfer_serial = 0;
  transfer_given_up = 0;
  create_pending = false;
  create_while_connected = false;
  create_silent_ms = 0;
  for (uint32_t& end : transfer_read_end) end = 0;
}

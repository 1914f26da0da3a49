// The flash file system's writer: the state machine and the operations that
// start its work (create, append, delete). Every change goes through fs_step
// in small pieces: a new directory is built in the spare block, the new
// header is programmed into the other header block, and only then is the old
// header cleared, so an interruption anywhere leaves the old or the new state
// current. The read-only lookups are in fs_lookup.cpp.
//
// Nothing read from the image is trusted: entries, counts and headers that
// point outside the image or the directory block are treated as absent.
#include "storage/fs.h"

#include <cstring>

#include "base/le.h"
#include "storage/fs_directory.h"
#include "storage/storage.h"

fs_header_record fs_header;
fs_append_hook_fn fs_append_hook = nullptr;

namespace {

constexpr uint32_t block_size = storage_block_size;

struct staging_buffer {
  bool active = false;
  uint32_t address = 0;
  uint8_t fill = 0;
  uint8_t data[256];
  bool full = false;
};

struct fs_work {
  int state = fs_state_mounted;
  bool create_requested = false;
  bool delete_requested = false;

  // The writer.
  staging_buffer buffer[2];
  uint32_t next_chunk = 0;
  int64_t announced = 0;
  int64_t expected = 0;
  int64_t last_erased = -1;
  bool block_erased = false;
  bool data_ready = false;
  bool more_to_flush = false;
  bool file_complete = false;

  // The directory copy.
  uint32_t entries_left = 0;
  int source_dir = 0;
  int dest_dir = 1;
  uint32_t source_index = 0;
  uint32_t dest_index = 0;
  uint32_t running_start = 0;
  uint32_t previous_blocks = 0;

  // The operation.
  int op_mode = 0;  // 1 create, 0 delete
  int op_index = 0;
  uint32_t op_length = 0;

  int header_target = 0;
};

fs_work w;

void write_entry(int dir, uint32_t index, uint32_t first, uint32_t length) {
  if (index >= uint32_t(fs_max_files)) return;
  uint8_t b[8];
  put_le32(b, first);
  put_le32(b + 4, length);
  storage_program_bytes(fs_dir_address(dir) + index * 8, b, 8);
}

// Where the next file starts: right after the last entry's blocks.
uint32_t next_free_block(int dir, uint32_t count) {
  if (count == 0) return fs_first_file_block;
  uint32_t first, length;
  fs_read_entry(dir, count - 1, first, length);
  return first + fs_blocks_of(length);
}

int find_current_header() {
  for (int b = 0; b < 2; ++b) {
    uint8_t m[2];
    storage_read_bytes(uint32_t(b) * block_size, m, 2);
    if (m[0] == 0xFF && m[1] == 0x00) return b;
  }
  return -1;
}

void reset_buffer(staging_buffer& b, uint32_t address) {
  std::memset(b.data, 0xFF, sizeof b.data);
  b.fill = 0;
  b.full = false;
  b.address = address;
}

// Chooses the header block the next header goes to and erases it.
void prepare_header_target() {
  const int current = find_current_header();
  if (current == 0) {
    w.header_target = 1;
  } else if (current == 1) {
    w.header_target = 0;
  }
  // With no current header the target may still hold an old superseded
  // header; it is erased all the same, or the new header would be ANDed
  // into it and never read back as valid.
  storage_erase_block(uint32_t(w.header_target));
}

void program_header() {
  uint8_t h[16];
  h[0] = fs_header.valid_mark;
  h[1] = fs_header.written_mark;
  h[2] = fs_header.directory;
  h[3] = fs_header.reserved0;
  put_le16(h + 4, fs_header.free_blocks);
  put_le16(h + 6, fs_header.file_count);
  h[8] = fs_header.move_pending;
  h[9] = fs_header.reserved1;
  put_le16(h + 10, fs_header.move_dest);
  put_le16(h + 12, fs_header.move_left);
  put_le16(h + 14, fs_header.move_distance);
  storage_program_bytes(uint32_t(w.header_target) * block_size, h, 16);
  storage_program(uint32_t(1 - w.header_target) * block_size, 0);
}

void flush_one() {
  staging_buffer* b;
  if (w.buffer[0].full) {
    b = &w.buffer[0];
  } else if (w.buffer[1].full) {
    b = &w.buffer[1];
  } else {
    b = w.buffer[0].active ? &w.buffer[0] : &w.buffer[1];
  }
  // The last piece of a file can land in a block the appends never erased
  // (the final append filled one buffer and spilled into the next block):
  // erase it here, or free space left dirty by an earlier move would be
  // ANDed into the file.
  const uint32_t block = b->address / block_size;
  if (int64_t(block) != w.last_erased) {
    storage_erase_block(block);
    w.last_erased = block;
  }
  storage_program_bytes(b->address, b->data, 256);
  w.next_chunk += 256;
  w.announced -= 256;
  b->full = false;
  if (w.expected > 0) return;
  if (w.announced > 0) {
    w.more_to_flush = true;
  } else {
    w.file_complete = true;
  }
}

void setup_directory_copy() {
  w.entries_left = fs_entry_count();
  w.source_dir = fs_current_dir();
  w.dest_dir = 1 - w.source_dir;
  w.source_index = 0;
  w.dest_index = 0;
  w.running_start = 0;
  w.previous_blocks = 0;
}

// One entry of the directory copy; true when the copy is done.
bool copy_one_entry() {
  if (w.entries_left == 0 || w.source_index >= uint32_t(fs_max_files) ||
      w.dest_index >= uint32_t(fs_max_files)) {
    if (w.op_mode == 1) {
      const uint32_t first = next_free_block(w.dest_dir, w.dest_index);
      write_entry(w.dest_dir, w.dest_index, first, w.op_length);
      fs_header.file_count += 1;
    }
    return true;
  }
  uint32_t first, length;
  fs_read_entry(w.source_dir, w.source_index, first, length);
  if (w.op_mode == 1 || w.source_index < uint32_t(w.op_index)) {
    write_entry(w.dest_dir, w.dest_index, first, length);
    w.running_start = first;
    w.dest_index += 1;
    w.entries_left -= 1;
    w.source_index += 1;
  } else if (w.source_index == uint32_t(w.op_index)) {
    w.running_start = first;
    w.previous_blocks = 0;
    w.source_index += 1;
  } else {
    w.running_start += w.previous_blocks;
    w.previous_blocks = fs_blocks_of(length);
    write_entry(w.dest_dir, w.dest_index, w.running_start, length);
    w.dest_index += 1;
    w.entries_left -= 1;
    w.source_index += 1;
  }
  return false;
}

// One block of a move: (move_dest + move_distance) to move_dest, erased in
// the step before. Blocks move upwards in address order, so every source is
// read before anything overwrites it.
void move_one_block() {
  const uint32_t dest = fs_header.move_dest;
  const uint32_t source = dest + fs_header.move_distance;
  storage_copy_block(dest, source);
  fs_header.move_dest += 1;
  fs_header.move_left -= 1;
  if (fs_header.move_left == 0) fs_header.move_pending = 0;
}

bool move_in_range() {
  const uint32_t dest = fs_header.move_dest;
  const uint32_t source = dest + fs_header.move_distance;
  return dest >= fs_first_file_block && source < storage_block_count;
}

}  // namespace

int fs_state() { return w.state; }

bool fs_has_header() { return find_current_header() >= 0; }

void fs_reset() {
  w = fs_work{};
  reset_buffer(w.buffer[0], 0);
  reset_buffer(w.buffer[1], 0);
  fs_header = fs_header_record{};
}

void fs_mount() {
  const int current = find_current_header();
  if (current < 0) {
    fs_header = fs_header_record{};
    return;
  }
  uint8_t h[16];
  storage_read_bytes(uint32_t(current) * block_size, h, 16);
  fs_header.valid_mark = h[0];
  fs_header.written_mark = h[1];
  fs_header.directory = h[2];
  fs_header.reserved0 = h[3];
  fs_header.free_blocks = le16(h + 4);
  fs_header.file_count = le16(h + 6);
  fs_header.move_pending = h[8];
  fs_header.reserved1 = h[9];
  fs_header.move_dest = le16(h + 10);
  fs_header.move_left = le16(h + 12);
  fs_header.move_distance = le16(h + 14);
  w.state = fs_state_mounted;
}

void fs_write_header() {
  prepare_header_target();
  program_header();
}

int fs_step() {
  switch (w.state) {
    case fs_state_mounted:
      w.state = fs_header.move_pending == 1 ? fs_state_delete_move_next : fs_state_idle;
      return 1;
    case fs_state_idle:
      if (w.create_requested) {
        w.create_requested = false;
        storage_erase_block(2 + uint32_t(1 - fs_current_dir()));
        w.state = fs_state_create_copy_setup;
        return 1;
      }
      if (w.delete_requested) {
        w.delete_requested = false;
        storage_erase_block(2 + uint32_t(1 - fs_current_dir()));
        w.state = fs_state_delete_copy_setup;
        return 1;
      }
      return 0;
    case fs_state_create_copy_setup:
      setup_directory_copy();
      w.state = fs_state_create_copy;
      return 1;
    case fs_state_create_copy:
      if (copy_one_entry()) w.state = fs_state_create_ready;
      return 1;
    case fs_state_create_ready:
      w.state = fs_state_waiting_for_data;
      return 0;
    case fs_state_waiting_for_data:
      if (w.block_erased) {
        w.block_erased = false;
        w.state = fs_state_block_erased;
        return 1;
      }
      if (w.data_ready) {
        w.data_ready = false;
        w.state = fs_state_flush;
        return 1;
      }
      return 0;
    case fs_state_block_erased:
      if (w.data_ready) {
        w.data_ready = false;
        w.state = fs_state_flush;
        return 1;
      }
      w.state = fs_state_waiting_for_data;
      return 0;
    case fs_state_flush:
      flush_one();
      w.state = fs_state_flushed;
      return 1;
    case fs_state_flushed:
      if (w.more_to_flush) {
        w.more_to_flush = false;
        flush_one();
        return 1;
      }
      if (w.file_complete) {
        w.file_complete = false;
        fs_header.directory = uint8_t(1 - fs_current_dir());
        w.state = fs_state_create_erase_header;
        return 1;
      }
      w.state = fs_state_waiting_for_data;
      return 1;
    case fs_state_create_erase_header:
      prepare_header_target();
      w.state = fs_state_create_program_header;
      return 1;
    case fs_state_create_program_header:
      program_header();
      w.state = fs_state_create_done;
      return 1;
    case fs_state_create_done:
      w.state = fs_state_idle;
      return 0;
    case fs_state_delete_copy_setup:
      setup_directory_copy();
      w.state = fs_state_delete_copy;
      return 1;
    case fs_state_delete_copy:
      if (copy_one_entry()) w.state = fs_state_delete_switch_directory;
      return 1;
    case fs_state_delete_switch_directory:
      fs_header.directory = uint8_t(1 - fs_current_dir());
      w.state = fs_state_delete_erase_header;
      return 1;
    case fs_state_delete_erase_header:
      prepare_header_target();
      w.state = fs_state_delete_program_header;
      return 1;
    case fs_state_delete_program_header:
      program_header();
      w.state = fs_state_delete_header_written;
      return 1;
    case fs_state_delete_header_written:
      w.state = fs_state_delete_move_next;
      return 1;
    case fs_state_delete_move_next:
      if (fs_header.move_distance != 0 && fs_header.move_left != 0) {
        if (!move_in_range()) {
          // A move that would leave the image cannot be finished: drop it
          // and record that, rather than touch memory outside the image.
          fs_header.move_pending = 0;
          fs_header.move_left = 0;
          w.state = fs_state_delete_erase_header;
          return 1;
        }
        storage_erase_block(fs_header.move_dest);
        w.state = fs_state_delete_move_block;
        return 1;
      }
      w.state = fs_state_idle;
      return 0;
    case fs_state_delete_move_block:
      move_one_block();
      w.state = fs_state_delete_erase_header;
      return 1;
    default:
      w.state = fs_state_idle;
      return 0;
  }
}

void fs_run() {
  while (fs_step() != 0) {
  }
}

int fs_make_header(uint8_t* buffer, const char* name, const char* description,
                   const char* category, const char* version) {
  const char* texts[4] = {name ? name : "", description ? description : "", category ? category : "",
                          version ? version : ""};
  static const uint32_t limits[4] = {31, 127, 31, 6};
  uint32_t total = 0;
  for (const char* t : texts) {
    uint32_t n = 0;
    while (n < 256 && t[n]) ++n;
    total += n;
  }
  if (total > 256) return -1;
  int p = 0;
  buffer[p++] = 0x02;
  for (int f = 0; f < 4; ++f) {
    for (uint32_t k = 0; k < limits[f] && texts[f][k]; ++k) buffer[p++] = uint8_t(texts[f][k]);
    buffer[p++] = 0;
  }
  buffer[p++] = 0;  // the spare field, always empty
  buffer[p++] = 0x03;
  return p;
}

// A request not yet taken up by fs_step counts as busy too: a second one
// would overwrite the first.
static bool idle() { return w.state == fs_state_idle && !w.create_requested && !w.delete_requested; }

int fs_create(uint32_t size) {
  if (!idle()) return fs_busy;
  if (fs_header.file_count >= fs_max_files) return fs_directory_full;
  if (uint64_t(fs_header.free_blocks) * block_size < size) return fs_no_room;
  const uint32_t blocks = fs_blocks_of(size);
  const uint32_t first = next_free_block(fs_current_dir(), fs_entry_count());
  // A header whose free count disagrees with the directory must not send the
  // writer past the end of the image.
  if (uint64_t(first) + blocks > storage_block_count) return fs_no_room;

  reset_buffer(w.buffer[0], first * block_size);
  reset_buffer(w.buffer[1], first * block_size + 256);
  w.buffer[0].active = true;
  w.buffer[1].active = false;
  fs_header.free_blocks = uint16_t(fs_header.free_blocks - blocks);
  w.next_chunk = first * block_size;
  w.announced = w.expected = size;
  w.op_length = size;
  w.op_index = 0;
  w.op_mode = 1;
  w.last_erased = -1;
  w.block_erased = w.data_ready = w.more_to_flush = w.file_complete = false;
  w.create_requested = true;
  return fs_ok;
}

int fs_abandon() {
  if (w.state != fs_state_waiting_for_data || w.file_complete) return fs_not_waiting;
  // The new directory was only being built in the other directory block and
  // the current one never named the file: giving it back its blocks is all.
  fs_header.free_blocks = uint16_t(fs_header.free_blocks + fs_blocks_of(w.op_length));
  // The directory copy counted the new entry already.
  if (w.op_mode == 1 && fs_header.file_count > 0) fs_header.file_count -= 1;
  w.op_length = 0;
  reset_buffer(w.buffer[0], 0);
  reset_buffer(w.buffer[1], 0);
  w.announced = w.expected = 0;
  w.block_erased = w.data_ready = w.more_to_flush = w.file_complete = false;
  w.create_requested = false;
  w.state = fs_state_idle;
  return fs_ok;
}

int fs_append(const void* data, uint32_t count) {
  if (fs_append_hook) {
    const int refused = fs_append_hook(count);
    if (refused != 0) return refused;
  }
  if (count > fs_append_max) return fs_piece_too_long;
  if (w.state != fs_state_waiting_for_data) return fs_not_waiting;
  // A chunk still waiting to be programmed means the caller skipped fs_step:
  // taking more could overwrite it.
  if (w.buffer[0].full || w.buffer[1].full) return fs_not_waiting;
  // More than announced is refused before anything is taken, so no byte
  // beyond the file's length ever reaches the flash.
  if (int64_t(count) > w.expected) return fs_too_much_data;
  const uint8_t* d = static_cast<const uint8_t*>(data);
  for (uint32_t i = 0; i < count;) {
    staging_buffer& a = w.buffer[0].active ? w.buffer[0] : w.buffer[1];
    staging_buffer& other = w.buffer[0].active ? w.buffer[1] : w.buffer[0];
    const uint32_t room = 256u - a.fill;
    const uint32_t n = count - i < room ? count - i : room;
    std::memcpy(a.data + a.fill, d + i, n);
    i += n;
    if (a.fill + n == 256) {
      a.fill = 0;
      a.full = true;
      reset_buffer(other, a.address + 256);
      a.active = false;
      other.active = true;
    } else {
      a.fill = uint8_t(a.fill + n);
    }
  }
  w.expected -= count;
  const bool due = w.expected == 0 || w.buffer[0].full || w.buffer[1].full;
  const int64_t b = w.next_chunk / block_size;
  if (b != w.last_erased) {
    storage_erase_block(uint32_t(b));
    w.block_erased = true;
  }
  if (due) w.data_ready = true;
  w.last_erased = b;
  return fs_ok;
}

int fs_append_all(const void* data, uint32_t length) {
  const uint8_t* d = static_cast<const uint8_t*>(data);
  for (uint32_t done = 0; done < length;) {
    const uint32_t piece = length - done < fs_append_max ? length - done : fs_append_max;
    const int r = fs_append(d + done, piece);
    if (r != fs_ok) {
      fs_abandon();
      return r;
    }
    fs_run();
    done += piece;
  }
  return fs_ok;
}

int fs_delete(int index) {
  if (!idle()) return fs_busy;
  const uint32_t count = fs_entry_count();
  if (index < 0 || uint32_t(index) >= count) return fs_no_file;
  const int dir = fs_current_dir();
  uint32_t first, length;
  fs_read_entry(dir, uint32_t(index), first, length);
  const uint32_t n = fs_blocks_of(length);
  uint32_t later = 0;
  for (uint32_t i = uint32_t(index) + 1; i < count; ++i) {
    uint32_t f, l;
    fs_read_entry(dir, i, f, l);
    later += fs_blocks_of(l);
    if (later > storage_block_count) later = storage_block_count;
  }
  fs_header.move_distance = uint16_t(uint32_t(index) + 1 < count ? n : 0);
  fs_header.move_left = uint16_t(later);
  fs_header.move_dest = uint16_t(first);
  fs_header.move_pending = later != 0 ? 1 : 0;
  fs_header.free_blocks = uint16_t(fs_header.free_blocks + n);
  fs_header.file_count -= 1;
  w.op_index = index;
  w.op_length = 0;
  w.op_mode = 0;
  prepare_header_target();
  w.delete_requested = true;
  return fs_ok;
}

int fs_write_file(const char* name, const char* description, const char* category,
                  const char* version, const void* data, uint32_t length) {
  fs_run();
  uint8_t header[fs_max_header];
  const int header_length = fs_make_header(header, name, description, category, version);
  if (header_length < 0) return fs_too_much_data;
  const uint64_t total = uint64_t(header_length) + length;
  // An older file of the same name goes only when the new one is sure to
  // take its place: the room is counted as if it were gone already, and a
  // refusal leaves it stored.
  const int16_t old = fs_find(name);
  uint64_t room = fs_header.free_blocks;
  if (old >= 0) room += fs_blocks_of(fs_length(old));
  if (room * block_size < total) return fs_no_room;
  if (old < 0 && fs_header.file_count >= fs_max_files) return fs_directory_full;
  if (old >= 0) {
    const int r = fs_delete(old);
    if (r != fs_ok) return r;
    fs_run();
  }
  const int r = fs_create(uint32_t(total));
  if (r != fs_ok) return r;
  fs_run();
  int a = fs_append(header, uint32_t(header_length));
  if (a != fs_ok) return a;
  fs_run();
  a = fs_append_all(data, length);
  if (a != fs_ok) return a;
  fs_run();
  return fs_ok;
}

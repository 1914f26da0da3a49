// The flash file system inside the storage image: header blocks 0 and 1,
// directory blocks 2 and 3, files packed from block 4, all changes made in
// small steps by fs_step so an interruption leaves the old or the new state.
#pragma once
#include <cstdint>

struct fs_header_record {
  uint8_t valid_mark = 0xFF;
  uint8_t written_mark = 0;
  uint8_t directory = 0;
  uint8_t reserved0 = 0;
  uint16_t free_blocks = 32764;
  uint16_t file_count = 0;
  uint8_t move_pending = 0;
  uint8_t reserved1 = 0;
  uint16_t move_dest = 0;
  uint16_t move_left = 0;
  uint16_t move_distance = 0;
};

extern fs_header_record fs_header;

constexpr int fs_max_files = 512;
constexpr int fs_max_header = 256;
constexpr int fs_name_size = 32;  // 31 characters and a NUL

// Result codes.
enum : int {
  fs_ok = 0,
  fs_no_room = 1,         // fs_create: not enough free blocks
  fs_too_much_data = 2,   // fs_append: more bytes than announced
  fs_directory_full = 3,  // fs_create: the directory holds 512 files
  fs_no_file = 4,         // fs_delete: no entry with that index
  fs_busy = 6,            // fs_create / fs_delete: the state machine is not idle
  fs_piece_too_long = 7,  // fs_append: more than 256 bytes at once
  fs_not_waiting = 8,     // fs_append: no file is waiting for data
};

// The states of fs_step, by the numbers the store has always used for them
// (1 and 2 are not used). A create runs idle, 4, 5..., 6, then waits for its
// data in 7 (8, 9 and 10 while pieces are programmed) and ends 11, 12, 13,
// idle. A delete runs idle, 14, 15..., 16, 17, 18, 19, 20, then once per
// block to move 21, 17, 18, 19, 20, and ends idle.
enum : int {
  fs_state_mounted = 0,                 // resumes a move the saved store left pending
  fs_state_idle = 3,                    // takes up a create or delete request
  fs_state_create_copy_setup = 4,       // sets up the directory copy
  fs_state_create_copy = 5,             // one entry per step, the new entry last
  fs_state_create_ready = 6,            // the new file is ready for its data
  fs_state_waiting_for_data = 7,        // until fs_append hands over a piece
  fs_state_block_erased = 8,            // the writer entered a new block
  fs_state_flush = 9,                   // programs a staging buffer
  fs_state_flushed = 10,                // programs what is left, or the file is complete
  fs_state_create_erase_header = 11,    // erases the block the new header goes to
  fs_state_create_program_header = 12,  // programs it, supersedes the old one
  fs_state_create_done = 13,
  fs_state_delete_copy_setup = 14,      // sets up the directory copy
  fs_state_delete_copy = 15,            // one entry per step, the deleted one left out
  fs_state_delete_switch_directory = 16,
  fs_state_delete_erase_header = 17,    // also after every moved block, so the header
  fs_state_delete_program_header = 18,  //   records how far the move has come
  fs_state_delete_header_written = 19,
  fs_state_delete_move_next = 20,       // erases the next block to move, or ends the delete
  fs_state_delete_move_block = 21,      // moves one block down
};

int fs_step();
int16_t fs_find(const char* name);
uint32_t fs_first_block(int index);
uint32_t fs_length(int index);
int fs_entry(int index, uint8_t out[8]);
uint16_t fs_data_offset(int index);
int fs_field(int index, int field, char* out);
uint32_t fs_read(int index, uint32_t offset, void* buffer, uint32_t count);
// Reads the zero-terminated texts of a stored file's data one after the
// other (list files, update lists). A text without a terminator ends where
// the file ends, and nothing beyond the file is ever read, whatever its
// header claims.
struct fs_text_reader {
  uint32_t position = 0;
  uint32_t end = 0;
  // Whether the text read last ended with its zero byte.
  bool terminated = false;

  // false when no file has that name.
  bool open(const char* name);
  bool more() const { return position < end; }
  // Up to size - 1 characters into out; the position moves past the
  // terminator. false when no text is left.
  bool next(char* out, uint16_t size);
};
// The files of one category (header field 2, e.g. "Picture"), in store
// order, as every stored-file list shows them: the directory indexes of the
// first `max` go into `indexes`; returns how many there are in all.
int fs_find_category(const char* category, int16_t* indexes, int max);
// The name a file's bytes carry in their header: 0x02, then the name of 1
// to 31 characters and its zero byte, the other fields, and the 0x03 end
// mark within the first 256 bytes. Copies the name into out (32 bytes) and
// returns its length; 0 (out empty) when the bytes carry no such header.
int fs_header_name(const uint8_t* bytes, uint32_t length, char* out);
int fs_make_header(uint8_t* buffer, const char* name, const char* description,
                   const char* category, const char* version);
int fs_create(uint32_t size);
int fs_append(const void* data, uint32_t count);
// The most bytes one fs_append takes.
constexpr uint32_t fs_append_max = 256;
// Appends `length` bytes to the file being created in pieces of at most
// fs_append_max bytes, running fs_step until 0 after each. Stops at the
// first piece fs_append refuses and returns its result (the later pieces are
// not offered), after giving up the half-made file with fs_abandon so the
// store is idle again and counts nothing of it; fs_ok when every byte was
// taken.
int fs_append_all(const void* data, uint32_t length);
int fs_delete(int index);
// Gives up a created file that is still waiting for its data: nothing of it
// becomes part of the store (the directory never names it) and its blocks
// are free again. fs_not_waiting when no file is waiting.
int fs_abandon();

// Watches the pieces handed to fs_append (tests): called with each piece's
// length before anything is taken; a non-zero result is returned by
// fs_append as its own and the piece is not taken. nullptr (the default)
// for none.
using fs_append_hook_fn = int (*)(uint32_t count);
extern fs_append_hook_fn fs_append_hook;

// Runs fs_step until it returns 0.
void fs_run();
// Chooses the current header and copies it to memory (or a fresh one).
void fs_mount();
// Whether header block 0 or 1 holds a valid header.
bool fs_has_header();
// Forgets the writer, the requests and the state (start-up and tests).
void fs_reset();
// Writes fs_header afresh: erases the other header block, programs the
// header there and supersedes the current one (the legacy take-over uses it).
void fs_write_header();
// The state machine's state (an fs_state_ value).
int fs_state();

// The store pattern every saving page follows: delete an older file of the
// same name, create, append header and data in pieces of at most 256 bytes,
// running fs_step to completion between the calls. The older file is only
// deleted when the new one fits in its place; otherwise fs_no_room (or
// fs_directory_full) is returned and the older file stays. Returns an fs_
// result code.
int fs_write_file(const char* name, const char* description, const char* category,
                  const char* version, const void* data, uint32_t length);

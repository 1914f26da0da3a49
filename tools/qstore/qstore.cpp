// qstore: look into and change a storage file offline, with the program's
// own store code. The file is the scrambled image, as the assistant saves it.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "media/picture.h"
#include "media/picture_decode.h"
#include "media/sound.h"
#include "media/sound_source.h"
#include "media/store.h"
#include "platform/files.h"
#include "platform/system.h"
#include "storage/fs.h"
#include "storage/resource_import.h"
#include "storage/storage.h"

namespace {

// Printed to standard output for --help and, after the problem, to standard error on every usage
// error.
const char* const usage =
    "usage: qstore [--file STORAGE] COMMAND [ARGS]\n"
    "\n"
    "Works on a storage file (default: the assistant's own storage file).\n"
    "\n"
    "commands:\n"
    "  ls                 list the files: index, name, category, version, length, first block\n"
    "  get NAME [OUT]     write the stored file NAME (header and data) to OUT, or to\n"
    "                     standard output\n"
    "  put FILE           store FILE, a store file with its header (as a resource file\n"
    "                     holds it), replacing a stored file of the same name\n"
    "  rm NAME            delete the stored file NAME\n"
    "  import [--normalise] FILE...\n"
    "                     convert picture files (.png .jpg .jpeg .gif .bmp .tga) and\n"
    "                     sound files (.wav .ogg: any rate, any number of channels)\n"
    "                     into stored pictures and sounds, named as the Picture and\n"
    "                     Sound Managers name them (the file's name without its\n"
    "                     ending, cut to 23 characters, and \"~\"): 480 x 180 pictures\n"
    "                     as they are, others framed by Fill; --normalise raises each\n"
    "                     sound to full scale. A name already stored, or a file that\n"
    "                     cannot be converted, is refused with the manager's reason;\n"
    "                     the others are stored\n"
    "  check              check the store's header and directory; exit 1 on a fault\n"
    "  rsc --name N [--description D] [--category C] [--version V] DATA OUT\n"
    "                     wrap the data file DATA with a file header into OUT\n"
    "\n"
    "put, rm and import on the assistant's own storage file are refused while the\n"
    "assistant runs: it would overwrite the change when it saves at its end.\n"
    "\n"
    "exit status: 0 done, 1 failed (missing file, no room, faults found, a file\n"
    "refused, the assistant runs), 2 wrong usage\n";

// Prints "qstore: what: detail", or just "qstore: what" when detail is empty, and returns 1 so
// that a command can end with `return fail(...)` as its exit status.
int fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "qstore: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  return 1;
}

// Returns 2, the exit status for wrong usage, after printing the problem and the whole usage text.
int bad_usage(const char* what) {
  std::fprintf(stderr, "qstore: %s\n%s", what, usage);
  return 2;
}

// Reads the whole file in 64 KiB pieces; `out` is cleared only once the file is open, so when
// opening fails it keeps what it held.
bool read_file(const std::string& path, std::vector<uint8_t>& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  out.clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  // fread gives 0 both at the end and on an error, so ferror is what tells a complete read from a
  // failed one.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// The path "-" means standard output, which is flushed but never closed so later printf output
// still works.
bool write_file(const std::string& path, const void* data, size_t size) {
  std::FILE* f = path == "-" ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data, 1, size, f) == size;
  // The flush is tried even when fwrite fell short, and every step's failure is folded into the
  // result.
  ok = std::fflush(f) == 0 && ok;
  if (f != stdout) ok = std::fclose(f) == 0 && ok;
  return ok;
}

// The store file is replaced whole, as the assistant saves it: written
// beside it, flushed to disk, then renamed over it.
bool save_store(const std::string& path) {
  // The whole image of storage_size bytes is written, not just the part that holds files.
  return plat_write_file_atomic(path.c_str(), storage_image, storage_size) == 0;
}

// Loads the storage file into the image and mounts it. A missing file is an
// empty store when `may_create`.
bool load_store(const std::string& path, bool may_create, std::string& error) {
  // Both resets come first, so any bytes a short file does not cover are left as storage_reset
  // sets them.
  storage_reset();
  fs_reset();
  std::FILE* f = plat_fopen(path.c_str(), "rb");
  if (!f) {
    // Only a missing file is an empty store: one that is there but cannot
    // be read must not be replaced by one.
    if (!may_create || plat_fopen_error() != ENOENT) {
      // Reached for any open failure when creation is not allowed, and for every failure except
      // ENOENT when it is.
      error = "cannot open storage file: " + path + " (" + plat_error_text(plat_fopen_error()) + ")";
      return false;
    }
    // The fresh store is formatted but not mounted; fs_mount runs only after an image was read.
    storage_format();
    return true;
  }
  size_t done = 0, n;
  while (done < storage_size && (n = std::fread(storage_image + done, 1, storage_size - done, f)) > 0) done += n;
  const bool failed = std::ferror(f) != 0;
  // errno is saved before fclose can change it; when it is 0 the message falls back to EIO.
  const int read_error = errno;
  std::fclose(f);
  if (failed) {
    error = "cannot read storage file: " + path + " (" + plat_error_text(read_error ? read_error : EIO) + ")";
    return false;
  }
  fs_mount();
  return true;
}

// Copies header field `which` of entry `index` through a 128-byte buffer; ls asks for field 2
// (category) and field 3 (version).
std::string field(int index, int which) {
  char out[128];
  fs_field(index, which, out);
  return out;
}

// Whether `path` is the assistant's own storage file (however it is spelled).
bool is_assistants_store(const std::string& path) {
  // weakly_canonical makes different spellings of one path compare equal; on any error the path
  // counts as not the assistant's, so no instance lock is asked for.
  std::error_code ec;
  const auto mine = std::filesystem::weakly_canonical(plat_host_path(storage_path), ec);
  if (ec) return false;
  const auto given = std::filesystem::weakly_canonical(path, ec);
  return !ec && mine == given;
}

int cmd_ls() {
  fs_run();
  std::printf("%5s  %-31s  %-15s  %-7s  %10s  %5s\n", "index", "name", "category", "version", "length", "block");
  // Bounded by fs_max_files as well, so a damaged file_count cannot make the loop read past the
  // directory.
  for (int i = 0; i < fs_header.file_count && i < fs_max_files; ++i) {
    char name[32];
    // fs_field returns 0 when the entry has no valid header; the row is then shown as "(damaged)",
    // still with its length and first block.
    if (fs_field(i, 0, name) == 0) {
      std::printf("%5d  %-31s  %-15s  %-7s  %10u  %5u\n", i, "(damaged)", "", "", fs_length(i), fs_first_block(i));
      continue;
    }
    std::printf("%5d  %-31s  %-15s  %-7s  %10u  %5u\n", i, name, field(i, 2).c_str(), field(i, 3).c_str(), fs_length(i),
                fs_first_block(i));
  }
  // The totals come straight from the header, so a file_count above the limit shows here even
  // though fewer rows were listed.
  std::printf("%u files, %u free blocks\n", unsigned(fs_header.file_count), unsigned(fs_header.free_blocks));
  return 0;
}

int cmd_get(const char* name, const char* out) {
  fs_run();
  const int16_t i = fs_find(name);
  if (i < 0) return fail("no such file in the store", name);
  // Sized by the directory's length; a short read from fs_read means the entry claims more than
  // the image holds.
  std::vector<uint8_t> bytes(fs_length(i));
  if (fs_read(i, 0, bytes.data(), uint32_t(bytes.size())) != bytes.size()) return fail("file runs past the image", name);
  // With no OUT given, the file goes to standard output.
  if (!write_file(out ? out : "-", bytes.data(), bytes.size())) return fail("cannot write", out ? out : "-");
  return 0;
}

int cmd_put(const std::string& store_path, const char* file) {
  std::vector<uint8_t> bytes;
  if (!read_file(file, bytes)) return fail("cannot read", file);
  // The name is the header's first field.
  if (bytes.size() < 3 || bytes[0] != 0x02) return fail("not a store file (no header)", file);
  size_t end = 1;
  while (end < bytes.size() && end < size_t(fs_max_header) && bytes[end] != 0x03) ++end;
  if (end >= bytes.size() || bytes[end] != 0x03) return fail("not a store file (header has no end mark)", file);
  std::string name;
  // The name runs from byte 1 to the first 0 byte or the end mark, at most 31 characters; for 02
  // 'L' 'o' 'g' 00 'x' 03 the name is "Log".
  for (size_t k = 1; k < end && bytes[k] && name.size() < 31; ++k) name += char(bytes[k]);
  if (name.empty()) return fail("the file's header has no name", file);

  // A file larger than the whole image can never fit, so it is refused before resource_store is
  // tried.
  if (bytes.size() > storage_size) return fail("the store has no room for", file);
  const int r = resource_store(name.c_str(), bytes.data(), uint32_t(bytes.size()));
  if (r == fs_directory_full) return fail("the store's directory is full", file);
  if (r == fs_no_room) return fail("the store has no room for", file);
  if (r != fs_ok) return fail(("the store refused the file (code " + std::to_string(r) + ")").c_str(), file);
  if (!save_store(store_path)) return fail("cannot write storage file", store_path);
  std::printf("stored %s (%zu bytes)\n", name.c_str(), bytes.size());
  return 0;
}

int cmd_rm(const std::string& store_path, const char* name) {
  fs_run();
  const int16_t i = fs_find(name);
  if (i < 0) return fail("no such file in the store", name);
  // The directory is found again with fs_run after the delete, before the image is saved.
  const int r = fs_delete(i);
  if (r != fs_ok) return fail(("the store refused the delete (code " + std::to_string(r) + ")").c_str(), name);
  fs_run();
  if (!save_store(store_path)) return fail("cannot write storage file", store_path);
  return 0;
}

// The name of a file without its folders.
const char* base_name(const char* path) {
  // Both separators count, so "a/b\c.png" gives "c.png"; a path ending in a separator gives an
  // empty name.
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// One sound file into the store, as the Sound Manager's Create makes it
// from a Single source. false (with the reason on standard error) when it
// is refused.
bool import_sound(const char* file, bool normalise) {
  char name[sound_typed_name_max + 2];
  sound_name_from_file(file, name, sizeof name);
  auto refuse = [&](const char* why) {
    std::fprintf(stderr, "qstore: %s: refused: %s\n", file, why);
    return false;
  };
  if (std::strlen(name) < size_t(sound_typed_name_min) + 1) return refuse("the name must have at least 2 characters");
  fs_run();
  // The name is checked before the conversion, so a taken name costs no decoding.
  if (fs_find(name) >= 0) return refuse("Select a different file name - Name already in use");
  const uint8_t r = sound_make_files(&file, 1, name, normalise);
  if (r != wav_ok) return refuse(sound_message(r));
  // The converted sound lies in sound_buffer; its length is taken and the global zeroed before
  // storing, so even a refused store leaves no length behind.
  const uint32_t length = sound_buffer_length;
  sound_buffer_length = 0;
  if (media_store(sound_buffer, length) != fs_ok) return refuse(media_store_full_message);
  std::printf("stored %s (%u bytes) from %s\n", name, unsigned(length), file);
  return true;
}

// One picture file into the store, as the Picture Manager stores it
// (framed by Fill when it is not 480 x 180). false (with the reason on
// standard error) when it is refused.
bool import_picture(const char* file) {
  char name[fs_name_size];
  picture_name_of(base_name(file), name);
  fs_run();
  // A name in use is given the Picture Manager's own code, so picture_reason supplies the same
  // message the manager shows.
  const uint8_t r = fs_find(name) >= 0 ? uint8_t(picture_name_in_use) : picture_import_file(file, name, picture_fill);
  if (r != picture_stored) {
    std::fprintf(stderr, "qstore: %s: refused: %s\n", file, picture_reason(r));
    return false;
  }
  std::printf("stored %s (%s)\n", name, file);
  return true;
}

// Converts and stores each file; the store is saved once when any was
// stored. 1 when any file was refused.
int cmd_import(const std::string& store_path, int argc, char** argv, int at) {
  bool normalise = false;
  std::vector<const char*> files;
  // --normalise may stand anywhere among the files and applies to every sound, even those named
  // before it.
  for (int i = at; i < argc; ++i) {
    if (std::strcmp(argv[i], "--normalise") == 0)
      normalise = true;
    else
      files.push_back(argv[i]);
  }
  if (files.empty()) return bad_usage("import needs at least one file");
  int stored = 0, refused = 0;
  for (const char* file : files) {
    bool ok = false;
    // Pictures are tested first, by the base name; sounds are tested on the full path.
    if (picture_is_picture_file(base_name(file)))
      ok = import_picture(file);
    else if (sound_source_kind_known(file))
      ok = import_sound(file, normalise);
    else
      std::fprintf(stderr,
                   "qstore: %s: refused: not a kind of file the assistant converts "
                   "(pictures: .png .jpg .jpeg .gif .bmp .tga; sounds: .wav .ogg)\n",
                   file);
    ++(ok ? stored : refused);
  }
  // The store is saved only when something was stored, so a run where every file is refused leaves
  // the storage file untouched; refused files still give exit 1 even after others were saved.
  if (stored > 0 && !save_store(store_path)) return fail("cannot write storage file", store_path);
  return refused ? 1 : 0;
}

int cmd_check() {
  int faults = 0;
  auto fault = [&](const std::string& text) {
    std::printf("fault: %s\n", text.c_str());
    ++faults;
  };
  int valid = 0;
  // The header blocks are the first two 4096-byte blocks; one counts as valid when its bytes are
  // 0xFF then 0. Exactly one is expected, and none is reported as an empty store, not as a fault.
  for (uint32_t b = 0; b < 2; ++b)
    if (storage_read(b * 4096) == 0xFF && storage_read(b * 4096 + 1) == 0) ++valid;
  if (valid == 0) std::printf("no valid header: an empty store\n");
  if (valid == 2) fault("both header blocks hold a valid header");
  if (fs_header.move_pending) {
    std::printf("move pending: %u blocks left, next block %u, distance %u (finished at the next start)\n",
                unsigned(fs_header.move_left), unsigned(fs_header.move_dest), unsigned(fs_header.move_distance));
    // Finishing the move changes only the image in memory; check never saves, so the storage file
    // stays as it was.
    fs_run();
    if (fs_header.move_pending) fault("the pending move cannot be finished");
  }
  if (fs_header.file_count > fs_max_files) fault("file count " + std::to_string(fs_header.file_count) + " above 512");
  // Files must lie back to back from block 4; entry 0 at block 4 with length 5000 takes 2 blocks,
  // so entry 1 is expected at block 6.
  uint32_t expect = 4, used = 0;
  for (int i = 0; i < fs_header.file_count && i < fs_max_files; ++i) {
    const uint32_t first = fs_first_block(i), length = fs_length(i);
    const std::string where = "entry " + std::to_string(i);
    if (first != expect) fault(where + ": starts at block " + std::to_string(first) + ", expected " + std::to_string(expect));
    // A first block below 4 would overlap the header blocks, and a length past the image's end
    // cannot be read; the loop stops here because the entries after it cannot be placed.
    if (first < 4 || first >= storage_block_count || length > storage_size - first * 4096) {
      fault(where + ": lies outside the image");
      break;
    }
    char name[32];
    if (fs_field(i, 0, name) == 0) fault(where + ": no valid file header");
    // Rounds up to whole blocks: a length of 4097 takes 2 blocks, a length of 0 takes none.
    const uint32_t blocks = (length + 4095) / 4096;
    expect = first + blocks;
    used += blocks;
  }
  // A store taken over from the older, smaller file got that file's free
  // count plus 24573, which leaves 195 blocks of the larger image uncounted
  // for good: that is what the take-over writes, not a fault.
  const uint32_t all_free = 32764 - used;
  const uint32_t taken_over_free = 7996 + 24573 - used;
  // The `used <= ...` test keeps the unsigned subtraction from wrapping; with 100 blocks used, a
  // taken-over store holds 32469 free blocks against 32664, which is 195 fewer.
  const bool taken_over = used <= 7996 + 24573 && fs_header.free_blocks == taken_over_free;
  if (fs_header.free_blocks != all_free && !taken_over)
    fault("free blocks " + std::to_string(fs_header.free_blocks) + ", but the files leave " + std::to_string(all_free));
  if (faults == 0)
    std::printf("ok: %u files, %u blocks used%s\n", unsigned(fs_header.file_count), used,
                taken_over ? " (taken over from the older store: 195 blocks are not counted as free)" : "");
  return faults ? 1 : 0;
}

int cmd_rsc(int argc, char** argv, int at) {
  const char* name = nullptr;
  const char* description = "";
  const char* category = "";
  const char* version = "";
  std::vector<const char*> rest;
  for (int i = at; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the word after the option as its value and moves `i` past it; false when the option is
    // the last word.
    auto value = [&](const char*& target) {
      if (i + 1 >= argc) return false;
      target = argv[++i];
      return true;
    };
    if (a == "--name") {
      if (!value(name)) return bad_usage("--name needs a value");
    } else if (a == "--description") {
      if (!value(description)) return bad_usage("--description needs a value");
    } else if (a == "--category") {
      if (!value(category)) return bad_usage("--category needs a value");
    } else if (a == "--version") {
      if (!value(version)) return bad_usage("--version needs a value");
    } else {
      // Every other word is taken as a file, including an unknown option such as "--foo".
      rest.push_back(argv[i]);
    }
  }
  // DATA and OUT must both be given, and nothing else.
  if (!name || rest.size() != 2) return bad_usage("rsc needs --name, a data file and an output file");
  uint8_t header[fs_max_header];
  const int hl = fs_make_header(header, name, description, category, version);
  if (hl < 0) return fail("header texts too long", "");
  std::vector<uint8_t> data;
  if (!read_file(rest[0], data)) return fail("cannot read", rest[0]);
  // The output is the header followed by the data exactly as read.
  std::vector<uint8_t> out(header, header + hl);
  out.insert(out.end(), data.begin(), data.end());
  if (!write_file(rest[1], out.data(), out.size())) return fail("cannot write", rest[1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string store_path;
  int i = 1;
  // Options come before the command; the first word that is not --file, --file=PATH or help is
  // taken as the command.
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    if (a == "--file") {
      if (i + 1 >= argc) return bad_usage("--file needs a path");
      store_path = argv[++i];
    } else if (a.rfind("--file=", 0) == 0) {
      // substr(7) removes the "--file=" prefix, so "--file=a.img" gives "a.img".
      store_path = a.substr(7);
    } else {
      break;
    }
  }
  if (i >= argc) return bad_usage("no command");
  const std::string cmd = argv[i++];
  const int args = argc - i;
  // rsc never touches a store, so it runs before the default path is chosen and before any lock.
  if (cmd == "rsc") return cmd_rsc(argc, argv, i);
  if (store_path.empty()) store_path = plat_host_path(storage_path);

  // The assistant writes its whole store back when it ends: a change made
  // meanwhile would be lost, so writing commands need its instance lock.
  const bool writes = cmd == "put" || cmd == "rm" || cmd == "import";
  // The lock is asked for only when a writing command targets the assistant's own file; any other
  // path is written without a lock.
  if (writes && is_assistants_store(store_path)) {
    std::string problem;
    const plat_lock_result lock = storage_lock(&problem);
    if (lock == plat_lock_result::busy)
      return fail("the assistant is running; end it first, or its save at the end would undo this change",
                  store_path);
    if (lock == plat_lock_result::failed) return fail("cannot take the assistant's instance lock", problem);
  }

  std::string error;
  // Each command checks its argument count; a wrong count falls through to the usage error at the
  // end. Import has no count here because cmd_import checks for files itself.
  if (cmd == "ls" && args == 0) {
    if (!load_store(store_path, false, error)) return fail(error.c_str(), "");
    return cmd_ls();
  }
  if (cmd == "get" && (args == 1 || args == 2)) {
    if (!load_store(store_path, false, error)) return fail(error.c_str(), "");
    return cmd_get(argv[i], args == 2 ? argv[i + 1] : nullptr);
  }
  if (cmd == "put" && args == 1) {
    // Only put and import may start from a missing storage file; ls, get, rm and check need an
    // existing one.
    if (!load_store(store_path, true, error)) return fail(error.c_str(), "");
    return cmd_put(store_path, argv[i]);
  }
  if (cmd == "rm" && args == 1) {
    if (!load_store(store_path, false, error)) return fail(error.c_str(), "");
    return cmd_rm(store_path, argv[i]);
  }
  if (cmd == "import") {
    if (!load_store(store_path, true, error)) return fail(error.c_str(), "");
    return cmd_import(store_path, argc, argv, i);
  }
  if (cmd == "check" && args == 0) {
    if (!load_store(store_path, false, error)) return fail(error.c_str(), "");
    return cmd_check();
  }
  return bad_usage(("unknown command or wrong arguments: " + cmd).c_str());
}

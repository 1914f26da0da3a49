// Files and folders, addressed by the Windows-style paths the program keeps
// ("c:\ProgramData\..."). Only this layer turns them into host paths.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Host path for a Windows-style path (drive letter, backslashes), by the
// ordered mapping table; with QUORVAN_ROOT set the whole drive maps below it.
// A path without a drive letter is taken as a host path (tools pass those).
std::string plat_host_path(const char* win_path);
// The Windows-style path ("c:\...") of a host path, the way the program
// names files (a file dropped on the window, for example); empty when the
// file has none (with QUORVAN_ROOT set, a file outside the sandboxed drive).
// On Windows a native path is already one.
std::string plat_win_path(const char* host_path);

// fopen of a Windows-style path ("rb", "wb", ...); nullptr when it fails.
// A file opened for reading is found whatever the case of its name's last
// part, as Windows finds it. Only regular files are opened: a pipe, a device
// or anything else that is not a file is refused without waiting (opening
// or reading one could wait for ever), on Windows also by the reserved
// device names ("NUL.wav", "COM1.rsc"). Files from outside the program are
// read only through this.
std::FILE* plat_fopen(const char* win_path, const char* mode);
// The same for a path of this machine taken as it stands, never mapped (a
// file named on a command line, such as a screenshot's): with
// QUORVAN_ROOT set a Windows path with a drive letter is still the
// system's own, not one below the root.
std::FILE* plat_fopen_host(const char* host_path, const char* mode);
// Why this thread's last plat_fopen failed: an errno value (ENOENT when
// nothing is there, EACCES, EISDIR for a folder, ...) or
// plat_error_not_a_file; 0 after a success.
constexpr int plat_error_not_a_file = 0x7001;
int plat_fopen_error();
// A plat_fopen_error value in words, for messages.
std::string plat_error_text(int error);

// Size of a file in bytes; -1 when it cannot be read.
int64_t plat_file_size(const char* win_path);
// Tests make a file change at the worst moment, as another program writing
// it then would: once plat_file_size has measured a file, the hook is called
// with its path and may grow, shrink or rewrite it before the size is
// answered. nullptr removes it.
using plat_size_taken = void (*)(const char* win_path);
void plat_file_size_hook(plat_size_taken hook);
// For the backends' plat_file_size: calls the hook, if there is one.
void plat_file_size_taken(const char* win_path);

// Whether the file exists and is protected against writing: the read-only
// attribute on Windows; here no write permission bits at all (which root
// would otherwise ignore), or none that let this user write it.
bool plat_file_read_only(const char* win_path);

// Writes the whole buffer to a temporary file in the same folder, flushes it
// to disk and renames it over `win_path`, so the old file stays intact if
// anything fails. 0 on success, otherwise an errno value. A target marked
// read-only (plat_file_read_only) is not replaced: EACCES.
int plat_write_file_atomic(const char* win_path, const void* data, size_t size);
// Whether the temporary file `name`, found in the folder of `target_name`,
// is one that plat_write_file_atomic made for that target ("... Storage
// 400.saving-Ab12Cd" here, "... Storage 400.saving-1234-5" as the Windows
// build names them); what a write killed half-way leaves behind.
bool plat_is_save_leftover(const char* name, const char* target_name);
// Whether plat_write_file_atomic flushes to disk (on by default). Test roots
// are thrown away within seconds, and flushing 128 MiB per boot would cost
// each test seconds: the harness turns it off.
void plat_files_sync(bool on);

enum : uint32_t {
  plat_attr_folder = 0x10,
  plat_attr_hidden = 0x02,
  plat_attr_system = 0x04,
};

struct plat_dir_entry {
  std::string name;
  uint32_t attributes = 0;
};

// Entries of the folder of `win_pattern` whose names match its last part
// ("*" and "?" wildcards, case-insensitive; a name without a dot also
// matches as if it ended in one, so "*.*" lists every entry), in the order
// the system returns them, "." and ".." included when they match.
std::vector<plat_dir_entry> plat_list(const char* win_pattern);

// Attribute bits of a path; 0xFFFFFFFF when it does not exist.
uint32_t plat_attributes(const char* win_path);
bool plat_delete_file(const char* win_path);
// Copies a file, replacing the target; the target appears whole or not at
// all, with the source's permissions. A folder is not copied.
bool plat_copy_file(const char* from_win_path, const char* to_win_path);
bool plat_create_folder(const char* win_path);  // also creates missing parents
bool plat_remove_folder(const char* win_path);  // empty folders only
// The system's error number of the calling thread's last failed delete,
// copy, folder operation or current-folder query (errno here; the Windows
// build reports its own numbers).
int plat_last_error();
// Whether a failure numbered `error` (plat_last_error) passes by itself:
// another program holds the file open for a moment, as a virus scanner or
// the desktop does with a file just made (Windows' sharing and lock
// violations; EBUSY and ETXTBSY here). Such an operation is worth another
// try after a short pause.
bool plat_error_transient(int error);
// The system's numbers (plat_last_error) for those two, for no permission,
// and for a part of a path that is a file where a folder should be (ENOTDIR
// here, "path not found" on Windows).
extern const int plat_error_in_use;
extern const int plat_error_locked;
extern const int plat_error_access_denied;
extern const int plat_error_not_a_folder;

// What sets the systems' file systems apart, for the callers and tests
// that must know. Whether a folder holds things that are no files to read:
// pipes, devices and the system's own files (/proc) here; on Windows only
// files and folders.
extern const bool plat_folders_hold_special_files;
// Whether every folder holds the system's device names ("NUL.wav" is the
// null device on Windows), which plat_fopen refuses.
extern const bool plat_reserved_device_names;
// Whether a file held open keeps its folder from being removed (Windows);
// here the folder can go while a program holds a file in it.
extern const bool plat_open_files_keep_folders;

// Tests make copies fail as the system would: before each plat_copy_file
// the hook is asked with its two paths and answers the system's error
// number to fail with, or 0 to copy. nullptr removes it.
using plat_copy_fault = int (*)(const char* from_win_path, const char* to_win_path);
void plat_copy_fault_hook(plat_copy_fault hook);
// For the backends' plat_copy_file: the hook's answer, 0 without a hook.
int plat_copy_fault_check(const char* from_win_path, const char* to_win_path);

// Free space on the drive of `win_path` in MiB; false when the query fails.
bool plat_disk_free_mib(const char* win_path, uint64_t& mib);
// Tests fake the free space: a negative value makes the query fail; call
// plat_disk_free_fake_clear to return to the real query.
void plat_disk_free_fake(int64_t mib);
void plat_disk_free_fake_clear();

// The current folder as a Windows-style path ("c:\...").
std::string plat_current_folder();
// The current folder into `buffer` of `size` bytes: its length when it fits,
// the size it needs (with the terminator) when it does not, 0 when it cannot
// be read (then plat_last_error tells why). Below QUORVAN_ROOT a folder
// outside the sandboxed drive cannot be read.
size_t plat_get_current_folder(char* buffer, size_t size);
// Each system's reading of the current folder behind the two above, into
// `win` as a Windows-style path; with `inside_root`, a folder outside the
// drive below QUORVAN_ROOT fails. False with plat_last_error set on failure.
bool plat_current_folder_read(std::string& win, bool inside_root);

// The installation finisher: started from the folder of the unpacked
// installation files, it copies them into the program folder, places the
// desktop shortcut, moves the shipped resource files to the data folder and
// writes the uninstall entry, while a small window asks the user to wait.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/names.h"

constexpr const char* finish_title = "QuorvanAssistantFinishInstall";
constexpr const char* finish_program_folder = "c:\\Program Files\\Tessaly Workshop\\Quorvan Assistant\\";
constexpr const char* finish_data_folder = "c:\\ProgramData\\Tessaly Workshop\\Quorvan Assistant\\";
constexpr const char* finish_desktop_folder = "c:\\Users\\Public\\Desktop\\";
constexpr const char* finish_desktop_shortcut = "c:\\Users\\Public\\Desktop\\" PLAT_NAME_SHORTCUT;
constexpr const char* finish_uninstall_key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\QuorvanAssistant";
constexpr const char* finish_install_location = "C:\\Program Files\\Tessaly Workshop\\Quorvan Assistant";
constexpr const char* finish_url_info = "http://www.tessalyworkshop.com/";
constexpr const char* finish_shortcut_comment = "PC companion of the Quorvan controller for model railways";

constexpr const char* finish_text_wait = "Installing Quorvan Assistant Program. Please wait....";
constexpr const char* finish_text_done = "Finished Installing Quorvan Assistant Program!";
constexpr const char* finish_text_no_folders = "Error - Could not create directories!";
constexpr const char* finish_text_no_target = "Create Target Directory Failed";
constexpr const char* finish_text_path_long = "ERROR - Current Path Too Long!";
constexpr const char* finish_text_no_shortcut = "Error - Could not create shortcut! Code:%d";

// A copy that fails because another program holds the file for a moment
// (a virus scanner, the desktop looking at a new shortcut) is tried again
// after a pause, doubled each time: at most this many attempts in all.
constexpr int finish_copy_attempts = 5;
constexpr uint32_t finish_retry_pause_ms = 100;

constexpr int finish_list_max = 100;
constexpr int finish_name_size = 256;
constexpr uint32_t finish_timer_ms = 100;

// The parts of the work, in their order, as an installation package that
// follows the finisher shows them (finish_state::report_steps).
constexpr const char* finish_step_texts[] = {
    "Creating the program folder",    "Copying the program files",     "Placing the desktop shortcut",
    "Creating the data folder",       "Moving the resource files",     "Writing the uninstall entry",
    "Finishing the installation",
};
constexpr int finish_step_count = int(sizeof finish_step_texts / sizeof finish_step_texts[0]);

struct finish_state {
  int step = 0;            // 0 until the files are in place, then 1
  uint32_t delay = 0;      // counts the ticks of step 1
  bool ended = false;      // the window is closed: the program ends
  bool failed = false;     // an error message was shown
  // Each part of the work is announced on standard error as it starts,
  // "[progress] N/M text", for a package that follows the work.
  bool report_steps = false;
};
extern finish_state finish;

// Resets the state; report_steps stays as it was set.
void finish_reset();
// Shows the wait window with the program's icon and starts the 100 ms timer.
void finish_init(const uint8_t* icon_png, size_t icon_size);
// One timer tick: the whole installation on the first, the closing delay
// after it.
void finish_tick();
// The program's exit codes: the installation finished (or the help was
// shown), an error was reported, an option or the progress file could not
// be used.
enum : int { finish_exit_ok = 0, finish_exit_error = 1, finish_exit_usage = 2 };
// Runs the dialog until it ends; finish_exit_ok or finish_exit_error.
int finish_run(const uint8_t* icon_png, size_t icon_size);

// Creates every folder of `path` up to its last backslash, from the first
// folder below the drive's root; finish_folders_made when they all exist,
// finish_folders_failed when one cannot be made.
enum : int { finish_folders_failed = 0, finish_folders_made = 1 };
int finish_make_folders(const char* path);
// Copies a file, replacing the target, as plat_copy_file does; a failure
// that passes by itself (plat_error_transient) is tried again after a
// pause, up to finish_copy_attempts attempts. On failure plat_last_error
// holds the last attempt's error.
bool finish_copy(const char* from, const char* to);
// The names matching `pattern`, at most finish_list_max, each cut to 255
// characters; returns their number.
int finish_list_files(const char* pattern, char (*names)[finish_name_size]);

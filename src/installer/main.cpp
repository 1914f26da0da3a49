// quorvan-finish-install: the installation finisher's process entry.
#include <cstdio>
#include <cstring>
#include <string>

#include "installer/finisher.h"
#include "platform/console.h"
#include "platform/dialog.h"
#include "platform/system.h"

// The application icon, carried inside the program.
extern const unsigned char qa_icon_png[];
// The size in bytes of qa_icon_png; the bytes and their size are passed to finish_run without
// change.
extern const unsigned long qa_icon_png_size;

namespace {
void usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: " PLAT_NAME_FINISHER " [--headless] [--root DIR] [--progress FILE]\n"
               "Run it from the folder that holds the installation files: it copies them into\n"
               "the program folder, places the shortcut, moves the resource files to the data\n"
               "folder and writes the uninstall entry.\n"
               "  --headless   no windows: texts and messages go to standard error\n"
               "               (also when there is no display)\n"
               "  --root DIR   keep drive C: below DIR (same as QUORVAN_ROOT=DIR)\n"
               "  --progress FILE  what goes to standard error is appended to FILE instead,\n"
               "               with a line \"[progress] N/M text\" as each part of the work\n"
               "               starts, so that an installation package can follow it\n"
               "Exit code 0 when the installation finished, 1 when an error was reported,\n"
               "2 for an unknown option or a progress file that cannot be written.\n");
}
}  // namespace

int main(int argc, char** argv) {
  // A window program on Windows: texts go where the caller sends them.
  plat_console_attach();
  bool headless = false;
  const char* progress = nullptr;
  // A --root or --progress that is the last argument has no value, so it falls through to the
  // unknown-option branch and the run ends with finish_exit_usage.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--headless")) {
      headless = true;
    } else if (!std::strcmp(argv[i], "--root") && i + 1 < argc) {
      // The variable is set for the rest of the process, so the finisher finds DIR in the same
      // place whether it came from this option or from QUORVAN_ROOT.
      plat_set_env("QUORVAN_ROOT", argv[++i]);
    } else if (!std::strcmp(argv[i], "--progress") && i + 1 < argc) {
      progress = argv[++i];
    } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      usage(stdout);
      return finish_exit_ok;
    } else {
      std::fprintf(stderr, PLAT_NAME_FINISHER ": unknown option %s\n", argv[i]);
      usage(stderr);
      return finish_exit_usage;
    }
  }
  // Standard error is redirected before any message is written, so the dialog start-up complaint
  // below also goes into the progress file.
  if (progress) {
    // The file is the package's: a path of the system as it stands.
    if (!std::freopen(progress, "a", stderr)) {
      // A failed freopen leaves standard error closed, so this message goes to standard output
      // instead.
      std::fprintf(stdout, PLAT_NAME_FINISHER ": cannot write %s\n", progress);
      return finish_exit_usage;
    }
    // Unbuffered, so each line reaches the file when it is written and a package reading the file
    // sees each step as it starts.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    // Turns on the step reports that the usage text describes as "[progress] N/M text" lines.
    finish.report_steps = true;
  }
  std::string error;
  // A failed start does not end the run: finish_run still runs, and its messages go to standard
  // error.
  if (!plat_dialog_start(finish_title, headless, error))
    std::fprintf(stderr, PLAT_NAME_FINISHER ": no windows (%s): messages go to standard error\n", error.c_str());
  const int code = finish_run(qa_icon_png, qa_icon_png_size);
  // plat_dialog_end runs whatever finish_run returned; only then is the exit code passed on.
  plat_dialog_end();
  return code;
}

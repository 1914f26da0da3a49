// quorvan-uninstall: the uninstaller's process entry.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dialog.h"
#include "platform/system.h"
#include "uninstaller/uninstaller.h"

// The application icon, carried inside the program.
extern const unsigned char qa_icon_png[];
// The icon's byte count goes with qa_icon_png to uninstall_run, which hands both to the dialog.
extern const unsigned long qa_icon_png_size;

namespace {
// Prints to the stream it is given: standard output for --help, standard error after an unknown
// option.
void usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: " PLAT_NAME_UNINSTALLER " [--headless] [--continue] [--about] [--root DIR]\n"
               "Asks, then removes the Quorvan Assistant: the program folder, the data folder\n"
               "with the assistant's store, the shortcut and the uninstall entry; while the\n"
               "assistant runs it removes nothing and asks for the assistant to be closed.\n"
               "  --headless   no windows: texts and messages go to standard error\n"
               "               (also when there is no display)\n"
               "  --continue   without windows, answer Continue (otherwise the answer is Cancel)\n"
               "  --about      without windows, open the About box first\n"
               "  --root DIR   keep drive C: below DIR (same as QUORVAN_ROOT=DIR)\n"
               "Exit code 0 when it removed the installation, 1 when it was cancelled (or\n"
               "the assistant runs), 2 for an unknown option.\n");
}
}  // namespace

int main(int argc, char** argv) {
  bool headless = false, answer_continue = false, about = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--headless")) {
      headless = true;
    } else if (!std::strcmp(argv[i], "--continue")) {
      answer_continue = true;
    } else if (!std::strcmp(argv[i], "--about")) {
      about = true;
    } else if (!std::strcmp(argv[i], "--root") && i + 1 < argc) {
      plat_set_env("QUORVAN_ROOT", argv[++i]);
    } else if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
      usage(stdout);
      return uninstall_exit_ok;
    } else {
      std::fprintf(stderr, PLAT_NAME_UNINSTALLER ": unknown option %s\n", argv[i]);
      usage(stderr);
      return uninstall_exit_usage;
    }
  }
  std::string error;
  // A failed start does not end the run: the answer then comes only from the events pushed below.
  if (!plat_dialog_start(uninstall_title, headless, error))
    std::fprintf(stderr, PLAT_NAME_UNINSTALLER ": no windows (%s): the answer comes from the command line\n",
                 error.c_str());
  // The pushed events are read by uninstall_run's loop in this order: the About box first, then
  // Continue; when the events run out with no Continue, the result stays uninstall_exit_cancelled.
  if (about) plat_dialog_headless_push({plat_dialog_event_kind::system_command, plat_sys_about});
  if (answer_continue) plat_dialog_headless_push({plat_dialog_event_kind::command, uninstall_id_continue});
  const int code = uninstall_run(qa_icon_png, qa_icon_png_size);
  plat_dialog_end();
  return code;
}

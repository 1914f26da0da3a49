// The desktop session's end on POSIX: a session that ends sends its
// programs SIGTERM (and a closed terminal SIGHUP). Either one, once watched,
// only marks the end; the window backends turn the mark into an
// end_session event, and the program ends as Exit ends it, saving its work.
#include <signal.h>

#include "platform/backend.h"
#include "platform/window.h"

namespace {
volatile sig_atomic_t session_ending = 0;

void on_session_signal(int) { session_ending = 1; }
}  // namespace

void plat_session_end_watch() {
  struct sigaction action {};
  action.sa_handler = on_session_signal;
  sigemptyset(&action.sa_mask);
  // Calls the signal cuts short are resumed: only the event loop looks.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool plat_session_end_take() {
  if (!session_ending) return false;
  session_ending = 0;
  return true;
}

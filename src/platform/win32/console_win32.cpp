// Standard output and error of a window program on Windows.
#include <windows.h>

#include <cstdio>

#include "platform/console.h"

namespace {
bool tried = false;
bool attached = false;

bool valid_handle(HANDLE h) { return h && h != INVALID_HANDLE_VALUE; }
}  // namespace

void plat_console_attach() {
  // The first call decides: a stream the program has pointed elsewhere
  // since (a log file) stays where it is.
  if (tried) return;
  tried = true;
  // Handles from the parent (a pipe, a file, the console of a console
  // program that passed its own) are what the C library already uses.
  if (valid_handle(::GetStdHandle(STD_ERROR_HANDLE))) return;
  // Started from a console without a redirection: write to that console.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  attached = true;
  std::freopen("CONOUT$", "w", stderr);
  std::freopen("CONOUT$", "w", stdout);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void plat_console_release() {
  if (!attached) return;
  std::fflush(stdout);
  std::fflush(stderr);
  // The streams must not keep writing to a console no longer ours.
  std::freopen("NUL", "w", stdout);
  std::freopen("NUL", "w", stderr);
  ::FreeConsole();
  attached = false;
}

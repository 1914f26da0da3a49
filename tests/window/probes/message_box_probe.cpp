// Opens the program's window on the display, makes the system's message
// box fail (as it does where it cannot be shown) and shows one message:
// the program's own message window must say it. Prints "acknowledged" once
// the message was answered, then ends.
// Usage: message_box_probe CAPTION TEXT [--system]  (--system: let the
// system's box be tried first, as a run normally does)
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "display/message_window.h"
#include "platform/window.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: message_box_probe CAPTION TEXT [--system]\n");
    return 2;
  }
  const bool system = argc > 3 && !std::strcmp(argv[3], "--system");
  std::string error;
  message_window_register();
  if (!plat_window_open(plat_backend::desktop, "Quorvan Assistant", 800, 600, error)) {
    std::fprintf(stderr, "message_box_probe: no window: %s\n", error.c_str());
    return 1;
  }
  // A plain light frame, so the program's window shows behind the message.
  std::vector<uint8_t> frame(800 * 600 * 4, 0xE8);
  plat_present(frame.data(), 800, 600, 0, 600);
  plat_message_box_system_fails(!system);
  plat_message_box(argv[1], argv[2]);
  std::printf("acknowledged\n");
  std::fflush(stdout);
  plat_window_close();
  return 0;
}

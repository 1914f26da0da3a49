// Boots the real assistant core on the headless backend in a fresh temporary
// root (the shipped resource files in its data folder) and drives it as a
// person would: ticks, mouse, keys; then reads the frame, the texts drawn,
// the message boxes and the current page.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "display/gfx.h"
#include "platform/headless.h"

class harness {
 public:
  struct options {
    bool import_resources = true;  // copy the built .rsc files into the data folder
    bool start = true;             // run the start-up sequence in the constructor
    // The Main page's connection test soon after start-up. Left out unless a
    // test asks for it: against the quiet server it would fail after ten
    // seconds of ticks and empty the selection in the middle of a test.
    bool connection_test = false;
  };
  harness();
  explicit harness(const options& opt);
  ~harness();
  harness(const harness&) = delete;
  harness& operator=(const harness&) = delete;

  // Start-up sequence on the current root (the constructor does it unless
  // options.start is false).
  void start();
  // End sequence (saves the store when the faked free space allows), then a
  // fresh boot on the same root: what a restart of the program does.
  void restart();
  // Runs the end sequence as closing the window would.
  void close();

  void tick(int n = 1);
  void press(int x, int y, int button = 0);
  void release(int button = 0);
  void move(int x, int y);
  // The mouse wheel turned `notches` (positive away from the user, that is
  // up) with the pointer at x, y, then a tick for the page to act on it.
  void wheel(int x, int y, int notches);
  // Press, tick, release, tick: one click that the page acts on.
  void click(int x, int y);
  // Files dropped on the window: the first one's Windows-style path and how
  // many there were (a backend that names the first only)...
  void drop(const std::string& path, uint32_t count = 1);
  // ... or every one of them, as the desktop backends deliver a drop.
  void drop(const std::vector<std::string>& paths);
  // Key down and up of one virtual-key code.
  void key(uint32_t vk);
  // Types text on a US keyboard (shift for capitals and shifted symbols).
  void type(const std::string& text);

  uint32_t page() const;
  uint32_t pixel(int x, int y) const;  // 0xRRGGBB
  const std::vector<plat_message_record>& messages() const;
  // Texts drawn since the last clear_texts, in order.
  const std::vector<gfx_text_record>& texts() const;
  const gfx_text_record* find_text(const std::string& text) const;
  void clear_texts();
  // Writes the frame to <build>/screenshots/<name>.png (a file left from an
  // earlier run is removed first); returns the path, or an empty string when
  // the PNG could not be written.
  std::string screenshot(const std::string& name) const;

  const std::string& root() const { return root_; }
  // Host path of a Windows-style path under this root.
  std::string host(const char* win_path) const;
  // Host path of the data folder.
  std::string data_folder() const;

 private:
  std::string root_;
  bool connection_test_ = false;
};

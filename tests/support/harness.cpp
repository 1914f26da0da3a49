#include "support/harness.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>

#include "app/pages.h"
#include "app/shell.h"
#include "base/input.h"
#include "base/settings.h"
#include "pages/fetcher.h"
#include "pages/page_list.h"
#include "platform/files.h"
#include "platform/hid.h"
#include "platform/process.h"
#include "platform/system.h"
#include "platform/window.h"
#include "storage/storage.h"
#include "support/build_paths.h"

namespace fs = std::filesystem;

namespace {
std::string fresh_root() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  const fs::path base = fs::temp_directory_path() /
                        ("quorvan-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
  fs::create_directories(base);
  return base.string();
}

// No HID device and no simulator process: a controller plugged into the
// machine, or another test's simulator, must not connect to this test's
// assistant. Tests that want them set their own (plat_hid_use,
// plat_process_use) after constructing the harness.
const plat_hid_backend no_hid_devices = {
    [](plat_hid_visitor, void*) {},
    [](const char*) -> void* { return nullptr; },
    [](void*, uint16_t&, uint16_t&) { return false; },
    [](void*, int&, int&) { return false; },
    [](void*, const uint8_t*, int, int) { return -1; },
    [](void*, uint8_t*, int, int) { return -1; },
    [](void*) {},
};
const plat_process_backend no_processes = {
    [](const char*) -> int32_t { return 0; },
    [](int32_t, const char*) { return false; },
};

void harness_quiet_settings() {
  settings_reset();
  settings.server_port = 9;
  settings.server_local_port = 0;
  settings.sim_in_port = 0;
  settings.sim_out_port = 9;
  std::snprintf(settings.sim_host, sizeof settings.sim_host, "127.0.0.1");
  // Nor is a bridge driver installed on the machine ever loaded.
  std::snprintf(settings.d2xx_path, sizeof settings.d2xx_path, "/nonexistent/libftd2xx.so");
  plat_hid_use(&no_hid_devices);
  plat_process_use(&no_processes);
}

void boot_platform() {
  headless_reset();
  std::string error;
  plat_window_open(plat_backend::headless, "Quorvan Assistant", frame_width, frame_height, error);
  plat_message_box_auto(false);
  // Registration also starts every page's own state afresh.
  pages_register_all();
  app_reset();
  gfx_text_log_on = true;
  gfx_text_log.clear();
}

plat_event make_event(plat_event_kind kind) {
  plat_event e;
  e.kind = kind;
  return e;
}
}  // namespace

harness::harness() : harness(options{}) {}

harness::harness(const options& opt) : root_(fresh_root()), connection_test_(opt.connection_test) {
  plat_set_env("QUORVAN_ROOT", root_.c_str());
  // The root is thrown away at the end: its saves need not reach the disk.
  plat_files_sync(false);
  // Plenty of room unless a test says otherwise.
  plat_disk_free_fake(100000);
  fs::create_directories(data_folder());
  if (opt.import_resources) {
    const fs::path rsc(qa_resource_dir);
    if (fs::is_directory(rsc))
      for (const auto& e : fs::directory_iterator(rsc))
        if (e.path().extension() == ".rsc")
          fs::copy_file(e.path(), fs::path(data_folder()) / e.path().filename(),
                        fs::copy_options::overwrite_existing);
  }
  // The links start at the first tick. Unless a test points them at its own
  // peers (settings between construction and the first tick; a restart
  // keeps them), they bind any free port and talk to the discard port on the
  // loopback address, so no test meets another test's server or simulator.
  harness_quiet_settings();
  boot_platform();
  if (opt.start) start();
}

harness::~harness() {
  if (!app_ended()) app_reset();  // releases the instance lock
  plat_instance_unlock();
  plat_window_close();
  std::error_code ec;
  fs::remove_all(root_, ec);
  plat_set_env("QUORVAN_ROOT", nullptr);
  plat_disk_free_fake_clear();
  plat_hid_use(nullptr);
  plat_process_use(nullptr);
  plat_files_sync(true);
}

void harness::start() {
  plat_set_env("QUORVAN_ROOT", root_.c_str());
  gfx_clear();
  app_startup();
  // As if the connection test had been made long ago.
  if (!connection_test_) fetch_state = fetch_state_idle;
  plat_timer_start(10);
}

void harness::close() { app_handle_event(make_event(plat_event_kind::close)); }

void harness::restart() {
  if (!app_ended()) close();
  boot_platform();
  start();
}

void harness::tick(int n) {
  for (int i = 0; i < n; ++i) app_handle_event(make_event(plat_event_kind::timer));
}

void harness::drop(const std::string& path, uint32_t count) {
  plat_event e = make_event(plat_event_kind::drop);
  e.path = path;
  e.count = count;
  app_handle_event(e);
}

void harness::drop(const std::vector<std::string>& paths) {
  plat_event e = make_event(plat_event_kind::drop);
  e.paths = paths;
  e.count = uint32_t(paths.size());
  if (!paths.empty()) e.path = paths.front();
  app_handle_event(e);
}

void harness::press(int x, int y, int button) {
  plat_event e = make_event(plat_event_kind::mouse_down);
  e.x = x;
  e.y = y;
  e.button = button;
  app_handle_event(e);
}

void harness::release(int button) {
  plat_event e = make_event(plat_event_kind::mouse_up);
  e.button = button;
  app_handle_event(e);
}

void harness::move(int x, int y) {
  plat_event e = make_event(plat_event_kind::mouse_move);
  e.x = x;
  e.y = y;
  app_handle_event(e);
}

void harness::wheel(int x, int y, int notches) {
  plat_event e = make_event(plat_event_kind::wheel);
  e.x = x;
  e.y = y;
  e.wheel = notches;
  app_handle_event(e);
  tick();
}

void harness::click(int x, int y) {
  press(x, y);
  tick();
  release();
  tick();
}

void harness::key(uint32_t vk) {
  plat_event e = make_event(plat_event_kind::key_down);
  e.vk = vk;
  app_handle_event(e);
  e.kind = plat_event_kind::key_up;
  app_handle_event(e);
}

void harness::type(const std::string& text) {
  auto with_shift = [&](uint32_t vk) {
    plat_event e = make_event(plat_event_kind::key_down);
    e.vk = 16;
    app_handle_event(e);
    key(vk);
    e.kind = plat_event_kind::key_up;
    app_handle_event(e);
  };
  for (char c : text) {
    const uint8_t want = uint8_t(c == '\n' ? '\r' : c);
    // The key a person presses for the character: the program's own
    // translation is searched, plain keys before shifted ones.
    bool done = false;
    for (int shift = 0; shift < 2 && !done; ++shift)
      for (uint32_t vk = 1; vk < 256 && !done; ++vk) {
        const bool typing_key = vk == 8 || vk == 13 || vk == 27 || vk == 32 || (vk >= '0' && vk <= '9') ||
                                (vk >= 'A' && vk <= 'Z') || (vk >= 186 && vk <= 192) || (vk >= 219 && vk <= 222);
        if (!typing_key) continue;
        if (input_translate_key(vk, shift != 0) != want) continue;
        if (shift)
          with_shift(vk);
        else
          key(vk);
        done = true;
      }
  }
}

uint32_t harness::page() const { return current_page; }

uint32_t harness::pixel(int x, int y) const { return gfx_rgb_at(x, y); }

const std::vector<plat_message_record>& harness::messages() const { return headless_messages(); }

const std::vector<gfx_text_record>& harness::texts() const { return gfx_text_log; }

const gfx_text_record* harness::find_text(const std::string& text) const {
  for (const gfx_text_record& r : gfx_text_log)
    if (r.text == text) return &r;
  return nullptr;
}

void harness::clear_texts() { gfx_text_log.clear(); }

std::string harness::screenshot(const std::string& name) const {
  const fs::path dir = fs::path(qa_binary_dir) / "screenshots";
  fs::create_directories(dir);
  const std::string path = (dir / (name + ".png")).string();
  std::error_code ec;
  fs::remove(path, ec);  // an old picture must not pass for this one
  if (gfx_write_png(path.c_str()) != gfx_png_written) return "";
  return path;
}

std::string harness::host(const char* win_path) const {
  plat_set_env("QUORVAN_ROOT", root_.c_str());
  return plat_host_path(win_path);
}

std::string harness::data_folder() const { return host(storage_data_folder); }

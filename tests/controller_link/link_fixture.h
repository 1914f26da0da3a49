// What the controller link tests share: an empty store, the link and the
// transfer state as a new process has them, a HID device and a process list
// the test controls, the replies the handler sends, and the serial bridge's
// test double loaded as the assistant loads it.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../../tools/fake_d2xx/fake_d2xx.h"
#include "base/settings.h"
#include "controller_link/ftdi_usb.h"
#include "controller_link/link.h"
#include "controller_link/transfer.h"
#include "platform/dynlib.h"
#include "platform/headless.h"
#include "platform/hid.h"
#include "platform/process.h"
#include "platform/system.h"
#include "storage/fs.h"
#include "storage/storage.h"

using bytes = std::vector<uint8_t>;

// A request packet: the content and its 8-bit sum.
inline bytes packet(bytes content) {
  uint8_t s = 0;
  for (uint8_t b : content) s = uint8_t(s + b);
  content.push_back(s);
  return content;
}

inline bytes le16_bytes(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline bytes le32_bytes(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

inline bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline bytes text_bytes(const std::string& s) {
  bytes b(s.begin(), s.end());
  b.push_back(0);
  return b;
}

// Bytes that differ from file to file and from position to position.
inline bytes pattern(uint32_t length, uint32_t seed) {
  bytes v(length);
  uint32_t x = seed * 2654435761u + 12345u;
  for (uint32_t i = 0; i < length; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = uint8_t(x >> 16);
  }
  return v;
}

// A whole stored file, header and data, as the store holds it.
inline bytes stored_file(const char* name) {
  const int16_t index = fs_find(name);
  if (index < 0) return {};
  bytes v(fs_length(index));
  if (!v.empty()) fs_read(index, 0, v.data(), uint32_t(v.size()));
  return v;
}

// A file as a controller writes it with commands 22 and 23: header and data.
inline bytes file_with_header(const char* name, const bytes& data) {
  uint8_t header[fs_max_header + 8];
  const int n = fs_make_header(header, name, "", "Picture", "1.00");
  bytes v(header, header + n);
  v.insert(v.end(), data.begin(), data.end());
  return v;
}

// ---------------------------------------------------------------- HID ----
struct fake_hid_device {
  std::string path;
  uint16_t vendor = hid_vendor_id;
  uint16_t product = hid_product_id;
  int input_length = 65;
  int output_length = 65;
  bool open = false;
  int opens = 0;
  int closes = 0;
  bool silent = false;         // reads time out
  bool write_times_out = false;
  // Input reports the device gives, one per read: [id][length][packet ...].
  // With none queued it answers "no packet" (length 0).
  std::deque<bytes> reports;
  std::vector<bytes> written;  // every output report, id first
  std::vector<int> waits;      // the time-out of every write and read
};

struct fake_hid_bench {
  std::deque<fake_hid_device> devices;  // references stay valid as devices are added
  int enumerations = 0;

  fake_hid_device* find(const std::string& path) {
    for (fake_hid_device& d : devices)
      if (d.path == path) return &d;
    return nullptr;
  }
  // Adds an input report carrying `p` (a packet with its checksum).
  void controller_sends(fake_hid_device& d, const bytes& p) {
    bytes report(65, 0);
    report[1] = uint8_t(p.size());
    for (size_t i = 0; i < p.size() && i < 63; ++i) report[2 + i] = p[i];
    d.reports.push_back(report);
  }
};

inline fake_hid_bench& hid_bench() {
  static fake_hid_bench bench;
  return bench;
}

inline const plat_hid_backend fake_hid_backend = {
    [](plat_hid_visitor visit, void* context) {
      ++hid_bench().enumerations;
      for (fake_hid_device& d : hid_bench().devices)
        if (visit(context, d.path.c_str())) break;
    },
    [](const char* path) -> void* {
      fake_hid_device* d = hid_bench().find(path);
      if (!d) return nullptr;
      d->open = true;
      ++d->opens;
      return d;
    },
    [](void* device, uint16_t& vendor, uint16_t& product) {
      auto* d = static_cast<fake_hid_device*>(device);
      vendor = d->vendor;
      product = d->product;
      return true;
    },
    [](void* device, int& input, int& output) {
      auto* d = static_cast<fake_hid_device*>(device);
      input = d->input_length;
      output = d->output_length;
      return true;
    },
    [](void* device, const uint8_t* report, int length, int timeout_ms) {
      auto* d = static_cast<fake_hid_device*>(device);
      d->waits.push_back(timeout_ms);
      if (d->write_times_out) return 0;
      d->written.emplace_back(report, report + length);
      return length;
    },
    [](void* device, uint8_t* report, int length, int timeout_ms) {
      auto* d = static_cast<fake_hid_device*>(device);
      d->waits.push_back(timeout_ms);
      if (d->silent) return 0;
      bytes r(65, 0);
      if (!d->reports.empty()) {
        r = d->reports.front();
        d->reports.pop_front();
      }
      const int n = length < int(r.size()) ? length : int(r.size());
      std::memcpy(report, r.data(), size_t(n));
      return n;
    },
    [](void* device) {
      auto* d = static_cast<fake_hid_device*>(device);
      d->open = false;
      ++d->closes;
    },
};

// ----------------------------------------------------------- processes ----
struct fake_process_list {
  int32_t simulator = 0;  // the id of a running simulator, 0 for none
  int finds = 0;          // whole-list searches
  int checks = 0;         // looks at one process
};

inline fake_process_list& processes() {
  static fake_process_list list;
  return list;
}

inline const plat_process_backend fake_process_backend = {
    [](const char* name) -> int32_t {
      ++processes().finds;
      return std::strcmp(name, sim_process_name) == 0 ? processes().simulator : 0;
    },
    [](int32_t id, const char* name) {
      ++processes().checks;
      return id != 0 && id == processes().simulator && std::strcmp(name, sim_process_name) == 0;
    },
};

// ------------------------------------------------------------- replies ----
inline std::vector<bytes>& replies() {
  static std::vector<bytes> sent;
  return sent;
}

inline void record_reply(const uint8_t* p, int length) { replies().emplace_back(p, p + length); }

// ------------------------------------------------------------ fixture ----
class link_test : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("qa_link_" + std::to_string(std::random_device{}()) + "_" + std::to_string(++serial));
    std::filesystem::create_directories(root_);
    plat_set_env("QUORVAN_ROOT", root_.c_str());
    headless_clear_messages();
    storage_observer = nullptr;
    storage_reset();
    storage_format();
    fs_run();
    settings_reset();
    link_reset();
    transfer_reset();
    ftdi_usb.Reset();
    hid_bench() = fake_hid_bench{};
    processes() = fake_process_list{};
    plat_hid_use(&fake_hid_backend);
    plat_process_use(&fake_process_backend);
    bridge_option_on = false;
    link_bridge_option = [] { return bridge_option_on; };
    page_shown = 1;
    handler_current_page = [] { return page_shown; };
    replies().clear();
    link_send_tap = record_reply;
  }

  void TearDown() override {
    link_reset();
    ftdi_usb.Reset();
    link_send_tap = nullptr;
    link_bridge_option = nullptr;
    handler_current_page = nullptr;
    plat_hid_use(nullptr);
    plat_process_use(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    plat_set_env("QUORVAN_ROOT", nullptr);
  }

  // One packet straight into the command handler; the reply it sent.
  bytes ask(const bytes& p) {
    replies().clear();
    handle_controller_packet(p.data(), int(p.size()));
    EXPECT_EQ(replies().size(), 1u) << "every request gets exactly one reply";
    return replies().empty() ? bytes{} : replies().back();
  }

  void store(const char* name, const bytes& data) {
    ASSERT_EQ(fs_write_file(name, "", "Picture", "1.00", data.data(), uint32_t(data.size())), fs_ok);
  }

  void select(std::initializer_list<const char*> names) {
    clear_selection();
    for (const char* n : names) {
      selection_entry& e = selection[selection_count++];
      e.active = 1;
      std::snprintf(e.name, sizeof e.name, "%s", n);
    }
  }

  std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const plat_message_record& m : headless_messages()) out.push_back(m.caption + ": " + m.text);
    return out;
  }

  void poll(int n = 1) {
    for (int i = 0; i < n; ++i) link_poll();
  }

  static inline bool bridge_option_on = false;
  static inline uint32_t page_shown = 1;
  std::filesystem::path root_;
};

// ----------------------------------------------------- the bridge double ----
// The controls of the serial bridge's test double, found in the library the
// assistant loads.
struct fake_bridge {
  plat_library* library = nullptr;
  fake_d2xx_reset_fn reset = nullptr;
  fake_d2xx_set_devices_fn set_devices = nullptr;
  fake_d2xx_send_fn send = nullptr;
  fake_d2xx_request_fn request = nullptr;
  fake_d2xx_short_read_fn short_read = nullptr;
  fake_d2xx_fail_fn fail = nullptr;
  fake_d2xx_take_written_fn take_written = nullptr;
  fake_d2xx_take_reply_fn take_reply_raw = nullptr;
  fake_d2xx_take_log_fn take_log_raw = nullptr;

  explicit fake_bridge(const char* path) {
    library = plat_library_load(path);
    if (!library) return;
    auto get = [&](auto& f, const char* name) { f = reinterpret_cast<std::decay_t<decltype(f)>>(plat_library_symbol(library, name)); };
    get(reset, "fake_d2xx_reset");
    get(set_devices, "fake_d2xx_set_devices");
    get(send, "fake_d2xx_send");
    get(request, "fake_d2xx_request");
    get(short_read, "fake_d2xx_short_read");
    get(fail, "fake_d2xx_fail");
    get(take_written, "fake_d2xx_take_written");
    get(take_reply_raw, "fake_d2xx_take_reply");
    get(take_log_raw, "fake_d2xx_take_log");
    if (reset) reset();
  }
  ~fake_bridge() { plat_library_unload(library); }
  fake_bridge(const fake_bridge&) = delete;
  fake_bridge& operator=(const fake_bridge&) = delete;

  bool ready() const { return library && reset && take_log_raw; }
  void controller_sends(const bytes& p) { request(p.data(), int(p.size())); }
  // The next reply frame's packet; empty with `none` set when none came.
  bytes take_reply(bool* none = nullptr) {
    uint8_t out[300];
    const int n = take_reply_raw(out, sizeof out);
    if (none) *none = n < 0;
    return n < 0 ? bytes{} : bytes(out, out + n);
  }
  std::string take_log() {
    char text[2048];
    take_log_raw(text, sizeof text);
    return text;
  }
};

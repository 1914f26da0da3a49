// The system's HID backend (hidapi on hidraw). This machine has no HID
// device and no uhid to make one, so the backend is tried where it can be:
// its device walk and open refuse what is not a HID device, and its writes
// go through the bounded descriptor write, which is tried against a device
// double that never takes a report (a pipe nobody reads) and one that does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <vector>

#include "platform/hid.h"

namespace {

namespace fs = std::filesystem;

// A named pipe opened for reading and writing: what is written stays in it
// until read, and once its buffer is full it takes nothing more.
class pipe_device {
 public:
  pipe_device() {
    path_ = (fs::temp_directory_path() / ("qa-hid-" + std::to_string(std::random_device{}()))).string();
    if (std::system(("mkfifo '" + path_ + "'").c_str()) == 0) file_ = std::fopen(path_.c_str(), "r+");
  }
  ~pipe_device() {
    if (file_) std::fclose(file_);
    std::error_code ec;
    fs::remove(path_, ec);
  }
  bool ok() const { return file_ != nullptr; }
  int descriptor() const { return fileno(file_); }
  const std::string& path() const { return path_; }
  // Writes reports (without waiting) until the pipe takes no more.
  int fill() {
    const std::vector<uint8_t> report(65, 0x5A);
    int written = 0;
    while (written < 4000 && plat_hid_write_descriptor(descriptor(), report.data(), 65, 0) == 65) ++written;
    return written;
  }
  std::vector<uint8_t> read(size_t n) {
    std::vector<uint8_t> b(n);
    b.resize(std::fread(b.data(), 1, n, file_));
    return b;
  }

 private:
  std::string path_;
  FILE* file_ = nullptr;
};

long long elapsed_ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

TEST(hid_system_backend, a_device_that_takes_the_report_gets_it_whole) {
  pipe_device device;
  ASSERT_TRUE(device.ok());
  std::vector<uint8_t> report(65);
  for (int i = 0; i < 65; ++i) report[size_t(i)] = uint8_t(i * 7);
  report[0] = 0;  // the report id goes first, as hidraw takes it
  EXPECT_EQ(plat_hid_write_descriptor(device.descriptor(), report.data(), 65, 2000), 65);
  EXPECT_EQ(device.read(65), report);
  EXPECT_EQ(plat_hid_write_descriptor(-1, report.data(), 65, 10), -1);
}

// A device that never takes a report: the write gives up after its time-out,
// and never waits longer than two seconds whatever it is asked to wait. The
// whole run is watched: if a write blocked, the watch reads the pipe empty
// (again and again) to free it, and the test fails.
TEST(hid_system_backend, a_device_that_never_takes_a_report_is_given_up_in_time) {
  pipe_device device;
  ASSERT_TRUE(device.ok());
  struct result {
    int filled = 0;
    int short_wait = -2, long_wait = -2;
    long long short_ms = 0, long_ms = 0;
  };
  auto run = std::async(std::launch::async, [&] {
    result r;
    r.filled = device.fill();
    const std::vector<uint8_t> report(65, 1);
    auto start = std::chrono::steady_clock::now();
    r.short_wait = plat_hid_write_descriptor(device.descriptor(), report.data(), 65, 150);
    r.short_ms = elapsed_ms(start);
    start = std::chrono::steady_clock::now();
    r.long_wait = plat_hid_write_descriptor(device.descriptor(), report.data(), 65, 60000);
    r.long_ms = elapsed_ms(start);
    return r;
  });
  if (run.wait_for(std::chrono::seconds(6)) != std::future_status::ready) {
    ADD_FAILURE() << "a write still waits for the device after 6 s";
    while (run.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) device.read(4096);
    return;
  }
  const result r = run.get();
  EXPECT_GT(r.filled, 0);
  EXPECT_EQ(r.short_wait, 0);
  EXPECT_GE(r.short_ms, 140);
  EXPECT_LT(r.short_ms, 1500);
  EXPECT_EQ(r.long_wait, 0);
  EXPECT_GE(r.long_ms, 1990);
  EXPECT_LT(r.long_ms, 3500);
}

// What is not a HID device is not opened, and the walk offers only the
// system's HID nodes.
TEST(hid_system_backend, only_hid_devices_are_opened) {
  pipe_device device;
  ASSERT_TRUE(device.ok());
  EXPECT_EQ(plat_hid_open("/nonexistent/hidraw9"), nullptr);
  EXPECT_EQ(plat_hid_open(device.path().c_str()), nullptr);
  EXPECT_EQ(plat_hid_open("/dev/null"), nullptr);
  std::vector<std::string> paths;
  plat_hid_enumerate(
      [](void* context, const char* path) {
        static_cast<std::vector<std::string>*>(context)->push_back(path);
        return false;
      },
      &paths);
  for (const std::string& p : paths) EXPECT_EQ(p.rfind("/dev/hidraw", 0), 0u) << p;
  // Reads and writes on no device are refused, not crashed.
  uint8_t report[65] = {};
  EXPECT_EQ(plat_hid_write(nullptr, report, 65, 10), -1);
  EXPECT_EQ(plat_hid_read(nullptr, report, 65, 10), -1);
}

}  // namespace

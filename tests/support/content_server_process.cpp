#include "support/content_server_process.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/system.h"

namespace fs = std::filesystem;

namespace {
std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  out += '\'';
  return out;
}

std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Whether the process runs (a zombie waiting for its parent counts as ended).
bool running(long pid) {
  const std::string check = "st=$(cut -d' ' -f3 /proc/" + std::to_string(pid) +
                            "/stat 2>/dev/null); [ -n \"$st\" ] && [ \"$st\" != Z ]";
  return std::system(check.c_str()) == 0;
}
}  // namespace

const char* content_server_path() {
#ifdef QA_CONTENT_SERVER
  return QA_CONTENT_SERVER;
#else
  return "";
#endif
}

const char* demo_catalogue_path() {
#ifdef QA_CATALOGUE_DIR
  return QA_CATALOGUE_DIR;
#else
  return "";
#endif
}

content_server_process::~content_server_process() {
  stop();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

bool content_server_process::start(const std::vector<std::string>& options) {
  stop();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
  static std::atomic<int> counter{0};
  folder_ = (fs::temp_directory_path() /
             ("quorvan-content-server-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++)))
                .string();
  fs::create_directories(folder_);
  const fs::path port_file = fs::path(folder_) / "port";
  std::string command = quoted(content_server_path()) + " --listen 127.0.0.1:0 --max-idle 120 --port-file " +
                        quoted(port_file.string());
  for (const std::string& o : options) {
    command += ' ';
    command += quoted(o);
  }
  for (const char* part : {" >", "/out", " 2>", "/err", " & echo $! >", "/pid"}) {
    // Each redirection names a file of the folder.
    if (part[0] == '/')
      command += quoted(folder_ + part);
    else
      command += part;
  }
  if (std::system(command.c_str()) != 0) return false;
  pid_ = std::atol(read_text(fs::path(folder_) / "pid").c_str());
  const uint64_t deadline = plat_now_ms() + 30000;
  while (plat_now_ms() < deadline) {
    if (fs::exists(port_file, ec)) {
      port_ = uint16_t(std::atoi(read_text(port_file).c_str()));
      return port_ != 0;
    }
    if (pid_ > 0 && !running(pid_)) break;
    plat_sleep_ms(5);
  }
  return false;
}

void content_server_process::signal_child(const char* signal) {
  std::string command = "kill -";
  command += signal;
  command += ' ';
  command += std::to_string(pid_);
  command += " 2>/dev/null";
  std::system(command.c_str());
}

bool content_server_process::stop() {
  bool ended = true;
  if (pid_ > 0) {
    signal_child("TERM");
    const uint64_t deadline = plat_now_ms() + 10000;
    while (running(pid_) && plat_now_ms() < deadline) plat_sleep_ms(10);
    if (running(pid_)) {
      ended = false;
      signal_child("KILL");
    }
    pid_ = 0;
  }
  port_ = 0;
  return ended;
}

std::string content_server_process::log() const {
  return folder_.empty() ? std::string() : read_text(fs::path(folder_) / "err");
}

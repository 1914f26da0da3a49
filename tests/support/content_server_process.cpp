/*
 * Starts the content server as a child process in a fresh temporary folder, learns its port from a
 * file the server writes there, and keeps the server's output in the same folder for log(). start
 * makes at most two tries. Each try first stops any server it started before and deletes the old
 * folder, so the folder, port and log belong to the latest attempt. stop kills the process and
 * clears the port. The destructor also removes the folder.
 */
#include "support/content_server_process.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/process.h"
#include "platform/system.h"
#include "support/build_paths.h"

namespace fs = std::filesystem;

namespace {
// Returns the whole file as text; a file that cannot be read gives an empty string.
std::string read_text(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

const char* content_server_path() {
  return qa_tool_content_server;
}

const char* demo_catalogue_path() {
  return qa_catalogue_dir;
}

content_server_process::~content_server_process() {
  stop();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

bool content_server_process::start(const std::vector<std::string>& options) {
  if (start_once(options)) return true;
  // Under Wine on a busy machine a start has been seen to fail once with
  // nothing said; a second try tells such a hiccup from a real fault, and
  // the first one is still reported.
  std::fprintf(stderr, "content server did not come up (it said: \"%s\"); trying once more\n", log().c_str());
  // This try deletes the first one's folder, so log() afterwards shows only the second try.
  return start_once(options);
}

bool content_server_process::start_once(const std::vector<std::string>& options) {
  stop();
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
  // A random number plus a counter keeps folders apart across tries, across objects and across
  // test programs running at once.
  static std::atomic<int> counter{0};
  folder_ = (fs::temp_directory_path() /
             ("quorvan-content-server-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter++)))
                .string();
  fs::create_directories(folder_);
  // The loop below takes this file's appearance as the sign that the server is listening.
  const std::string port_file = (fs::path(folder_) / "port").string();
  const std::string output = (fs::path(folder_) / "output").string();
  // --max-idle ends a server whose test died without stopping it.
  std::vector<std::string> args = {content_server_path(), "--listen",    "127.0.0.1:0", "--max-idle",
                                   "120",                 "--port-file", port_file};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  id_ = plat_process_start(argv.data(), output.c_str());
  if (id_ == 0) return false;
  // Polls every 5 ms for up to 30 s; a child that exits first ends the wait at once with false.
  const uint64_t deadline = plat_now_ms() + 30000;
  while (plat_now_ms() < deadline) {
    if (fs::exists(port_file, ec)) {
      // The port is parsed as decimal; a file read before it has content gives 0, and the start
      // fails instead of waiting longer.
      port_ = uint16_t(std::atoi(read_text(port_file).c_str()));
      return port_ != 0;
    }
    int code = 0;
    if (plat_process_done(id_, code)) {
      // Cleared so that stop() does not kill a process that has already ended.
      id_ = 0;
      return false;
    }
    plat_sleep_ms(5);
  }
  return false;
}

void content_server_process::stop() {
  if (id_ != 0) plat_process_kill(id_);
  id_ = 0;
  port_ = 0;
}

std::string content_server_process::log() const {
  // Before the first start there is no folder, so this returns empty instead of reading a relative
  // path.
  return folder_.empty() ? std::string() : read_text(log_path());
}

std::string content_server_process::log_path() const {
  return folder_.empty() ? std::string() : (fs::path(folder_) / "output").string();
}

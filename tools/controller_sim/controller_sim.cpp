// A controller simulator: speaks the controller protocol over UDP to an
// assistant on the same PC, so the assistant can be tried without a
// handheld controller. It is built under the executable name the assistant
// looks for among the running processes ("ZA Vivazedev.exe"): while this
// program runs, the assistant counts a controller as connected.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/datagram.h"
#include "base/le.h"
#include "base/settings.h"
#include "platform/system.h"
#include "platform/udp.h"

namespace fs = std::filesystem;

namespace {
constexpr int exit_ok = 0;
constexpr int exit_failed = 1;
constexpr int exit_usage = 2;

constexpr int max_read_piece = 250;   // a 21 reply of 250 bytes is 252 with [0x01] and the sum
constexpr int max_write_piece = 249;  // [23][count][249 bytes][sum] is the 252-byte payload

void usage(std::FILE* out) {
  std::fprintf(out,
               "Usage: \"ZA Vivazedev.exe\" [options] COMMAND   (also built as controller_sim)\n"
               "A controller simulator: talks to a Quorvan Assistant on this PC over UDP, as a\n"
               "handheld controller would. While it runs, the assistant sees a controller.\n"
               "\n"
               "Commands:\n"
               "  ping                 wait until the assistant answers a ping (command 17)\n"
               "  fetch --out DIR      start a transfer and read every file the user picked on\n"
               "                       the assistant's Main page into DIR, each file as it lies\n"
               "                       in the store (header and data), named by its store name\n"
               "  put FILE             write FILE into the assistant's store; FILE is a store\n"
               "                       file with its header (as fetch and qstore get write\n"
               "                       them; qstore rsc puts a header on a data file)\n"
               "  (none)               with --stay, just stay running so the assistant sees a\n"
               "                       controller\n"
               "\n"
               "Options:\n"
               "  --sim-ports IN:OUT   the assistant receives on IN and sends to OUT; this program\n"
               "                       sends to IN and listens on OUT (QUORVAN_SIM_PORTS; default\n"
               "                       6768:6769, the assistant's own default)\n"
               "  --sim-host ADDR      the IPv4 address of this PC the assistant listens on\n"
               "                       (QUORVAN_SIM_HOST; default 127.0.0.1)\n"
               "  --ident TEXT         the third identification text sent with a transfer's start;\n"
               "                       a controller's begins with ZQV (default ZQV1.0)\n"
               "  --revision REV       the controller's revision sent with it (default 2.01)\n"
               "  --piece N            bytes per read, 1 to 250 (default 250)\n"
               "  --timeout SECONDS    give up when the assistant stays silent this long\n"
               "                       (default 10)\n"
               "  --stay SECONDS       stay running, idle, this long after the command\n"
               "  --help               show this help\n"
               "\n"
               "Exit status: 0 success (fetch: every file offered was delivered, and there was\n"
               "at least one), 1 a failed exchange or a transfer that delivered nothing or that\n"
               "the assistant gave up, 2 wrong usage.\n");
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The assistant's replies, taken from the socket by its receive thread.
struct inbox {
  std::mutex lock;
  std::condition_variable arrived;
  std::deque<std::vector<uint8_t>> replies;
  plat_ipv4 host = 0;

  static void take(void* context, const uint8_t* data, size_t length, size_t full, plat_ipv4 from, uint16_t) {
    auto* self = static_cast<inbox*>(context);
    if (full != length || length <= size_t(datagram_tag_size)) return;
    // Only this PC's datagrams, and only the assistant's.
    if ((from >> 24) != 127 && from != self->host) return;
    if (le32(data) != datagram_tag_assistant) return;
    std::lock_guard<std::mutex> g(self->lock);
    self->replies.emplace_back(data + datagram_tag_size, data + length);
    self->arrived.notify_all();
  }
};

uint8_t sum_of(const std::vector<uint8_t>& bytes, size_t count) {
  uint8_t s = 0;
  for (size_t i = 0; i < count; ++i) s = uint8_t(s + bytes[i]);
  return s;
}

class controller {
 public:
  controller(const char* host, uint16_t assistant_port, uint16_t own_port, double timeout_s)
      : host_(host), assistant_port_(assistant_port), own_port_(own_port), timeout_s_(timeout_s) {}
  ~controller() { plat_udp_close(socket_); }

  bool open() {
    if (!plat_ipv4_parse(host_.c_str(), box_.host)) {
      std::fprintf(stderr, "controller_sim: %s is not an IPv4 address\n", host_.c_str());
      return false;
    }
    socket_ = plat_udp_create();
    if (!socket_ || !plat_udp_bind(socket_, nullptr, own_port_)) {
      std::fprintf(stderr, "controller_sim: cannot listen on UDP port %u (in use?)\n", own_port_);
      return false;
    }
    if (!plat_udp_start_receiver(socket_, 512, inbox::take, &box_)) {
      std::fprintf(stderr, "controller_sim: cannot start the receive thread\n");
      return false;
    }
    return true;
  }

  // Sends one request (its checksum is added) and waits for a reply that
  // `fits` accepts. Requests that may be repeated are sent again after each
  // silent wait, until the time-out; the others are sent once.
  //
  // A reply carries nothing that names its request, so a request sent more
  // than once may be answered more than once, and a late answer would be
  // taken for the reply to the next request. After an exchange that needed a
  // repetition, every reply still on its way is waited for and thrown away
  // and the request is asked again; only a reply to a request sent once is
  // taken. The wait before a repetition doubles each time this happens, so
  // an assistant that is always slow is still understood.
  bool exchange(std::vector<uint8_t> request, std::vector<uint8_t>& reply, bool repeatable,
                bool (*fits)(const std::vector<uint8_t>&, const std::vector<uint8_t>&)) {
    request.push_back(sum_of(request, request.size()));
    std::vector<uint8_t> datagram(datagram_tag_size);
    put_le32(datagram.data(), datagram_tag_simulator);
    datagram.insert(datagram.end(), request.begin(), request.end());
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      {
        std::lock_guard<std::mutex> g(box_.lock);
        box_.replies.clear();
      }
      int sent = 0;
      bool got = false;
      while (!got && seconds_since(start) < timeout_s_) {
        if (!plat_udp_send(socket_, host_.c_str(), assistant_port_, datagram.data(), datagram.size())) {
          std::fprintf(stderr, "controller_sim: cannot send to %s:%u\n", host_.c_str(), assistant_port_);
          return false;
        }
        ++sent;
        got = wait_reply(request, reply, fits, repeatable ? repeat_wait_s_ : timeout_s_, start);
        if (!repeatable) break;
      }
      if (!got) return false;
      if (sent == 1) return true;
      // Answers to the other transmissions may still come: let them, and
      // ask once more.
      if (repeat_wait_s_ < 4.0) repeat_wait_s_ *= 2;
      if (!drain(start)) return false;
    }
  }

 private:
  // Waits up to `wait` seconds (within the whole time-out) for a reply that
  // passes its sum and `fits`; replies that do not are dropped.
  bool wait_reply(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                  bool (*fits)(const std::vector<uint8_t>&, const std::vector<uint8_t>&), double wait,
                  std::chrono::steady_clock::time_point start) {
    const auto sent = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> g(box_.lock);
    while (seconds_since(sent) < wait && seconds_since(start) < timeout_s_) {
      box_.arrived.wait_for(g, std::chrono::milliseconds(20), [&] { return !box_.replies.empty(); });
      while (!box_.replies.empty()) {
        std::vector<uint8_t> r = std::move(box_.replies.front());
        box_.replies.pop_front();
        // The last byte is the sum of the others.
        if (r.empty() || r.back() != sum_of(r, r.size() - 1)) continue;
        r.pop_back();
        if (!fits(request, r)) continue;
        reply = std::move(r);
        return true;
      }
    }
    return false;
  }

  // Throws away what arrives until the line has been quiet for as long as
  // the (doubled) wait before a repetition; false when the time-out came
  // first.
  bool drain(std::chrono::steady_clock::time_point start) {
    auto quiet_since = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> g(box_.lock);
    while (seconds_since(quiet_since) < repeat_wait_s_) {
      if (seconds_since(start) >= timeout_s_) return false;
      box_.arrived.wait_for(g, std::chrono::milliseconds(20), [&] { return !box_.replies.empty(); });
      if (!box_.replies.empty()) {
        box_.replies.clear();
        quiet_since = std::chrono::steady_clock::now();
      }
    }
    return true;
  }

  double repeat_wait_s_ = 0.5;
  std::string host_;
  uint16_t assistant_port_;
  uint16_t own_port_;
  double timeout_s_;
  plat_udp* socket_ = nullptr;
  inbox box_;
};

// The shapes of the replies, so that a late reply to an earlier request is
// not taken for the answer to this one.
bool fits_ping(const std::vector<uint8_t>&, const std::vector<uint8_t>& r) { return r.empty(); }
bool fits_status(const std::vector<uint8_t>&, const std::vector<uint8_t>& r) { return r.size() == 1; }
bool fits_summary(const std::vector<uint8_t>&, const std::vector<uint8_t>& r) {
  return (r.size() == 1 && r[0] == 0) || (r.size() == 8 && r[0] == 1 && r[1] == 2);
}
// [0x00]: the assistant has given the transfer up (it could not get or
// store a file), so nothing more will become ready.
bool fits_ready(const std::vector<uint8_t>&, const std::vector<uint8_t>& r) {
  return (r.size() == 1 && r[0] == 0) || (r.size() == 3 && r[0] == 1);
}
bool fits_length(const std::vector<uint8_t>&, const std::vector<uint8_t>& r) {
  return (r.size() == 1 && r[0] == 0) || (r.size() == 5 && r[0] == 1);
}
bool fits_read(const std::vector<uint8_t>& q, const std::vector<uint8_t>& r) {
  const size_t count = le16(q.data() + 7);
  return (r.size() == 1 && r[0] == 0) || (r.size() == count + 1 && r[0] == 1);
}

bool wait_for_link(controller& c) {
  std::vector<uint8_t> reply;
  return c.exchange({17}, reply, true, fits_ping);
}

// Whether the bytes begin with a store file header: 0x02, a name of 1 to 31
// characters and its zero byte, description, category, version and the
// spare field, each ended by a zero byte, then 0x03, within 256 bytes.
bool store_header(const std::vector<uint8_t>& file) {
  if (file.size() < 2 || file[0] != 0x02 || file[1] == 0) return false;
  size_t at = 1;
  for (int text = 0; text < 5; ++text) {
    const size_t begin = at;
    while (at < file.size() && at < 256 && file[at] != 0) ++at;
    if (at >= file.size() || at >= 256) return false;
    if (text == 0 && at - begin > 31) return false;
    ++at;
  }
  return at < file.size() && at < 256 && file[at] == 0x03;
}

// The store name in a file's header (0x02, the name, its NUL, ...), made
// safe as a file name in the output folder.
std::string output_name(const std::vector<uint8_t>& file, int index) {
  std::string name;
  if (!file.empty() && file[0] == 0x02)
    for (size_t i = 1; i < file.size() && i <= 32 && file[i] != 0; ++i) name += char(file[i]);
  for (char& ch : name)
    if (ch == '/' || ch == '\\' || uint8_t(ch) < 0x20) ch = '_';
  if (name.empty() || name == "." || name == "..") name = "file-" + std::to_string(index + 1);
  return name;
}

int fetch(controller& c, const std::string& out_dir, const std::string& ident, const std::string& revision,
          int piece) {
  std::error_code ec;
  fs::create_directories(out_dir, ec);
  if (!fs::is_directory(out_dir)) {
    std::fprintf(stderr, "controller_sim: cannot make the folder %s\n", out_dir.c_str());
    return exit_usage;
  }
  if (!wait_for_link(c)) {
    std::fprintf(stderr, "controller_sim: the assistant does not answer\n");
    return exit_failed;
  }
  const auto start = std::chrono::steady_clock::now();
  std::vector<uint8_t> reply;
  // The start of a transfer with the controller's identification.
  std::vector<uint8_t> hello = {41};
  for (const std::string& text : {std::string("Quorvan Controller Simulator"), std::string("SIM-0001"), ident, revision}) {
    hello.insert(hello.end(), text.begin(), text.end());
    hello.push_back(0);
  }
  if (!c.exchange(hello, reply, false, fits_status) || reply[0] != 1) {
    std::fprintf(stderr, "controller_sim: the assistant refused the start of the transfer\n");
    return exit_failed;
  }
  // The summary; while the assistant still asks its server about the files
  // it answers [0x00], so ask again.
  uint16_t count = 0;
  uint32_t total = 0;
  for (;;) {
    if (!c.exchange({42}, reply, true, fits_summary)) {
      std::fprintf(stderr, "controller_sim: no transfer summary from the assistant\n");
      return exit_failed;
    }
    if (reply[0] == 1) {
      count = le16(reply.data() + 2);
      total = le32(reply.data() + 4);
      break;
    }
    if (seconds_since(start) > 120) {
      std::fprintf(stderr, "controller_sim: the assistant never had the files' information\n");
      return exit_failed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("transfer: %u file%s, %u bytes\n", count, count == 1 ? "" : "s", total);
  std::fflush(stdout);

  int failures = 0;
  uint64_t bytes = 0;
  std::set<std::string> written;
  for (uint16_t i = 0; i < count; ++i) {
    // Wait until the file is ready (a file from the server is still being
    // downloaded by the assistant).
    auto waiting = std::chrono::steady_clock::now();
    uint16_t last_ready = 0;
    for (;;) {
      if (!c.exchange({19}, reply, true, fits_ready)) {
        std::fprintf(stderr, "controller_sim: no count of ready files from the assistant\n");
        return exit_failed;
      }
      if (reply[0] != 1) {
        std::printf("fetched %u of %u file%s: the assistant gave the transfer up (see its Information page)\n",
                    unsigned(i) - unsigned(failures), count, count == 1 ? "" : "s");
        return exit_failed;
      }
      const uint16_t ready = le16(reply.data() + 1);
      if (ready > i) break;
      if (ready != last_ready) waiting = std::chrono::steady_clock::now();
      last_ready = ready;
      if (seconds_since(waiting) > 120) {
        std::fprintf(stderr, "controller_sim: file %u never became ready\n", i + 1);
        return exit_failed;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<uint8_t> q = {20, 0, 0};
    put_le16(q.data() + 1, i);
    if (!c.exchange(q, reply, true, fits_length)) {
      std::fprintf(stderr, "controller_sim: no length of file %u\n", i + 1);
      return exit_failed;
    }
    if (reply[0] != 1) {
      std::printf("file %u/%u: not in the assistant's store\n", i + 1, count);
      ++failures;
      continue;
    }
    const uint32_t length = le32(reply.data() + 1);
    std::vector<uint8_t> file;
    file.reserve(length);
    bool ok = true;
    for (uint32_t offset = 0; offset < length;) {
      const uint16_t n = uint16_t(length - offset < uint32_t(piece) ? length - offset : uint32_t(piece));
      std::vector<uint8_t> r = {21, 0, 0, 0, 0, 0, 0, 0, 0};
      put_le16(r.data() + 1, i);
      put_le32(r.data() + 3, offset);
      put_le16(r.data() + 7, n);
      if (!c.exchange(r, reply, true, fits_read) || reply[0] != 1) {
        std::printf("file %u/%u: the read at byte %u failed\n", i + 1, count, offset);
        ok = false;
        break;
      }
      file.insert(file.end(), reply.begin() + 1, reply.end());
      offset += n;
    }
    if (!ok) {
      ++failures;
      continue;
    }
    // What was read must be the whole file the assistant announced, and a
    // store file begins with its header.
    if (file.size() != length || !store_header(file)) {
      std::printf("file %u/%u: %zu bytes read of %u, %s\n", i + 1, count, file.size(), length,
                  store_header(file) ? "cut short or too long" : "no store file header");
      ++failures;
      continue;
    }
    std::string name = output_name(file, i);
    for (int k = 2; written.count(name); ++k) name = output_name(file, i) + "-" + std::to_string(k);
    written.insert(name);
    const fs::path path = fs::path(out_dir) / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    out.close();
    if (!out) {
      std::printf("file %u/%u: cannot write %s\n", i + 1, count, path.string().c_str());
      ++failures;
      continue;
    }
    bytes += file.size();
    std::printf("file %u/%u: %s, %u bytes -> %s\n", i + 1, count, name.c_str(), length, path.string().c_str());
    std::fflush(stdout);
  }
  const double t = seconds_since(start);
  std::printf("fetched %d of %u file%s, %llu bytes in %.2f s (%.1f KB/s)\n", int(count) - failures, count,
              count == 1 ? "" : "s", static_cast<unsigned long long>(bytes), t, t > 0 ? double(bytes) / 1000.0 / t : 0.0);
  if (count == 0) {
    std::fprintf(stderr, "controller_sim: the assistant offered no files (none selected on its Main page, "
                         "or none for this controller)\n");
    return exit_failed;
  }
  return failures ? exit_failed : exit_ok;
}

int put(controller& c, const std::string& file_path) {
  // Only a regular file is read: a folder cannot be, and a FIFO or a device
  // could keep the program waiting with nothing sent.
  std::error_code ec;
  if (!fs::is_regular_file(file_path, ec)) {
    if (fs::exists(file_path, ec))
      std::fprintf(stderr, "controller_sim: %s is not a file\n", file_path.c_str());
    else
      std::fprintf(stderr, "controller_sim: cannot read %s\n", file_path.c_str());
    return exit_usage;
  }
  std::ifstream in(file_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "controller_sim: cannot read %s\n", file_path.c_str());
    return exit_usage;
  }
  std::vector<uint8_t> file;
  char piece[4096];
  while (in.read(piece, sizeof piece) || in.gcount() > 0) file.insert(file.end(), piece, piece + in.gcount());
  if (in.bad()) {
    std::fprintf(stderr, "controller_sim: cannot read %s\n", file_path.c_str());
    return exit_usage;
  }
  // A store file begins with its header: 0x02, four texts and a spare one,
  // 0x03. Anything else would land in the store as a damaged file.
  if (!store_header(file)) {
    std::fprintf(stderr, "controller_sim: %s is not a store file with its header\n", file_path.c_str());
    return exit_usage;
  }
  const std::string name(reinterpret_cast<const char*>(file.data() + 1));
  if (!wait_for_link(c)) {
    std::fprintf(stderr, "controller_sim: the assistant does not answer\n");
    return exit_failed;
  }
  std::vector<uint8_t> reply;
  std::vector<uint8_t> create = {22, 0, 0, 0, 0};
  put_le32(create.data() + 1, uint32_t(file.size()));
  if (!c.exchange(create, reply, false, fits_status) || reply[0] != 1) {
    std::fprintf(stderr, "controller_sim: the assistant refused the new file (store busy or full)\n");
    return exit_failed;
  }
  size_t pieces = 0;
  for (size_t offset = 0; offset < file.size(); offset += max_write_piece, ++pieces) {
    const size_t n = file.size() - offset < size_t(max_write_piece) ? file.size() - offset : size_t(max_write_piece);
    std::vector<uint8_t> q = {23, uint8_t(n)};
    q.insert(q.end(), file.begin() + long(offset), file.begin() + long(offset + n));
    if (!c.exchange(q, reply, false, fits_status) || reply[0] != 1) {
      std::fprintf(stderr, "controller_sim: no answer to the piece at byte %zu\n", offset);
      return exit_failed;
    }
  }
  std::printf("stored %s: %zu bytes in %zu pieces\n", name.c_str(), file.size(), pieces);
  return exit_ok;
}

bool parse_number(const char* text, double low, double high, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end && end != text && *end == 0 && value >= low && value <= high;
}
}  // namespace

int main(int argc, char** argv) {
  // The simulator link's settings, as the assistant reads them; the host
  // defaults to the loopback address.
  settings_reset();
  std::snprintf(settings.sim_host, sizeof settings.sim_host, "127.0.0.1");
  // The environment is read after the command line, and only for what the
  // command line left out: a bad variable does not stop a run whose options
  // name good values.
  bool ports_given = false, host_given = false;
  plat_ipv4 host_address = 0;
  std::string command, out_dir, file_path, ident = "ZQV1.0", revision = "2.01";
  double timeout_s = 10, stay_s = 0, piece = max_read_piece;
  auto wrong = [](const char* text, const char* what) {
    std::fprintf(stderr, "controller_sim: %s %s\n", text, what);
    usage(stderr);
    return exit_usage;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool has_value = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return exit_ok;
    } else if (a == "--sim-ports" || a == "--sim-host" || a == "--ident" || a == "--revision" || a == "--piece" ||
               a == "--timeout" || a == "--stay" || a == "--out") {
      if (!has_value) return wrong(a.c_str(), "needs a value");
      const char* v = argv[++i];
      if (a == "--sim-ports" && !settings_set_sim_ports(v)) return wrong(a.c_str(), "needs IN:OUT");
      // The datagrams go to an address, never to a name to be looked up.
      if (a == "--sim-host" && (!plat_ipv4_parse(v, host_address) || !settings_set_sim_host(v)))
        return wrong(a.c_str(), "needs an IPv4 address (a.b.c.d)");
      ports_given = ports_given || a == "--sim-ports";
      host_given = host_given || a == "--sim-host";
      if (a == "--ident") ident = v;
      if (a == "--revision") revision = v;
      if (a == "--piece" && !parse_number(v, 1, max_read_piece, piece)) return wrong(a.c_str(), "needs 1 to 250");
      if (a == "--timeout" && !parse_number(v, 0.1, 86400, timeout_s)) return wrong(a.c_str(), "needs seconds");
      if (a == "--stay" && !parse_number(v, 0, 86400, stay_s)) return wrong(a.c_str(), "needs seconds");
      if (a == "--out") out_dir = v;
    } else if (command.empty() && (a == "ping" || a == "fetch" || a == "put")) {
      command = a;
      if (a == "put") {
        if (!has_value) return wrong("put", "needs a FILE");
        file_path = argv[++i];
      }
    } else {
      return wrong("unknown argument", a.c_str());
    }
  }
  if (const char* v = plat_get_env("QUORVAN_SIM_PORTS"); !ports_given && v && *v && !settings_set_sim_ports(v)) {
    std::fprintf(stderr, "controller_sim: QUORVAN_SIM_PORTS has a value that cannot be used (IN:OUT)\n");
    return exit_usage;
  }
  if (const char* v = plat_get_env("QUORVAN_SIM_HOST");
      !host_given && v && *v && (!plat_ipv4_parse(v, host_address) || !settings_set_sim_host(v))) {
    std::fprintf(stderr, "controller_sim: QUORVAN_SIM_HOST has a value that cannot be used\n");
    return exit_usage;
  }
  if (ident.size() > 45 || revision.size() > 5) return wrong("--ident or --revision", "is too long");
  if (command == "fetch" && out_dir.empty()) return wrong("fetch", "needs --out DIR");
  if (command != "fetch" && !out_dir.empty()) return wrong("--out", "belongs to fetch");
  if (command.empty() && stay_s <= 0) return wrong("no command", "given");
  if (settings.sim_in_port == 0) return wrong("--sim-ports", "needs the assistant's port IN");

  int result = exit_ok;
  if (!command.empty()) {
    controller c(settings.sim_host, settings.sim_in_port, settings.sim_out_port, timeout_s);
    if (!c.open()) return exit_failed;
    if (command == "ping") {
      const auto start = std::chrono::steady_clock::now();
      std::vector<uint8_t> reply;
      if (wait_for_link(c)) {
        std::printf("the assistant answered after %.2f s\n", seconds_since(start));
      } else {
        std::fprintf(stderr, "controller_sim: the assistant does not answer\n");
        result = exit_failed;
      }
    } else if (command == "fetch") {
      result = fetch(c, out_dir, ident, revision, int(piece));
    } else {
      result = put(c, file_path);
    }
  }
  std::fflush(stdout);
  if (stay_s > 0) std::this_thread::sleep_for(std::chrono::duration<double>(stay_s));
  return result;
}

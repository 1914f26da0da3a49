// content_server: the maker's content server for this project. Serves a
// folder of store files over the server protocol (file information and file
// chunks over UDP), builds the list files from the folder's layout, and can
// drop requests, delay replies and spoil their sums for tests.
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "base/datagram.h"
#include "base/le.h"
#include "catalogue.h"
#include "platform/system.h"
#include "platform/udp.h"

namespace fs = std::filesystem;

namespace {
// Printed whole by --help on standard output, and by bad_usage on standard error after the error
// line; the reply statuses and exit codes it lists are the ones the code below uses.
const char* const usage_text =
    "usage: content_server [options]\n"
    "\n"
    "Serves the store files below a folder to the assistant over UDP: command 20\n"
    "answers a file's name, revision stamp and length, command 21 a piece of its\n"
    "bytes. The list files (\"TW Pictures Categories List\", \"TW <category>\",\n"
    "\"TW Sounds Categories List\", \"TW Light Effects List\", \"TW Projects List\",\n"
    "\"TW Product Programs List\", \"TW <model> Update List\") and \"Internet\n"
    "Connection Test\" are built from the folder's layout; the folder is read again\n"
    "at every information request, so a file added to it is served at once.\n"
    "\n"
    "options:\n"
    "  --root DIR          the folder to serve (default: the demo catalogue of the\n"
    "                      build tree, named at the end of this help)\n"
    "  --listen ADDR:PORT  where to listen (default 127.0.0.1:4608); port 0 takes a\n"
    "                      free port. The address and port taken are printed on\n"
    "                      standard output as \"listening on ADDR:PORT\"\n"
    "  --port-file FILE    also write the port taken into FILE once listening\n"
    "  --loss P            drop that share of requests (0 to 1), as a lossy network\n"
    "  --seed N            seed of the drops and spoiled sums (default 1): the same\n"
    "                      seed drops the same requests\n"
    "  --delay MS          send every reply MS milliseconds late\n"
    "  --corrupt P         send that share of replies with a wrong sum\n"
    "  --max-idle S        end after S seconds without a request (default: never)\n"
    "  --verbose           list the catalogue, then one line per request, on\n"
    "                      standard error\n"
    "  --help              show this help\n"
    "\n"
    "Reply status: 1 ok, 2 no such file, 3 the file changed (stamp differs),\n"
    "4 offset or count outside the file, 5 unknown command, 6 request too short.\n"
    "SIGINT or SIGTERM end the server with exit status 0; wrong options exit with\n"
    "2, a port that cannot be had with 1.\n";

// The first byte of every reply; when several could apply, the order of the checks in answer
// decides which one a request gets.
constexpr uint8_t status_ok = 1;
constexpr uint8_t status_unknown_file = 2;
constexpr uint8_t status_changed = 3;
constexpr uint8_t status_bad_range = 4;
constexpr uint8_t status_unknown_command = 5;
constexpr uint8_t status_short = 6;
// The largest count a chunk request may ask for; a count of 0 or above this gets status 4.
constexpr int chunk_max = 400;

// Set only by on_signal; the main loop tests it at least every 100 ms, since send_due never
// returns a longer wait.
volatile std::sig_atomic_t stop_requested = 0;
void on_signal(int) { stop_requested = 1; }

// Filled by main from the command line; a zero delay_ms sends replies at once, and a zero
// max_idle_s never ends the server for idleness.
struct options {
  fs::path root;
  std::string address = "127.0.0.1";
  uint16_t port = 4608;
  std::string port_file;
  double loss = 0;
  double corrupt = 0;
  uint32_t seed = 1;
  uint32_t delay_ms = 0;
  uint32_t max_idle_s = 0;
  bool verbose = false;
};

// One datagram as received, with the sender's address and port, which is where handle sends the
// reply.
struct request {
  std::vector<uint8_t> data;
  plat_ipv4 from = 0;
  uint16_t port = 0;
};

// Shared between the receive thread, which fills the queue in on_datagram, and the main loop,
// which empties it; every touch of the queue holds queue_lock.
std::mutex queue_lock;
std::condition_variable queue_filled;
std::deque<request> queue;

// Called on the receive thread that main starts with a 2048-byte buffer; a datagram whose full
// length is more than the bytes handed over is dropped and never answered from part of it.
void on_datagram(void*, const uint8_t* data, size_t length, size_t full_length, plat_ipv4 from, uint16_t port) {
  if (full_length > length) return;  // larger than any request
  std::lock_guard<std::mutex> g(queue_lock);
  queue.push_back({std::vector<uint8_t>(data, data + length), from, port});
  queue_filled.notify_one();
}

// Sum of the bytes kept to 16 bits; for example 0xFF and 0x02 give 0x0101, and any carry past
// 0xFFFF is lost.
uint16_t sum16(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return uint16_t(s);
}

// The name field of a request: at most 31 characters up to its first NUL.
std::string field_name(const uint8_t* field) {
  // At most 32 bytes are read, so a field with no NUL stops at the 32nd byte and is then cut to 31
  // characters; a 31-character name followed by its NUL is kept whole.
  std::string name;
  for (int i = 0; i < 32 && field[i]; ++i) name += char(field[i]);
  if (name.size() > 31) name.resize(31);
  return name;
}

// Used on names from requests and files, so control bytes and bytes above 126 show as '?' on the
// log lines.
std::string printable(const std::string& s) {
  std::string out;
  for (char c : s) out += (uint8_t(c) < 32 || uint8_t(c) > 126) ? '?' : c;
  return out;
}

class server {
  // A reply held back by --delay, with the plat_now_ms time at which it may be sent.
  struct late_reply {
    uint64_t due;
    plat_ipv4 to;
    uint16_t port;
    std::vector<uint8_t> datagram;
  };
  std::deque<late_reply> late_;  // due in the order they were made: one delay for all

 public:
  // The generator is seeded once, so the drop and spoil choices follow the order in which requests
  // arrive.
  explicit server(const options& o) : opt_(o), files_(o.root), random_(o.seed) {}

  // The catalogue with --verbose; what is wrong with the folder (files and
  // folders left out, and why) always.
  void list_catalogue() {
    if (opt_.verbose) {
      std::fprintf(stderr, "catalogue of %s: %zu files\n", opt_.root.string().c_str(), files_.files().size());
      // Names are padded to 31 columns, the longest a name can be, so sizes, stamps and origins
      // line up.
      for (const auto& [name, f] : files_.files())
        std::fprintf(stderr, "  %-31s %8zu  %s  %s\n", printable(name).c_str(), f.bytes.size(), f.stamp.c_str(),
                     f.origin.c_str());
    }
    for (const std::string& w : files_.warnings()) std::fprintf(stderr, "  warning: %s\n", w.c_str());
    std::fflush(stderr);
  }

  // scan returns true only when what is served changed, so the listing and warnings print at
  // start-up and after each change, not at every information request.
  void rescan() {
    if (files_.scan()) list_catalogue();
  }

  // One request: checked, answered (or dropped), the reply sent back to
  // where the request came from.
  void handle(plat_udp* socket, const request& r) {
    const std::vector<uint8_t>& d = r.data;
    // The first datagram_tag_size bytes must hold the assistant's tag, read little-endian; any
    // other datagram, a shorter one included, gets no reply.
    if (d.size() < size_t(datagram_tag_size) || le32(d.data()) != datagram_tag_assistant) {
      note("ignored: not a request (tag)");
      return;
    }
    const uint8_t* p = d.data() + datagram_tag_size;
    const size_t n = d.size() - datagram_tag_size;
    // The payload ends with a 16-bit sequence and a 16-bit sum of every byte before the sum,
    // sequence included; five bytes is the least that holds a command, sequence and sum.
    if (n < 5 || le16(p + n - 2) != sum16(p, n - 2)) {
      note("ignored: wrong sum");
      return;
    }
    const uint16_t sequence = le16(p + n - 4);
    const size_t fields = n - 4;  // command and fields
    std::string line;
    std::vector<uint8_t> reply;
    // The answer is worked out before the drop is chosen, so the log line of a dropped request
    // still shows its answer; the generator is drawn once per valid request for --loss, and once
    // per request not dropped for --corrupt.
    answer(p, fields, reply, line);
    if (chance(opt_.loss)) {
      note(line + "  [dropped]");
      return;
    }
    // The reply ends as the request did: the request's sequence echoed, then the sum over status,
    // fields and sequence.
    reply.resize(reply.size() + 4);
    put_le16(&reply[reply.size() - 4], sequence);
    uint16_t sum = sum16(reply.data(), reply.size() - 2);
    if (chance(opt_.corrupt)) {
      // XOR with a nonzero constant always changes the sum, so a spoiled reply can never pass the
      // check by chance.
      sum = uint16_t(sum ^ 0x5A5A);
      line += "  [sum spoiled]";
    }
    put_le16(&reply[reply.size() - 2], sum);
    note(line);
    std::vector<uint8_t> datagram(datagram_tag_size + reply.size());
    put_le32(datagram.data(), datagram_tag_server);
    std::memcpy(datagram.data() + datagram_tag_size, reply.data(), reply.size());
    if (!opt_.delay_ms) {
      plat_udp_send_to(socket, r.from, r.port, datagram.data(), datagram.size());
      return;
    }
    // Each reply goes out its delay after its own request, whatever else
    // comes meanwhile: requests keep being read and answered while earlier
    // replies wait.
    late_.push_back({plat_now_ms() + opt_.delay_ms, r.from, r.port, std::move(datagram)});
  }

  // Sends the delayed replies that are due; the milliseconds until the next
  // one (100 when none waits).
  uint64_t send_due(plat_udp* socket) {
    // Every reply waits the same delay, so late_ is ordered by due time and only its front needs
    // checking.
    const uint64_t now = plat_now_ms();
    while (!late_.empty() && late_.front().due <= now) {
      const late_reply& l = late_.front();
      plat_udp_send_to(socket, l.to, l.port, l.datagram.data(), l.datagram.size());
      late_.pop_front();
    }
    // The wait is capped at 100 ms so the loop keeps testing the stop flag and idle time; a front
    // due in 250 ms gives 100, one due in 30 ms gives 30.
    if (late_.empty()) return 100;
    const uint64_t wait = late_.front().due - now;
    return wait < 100 ? wait : 100;
  }

 private:
  bool chance(double p) {
    // A zero share draws no number, so an option left at zero leaves the other option's choices as
    // they would be alone.
    if (p <= 0) return false;
    // 24 random bits: the same seed gives the same choices everywhere.
    const double x = double(random_() >> 8) / double(1u << 24);
    // x lies in [0, 1) in steps of 2^-24, so p = 1 always hits, and p = 0.25 hits exactly when the
    // top two of the 24 bits are zero.
    return x < p;
  }

  void note(const std::string& line) {
    if (!opt_.verbose) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
  }

  void answer(const uint8_t* p, size_t fields, std::vector<uint8_t>& reply, std::string& line) {
    // fields counts the command byte and the bytes after it, without the sequence and the sum.
    const uint8_t command = p[0];
    if (command == 20) {
      // An information request needs the command byte and a 32-byte name field.
      if (fields < 33) {
        reply = {status_short};
        line = "info: request too short -> 6";
        return;
      }
      // The folder is rescanned only here, so a new file is found by the next information request;
      // chunk requests use what the last rescan saw.
      rescan();
      const std::string name = field_name(p + 1);
      const catalogue_file* f = files_.find(name);
      // 44 bytes: status, the 32 name bytes echoed as sent, up to six stamp bytes from 33 with
      // zeros after them, and the file's length as a little-endian 32-bit value at 40.
      reply.assign(44, 0);
      std::memcpy(&reply[1], p + 1, 32);
      if (!f) {
        reply[0] = status_unknown_file;
        line = "info \"" + printable(name) + "\" -> 2 no such file";
        return;
      }
      reply[0] = status_ok;
      std::memcpy(&reply[33], f->stamp.c_str(), f->stamp.size() < 6 ? f->stamp.size() : 6);
      put_le32(&reply[40], uint32_t(f->bytes.size()));
      line = "info \"" + printable(name) + "\" -> 1 length " + std::to_string(f->bytes.size()) + " stamp " + f->stamp;
      return;
    }
    if (command == 21) {
      // A chunk request needs 46 bytes: command, 32-byte name, a 7-byte stamp field at 33, a
      // 32-bit offset at 40 and a 16-bit count at 44.
      if (fields < 46) {
        reply = {status_short, 0};
        line = "chunk: request too short -> 6";
        return;
      }
      const std::string name = field_name(p + 1);
      std::string stamp;
      // The stamp stops at its first NUL or after seven bytes, and must equal the served stamp
      // exactly.
      for (int i = 0; i < 7 && p[33 + i]; ++i) stamp += char(p[33 + i]);
      const uint32_t offset = le32(p + 40);
      const uint16_t count = le16(p + 44);
      line = "chunk \"" + printable(name) + "\" offset " + std::to_string(offset) + " count " + std::to_string(count);
      const catalogue_file* f = files_.find(name);
      // The second byte of a chunk reply stays zero; the file's bytes follow it only with status
      // 1.
      reply = {status_ok, 0};
      // Checked in this order: no such file, then a stamp different from the one served now (the
      // file changed since its information was asked), then the range.
      if (!f) {
        reply[0] = status_unknown_file;
      } else if (f->stamp != stamp) {
        reply[0] = status_changed;
      } else if (count == 0 || count > chunk_max || uint64_t(offset) + count > f->bytes.size()) {
        reply[0] = status_bad_range;
      } else {
        reply.insert(reply.end(), f->bytes.begin() + offset, f->bytes.begin() + offset + count);
      }
      line += " -> " + std::to_string(reply[0]);
      return;
    }
    // Any command but 20 and 21 gets the one status byte 5, still followed by sequence and sum.
    reply = {status_unknown_command};
    line = "command " + std::to_string(command) + " -> 5 unknown";
  }

  options opt_;
  catalogue files_;
  std::mt19937 random_;
};

// Decimal only; trailing characters, a value above max and a leading minus are refused, the last
// because strtoul would turn "-1" into a large number.
bool parse_number(const char* text, uint32_t& value, uint32_t max) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 10);
  if (*end || v > max || text[0] == '-') return false;
  value = uint32_t(v);
  return true;
}

// The negated range test also refuses NaN, for which both comparisons are false.
bool parse_share(const char* text, double& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (*end || !(v >= 0 && v <= 1)) return false;
  value = v;
  return true;
}

bool parse_listen(const char* text, options& o) {
  const std::string t = text ? text : "";
  const size_t colon = t.rfind(':');
  const std::string address = colon == std::string::npos ? o.address : t.substr(0, colon);
  const std::string port = colon == std::string::npos ? t : t.substr(colon + 1);
  uint32_t value = 0;
  plat_ipv4 parsed = 0;
  if (!parse_number(port.c_str(), value, 65535) || !plat_ipv4_parse(address.c_str(), parsed)) return false;
  o.address = address;
  o.port = uint16_t(value);
  return true;
}

int bad_usage(const std::string& what) {
  std::fprintf(stderr, "content_server: %s\n\n%s", what.c_str(), usage_text);
  return 2;
}
}  // namespace

// The demo catalogue of this build (generated into the build tree).
extern const char* const content_server_default_root;

int main(int argc, char** argv) {
  std::signal(SIGINT, on_signal);
  std::signal(SIGTERM, on_signal);
  options o;
  o.root = content_server_default_root;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the next argument and steps past it, or gives null when the option is last, which
    // every option branch below refuses.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    bool ok = true;
    if (a == "--help" || a == "-h") {
      std::fputs(usage_text, stdout);
      std::printf("\nThe demo catalogue: %s\n", content_server_default_root);
      return 0;
    } else if (a == "--root") {
      const char* v = value();
      ok = v && *v;
      if (ok) o.root = v;
    } else if (a == "--listen") {
      ok = parse_listen(value(), o);
    } else if (a == "--port-file") {
      const char* v = value();
      ok = v && *v;
      if (ok) o.port_file = v;
    } else if (a == "--loss") {
      ok = parse_share(value(), o.loss);
    } else if (a == "--corrupt") {
      ok = parse_share(value(), o.corrupt);
    } else if (a == "--seed") {
      ok = parse_number(value(), o.seed, 0xFFFFFFFFu);
    } else if (a == "--delay") {
      ok = parse_number(value(), o.delay_ms, 600000);
    } else if (a == "--max-idle") {
      ok = parse_number(value(), o.max_idle_s, 86400);
    } else if (a == "--verbose") {
      o.verbose = true;
    } else {
      return bad_usage("unknown option " + a);
    }
    // Unknown options and wrong values all end with status 2 through bad_usage.
    if (!ok) return bad_usage(a + " needs a valid value");
  }
  std::error_code ec;
  // The folder is checked before any socket is made, so a wrong root ends with status 2 and never
  // takes a port.
  if (o.root.empty() || !fs::is_directory(o.root, ec))
    return bad_usage("the folder to serve does not exist: " + o.root.string());

  server s(o);
  // The first scan runs before the socket opens, so the catalogue and its warnings are on standard
  // error before the listening line.
  s.rescan();

  plat_udp* socket = plat_udp_create();
  if (!socket || !plat_udp_bind(socket, o.address.c_str(), o.port)) {
    // Why, in the system's words: most often another program (an assistant
    // on its default port, another server) holds the port.
    char reason[200] = {};
    if (socket) plat_udp_bind_error(socket, reason, sizeof reason);
    std::fprintf(stderr, "content_server: cannot listen on %s:%u: %s\n", o.address.c_str(), unsigned(o.port),
                 reason[0] ? reason : socket ? "the address cannot be used" : "no socket could be made");
    plat_udp_close(socket);
    return 1;
  }
  // Read back from the socket because port 0 lets the system choose; this is the port printed and
  // written to the port file.
  const uint16_t port = plat_udp_local_port(socket);
  if (!plat_udp_start_receiver(socket, 2048, on_datagram, nullptr)) {
    std::fprintf(stderr, "content_server: cannot start receiving\n");
    plat_udp_close(socket);
    return 1;
  }
  // Printed only once the receiver runs, so a client that waits for this line can send at once.
  std::printf("listening on %s:%u\n", o.address.c_str(), unsigned(port));
  std::fflush(stdout);
  if (!o.port_file.empty()) {
    // Written whole under another name first, so a reader never sees half.
    const std::string temporary = o.port_file + ".part";
    {
      std::ofstream f(temporary, std::ios::trunc);
      f << port << "\n";
    }
    fs::rename(temporary, o.port_file, ec);
    if (ec) {
      std::fprintf(stderr, "content_server: cannot write %s\n", o.port_file.c_str());
      plat_udp_close(socket);
      return 1;
    }
  }

  // Counts from start-up, then from each request taken from the queue, ignored ones included.
  uint64_t last_request = plat_now_ms();
  while (!stop_requested) {
    request r;
    // Due delayed replies go out first, and the wait for a request then ends no later than the
    // next of them falls due.
    const uint64_t wait_ms = s.send_due(socket);
    {
      std::unique_lock<std::mutex> g(queue_lock);
      queue_filled.wait_for(g, std::chrono::milliseconds(wait_ms), [] { return !queue.empty(); });
      if (queue.empty()) {
        // Idleness is judged only when the wait ended with no request.
        if (o.max_idle_s && plat_now_ms() - last_request > uint64_t(o.max_idle_s) * 1000) break;
        continue;
      }
      r = std::move(queue.front());
      queue.pop_front();
    }
    last_request = plat_now_ms();
    // handle runs only on this thread, so the catalogue, the generator and late_ are touched by
    // one thread.
    s.handle(socket, r);
  }
  plat_udp_close(socket);
  if (o.verbose) std::fprintf(stderr, "content_server: stopped\n");
  return 0;
}

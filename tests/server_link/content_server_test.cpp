// End to end: the assistant's core (through the harness) downloading from
// tools/content_server running as a separate process on the loopback
// address, from the demo catalogue and from folders made here, over a clean
// and over a lossy network.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "server_link/link_fixture.h"
#include "platform/process.h"
#include "platform/system.h"
#include "support/content_server_process.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

byte_vector read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return byte_vector(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string header_name(const byte_vector& b) {
  std::string n;
  for (size_t i = 1; i < b.size() && b[i]; ++i) n += char(b[i]);
  return n;
}

// The data of a stored list file: its zero-terminated names.
std::vector<std::string> stored_texts(const std::string& name) {
  const int16_t i = fs_find(name.c_str());
  if (i < 0) return {"(missing)"};
  byte_vector b(fs_length(i));
  fs_read(i, 0, b.data(), uint32_t(b.size()));
  std::vector<std::string> texts;
  std::string t;
  for (size_t k = fs_data_offset(i); k < b.size(); ++k) {
    if (b[k] == 0) {
      texts.push_back(t);
      t.clear();
    } else {
      t += char(b[k]);
    }
  }
  return texts;
}

// A catalogue folder of the test's own.
struct temp_folder : file_folder {
  temp_folder() : file_folder("quorvan-catalogue") {}
};

class content_server_test : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& options) {
    ASSERT_TRUE(server.start(options)) << server.log();
    point_at(h, server.port());
  }
  // Downloads `name` and expects it done.
  void download(const std::string& name) {
    const op_run run = run_operation(h, server_download, name.c_str(), 200000);
    ASSERT_EQ(run.result, server_step_done) << name << "\n" << server.log();
  }
  harness h;
  content_server_process server;
};

TEST_F(content_server_test, EveryFileOfTheDemoCatalogueArrivesByteForByte) {
  start({"--root", demo_catalogue_path(), "--verbose"});
  int files = 0;
  std::map<std::string, int> kinds;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(demo_catalogue_path())) {
    if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
    const byte_vector bytes = read_file(e.path());
    const std::string name = header_name(bytes);
    SCOPED_TRACE(e.path().string());
    download(name);
    EXPECT_EQ(stored(name), bytes);
    ++files;
    char category[32] = {};
    fs_field(fs_find(name.c_str()), 2, category);
    ++kinds[category];
  }
  // Pictures, sounds, light effects, projects, the product program's files
  // and the connection test.
  EXPECT_EQ(kinds["Picture"], 6);
  EXPECT_EQ(kinds["Sound"], 6);
  EXPECT_EQ(kinds["Light Effect"], 4);
  EXPECT_EQ(kinds["Acc. Project"], 2);
  EXPECT_EQ(kinds["Product Program"], 3);  // the firmware lies in both revision blocks
  EXPECT_EQ(kinds["Test"], 1);
  EXPECT_EQ(files, 22);

  // The list files built from the catalogue's folders.
  const std::map<std::string, std::vector<std::string>> lists = {
      {"TW Pictures Categories List", {"Locomotives", "Scenery", "Stations"}},
      {"TW Locomotives", {"Diesel Shunter", "Steam Locomotive"}},
      {"TW Stations", {"Country Station", "Signal Box"}},
      {"TW Scenery", {"Harbour Crane", "Viaduct at Dusk"}},
      {"TW Sounds Categories List", {"Mechanical", "Station Sounds", "Whistles and Horns"}},
      {"TW Whistles and Horns", {"Diesel Horn", "Steam Whistle"}},
      {"TW Station Sounds", {"Guard Whistle", "Station Bell"}},
      {"TW Mechanical", {"Coupling Clank", "Steam Chuff"}},
      {"TW Light Effects List", {"Fire Flicker", "Flashing Beacon", "Fluorescent Start", "Welding Arc"}},
      {"TW Projects List", {"Level Crossing", "Turntable"}},
      {"TW Product Programs List", {"QC-200 Rev 2.10"}},
      {"TW QC-200 Update List",
       {"2", "1.50", "QC-200 Firmware 2.10", "QC-200 Fonts 2.10", "End Of File Names", "2.00",
        "QC-200 Firmware 2.10", "End Of File Names"}},
  };
  for (const auto& [name, texts] : lists) {
    SCOPED_TRACE(name);
    download(name);
    EXPECT_EQ(stored_texts(name), texts);
  }
  server.stop();
  const std::string log = server.log();
  EXPECT_NE(log.find("catalogue of "), std::string::npos);
  EXPECT_NE(log.find("info \"TW QC-200 Update List\" -> 1"), std::string::npos);
  if (std::getenv("QA_SHOW_SERVER_LOG")) std::printf("%s", log.c_str());
}

TEST_F(content_server_test, AnUnknownNameIsRefusedWithoutRepetition) {
  start({"--root", demo_catalogue_path()});
  for (step_fn op : {server_file_info, server_download}) {
    const op_run run = run_operation(h, op, "No Such File", 5000);
    EXPECT_EQ(run.result, server_step_failed);
    EXPECT_EQ(run.ticks, 0);
  }
  EXPECT_EQ(server_reachable, 1);
}

// A megabyte over a network that loses or spoils three requests or replies
// in ten: every download still completes, byte for byte. Each transmission
// is settled (its reply in, or the server's log saying it dropped the
// request) before the ticks go on, however busy the machine: a reply
// slower than the ticks must not make the link repeat requests faster than
// the server answers them.
TEST_F(content_server_test, AMegabyteArrivesWholeOverABadNetwork) {
  temp_folder root;
  const byte_vector big = store_bytes("Big File", pattern(1048576 - store_bytes("Big File", {}).size(), 12));
  root.put("Extras/Big File.rsc", big);
  struct row {
    std::vector<std::string> options;
  } rows[] = {{{"--loss", "0.3", "--seed", "5"}}, {{"--corrupt", "0.3", "--seed", "6"}}};
  // The share the server spoils or drops, and the transmissions that took:
  // about 1.43 per chunk of 400 bytes at 30 %.
  const double chunks = double((big.size() + 399) / 400);
  for (const row& r : rows) {
    SCOPED_TRACE(r.options[0]);
    std::vector<std::string> options = {"--root", root.path().string(), "--verbose"};
    options.insert(options.end(), r.options.begin(), r.options.end());
    ASSERT_TRUE(server.start(options)) << server.log();
    settings.server_port = server.port();
    server_link_reset();
    ASSERT_TRUE(server_link_start());
    if (fs_find("Big File") >= 0) {
      fs_delete(fs_find("Big File"));
      fs_run();
    }
    const op_run run = run_operation(h, server_download, "Big File", 3000000, reply_pacer::told_by(server));
    ASSERT_EQ(run.result, server_step_done) << download_received << " bytes arrived, " << run.transmissions
                                            << " transmissions, " << run.dropped << " dropped";
    EXPECT_EQ(stored("Big File"), big);
    // The network really was bad: three in ten transmissions failed.
    EXPECT_GT(double(run.transmissions), chunks * 1.3);
    EXPECT_LT(double(run.transmissions), chunks * 1.6);
    // On the lossy network every transmission but the one that took for the
    // information and for each chunk was one the server dropped: each was
    // known as dropped before the ticks went on.
    if (r.options[0] == "--loss") {
      EXPECT_EQ(run.dropped, run.transmissions - uint32_t(chunks) - 1);
    }
  }
}

// Every reply comes later than the repetition of its request: the ticks run
// at about a millisecond each, the server answers 300 ms late, so each
// request is sent again (after 101 ticks) before its reply arrives, and each
// reply arrives twice, the second copy while the next request is out. The
// file must still arrive byte for byte, and the late copies must not be
// taken for the replies to later requests.
TEST_F(content_server_test, LateRepliesStillComplete) {
  temp_folder root;
  const byte_vector beacon = store_bytes("Flashing Beacon", pattern(1500, 31), "Light Effect");
  root.put("Light Effects/Flashing Beacon.rsc", beacon);
  start({"--root", root.path().string(), "--delay", "300", "--verbose"});
  uint16_t r = server_download(1, "Flashing Beacon");
  int ticks = 0, repeated = 0;
  while (r != server_step_done && r != server_step_failed && ticks < 20000) {
    plat_sleep_ms(1);
    r = server_download(0, "Flashing Beacon");
    h.tick();
    ++ticks;
    if (awaiting_reply && retries_left < server_retries) ++repeated;
  }
  ASSERT_EQ(r, server_step_done) << server.log();
  EXPECT_GT(repeated, 0) << "no request was repeated before its reply came";
  EXPECT_EQ(stored("Flashing Beacon"), beacon);
}

// A file put into the folder is served (and listed) at the next request.
TEST_F(content_server_test, AddingAFileToTheFolderPublishesIt) {
  temp_folder root;
  root.put("Pictures/Bridges/Girder.rsc", store_bytes("Girder", pattern(100)));
  start({"--root", root.path().string()});
  download("TW Bridges");
  EXPECT_EQ(stored_texts("TW Bridges"), (std::vector<std::string>{"Girder"}));

  root.put("Pictures/Bridges/Arch.rsc", store_bytes("Arch", pattern(100)));
  root.put("Pictures/Tunnels/Portal.rsc", store_bytes("Portal", pattern(100)));
  root.put("Light Effects/Notes.txt", byte_vector{'h', 'i'});  // no header: not served
  download("TW Bridges");
  EXPECT_EQ(stored_texts("TW Bridges"), (std::vector<std::string>{"Arch", "Girder"}));
  download("TW Pictures Categories List");
  EXPECT_EQ(stored_texts("TW Pictures Categories List"), (std::vector<std::string>{"Bridges", "Tunnels"}));
  download("Portal");
  download("TW Light Effects List");
  EXPECT_EQ(stored_texts("TW Light Effects List"), std::vector<std::string>{});
  download("Internet Connection Test");  // built when the folder has none
}

// A category folder whose list would take the name of another list (a
// list file the server builds, or the list of another category that agrees
// in its first 28 characters) is refused, with a warning naming it: no
// list is replaced or mixed.
TEST_F(content_server_test, CategoriesThatWouldReplaceAnotherListAreRefusedAndNamed) {
  temp_folder root;
  const std::string quarry_a = "Narrow Gauge Quarry Locomotive";   // 30 characters
  const std::string quarry_b = "Narrow Gauge Quarry Locomotives";  // the same first 28
  root.put("Pictures/" + quarry_a + "/Engine.rsc", store_bytes("Engine", pattern(50)));
  root.put("Pictures/" + quarry_b + "/Wagon.rsc", store_bytes("Wagon", pattern(50)));
  root.put("Pictures/Sounds Categories List/Decoy.rsc", store_bytes("Decoy", pattern(50)));
  root.put("Sounds/Light Effects List/Fake.rsc", store_bytes("Fake", pattern(50)));
  root.put("Sounds/Whistles/Toot.rsc", store_bytes("Toot", pattern(50)));
  root.put("Light Effects/Beacon.rsc", store_bytes("Beacon", pattern(50)));
  root.put("Pictures/Projects List/Plan.rsc", store_bytes("Plan", pattern(50)));
  root.put("Projects/Crossing.rsc", store_bytes("Crossing", pattern(50)));
  root.put("Sounds/Bridges/Rumble.rsc", store_bytes("Rumble", pattern(50)));
  root.put("Pictures/Bridges/Girder.rsc", store_bytes("Girder", pattern(50)));
  start({"--root", root.path().string()});
  struct row {
    std::string list;
    std::vector<std::string> names;
  } rows[] = {
      {"TW Sounds Categories List", {"Whistles"}},
      {"TW Light Effects List", {"Beacon"}},
      {"TW Projects List", {"Crossing"}},
      {"TW Pictures Categories List", {"Bridges", quarry_a}},
      {("TW " + quarry_a).substr(0, 31), {"Engine"}},
      // A picture and a sound category of one name would share a list.
      {"TW Bridges", {"Girder"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.list);
    download(r.list);
    EXPECT_EQ(stored_texts(r.list), r.names);
  }
  const std::string log = server.log();
  for (const std::string& refused : {"Pictures/" + quarry_b, std::string("Pictures/Sounds Categories List"),
                                     std::string("Sounds/Light Effects List"), std::string("Pictures/Projects List"),
                                     std::string("Sounds/Bridges")})
    EXPECT_NE(log.find("warning: " + refused + ": "), std::string::npos) << refused << "\n" << log;
  // What it would have collided with is named too.
  EXPECT_NE(log.find("Pictures/" + quarry_a), std::string::npos) << log;
}

// The server's side of the protocol, spoken directly: it answers only
// requests with the right tag and sum, to the port they came from, with the
// status that fits.
TEST_F(content_server_test, TheServerAnswersOnlyGoodRequestsAndSaysWhy) {
  ASSERT_TRUE(server.start({"--root", demo_catalogue_path()})) << server.log();
  struct inbox {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<byte_vector> replies;
    static void take(void* c, const uint8_t* d, size_t n, size_t, plat_ipv4, uint16_t) {
      auto* self = static_cast<inbox*>(c);
      std::lock_guard<std::mutex> g(self->lock);
      self->replies.emplace_back(d, d + n);
      self->arrived.notify_all();
    }
  } box;
  plat_udp* socket = plat_udp_create();
  ASSERT_TRUE(socket && plat_udp_bind(socket, "127.0.0.1", 0));
  ASSERT_TRUE(plat_udp_start_receiver(socket, 2048, inbox::take, &box));

  const byte_vector beacon = read_file(fs::path(demo_catalogue_path()) / "Light Effects/Flashing Beacon.rsc");
  auto request = [](byte_vector fields, uint16_t sequence) {
    byte_vector p = fields;
    p.push_back(uint8_t(sequence));
    p.push_back(uint8_t(sequence >> 8));
    const uint16_t s = test_sum16(p.data(), p.size());
    p.push_back(uint8_t(s));
    p.push_back(uint8_t(s >> 8));
    return p;
  };
  auto info = [](const std::string& name) {
    byte_vector f(33, 0);
    f[0] = server_cmd_info;
    std::memcpy(&f[1], name.c_str(), name.size());
    return f;
  };
  auto chunk = [](const std::string& name, const std::string& stamp, uint32_t offset, uint16_t count) {
    byte_vector f(46, 0);
    f[0] = server_cmd_chunk;
    std::memcpy(&f[1], name.c_str(), name.size());
    std::memcpy(&f[33], stamp.c_str(), stamp.size());
    put_le32(&f[40], offset);
    put_le16(&f[44], count);
    return f;
  };
  auto send = [&](uint32_t tag, const byte_vector& payload) {
    const byte_vector d = fake_server::datagram(tag, payload);
    ASSERT_TRUE(plat_udp_send(socket, "127.0.0.1", server.port(), d.data(), d.size()));
  };
  byte_vector bad_sum = request(info("Flashing Beacon"), 1);
  bad_sum.back() ^= 1;
  send(datagram_tag_server, request(info("Flashing Beacon"), 2));  // a reply's tag
  send(datagram_tag_assistant, bad_sum);
  send(datagram_tag_assistant, request(info("Flashing Beacon"), 3));
  {
    std::unique_lock<std::mutex> g(box.lock);
    ASSERT_TRUE(box.arrived.wait_for(g, std::chrono::seconds(10), [&] { return box.replies.size() >= 1; }));
  }
  const byte_vector first = box.replies[0];
  ASSERT_EQ(first.size(), 4u + 48u);
  EXPECT_EQ(le32(first.data()), datagram_tag_server);
  EXPECT_EQ(first[4], 1);
  EXPECT_EQ(le32(&first[4 + 40]), beacon.size());
  EXPECT_EQ(le16(&first[first.size() - 4]), 3);  // the first two got no reply
  EXPECT_EQ(le16(&first[first.size() - 2]), test_sum16(first.data() + 4, first.size() - 6));
  const std::string stamp(reinterpret_cast<const char*>(&first[4 + 33]));

  struct row {
    const char* what;
    byte_vector fields;
    uint8_t status;
  } rows[] = {
      {"a chunk", chunk("Flashing Beacon", stamp, 10, 5), 1},
      {"an unknown file", info("Missing"), 2},
      {"a changed file", chunk("Flashing Beacon", "000000", 0, 5), 3},
      {"past the end", chunk("Flashing Beacon", stamp, uint32_t(beacon.size()) - 2, 3), 4},
      {"more than 400 bytes", chunk("Flashing Beacon", stamp, 0, 401), 4},
      {"an unknown command", {99, 1, 2}, 5},
      {"a short request", {server_cmd_chunk, 1, 2}, 6},
  };
  uint16_t sequence = 10;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const size_t before = box.replies.size();
    send(datagram_tag_assistant, request(r.fields, ++sequence));
    std::unique_lock<std::mutex> g(box.lock);
    ASSERT_TRUE(box.arrived.wait_for(g, std::chrono::seconds(10), [&] { return box.replies.size() > before; }));
    const byte_vector& reply = box.replies[before];
    EXPECT_EQ(reply[4], r.status);
    EXPECT_EQ(le16(&reply[reply.size() - 4]), sequence);
    if (r.status == 1) {
      ASSERT_EQ(reply.size(), 4u + 2u + 5u + 4u);
      EXPECT_EQ(byte_vector(reply.begin() + 6, reply.begin() + 11), byte_vector(beacon.begin() + 10, beacon.begin() + 15));
    }
  }
  plat_udp_close(socket);
}

// A port another program holds: the server says which and why, and ends
// with 1. (The system's words are those of Linux here: the suite's program
// tests run there only.)
TEST(content_server_program, ABusyPortIsNamedWithTheSystemsReason) {
  content_server_process first;
  ASSERT_TRUE(first.start({"--root", demo_catalogue_path()})) << first.log();
  const std::string out = (fs::temp_directory_path() / ("quorvan-cs-busy-" + std::to_string(std::random_device{}()))).string();
  const std::string listen = "127.0.0.1:" + std::to_string(first.port());
  const std::string bin = content_server_path();
  const char* argv[] = {bin.c_str(), "--root", demo_catalogue_path(), "--listen", listen.c_str(), nullptr};
  const int32_t id = plat_process_start(argv, out.c_str());
  ASSERT_NE(id, 0);
  int code = -1;
  bool done = false;
  for (int i = 0; i < 2000 && !(done = plat_process_done(id, code)); ++i) plat_sleep_ms(5);
  if (!done) plat_process_kill(id);
  std::ifstream in(out);
  const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(out);
  ASSERT_TRUE(done) << "it listens on a port another program holds";
  EXPECT_EQ(code, 1) << said;
  EXPECT_NE(said.find("cannot listen on " + listen + ": " + std::strerror(EADDRINUSE)), std::string::npos) << said;
}

TEST(content_server_program, HelpAndACleanEndOnSigintAndSigterm) {
  const std::string bin = content_server_path();
  const std::string out = (fs::temp_directory_path() / ("quorvan-cs-help-" + std::to_string(std::random_device{}()))).string();
  ASSERT_EQ(std::system(("'" + bin + "' --help >'" + out + "'").c_str()), 0);
  std::ifstream in(out);
  const std::string help((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(out);
  for (const char* option : {"--root", "--listen", "--loss", "--seed", "--delay", "--corrupt", "--verbose"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(std::system(("'" + bin + "' --loss 2 2>/dev/null").c_str()), 0);
  EXPECT_NE(std::system(("'" + bin + "' --no-such-option 2>/dev/null").c_str()), 0);
  // Once it listens (its port file is there), the signal; the shell's wait
  // passes on its exit status.
  for (const char* signal : {"INT", "TERM"}) {
    const std::string port_file = out + ".port";
    const std::string run = "'" + bin + "' --root '" + demo_catalogue_path() +
                            "' --listen 127.0.0.1:0 --max-idle 60 --port-file '" + port_file +
                            "' >/dev/null & p=$!; i=0; while [ ! -f '" + port_file +
                            "' ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done; kill -" + signal +
                            " $p; wait $p";
    EXPECT_EQ(std::system(run.c_str()), 0) << signal;
    fs::remove(port_file);
  }
}

}  // namespace

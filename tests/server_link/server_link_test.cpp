// The server link against a scripted server on the loopback address: what a
// download asks for and stores, what it does with replies that do not fit,
// how long it keeps repeating, and what the user is told.
#include "server_link/link_fixture.h"

#include "app/shell.h"

namespace {

// The address a datagram sent from `from` arrives with at a socket of this
// PC (0 when none arrives within two seconds).
plat_ipv4 sender_address_seen(plat_udp* from) {
  struct seen {
    std::atomic<plat_ipv4> address{0};
  } probe;
  plat_udp* to = plat_udp_create();
  if (!to || !plat_udp_bind(to, "127.0.0.1", 0)) {
    plat_udp_close(to);
    return 0;
  }
  plat_udp_start_receiver(
      to, 64,
      [](void* context, const uint8_t*, size_t, size_t, plat_ipv4 address, uint16_t) {
        static_cast<seen*>(context)->address = address;
      },
      &probe);
  const uint8_t byte = 1;
  plat_udp_send(from, "127.0.0.1", plat_udp_local_port(to), &byte, 1);
  for (int i = 0; i < 2000 && probe.address == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  plat_udp_close(to);
  return probe.address;
}

class server_link_test : public ::testing::Test {
 protected:
  void SetUp() override { point_at(h, server.port()); }
  harness h;
  fake_server server;
};

// Start-up leaves the link closed; the first tick opens it on a port of its
// own, pointed at the server the settings name, and the end closes it.
TEST(server_link_start, TheFirstTickStartsTheLinkAndTheEndClosesIt) {
  harness h;  // started up, not ticked yet
  fake_server server;
  server.put("Horn", store_bytes("Horn", pattern(10)));
  std::snprintf(settings.server_address, sizeof settings.server_address, "127.0.0.1");
  settings.server_port = server.port();
  settings.server_local_port = 0;
  EXPECT_FALSE(server_link_open()) << "open before the first tick";
  EXPECT_EQ(server_link_local_port(), 0);
  h.tick();
  ASSERT_TRUE(server_link_open()) << "still closed after the first tick";
  EXPECT_NE(server_link_local_port(), 0);
  // It is the server of the settings that is asked, and its reply that is taken.
  EXPECT_EQ(run_operation(h, server_file_info, "Horn", 500).result, server_step_done);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].name, "Horn");
  h.close();
  EXPECT_FALSE(server_link_open());
  EXPECT_EQ(server_link_local_port(), 0);
}

// File sizes against the chunks asked for, the progress shown and what the
// store holds afterwards.
TEST_F(server_link_test, DownloadsAskForChunksOfAtMost400AndStoreTheFileWhole) {
  struct row {
    uint32_t size;  // the whole file, header included; 0: a file of no bytes
    std::vector<uint16_t> progress;
  } rows[] = {
      {0, {0, 100}},  // nothing to fetch, nothing stored
      {30, {0, 100}},
      {400, {0, 100}},
      {401, {0, 99, 100}},  // 400 + 1: 99 after the first chunk
      {1000, {0, 40, 80, 100}},
  };
  int file = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.size);
    const std::string name = "File " + std::to_string(file++);
    const size_t header = store_bytes(name, {}).size();
    const byte_vector bytes = r.size == 0 ? byte_vector{} : store_bytes(name, pattern(r.size - header));
    ASSERT_EQ(bytes.size(), r.size);
    server.put(name, bytes);
    const size_t before = server.requests().size();
    const uint16_t files_before = fs_header.file_count;
    const op_run run = run_operation(h, server_download, name.c_str(), 20000);
    EXPECT_EQ(run.result, server_step_done);
    EXPECT_EQ(run.progress, r.progress);
    // The chunks of this file, in order, each once, with the stamp of the
    // information reply.
    std::vector<std::pair<uint32_t, uint16_t>> expected, asked;
    for (uint32_t at = 0; at < bytes.size(); at += 400)
      expected.emplace_back(at, uint16_t(std::min<size_t>(400, bytes.size() - at)));
    const auto all = server.requests();
    for (size_t i = before; i < all.size(); ++i)
      if (all[i].command == server_cmd_chunk) {
        EXPECT_EQ(all[i].stamp, "R0042");
        asked.emplace_back(all[i].offset, all[i].count);
      }
    EXPECT_EQ(asked, expected);
    if (bytes.empty()) {
      EXPECT_EQ(fs_header.file_count, files_before);
    } else {
      EXPECT_EQ(stored(name), bytes);
      EXPECT_EQ(fs_header.file_count, files_before + 1);
    }
  }
  EXPECT_TRUE(h.messages().empty());
}

// A reply is taken in the tick after it came: one chunk per tick when the
// server answers at once.
TEST_F(server_link_test, EachReplyIsTakenInTheNextTick) {
  const byte_vector bytes = store_bytes("Quick", pattern(4000 - store_bytes("Quick", {}).size()));
  server.put("Quick", bytes);
  const op_run run = run_operation(h, server_download, "Quick", 5000);
  ASSERT_EQ(run.result, server_step_done);
  // The information and ten chunks: each reply is taken, and the next
  // request sent, in the tick after the request went out.
  EXPECT_EQ(server.requests().size(), 11u);
  EXPECT_EQ(run.ticks, 10);
}

TEST_F(server_link_test, TheLargestFileIsStoredAndOneByteMoreIsRefusedAtOnce) {
  const byte_vector largest = store_bytes("Largest", pattern(server_file_max - store_bytes("Largest", {}).size(), 3));
  ASSERT_EQ(largest.size(), server_file_max);
  server.put("Largest", largest);
  op_run run = run_operation(h, server_download, "Largest", 200000);
  ASSERT_EQ(run.result, server_step_done);
  EXPECT_EQ(stored("Largest"), largest);
  EXPECT_TRUE(h.messages().empty());

  byte_vector too_big = store_bytes("Too Big", pattern(server_file_max + 1 - store_bytes("Too Big", {}).size(), 4));
  ASSERT_EQ(too_big.size(), server_file_max + 1);
  server.put("Too Big", too_big);
  const size_t before = server.requests().size();
  const uint16_t files = fs_header.file_count;
  run = run_operation(h, server_download, "Too Big", 5000);
  EXPECT_EQ(run.result, server_step_failed);
  ASSERT_EQ(h.messages().size(), 1u);
  EXPECT_EQ(h.messages()[0].caption, "Message");
  EXPECT_EQ(h.messages()[0].text, "Received File is too big");
  EXPECT_EQ(server.requests().size(), before + 1);  // no chunk was asked for
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_LT(fs_find("Too Big"), 0);
}

TEST_F(server_link_test, ANewCopyReplacesTheOlderOneOnlyOnceItIsStored) {
  ASSERT_EQ(fs_write_file("Horn", "", "Sound", "1.00", pattern(900, 5).data(), 900), fs_ok);
  ASSERT_EQ(fs_write_file("Bell", "", "Sound", "1.00", "ding", 4), fs_ok);
  const byte_vector bell = stored("Bell");
  const uint16_t files = fs_header.file_count;

  const byte_vector new_horn = store_bytes("Horn", pattern(2500, 6), "Sound");
  server.put("Horn", new_horn);
  ASSERT_EQ(run_operation(h, server_download, "Horn", 20000).result, server_step_done);
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(stored("Horn"), new_horn);
  EXPECT_EQ(fs_find("Horn"), files - 1);  // the new copy lies at the end
  EXPECT_EQ(stored("Bell"), bell);

  // A new name deletes nothing.
  const byte_vector whistle = store_bytes("Whistle", pattern(700, 7), "Sound");
  server.put("Whistle", whistle);
  ASSERT_EQ(run_operation(h, server_download, "Whistle", 20000).result, server_step_done);
  EXPECT_EQ(fs_header.file_count, files + 1);
  EXPECT_EQ(stored("Horn"), new_horn);
  EXPECT_EQ(stored("Bell"), bell);
  EXPECT_EQ(stored("Whistle"), whistle);
}

TEST_F(server_link_test, AFileTheStoreHasNoRoomForFailsAndKeepsTheOlderCopy) {
  ASSERT_EQ(fs_write_file("Horn", "", "Sound", "1.00", "old horn", 8), fs_ok);
  const byte_vector old_horn = stored("Horn");
  const uint16_t files = fs_header.file_count;
  server.put("Horn", store_bytes("Horn", pattern(9000, 8), "Sound"));
  // Two blocks left; the new copy needs three.
  fs_header.free_blocks = 2;
  const op_run run = run_operation(h, server_download, "Horn", 20000);
  EXPECT_EQ(run.result, server_step_failed);
  // Told as the store's lack of room, once, by the page that asked (not in
  // a box of the link's own on top of it); the bytes came whole.
  EXPECT_TRUE(server_download_no_room());
  EXPECT_TRUE(h.messages().empty());
  EXPECT_EQ(download_fill, store_bytes("Horn", pattern(9000, 8), "Sound").size());
  EXPECT_EQ(fs_header.file_count, files);
  EXPECT_EQ(stored("Horn"), old_horn);
  // The failure stays the answer until the next start.
  EXPECT_EQ(server_download(0, "Horn"), server_step_failed);
}

// A server answers only for the file asked for: bytes without a valid
// header, or whose header names another file, are refused whole; nothing is
// stored, and the older copy of every file stays.
TEST_F(server_link_test, ADownloadedFileMustCarryTheNameAskedFor) {
  ASSERT_EQ(fs_write_file("QA MainPage", "", "Layout", "1.00", pattern(5000, 12).data(), 5000), fs_ok);
  ASSERT_EQ(fs_write_file("Internet Connection Test", "", "Test", "1.00", "ok", 2), fs_ok);
  const byte_vector layout = stored("QA MainPage");
  const byte_vector older = stored("Internet Connection Test");
  byte_vector raw = pattern(600, 9);
  raw[0] = 0x55;
  byte_vector long_name = pattern(600, 10);
  const std::string forty = "A name of forty characters, far too long";
  long_name[0] = 0x02;
  std::memcpy(&long_name[1], forty.c_str(), forty.size() + 1);
  long_name[42] = 0;
  long_name[43] = 0;
  long_name[44] = 0;
  long_name[45] = 0;
  long_name[46] = 0x03;
  byte_vector no_end = store_bytes("Internet Connection Test", {});
  no_end.back() = 0;  // the 0x03 end mark gone
  struct row {
    const char* what;
    byte_vector bytes;
  } rows[] = {
      {"another file's name", store_bytes("QA MainPage", pattern(20, 11))},
      {"no header", raw},
      {"a name longer than a name can be", long_name},
      {"a header without its end mark", no_end},
      {"an empty name", store_bytes("", pattern(20, 13))},
      {"the name asked for, cut short", store_bytes("Internet Connection", pattern(20, 14))},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    server.put("Internet Connection Test", r.bytes);
    const uint16_t files = fs_header.file_count;
    const uint16_t free_blocks = fs_header.free_blocks;
    EXPECT_EQ(run_operation(h, server_download, "Internet Connection Test", 20000).result, server_step_failed);
    EXPECT_EQ(fs_header.file_count, files);
    EXPECT_EQ(fs_header.free_blocks, free_blocks);
    EXPECT_EQ(stored("QA MainPage"), layout);
    EXPECT_EQ(stored("Internet Connection Test"), older);
    EXPECT_LT(fs_find(""), 0);
  }
  // The right file is taken, and replaces the older copy.
  const byte_vector right = store_bytes("Internet Connection Test", pattern(30, 15), "Test");
  server.put("Internet Connection Test", right);
  EXPECT_EQ(run_operation(h, server_download, "Internet Connection Test", 20000).result, server_step_done);
  EXPECT_EQ(stored("Internet Connection Test"), right);
  EXPECT_EQ(stored("QA MainPage"), layout);
}

// A name travels with at most 31 characters, and the server echoes those:
// a download of a longer name asks for, matches and stores the 31, like any
// other, instead of waiting for ever.
TEST_F(server_link_test, NamesLongerThan31TravelCut) {
  const std::string asked = "TW Narrow Gauge Quarry Locomotive";  // 33 characters
  const std::string cut = asked.substr(0, 31);
  const byte_vector bytes = store_bytes(cut, pattern(700, 16), "List");
  server.put(cut, bytes);
  for (step_fn op : {server_file_info, server_download}) {
    const op_run run = run_operation(h, op, asked.c_str(), 3000);
    EXPECT_EQ(run.result, server_step_done);
    EXPECT_LT(run.ticks, 101) << "answered at once, not repeated";
  }
  EXPECT_EQ(stored(cut), bytes);
  for (const seen_request& r : server.requests()) EXPECT_EQ(r.name, cut);
}

// The name is the one the operation was started with, whatever name later
// steps pass: the file asked for is stored whole, no other is asked for.
TEST_F(server_link_test, AStartedDownloadKeepsItsName) {
  const byte_vector first = store_bytes("TW Projects List", pattern(1500, 17), "List");
  const byte_vector second = store_bytes("TW Light Effects List", pattern(1500, 18), "List");
  server.put("TW Projects List", first);
  server.put("TW Light Effects List", second);
  uint16_t r = server_download(1, "TW Projects List");
  int ticks = 0;
  while (r != server_step_done && r != server_step_failed && ticks < 5000) {
    if (awaiting_reply) server_link_wait(10000);
    r = server_download(0, ticks < 2 ? "TW Projects List" : "TW Light Effects List");
    h.tick();
    ++ticks;
  }
  EXPECT_EQ(r, server_step_done);
  EXPECT_EQ(stored("TW Projects List"), first);
  EXPECT_LT(fs_find("TW Light Effects List"), 0);
  for (const seen_request& q : server.requests()) EXPECT_EQ(q.name, "TW Projects List");
}

// An operation whose reply the link took but that could not use it (here a
// reply that names no file at all) must not wait without its repetitions:
// it ends as failed or repeats, never stays pending with nothing out.
TEST_F(server_link_test, NoOperationWaitsWithNothingOutstanding) {
  server.put("Target", store_bytes("Target", pattern(100, 19)));
  const uint16_t r = server_download(1, "Target");
  EXPECT_EQ(r, 0);
  // The request is lost and the link given up on it by hand.
  awaiting_reply = 0;
  reply_ready = 0;
  EXPECT_EQ(server_download(0, "Target"), server_step_failed);
  EXPECT_EQ(server_file_info(1, "Target"), 0);
  awaiting_reply = 0;
  reply_ready = 0;
  EXPECT_EQ(server_file_info(0, "Target"), server_step_failed);
}

// Replies that do not answer the request are left alone: the request is
// repeated after 101 ticks and the right reply completes the download.
TEST_F(server_link_test, RepliesThatDoNotFitAreIgnoredAndTheRequestRepeated) {
  const byte_vector bytes = store_bytes("Target", pattern(1000, 10));
  server.put("Target", bytes);
  // Another machine: an address of the loopback range other than the
  // server's.
  plat_udp* stranger = plat_udp_create();
  ASSERT_TRUE(stranger && plat_udp_bind(stranger, "127.0.0.2", 0));
  const uint16_t assistant = server_link_local_port();
  // Wine binds a second loopback address but its datagrams arrive as if
  // sent from 127.0.0.1; the other-address row means nothing there.
  const bool stranger_seen_as_such = sender_address_seen(stranger) == 0x7F000002u;

  using spoil = std::function<std::vector<byte_vector>(const seen_request&, const byte_vector&)>;
  struct row {
    const char* what;
    uint8_t command;  // which request gets the spoiled reply first
    spoil reply;
  };
  auto payload = [](const byte_vector& good) { return byte_vector(good.begin() + 4, good.end()); };
  auto fields = [&](const byte_vector& good) {
    byte_vector p = payload(good);
    return byte_vector(p.begin(), p.end() - 4);
  };
  const row rows[] = {
      {"an earlier sequence number", server_cmd_chunk,
       [&](const seen_request& r, const byte_vector& good) {
         byte_vector f = fields(good);
         for (size_t i = 2; i < f.size(); ++i) f[i] ^= 0xFF;
         return std::vector<byte_vector>{
             fake_server::datagram(datagram_tag_server, reply_payload(f, uint16_t(r.sequence - 1)))};
       }},
      {"a wrong sum", server_cmd_chunk,
       [&](const seen_request&, const byte_vector& good) {
         byte_vector d = good;
         d[8] ^= 0x01;  // a file byte changed after the sum was made
         return std::vector<byte_vector>{d};
       }},
      {"a chunk reply shorter than its chunk", server_cmd_chunk,
       [&](const seen_request& r, const byte_vector& good) {
         byte_vector f = fields(good);
         f.resize(f.size() - 1);
         return std::vector<byte_vector>{fake_server::datagram(datagram_tag_server, reply_payload(f, r.sequence))};
       }},
      {"an information reply without its length", server_cmd_info,
       [&](const seen_request& r, const byte_vector& good) {
         byte_vector f = fields(good);
         f.resize(40);
         return std::vector<byte_vector>{fake_server::datagram(datagram_tag_server, reply_payload(f, r.sequence))};
       }},
      {"an information reply for another file", server_cmd_info,
       [&](const seen_request& r, const byte_vector& good) {
         byte_vector f = fields(good);
         f[1] = 'X';
         put_le32(&f[40], 5);
         return std::vector<byte_vector>{fake_server::datagram(datagram_tag_server, reply_payload(f, r.sequence))};
       }},
      {"the simulator's tag", server_cmd_chunk,
       [&](const seen_request&, const byte_vector& good) {
         return std::vector<byte_vector>{fake_server::datagram(datagram_tag_simulator, payload(good))};
       }},
      {"a datagram larger than the receive buffer", server_cmd_chunk,
       [&](const seen_request& r, const byte_vector& good) {
         // Its first 512 bytes would make a well-formed reply with other
         // bytes; the rest would be cut off by the receive buffer.
         byte_vector f = fields(good);
         for (size_t i = 2; i < f.size(); ++i) f[i] ^= 0xFF;
         f.resize(server_receive_size - 8, 0xAA);
         byte_vector d = fake_server::datagram(datagram_tag_server, reply_payload(f, r.sequence));
         d.insert(d.end(), 10, 0x55);
         return std::vector<byte_vector>{d};
       }},
      {"a reply from another address", server_cmd_chunk,
       [&](const seen_request&, const byte_vector& good) {
         byte_vector d = good;
         for (size_t i = 6; i + 4 < d.size(); ++i) d[i] = 0x11;
         byte_vector p(d.begin() + 4, d.end() - 2);
         const uint16_t s = test_sum16(p.data(), p.size());
         d[d.size() - 2] = uint8_t(s);
         d[d.size() - 1] = uint8_t(s >> 8);
         plat_udp_send(stranger, "127.0.0.1", assistant, d.data(), d.size());
         return std::vector<byte_vector>{};
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    if (std::string(r.what) == "a reply from another address" && !stranger_seen_as_such) {
      std::printf("note: this system does not send from 127.0.0.2; the row \"%s\" is left out\n", r.what);
      continue;
    }
    bool spoiled = false;
    server.set_script([&](const seen_request& req, int times, const byte_vector& good) {
      // The second request of that kind gets the spoiled reply first, the
      // right one when it is repeated.
      if (!spoiled && req.command == r.command && (req.command == server_cmd_info || req.offset == 400) &&
          times == 1) {
        spoiled = true;
        return r.reply(req, good);
      }
      return std::vector<byte_vector>{good};
    });
    const size_t before = server.requests().size();
    const op_run run = run_operation(h, server_download, "Target", 20000);
    EXPECT_EQ(run.result, server_step_done);
    EXPECT_TRUE(spoiled);
    EXPECT_EQ(stored("Target"), bytes);
    // Information and three chunks, one of them sent twice, and the
    // repetition came after 101 ticks.
    EXPECT_EQ(server.requests().size() - before, 5u);
    EXPECT_GE(run.ticks, 101);
    EXPECT_LT(run.ticks, 2 * 101);
    server.set_script(nullptr);
  }
  plat_udp_close(stranger);
}

// The server may answer from another port of its address: the reply is
// taken as it is, without a repetition.
TEST_F(server_link_test, RepliesFromAnotherPortOfTheServerAreTaken) {
  const byte_vector bytes = store_bytes("Ported", pattern(1000, 20));
  server.put("Ported", bytes);
  plat_udp* other_port = plat_udp_create();
  ASSERT_TRUE(other_port && plat_udp_bind(other_port, "127.0.0.1", 0));
  const uint16_t assistant = server_link_local_port();
  server.set_script([&](const seen_request&, int, const byte_vector& good) {
    plat_udp_send(other_port, "127.0.0.1", assistant, good.data(), good.size());
    return std::vector<byte_vector>{};
  });
  const op_run run = run_operation(h, server_download, "Ported", 5000);
  EXPECT_EQ(run.result, server_step_done);
  EXPECT_LT(run.ticks, 101);
  EXPECT_EQ(stored("Ported"), bytes);
  server.set_script(nullptr);
  plat_udp_close(other_port);
}

TEST_F(server_link_test, TheSequenceNumberWrapsFrom65535To0) {
  const byte_vector bytes = store_bytes("Wrap", pattern(1000, 11));
  server.put("Wrap", bytes);
  request_sequence = 65533;
  ASSERT_EQ(run_operation(h, server_download, "Wrap", 20000).result, server_step_done);
  std::vector<uint16_t> sequences;
  for (const seen_request& r : server.requests()) sequences.push_back(r.sequence);
  EXPECT_EQ(sequences, (std::vector<uint16_t>{65534, 65535, 0, 1}));
  EXPECT_EQ(stored("Wrap"), bytes);
}

TEST_F(server_link_test, FileInformationGivesLengthAndStamp) {
  server.put("Bell", store_bytes("Bell", pattern(1234)), "9ABCDEF");  // a stamp one too long is cut
  const op_run run = run_operation(h, server_file_info, "Bell", 5000);
  EXPECT_EQ(run.result, server_step_done);
  EXPECT_EQ(run.progress, (std::vector<uint16_t>{0, 100}));
  EXPECT_EQ(info_length, 1234u + store_bytes("Bell", {}).size());
  EXPECT_STREQ(info_revision, "9ABCDE");
  EXPECT_EQ(server_reachable, 1);
  EXPECT_EQ(server_file_info(0, "Bell"), 0);  // idle afterwards
}

// Any status other than 1 fails the operation at once, without repetition.
TEST_F(server_link_test, AStatusOtherThanOneFailsAtOnce) {
  for (step_fn op : {server_file_info, server_download}) {
    const size_t before = server.requests().size();
    const op_run run = run_operation(h, op, "Nowhere", 5000);
    EXPECT_EQ(run.result, server_step_failed);
    EXPECT_LE(run.ticks, 1);
    EXPECT_EQ(server.requests().size(), before + 1);
    EXPECT_EQ(server_reachable, 1);  // the server did answer
  }
  server.put("Short", store_bytes("Short", pattern(900)));
  server.set_script([](const seen_request& r, int, const byte_vector& good) {
    if (r.command != server_cmd_chunk || r.offset == 0) return std::vector<byte_vector>{good};
    return std::vector<byte_vector>{fake_server::datagram(datagram_tag_server, reply_payload({7, 0}, r.sequence))};
  });
  const op_run run = run_operation(h, server_download, "Short", 5000);
  EXPECT_EQ(run.result, server_step_failed);
  EXPECT_LT(fs_find("Short"), 0);
}

// No server: the operation fails once the tenth repetition has gone out,
// 1010 ticks (10.1 s) after the start, and the server is shown as
// unreachable 101 ticks later.
TEST_F(server_link_test, WithoutAServerTheOperationFailsAfterTheTenthRepetition) {
  server.put("Here", store_bytes("Here", pattern(10)));
  for (step_fn op : {server_file_info, server_download}) {
    server.set_script(nullptr);
    ASSERT_EQ(run_operation(h, server_file_info, "Here", 5000).result, server_step_done);
    ASSERT_EQ(server_reachable, 1);
    server.silence();
    const size_t before = server.requests().size();
    const op_run run = run_operation(h, op, "Here", 5000, reply_pacer::none());
    EXPECT_EQ(run.result, server_step_failed);
    EXPECT_EQ(run.ticks, 1010);
    EXPECT_EQ(run.progress, (std::vector<uint16_t>{0, server_step_failed}));
    ASSERT_TRUE(server.wait_requests(before + 11));
    const auto seen = server.requests();
    EXPECT_EQ(seen.size(), before + 11);  // sent once, repeated ten times
    for (size_t i = before; i < seen.size(); ++i) EXPECT_EQ(seen[i].sequence, seen[before].sequence);
    h.tick(100);
    EXPECT_EQ(server_reachable, 1);
    h.tick();
    EXPECT_EQ(server_reachable, 0);
    h.tick(300);
    EXPECT_EQ(server.requests().size(), before + 11);  // nothing more is sent
    EXPECT_EQ(op(0, "Here"), server_step_failed);
  }
}

// Not even a socket (the address cannot be used): the same failure, later.
TEST(server_link_closed, ALinkThatCouldNotStartFailsLikeASilentServer) {
  harness h;
  std::snprintf(settings.server_address, sizeof settings.server_address, "not an address");
  h.tick();
  EXPECT_FALSE(server_link_open());
  const op_run run = run_operation(h, server_download, "Anything", 5000, reply_pacer::none());
  EXPECT_EQ(run.result, server_step_failed);
  EXPECT_EQ(run.ticks, 1010);
}

}  // namespace

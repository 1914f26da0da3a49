// UDP sockets on the loopback address: datagrams arrive whole with their
// sender, an oversized one is reported cut with its real length, and closing
// a socket ends its receive thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "base/settings.h"
#include "platform/udp.h"

namespace {
struct inbox {
  std::mutex lock;
  std::condition_variable arrived;
  struct item {
    std::vector<uint8_t> data;
    size_t full = 0;
    plat_ipv4 from = 0;
    uint16_t port = 0;
  };
  std::vector<item> items;

  // Runs on the receiver's thread; the lock guards items against the test thread, and only the
  // delivered length bytes are copied, while full keeps the datagram's real size.
  static void take(void* context, const uint8_t* data, size_t length, size_t full, plat_ipv4 from,
                   uint16_t port) {
    auto* self = static_cast<inbox*>(context);
    std::lock_guard<std::mutex> g(self->lock);
    self->items.push_back({std::vector<uint8_t>(data, data + length), full, from, port});
    self->arrived.notify_all();
  }
  // Waits up to ten seconds for at least count datagrams; returns false on timeout so the test
  // fails instead of hanging.
  bool wait_for(size_t count) {
    std::unique_lock<std::mutex> g(lock);
    return arrived.wait_for(g, std::chrono::seconds(10), [&] { return items.size() >= count; });
  }
};
}  // namespace

TEST(udp_test, LoopbackDatagramsArriveWithTheirSenderAndOversizeIsReportedCut) {
  plat_udp* receiver = plat_udp_create();
  plat_udp* sender = plat_udp_create();
  ASSERT_TRUE(receiver && sender);
  // Binding to port 0 leaves the port to be read back; the test requires a nonzero one.
  ASSERT_TRUE(plat_udp_bind(receiver, "127.0.0.1", 0));
  ASSERT_TRUE(plat_udp_bind(sender, "127.0.0.1", 0));
  const uint16_t port = plat_udp_local_port(receiver);
  ASSERT_NE(port, 0);
  inbox box;
  // 16 is the receive buffer size, so the 40-byte datagram below is expected to arrive as 16 bytes
  // with full 40.
  ASSERT_TRUE(plat_udp_start_receiver(receiver, 16, inbox::take, &box));

  const std::string small = "hello";
  const std::string big(40, 'x');
  ASSERT_TRUE(plat_udp_send(sender, "127.0.0.1", port, small.data(), small.size()));
  ASSERT_TRUE(plat_udp_send(sender, "127.0.0.1", port, big.data(), big.size()));
  // UDP gives no ordering guarantee in general, but on loopback the two sends are expected in
  // order, so items[0] is the small one.
  ASSERT_TRUE(box.wait_for(2));
  EXPECT_EQ(std::string(box.items[0].data.begin(), box.items[0].data.end()), small);
  EXPECT_EQ(box.items[0].full, small.size());
  EXPECT_EQ(box.items[0].from, 0x7F000001u);
  EXPECT_EQ(box.items[0].port, plat_udp_local_port(sender));
  // The receive loop goes on after a datagram too big for its buffer.
  EXPECT_EQ(box.items[1].data.size(), 16u);
  EXPECT_EQ(box.items[1].full, 40u);
  // A third datagram arriving proves the loop survived the truncated one.
  ASSERT_TRUE(plat_udp_send(sender, "127.0.0.1", port, small.data(), small.size()));
  ASSERT_TRUE(box.wait_for(3));

  plat_udp_close(receiver);  // returns only once the thread has ended
  plat_udp_close(sender);
}

TEST(udp_test, AddressesParseAndFormatStrictly) {
  struct row {
    const char* text;
    bool ok;
    plat_ipv4 value;
  } rows[] = {
      {"127.0.0.1", true, 0x7F000001}, {"0.0.0.0", true, 0}, {"255.255.255.255", true, 0xFFFFFFFF},
      {"256.0.0.1", false, 0},         {"1.2.3", false, 0},  {"1.2.3.4.5", false, 0},
      {"1.2.3.4 ", false, 0},          {"", false, 0},       {"a.b.c.d", false, 0},
      {"1..2.3", false, 0},            {"0001.2.3.4", false, 0},
  };
  for (const row& r : rows) {
    plat_ipv4 a = 0;
    EXPECT_EQ(plat_ipv4_parse(r.text, a), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(a, r.value) << r.text;
      // 16 bytes hold the longest dotted form, 15 characters, plus the terminator.
      char text[16];
      plat_ipv4_format(a, text, sizeof text);
      // Accepted text must format back to exactly itself, so leading zeros or spaces would break
      // the round trip.
      EXPECT_STREQ(text, r.text);
    }
  }
}

TEST(udp_test, SettingsReadAddressesAndPortsAndRefuseMalformedValues) {
  settings_reset();
  EXPECT_STREQ(settings.server_address, "127.0.0.1");
  EXPECT_EQ(settings.server_port, 4608);
  EXPECT_EQ(settings.server_local_port, 4608);
  EXPECT_EQ(settings.sim_in_port, 6768);
  EXPECT_EQ(settings.sim_out_port, 6769);
  EXPECT_TRUE(settings_set_server("10.0.0.2:5000"));
  EXPECT_STREQ(settings.server_address, "10.0.0.2");
  EXPECT_EQ(settings.server_port, 5000);
  // An address without a port keeps the port set before, 5000.
  EXPECT_TRUE(settings_set_server("10.0.0.3"));
  EXPECT_EQ(settings.server_port, 5000);
  for (const char* bad : {"", ":5000", "10.0.0.2:", "10.0.0.2:70000", "10.0.0.2:0", "10.0.0.2:x"})
    EXPECT_FALSE(settings_set_server(bad)) << bad;
  // Each refused value left the address from the last accepted call untouched.
  EXPECT_STREQ(settings.server_address, "10.0.0.3");
  EXPECT_TRUE(settings_set_sim_ports("7000:7001"));
  EXPECT_EQ(settings.sim_in_port, 7000);
  EXPECT_EQ(settings.sim_out_port, 7001);
  for (const char* bad : {"7000", "7000:", ":7001", "7000:0", "7000:99999"})
    EXPECT_FALSE(settings_set_sim_ports(bad)) << bad;
  // Zero is accepted for the local port, unlike the server and simulator ports above.
  EXPECT_TRUE(settings_set_server_local_port("0"));
  EXPECT_EQ(settings.server_local_port, 0);
  EXPECT_FALSE(settings_set_server_local_port("-1"));
  // Restores defaults so later tests don't see these values.
  settings_reset();
}

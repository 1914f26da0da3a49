// The simulator link over real UDP sockets on the loopback address: replies
// go out tagged, a reply too long for a datagram is not sent, a failed send
// closes the link for good, and a flood of bad datagrams does not keep good
// requests from being answered.
#include <condition_variable>
#include <mutex>

#include "base/datagram.h"
#include "link_fixture.h"
#include "platform/udp.h"

namespace {

// The controller's side: a socket that sends requests to the assistant and
// collects its replies.
struct controller_socket {
  plat_udp* socket = nullptr;
  std::mutex lock;
  std::vector<bytes> received;

  controller_socket() {
    socket = plat_udp_create();
    plat_udp_bind(socket, "127.0.0.1", 0);
    plat_udp_start_receiver(socket, 1024, take, this);
  }
  ~controller_socket() { plat_udp_close(socket); }

  static void take(void* context, const uint8_t* data, size_t length, size_t, plat_ipv4, uint16_t) {
    auto* self = static_cast<controller_socket*>(context);
    std::lock_guard<std::mutex> g(self->lock);
    self->received.emplace_back(data, data + length);
  }
  uint16_t port() const { return plat_udp_local_port(socket); }
  void send_raw(const bytes& d) { plat_udp_send(socket, "127.0.0.1", sim_link_port(), d.data(), d.size()); }
  void send(const bytes& p, uint32_t tag = datagram_tag_simulator) { send_raw(cat({le32_bytes(tag), p})); }
  std::vector<bytes> take_all() {
    std::lock_guard<std::mutex> g(lock);
    std::vector<bytes> out;
    out.swap(received);
    return out;
  }
};

class sim_link_test : public link_test {
 protected:
  void SetUp() override {
    link_test::SetUp();
    store("Blue Engine~", pattern(3000, 1));
    select({"Blue Engine~"});
    settings.sim_in_port = 0;
    settings.sim_out_port = controller.port();
    std::snprintf(settings.sim_host, sizeof settings.sim_host, "127.0.0.1");
    ASSERT_TRUE(sim_link_start());
    ASSERT_NE(sim_link_port(), 0);
    processes().simulator = 1;
    poll(52);
    ASSERT_EQ(link_transport, link_transport_sim);
    blue = stored_file("Blue Engine~");
  }

  // Ticks until a datagram comes back (a generous bound on a busy machine);
  // the datagram, or nothing.
  bytes next_reply() {
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard<std::mutex> g(controller.lock);
        if (!controller.received.empty()) {
          bytes r = controller.received.front();
          controller.received.erase(controller.received.begin());
          return r;
        }
      }
      poll(1);
      plat_sleep_ms(1);
    }
    return {};
  }

  static bytes read_request(uint32_t offset, uint16_t count) {
    return packet(cat({{0x15}, le16_bytes(0), le32_bytes(offset), le16_bytes(count)}));
  }

  bytes expected_read(uint32_t offset, uint16_t count) const {
    return cat({le32_bytes(datagram_tag_assistant),
                packet(cat({{0x01}, bytes(blue.begin() + offset, blue.begin() + offset + count)}))});
  }

  controller_socket controller;
  bytes blue;
};

TEST_F(sim_link_test, replies_carry_the_assistants_tag_and_at_most_252_bytes) {
  controller.send(packet({0x11}));
  EXPECT_EQ(next_reply(), bytes({0x81, 0x74, 0x23, 0x91, 0x00}));
  // 250 bytes read make a 252-byte packet: the largest a datagram carries.
  controller.send(read_request(0, 250));
  EXPECT_EQ(next_reply(), expected_read(0, 250));
  // 251 bytes would make 253: not sent. The ping behind it is answered
  // first.
  controller.send(read_request(0, 251));
  for (int i = 0; i < 5000 && packet_count < 3; ++i) {
    poll(1);
    plat_sleep_ms(1);
  }
  ASSERT_EQ(packet_count, 3);
  controller.send(packet({0x11}));
  EXPECT_EQ(next_reply(), bytes({0x81, 0x74, 0x23, 0x91, 0x00}));
  EXPECT_EQ(packet_count, 4);
  EXPECT_FALSE(sim_send(253));
  EXPECT_TRUE(sim_send(252));
  EXPECT_EQ(next_reply().size(), 256u);
}

TEST_F(sim_link_test, a_failed_send_closes_the_link_for_the_rest_of_the_run) {
  settings.sim_out_port = 0;  // the system refuses a send to port 0
  controller.send(packet({0x11}));
  for (int i = 0; i < 5000 && packet_count == 0; ++i) {
    poll(1);
    plat_sleep_ms(1);
  }
  ASSERT_EQ(packet_count, 1);
  EXPECT_EQ(sim_link_port(), 0) << "both sockets are closed";
  settings.sim_out_port = controller.port();
  EXPECT_FALSE(sim_send(1)) << "later sends are refused";
  EXPECT_FALSE(sim_link_start()) << "the link is started once per run";
  EXPECT_TRUE(controller.take_all().empty());
  EXPECT_TRUE(messages().empty()) << "no message";
}

TEST_F(sim_link_test, a_flood_of_bad_datagrams_leaves_every_good_request_answered) {
  const bytes ping = packet({0x11});
  bytes wrong_sum = read_request(0, 8);
  wrong_sum.back() ^= 0x5A;
  const bytes oversized = cat({le32_bytes(datagram_tag_simulator), bytes(400, 0x11)});
  const bytes just_over = cat({le32_bytes(datagram_tag_simulator), packet(bytes(252, 0x20))});  // 257 bytes
  int bad_sent = 0;
  for (uint32_t round = 0; round < 300; ++round) {
    // A handful of bad datagrams of every kind, in a different order each
    // round, then one good request.
    for (uint32_t k = 0; k < 10; ++k) {
      switch ((round + k) % 7) {
        case 0: controller.send(ping, datagram_tag_assistant); break;
        case 1: controller.send(ping, datagram_tag_server); break;
        case 2: controller.send(wrong_sum); break;
        case 3: controller.send_raw(oversized); break;
        case 4: controller.send_raw(just_over); break;
        case 5: controller.send_raw({0x82, 0x74}); break;
        case 6: controller.send_raw(le32_bytes(datagram_tag_simulator)); break;
      }
      ++bad_sent;
    }
    const uint32_t offset = (round * 37) % 2700;
    const uint16_t count = uint16_t(1 + round % 250);
    controller.send(read_request(offset, count));
    // Wrong sums that reached the mailbox are answered [0x00 0x08]; the
    // good request's answer follows them.
    const bytes expected = expected_read(offset, count);
    const bytes checksum_failure = cat({le32_bytes(datagram_tag_assistant), {0x00, 0x08, 0x08}});
    bytes r;
    do r = next_reply();
    while (r == checksum_failure);
    ASSERT_EQ(r, expected) << "round " << round;
  }
  EXPECT_EQ(bad_sent, 3000);
  EXPECT_TRUE(messages().empty());
}

}  // namespace

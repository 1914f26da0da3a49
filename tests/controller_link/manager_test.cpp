// The connection manager on HID and the simulator transport: when it looks
// for a controller, in which order, how packets come in and replies go out
// on each transport, and when a connection is dropped.
#include "link_fixture.h"

#include "base/datagram.h"
#include "base/le.h"

namespace {

class manager_test : public link_test {
 protected:
  void SetUp() override {
    link_test::SetUp();
    store("Blue Engine~", pattern(3000, 1));
    select({"Blue Engine~"});
  }

  fake_hid_device& add_hid(const std::string& path, uint16_t vendor = hid_vendor_id,
                           uint16_t product = hid_product_id) {
    fake_hid_device d;
    d.path = path;
    d.vendor = vendor;
    d.product = product;
    hid_bench().devices.push_back(d);
    return hid_bench().devices.back();
  }

  // A read of `count` bytes of the selected file: its reply is count + 2
  // bytes with the checksum.
  static bytes read_request(uint16_t count) {
    return packet(cat({{0x15}, le16_bytes(0), le32_bytes(0), le16_bytes(count)}));
  }

  // A datagram as the simulator sends it.
  static bytes datagram(const bytes& p, uint32_t tag = datagram_tag_simulator) {
    return cat({le32_bytes(tag), p});
  }

  static void deliver(const bytes& d, uint32_t from = 0x7F000001, size_t full = 0) {
    sim_receive_datagram(d.data(), d.size(), full ? full : d.size(), from);
  }
};

TEST_F(manager_test, looks_every_51_ticks_first_on_hid_then_for_the_simulator) {
  poll(51);
  EXPECT_EQ(hid_bench().enumerations, 0);
  EXPECT_EQ(processes().finds, 0);
  poll(1);  // the 52nd call
  EXPECT_EQ(hid_bench().enumerations, 1);
  EXPECT_EQ(processes().finds, 1);
  poll(50);
  EXPECT_EQ(hid_bench().enumerations, 1);
  poll(1);  // 103rd
  EXPECT_EQ(hid_bench().enumerations, 2);
  EXPECT_EQ(processes().finds, 2);
  EXPECT_EQ(link_connected, 0);
  EXPECT_EQ(link_status_shown, 0);

  // A controller on HID is preferred: the simulator is not looked for.
  processes().simulator = 77;
  add_hid("/dev/hidraw3");
  poll(51);
  EXPECT_EQ(link_connected, 1);
  EXPECT_EQ(link_transport, link_transport_hid);
  EXPECT_EQ(link_status_shown, 1);
  EXPECT_EQ(processes().finds, 2);
  // A connected controller is not searched for again.
  poll(102);
  EXPECT_EQ(hid_bench().enumerations, 3);
}

TEST_F(manager_test, hid_devices_of_other_ids_are_opened_examined_and_closed) {
  fake_hid_device& other_vendor = add_hid("/dev/hidraw0", 0x046D, hid_product_id);
  fake_hid_device& other_product = add_hid("/dev/hidraw1", hid_vendor_id, 0xF321);
  fake_hid_device& controller = add_hid("/dev/hidraw2");
  fake_hid_device& after = add_hid("/dev/hidraw3");
  EXPECT_EQ(hid_find(), 1);
  EXPECT_EQ(other_vendor.opens, 1);
  EXPECT_EQ(other_vendor.closes, 1);
  EXPECT_EQ(other_product.opens, 1);
  EXPECT_EQ(other_product.closes, 1);
  EXPECT_TRUE(controller.open);
  EXPECT_EQ(controller.closes, 0);
  EXPECT_EQ(after.opens, 0) << "the search stops at the controller";

  controller.vendor = 0x1111;  // no controller left
  after.product = 0x0001;
  link_reset();
  EXPECT_EQ(hid_find(), 0);
}

TEST_F(manager_test, hid_requests_and_replies_in_reports) {
  fake_hid_device& d = add_hid("/dev/hidraw0");
  poll(52);
  ASSERT_EQ(link_transport, link_transport_hid);
  d.written.clear();
  d.waits.clear();

  // A poll report each tick: id 0, then 0x01.
  const uint16_t before = packet_count;
  poll(1);
  ASSERT_EQ(d.written.size(), 1u);
  EXPECT_EQ(d.written[0].size(), 65u);
  EXPECT_EQ(d.written[0][0], 0x00);
  EXPECT_EQ(d.written[0][1], 0x01);
  EXPECT_EQ(d.waits, (std::vector<int>{2000, 2000}));
  EXPECT_EQ(packet_count, before) << "a report of length 0 carries no packet";

  // A report whose length byte is above 63 is dropped.
  bytes bad(65, 0);
  bad[1] = 64;
  bad[2] = 0x11;
  d.reports.push_back(bad);
  poll(1);
  EXPECT_EQ(packet_count, before);

  // Replies: [id 0][0x02][length][the first 62 packet bytes]; 63 and 64
  // bytes lose their end, 65 and more are not sent.
  const bytes blue = stored_file("Blue Engine~");
  struct row {
    uint16_t count;  // read count; the reply is count + 2 bytes
    bool sent;
  } rows[] = {{0, true}, {60, true}, {61, true}, {62, true}, {63, false}, {200, false}};
  for (const row& r : rows) {
    d.written.clear();
    hid_bench().controller_sends(d, read_request(r.count));
    poll(1);
    EXPECT_EQ(packet_count, uint16_t(before + 1)) << r.count;
    const uint16_t total = uint16_t(r.count + 2);
    if (!r.sent) {
      EXPECT_EQ(d.written.size(), 1u) << "only the poll report for a reply of " << total;
    } else {
      ASSERT_EQ(d.written.size(), 2u) << total;
      const bytes& report = d.written[1];
      ASSERT_EQ(report.size(), 65u);
      EXPECT_EQ(report[0], 0x00);
      EXPECT_EQ(report[1], 0x02);
      EXPECT_EQ(report[2], total);
      bytes expected = cat({{0x01}, bytes(blue.begin(), blue.begin() + r.count)});
      uint8_t s = 0;
      for (uint8_t b : expected) s = uint8_t(s + b);
      expected.push_back(s);
      expected.resize(62);  // what a report carries; the rest of it is 0
      EXPECT_EQ(bytes(report.begin() + 3, report.end()), expected) << total;
    }
    packet_count = before;
  }
  EXPECT_EQ(hid_state, 1);
  EXPECT_EQ(link_connected, 1);
}

TEST_F(manager_test, a_silent_hid_device_is_dropped_after_its_waits_and_found_again) {
  struct row {
    bool write_times_out;
    bool read_times_out;
    std::vector<int> waits;
  } rows[] = {{false, true, {2000, 2000}}, {true, false, {2000}}};
  for (const row& r : rows) {
    link_reset();
    hid_bench() = fake_hid_bench{};
    fake_hid_device& d = add_hid("/dev/hidraw5");
    poll(52);
    ASSERT_EQ(link_connected, 1);
    d.waits.clear();
    d.write_times_out = r.write_times_out;
    d.silent = r.read_times_out;
    poll(1);
    EXPECT_EQ(d.waits, r.waits);
    EXPECT_EQ(link_connected, 0);
    EXPECT_EQ(hid_state, 0);
    EXPECT_FALSE(d.open) << "the handle is closed";
    EXPECT_EQ(d.closes, 1);
    // The status shown changes at the next attempt, which finds the
    // device again once it answers.
    d.silent = false;
    d.write_times_out = false;
    poll(50);
    EXPECT_EQ(link_status_shown, 1);
    EXPECT_EQ(link_connected, 1);
    EXPECT_EQ(d.opens, 2);
  }
}

TEST_F(manager_test, simulator_found_by_its_process_and_dropped_when_it_ends) {
  processes().simulator = 4242;
  poll(51);
  EXPECT_EQ(link_connected, 0);
  poll(1);
  EXPECT_EQ(link_connected, 1);
  EXPECT_EQ(link_transport, link_transport_sim);
  // Each tick looks only at the process found; the whole list is read only
  // at a connection attempt.
  const int finds = processes().finds;
  const int checks = processes().checks;
  poll(200);
  EXPECT_EQ(processes().finds, finds);
  EXPECT_EQ(processes().checks, checks + 200);
  EXPECT_EQ(link_connected, 1);

  // Another simulator in its place keeps the link.
  processes().simulator = 5000;
  poll(1);
  EXPECT_EQ(link_connected, 1);
  EXPECT_EQ(processes().finds, finds + 1);

  // Gone: dropped at the next tick; afterwards the ticks stay cheap.
  poll_counter = 0;
  processes().simulator = 0;
  poll(1);
  EXPECT_EQ(link_connected, 0);
  const int finds_after = processes().finds;
  poll(20);
  EXPECT_EQ(processes().finds, finds_after);
  EXPECT_EQ(link_status_shown, 1) << "the indicator changes at the next attempt";
  // A new simulator is found by the next attempt.
  processes().simulator = 6000;
  poll(31);
  EXPECT_EQ(link_connected, 1);
  EXPECT_EQ(link_status_shown, 1);
  EXPECT_EQ(processes().finds, finds_after + 1);
}

TEST_F(manager_test, simulator_datagrams_are_filtered_before_the_mailbox) {
  settings.sim_in_port = 0;
  settings.sim_out_port = 9;
  std::snprintf(settings.sim_host, sizeof settings.sim_host, "192.168.77.5");
  ASSERT_TRUE(sim_link_start());
  // The host is taken as a sender at the start; the replies of this test
  // stay on the loopback address.
  std::snprintf(settings.sim_host, sizeof settings.sim_host, "127.0.0.1");
  processes().simulator = 1;
  poll(52);
  ASSERT_EQ(link_transport, link_transport_sim);

  const bytes ping = packet({0x11});
  bytes oversized = datagram(ping);
  struct row {
    const char* what;
    bytes data;
    uint32_t from;
    size_t full;  // 0: the datagram's own length
    bool taken;
  } rows[] = {
      {"a ping from the loopback address", datagram(ping), 0x7F000001, 0, true},
      {"from elsewhere in the loopback range", datagram(ping), 0x7F0000FE, 0, true},
      {"from the configured simulator host", datagram(ping), 0xC0A84D05, 0, true},
      {"from another machine", datagram(ping), 0x0A000007, 0, false},
      {"with the assistant's own tag", datagram(ping, datagram_tag_assistant), 0x7F000001, 0, false},
      {"with the server's tag", datagram(ping, datagram_tag_server), 0x7F000001, 0, false},
      {"only a tag", le32_bytes(datagram_tag_simulator), 0x7F000001, 0, false},
      {"shorter than a tag", {0x82, 0x74, 0x23}, 0x7F000001, 0, false},
      {"cut by the receive buffer", datagram(ping), 0x7F000001, 300, false},
  };
  for (const row& r : rows) {
    replies().clear();
    const uint16_t before = packet_count;
    deliver(r.data, r.from, r.full);
    poll(1);
    EXPECT_EQ(packet_count, uint16_t(before + (r.taken ? 1 : 0))) << r.what;
    EXPECT_EQ(replies().size(), r.taken ? 1u : 0u) << r.what;
  }
  // The mailbox holds one datagram: a later one replaces an earlier one.
  replies().clear();
  deliver(datagram(packet({0x20})));
  deliver(datagram(ping));
  poll(1);
  EXPECT_EQ(replies(), std::vector<bytes>{bytes{0x00}});
}

TEST_F(manager_test, packets_on_the_last_transport_even_when_not_connected) {
  // At start-up the transport is the bridge's: a simulator datagram is
  // taken from the mailbox and dropped.
  deliver(datagram(packet({0x11})));
  poll(1);
  EXPECT_EQ(packet_count, 0);
  // After a simulator connection that ended, its packets are still handled.
  processes().simulator = 9;
  poll(51);
  processes().simulator = 0;
  poll(1);
  ASSERT_EQ(link_connected, 0);
  deliver(datagram(packet({0x11})));
  poll(1);
  EXPECT_EQ(packet_count, 1);
}

}  // namespace
